// main.cpp: the tool's entry point on Linux: argv, bytes as the shell passed them, read in place:
// a batch's names stay in argv, never copied.
#include "command_line/program_words.h"

int main(int argc, char** argv) {
    return cuxsum::cli::runProgram(cuxsum::cli::Words(argv, argv + argc));
}
