#include "JNI/JNIeventRoad.h"

#include "COL/COLerror.h"
#include "COL/COLostream.h"
#include "JNI/JNIimplement.h"
#include "JNI/JNIscopedEnvPointer.h"
#include "JNI/JNIscopedLocalFrame.h"
#include "platform/PLATwindows.h"

namespace {

const char Source[] = "JNIeventRoad";

// Every callback asks the JVM for JNI 1.2, and works inside a frame of 16 references.
const jint CallbackVersion = JNI_VERSION_1_2;
const jint CallbackFrame = 16;

// Called inside a catch block: says on standard error what stopped an event. The line is
// made first and written at once, so that the reports of threads delivering at the same
// time never mix.
void reportCurrent(const char* bridge, const char* eventName) noexcept {
  if (bridge == nullptr) return;
  try {
    COLstring text;
    try {
      throw;
    } catch (const COLerror& error) {
      text = error.description();
    } catch (...) {
      text = "Unhandled exception";
    }
    COLstring line;
    COLostream(line) << bridge << ": the " << eventName << " event was not delivered: " << text
                     << COLstandardError.newline_text();
    COLstandardError.write(line.c_str(), static_cast<unsigned>(line.size()));
    COLstandardError.flush();
  } catch (...) {
    // Nothing is left to report with.
  }
}

}  // namespace

void JNIkeptVm::keep(JNIEnv* pEnv) {
  JavaVM* vm = nullptr;
  if (pEnv->GetJavaVM(&vm) != JNI_OK || vm == nullptr) {
    throw COLerror("The Java virtual machine could not be found", 0, Source, COL_ERROR_PRECONDITION);
  }
  m_Vm.store(vm);
}

void JNIdeliverEvent(const JNIeventRoad& road, int kind, void* token, JNIeventBody body,
                     const void* event) noexcept {
  JavaVM* vm = road.Vm.get();
  if (vm == nullptr || token == nullptr) return;
  JNIlistenerRegistry& registry = road.Registry();
  const char* name = kind >= 0 && kind < registry.kindCount() ? registry.kind(kind).Method : "unknown";
  try {
    JNIscopedEnvPointer scope(vm, CallbackVersion);
    JNIlistenerRegistry::Share share(registry, scope.pEnv, token);
    if (share.listener() == nullptr) return;
    try {
      JNIscopedLocalFrame frame(scope.pEnv, CallbackFrame);
      body(scope.pEnv, share, event);
      JNIclearPending(scope.pEnv);
    } catch (...) {
      JNIclearPending(scope.pEnv);
      reportCurrent(road.Bridge, name);
    }
  } catch (...) {
    // The thread got no environment from the JVM: it could not be attached, say.
    reportCurrent(road.Bridge, name);
  }
}

void JNIpinThisLibrary() noexcept {
  static std::atomic<bool> pinned{false};
  static const char inside = 0;
  if (pinned.exchange(true)) return;
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     &inside, &module);
}
