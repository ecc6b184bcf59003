// host_style.cpp: on Windows cmd.exe reads the commands the tool prints, and backslashes
// separate a path.
#include "command_line/program_words.h"
#include "cuxsum/image/text.h"

namespace cuxsum::cli {

image::HostStyle hostStyle() {
    return image::HostStyle::kWindows;
}

}  // namespace cuxsum::cli
