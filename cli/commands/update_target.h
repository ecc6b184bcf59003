// update_target.h: where apply and edit write the image they update, and the image read for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/calculation.h"
#include "commands/result_target.h"
#include "image_file.h"
#include "report/report.h"

namespace cuxsum::cli {

// An update's target. An image from standard input goes back to standard output; an --output
// that leads to the image's own name is the in-place update, with its lock and its check for
// changes. Another hard link of the image is another name, written as any other --output.
struct UpdateTarget {
    bool inPlace = false;
    std::string path;         // the name written: --output, or the image's own
    files::ImageFile source;  // the image, held from the target's opening for an in-place update
    ResultTarget result;
};

// Opens the target of `command`'s update of `file` (`output` empty: the file itself). A pipe
// named by its descriptor (/dev/stdin) is read as standard input is, but has no place to write
// back to: refused as a usage error. Returns the exit code of a refusal.
int openUpdateTarget(Report& report, const char* command, const std::string& file,
                     const std::string& output, bool force, UpdateTarget* target);

// Reads `file` into `c` as the update needs it: locked for an in-place update (forced past a
// held file with `force`), its bytes held in memory. `fileAsRead` receives a programmer's file
// as it stood, which the update must find there still.
int readForUpdate(Report& report, const std::string& file, bool force, UpdateTarget* target,
                  Calculation* c, std::vector<uint8_t>* fileAsRead);

// True, and said, when an in-place update's result is the file's content: then nothing is
// written, and the file keeps its inode, links and times.
bool keptAsItWas(Report& report, const UpdateTarget& target, const Calculation& c,
                 const std::string& file);

}  // namespace cuxsum::cli
