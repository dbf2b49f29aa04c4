// The lock and library headers hand their includers none of the system's names: this unit
// includes them alone and fails to compile when the system's header came with them.
#include "COL/COLcriticalSection.h"
#include "COL/COLdll.h"

#if defined(MAX_PATH) || defined(FALSE) || defined(WINAPI)
#error "COLcriticalSection.h or COLdll.h includes the system's header"
#endif

