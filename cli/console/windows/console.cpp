// console.cpp: the Windows console switched to UTF-8 for the run, and held open after a drop.
#include <windows.h>

#include <cstdio>

#include "console/console.h"

namespace cuxsum::cli {

Utf8Console::Utf8Console() {
    previous_ = GetConsoleOutputCP();
    if (previous_ != 0) SetConsoleOutputCP(CP_UTF8);
    // The C run time writes to any character device as to a console, unbuffered, a few system
    // calls a line. A character device that is no console (NUL, which scripts send a report to)
    // is buffered as a file is; the run flushes it at the end and reports a failed write.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetFileType(out) == FILE_TYPE_CHAR && !GetConsoleMode(out, &mode)) {
        std::setvbuf(stdout, nullptr, _IOFBF, 4096);
    }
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
