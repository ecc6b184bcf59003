// platform_words.cpp: on Linux the words are argv, bytes as the shell passed them.
#include "command_line/program_words.h"

namespace cuxsum::cli {

std::vector<std::string> platformWords(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

// Here a POSIX shell reads the commands the tool prints.
image::HostStyle hostStyle() {
    return image::HostStyle::kPosix;
}

}  // namespace cuxsum::cli
