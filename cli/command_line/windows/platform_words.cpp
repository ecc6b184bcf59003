// platform_words.cpp: on Windows the words come from the wide command line, so that names
// outside the code page arrive whole; they are kept as UTF-8.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "command_line/program_words.h"
#include "windows/windows_path.h"

namespace cuxsum::cli {

std::vector<std::string> platformWords(int argc, char** argv) {
    std::vector<std::string> words;
    int wideCount = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
    if (wide != nullptr) {
        for (int i = 0; i < wideCount; ++i) words.push_back(files::narrowPath(wide[i]));
        LocalFree(wide);
    }
    if (words.empty()) words.assign(argv, argv + argc);
    return words;
}

// Here cmd.exe reads the commands the tool prints, and backslashes separate a path.
image::HostStyle hostStyle() {
    return image::HostStyle::kWindows;
}

}  // namespace cuxsum::cli
