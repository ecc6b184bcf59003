// program_words.cpp: a bare list of files is an inspection of them.
#include "command_line/program_words.h"

#include <utility>

#include "binary_streams.h"
#include "command_line/option_table.h"
#include "path_facts.h"

namespace cuxsum::cli {

bool isCommandName(const std::string& word) {
    return findCommand(word) != nullptr;
}

ProgramWords::ProgramWords(Words words) : words_(std::move(words)) {
    withoutCommand_ = words_.size() == 1;
    // "--" first: the words after it are files, whatever they look like.
    if (words_.size() > 1 && !isCommandName(std::string(words_[1])) &&
        (words_[1] == "-" || words_[1] == "--" ||
         files::isExistingRegularFile(std::string(words_[1])) ||
         files::isNamedStream(std::string(words_[1])))) {
        words_.insert(1, "inspect");
        withoutCommand_ = true;
    }
}

}  // namespace cuxsum::cli
