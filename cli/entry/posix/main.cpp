// main.cpp: the tool's entry point on Linux: argv, bytes as the shell passed them.
#include <string>
#include <vector>

#include "command_line/program_words.h"

int main(int argc, char** argv) {
    return cuxsum::cli::runProgram(std::vector<std::string>(argv, argv + argc));
}
