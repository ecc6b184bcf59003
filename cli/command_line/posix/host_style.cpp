// host_style.cpp: on Linux a POSIX shell reads the commands the tool prints.
#include "command_line/program_words.h"
#include "cuxsum/image/text.h"

namespace cuxsum::cli {

image::HostStyle hostStyle() {
    return image::HostStyle::kPosix;
}

}  // namespace cuxsum::cli
