// binary_streams.cpp: on Linux every stream carries bytes as they are; a file-size limit is an
// error of the write.
#include "binary_streams.h"

#include <signal.h>

namespace cuxsum::files {

void useBinaryMode(std::FILE*) {}

void failWritesPastSizeLimit() {
    // The tool writes no file that may be cut short, so the signal's default (ending the process
    // without a word, a named temporary left behind) is never wanted.
    static const bool ignored = ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    (void)ignored;
}

}  // namespace cuxsum::files
