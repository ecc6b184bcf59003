// main.cpp: the tool's entry point on Windows: the wide command line as the C run time splits
// it, so that names outside the code page arrive whole, kept as UTF-8. No SHELL32 is loaded. The
// UTF-8 text is the one copy of the names the run holds: the wide words cannot be read in place.
#include <string>
#include <vector>

#include "command_line/program_words.h"
#include "windows/windows_path.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) words.push_back(cuxsum::files::narrowPath(argv[i]));
    cuxsum::cli::Words held;
    for (const std::string& word : words) held.push_back(word.c_str());
    return cuxsum::cli::runProgram(std::move(held));
}
