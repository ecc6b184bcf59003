// temporary_cleanup.cpp: the console control handler that removes a named temporary file.
#include <windows.h>

#include "windows/temporary_cleanup.h"

namespace cuxsum::files {
namespace {

// The handler runs on a thread of its own; the lock makes a rename and the disarm one step.
CRITICAL_SECTION gLock;
wchar_t gPath[32768];
bool gArmed = false;
bool gInstalled = false;

BOOL WINAPI removeTemporary(DWORD) {
    EnterCriticalSection(&gLock);
    // The temporary is opened sharing deletion, so that this works while it is being written:
    // the file goes when the process's handle closes, as the process ends.
    if (gArmed) DeleteFileW(gPath);
    gArmed = false;
    LeaveCriticalSection(&gLock);
    return FALSE;  // on to the default handler, which ends the process
}

void install() {
    if (gInstalled) return;
    gInstalled = true;
    InitializeCriticalSection(&gLock);
    SetConsoleCtrlHandler(removeTemporary, TRUE);
}

}  // namespace

void armTemporaryCleanup(const std::wstring& path) {
    install();
    EnterCriticalSection(&gLock);
    // A cut-off name could be another file's.
    gArmed = path.size() < sizeof gPath / sizeof gPath[0];
    if (gArmed) {
        path.copy(gPath, path.size());
        gPath[path.size()] = L'\0';
    }
    LeaveCriticalSection(&gLock);
}

void disarmTemporaryCleanup() {
    install();
    EnterCriticalSection(&gLock);
    gArmed = false;
    LeaveCriticalSection(&gLock);
}

InterruptionsHeld::InterruptionsHeld() {
    install();
    EnterCriticalSection(&gLock);
}

InterruptionsHeld::~InterruptionsHeld() {
    LeaveCriticalSection(&gLock);
}

}  // namespace cuxsum::files
