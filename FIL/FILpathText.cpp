// The text of paths: the separator functions and the current directory.
#include "FIL/FILpathText.h"

#include "COL/COLerror.h"

#include <cstdlib>

COLstring FILcurrentDirectory() {
  char buffer[MAX_PATH];
  COLstring directory;
  if (_getcwd(buffer, MAX_PATH) != nullptr) {
    directory = buffer;
  } else {
    // Linux allows current directories longer than MAX_PATH; ask for one of any length.
    char* whole = _getcwd(nullptr, 0);
    if (whole == nullptr)
      throw COLerror("Unable to get the current working directory", COL_ERROR_PRECONDITION);
    directory = whole;
    free(whole);
  }
  FILaddTrailingSlash(directory);
  return directory;
}

void FILaddTrailingSlash(COLstring& Path) {
  if (!FILendsInSeparator(Path.c_str(), Path.size())) Path.append(1, '\\');
}

void FILremoveTrailingSlash(COLstring& Path) {
  if (Path.size() >= 2 && FILendsInSeparator(Path.c_str(), Path.size())) Path.resize(Path.size() - 1);
}

void FILremoveLeadingSlash(COLstring& Path) {
  if (Path.size() > 0 && Path.c_str()[0] == '\\') Path.erase_front(1);
}

void FILconvertSlashes(COLstring& Path) {
  char* text = Path.data();
  for (int i = 0; i < Path.size(); ++i)
    if (text[i] == '/') text[i] = '\\';
}
