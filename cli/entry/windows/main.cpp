// main.cpp: the tool's entry point on Windows: the wide command line as the C run time splits
// it, so that names outside the code page arrive whole, kept as UTF-8. No SHELL32 is loaded.
#include <string>
#include <vector>

#include "command_line/program_words.h"
#include "windows/windows_path.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) words.push_back(cuxsum::files::narrowPath(argv[i]));
    return cuxsum::cli::runProgram(std::move(words));
}
