// command_line.cpp: the command line's words, and the run's output mode.
#include "command_line.h"

#include <cstdio>

#include "file_facts.h"

#if defined(_WIN32)
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "windows_path.h"
#endif

namespace cuxsum::cli {
namespace {

// Prepares what surrounds a run: the words it starts with, the console's code page, the output
// mode and the wait at the end. CommandLine puts inspect before a first word that is no command
// but is '-' or an existing file, and notes that no command was given; holdWindowForReading later
// asks for that note. Utf8Console changes the code page for as long as it lives.
bool isCommand(const std::string& word) {
    for (const char* name : {"info", "inspect", "apply", "verify", "stack"}) {
        if (word == name) return true;
    }
    return false;
}

}  // namespace

CommandLine::CommandLine(int argc, char** argv) {
#if defined(_WIN32)
    int wideCount = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
    if (wide != nullptr) {
        for (int i = 0; i < wideCount; ++i) words_.push_back(narrowPath(wide[i]));
        LocalFree(wide);
    }
#endif
    if (words_.empty()) words_.assign(argv, argv + argc);
    withoutCommand_ = words_.size() == 1;
    if (words_.size() > 1 && !isCommand(words_[1]) &&
        (words_[1] == "-" || isExistingRegularFile(words_[1]))) {
        words_.insert(words_.begin() + 1, "inspect");
        withoutCommand_ = true;
    }
    // Taken last, as an insertion moves the strings and would leave earlier pointers dangling;
    // count() leaves out the closing null.
    for (std::string& word : words_) pointers_.push_back(&word[0]);
    pointers_.push_back(nullptr);
}

Utf8Console::Utf8Console() {
#if defined(_WIN32)
    previous_ = GetConsoleOutputCP();
    if (previous_ != 0) SetConsoleOutputCP(CP_UTF8);
#endif
}

Utf8Console::~Utf8Console() {
#if defined(_WIN32)
    std::fflush(stdout);
    if (previous_ != 0) SetConsoleOutputCP(previous_);
#endif
}

OutputMode chosenOutputMode(int argc, char** argv) {
    OutputMode mode = OutputMode::kText;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") break;
        // Returns at once, so --json wins over --quiet in either order.
        if (word == "--json") return OutputMode::kJson;
        if (word == "--quiet") mode = OutputMode::kQuiet;
    }
    return mode;
}

void holdWindowForReading(const CommandLine& line) {
#if defined(_WIN32)
    if (!line.startedWithoutCommand()) return;
    DWORD processes[2] = {};
    // One process means that this one is alone in its console; with a shell attached the count is
    // two or more.
    if (GetConsoleProcessList(processes, 2) != 1) return;
    std::fprintf(stdout, "Press Enter to close\n");
    std::fflush(stdout);
    std::getchar();
#else
    (void)line;
#endif
}

}  // namespace cuxsum::cli
