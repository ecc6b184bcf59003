// console.cpp: the Windows console switched to UTF-8 for the run, and held open after a drop.
#include <windows.h>

#include <cstdio>

#include "console/console.h"

namespace cuxsum::cli {

Utf8Console::Utf8Console() {
    previous_ = GetConsoleOutputCP();
    if (previous_ != 0) SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console() {
    std::fflush(stdout);
    if (previous_ != 0) SetConsoleOutputCP(previous_);
}

void holdWindowForReading(bool startedWithoutCommand) {
    if (!startedWithoutCommand) return;
    DWORD processes[2] = {};
    if (GetConsoleProcessList(processes, 2) != 1) return;
    std::fprintf(stdout, "Press Enter to close\n");
    std::fflush(stdout);
    std::getchar();
}

}  // namespace cuxsum::cli
