// program_words.cpp: a bare list of files is an inspection of them.
#include "command_line/program_words.h"

#include "path_facts.h"

namespace cuxsum::cli {

// Takes the platform's words and puts inspect before a first argument that is no command but is
// '-' or an existing file, so that 'cuxsum a.bin' reads on as 'cuxsum inspect a.bin'.
bool isCommandName(const std::string& word) {
    for (const char* name : {"info", "inspect", "apply", "verify", "stack", "extract"}) {
        if (word == name) return true;
    }
    return false;
}

ProgramWords::ProgramWords(int argc, char** argv) : words_(platformWords(argc, argv)) {
    withoutCommand_ = words_.size() == 1;
    if (words_.size() > 1 && !isCommandName(words_[1]) &&
        (words_[1] == "-" || files::isExistingRegularFile(words_[1]))) {
        words_.insert(words_.begin() + 1, "inspect");
        withoutCommand_ = true;
    }
}

}  // namespace cuxsum::cli
