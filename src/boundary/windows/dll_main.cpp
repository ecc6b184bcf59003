// dll_main.cpp: the Windows load routine. The plug-in has no work of its own at load or unload.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
