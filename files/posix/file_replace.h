// file_replace.h: new content put at a place through a temporary file in its folder: in place of
// a file by one rename, or as a new file that never takes the place of another.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cuxsum_byte_view.h"

#include "image_file.h"
#include "posix/folder_walk.h"

namespace cuxsum::files {

// The regular file being replaced.
struct ReplacedFile {
    int fd = -1;          // open and locked from the first look on
    struct stat info {};  // as it was then
    // Its content, when it was read for an update: compared with the file once more before the
    // rename. Null for an --output, whose old content nothing depends on.
    const ByteView* asRead = nullptr;
};

// Puts `bytes` in place of `replaced`, the file at `place`, with its owner, group, permissions and
// extended attributes; refused before a byte is written when the owner cannot be kept, and before
// the rename when an attribute cannot be carried over. Just before the rename the name must still
// lead to the file that was opened, with the same length and times, and with `asRead` the same
// bytes. `source` is asked once the temporary is flushed. `shown` names the file in messages.
bool replaceFile(const std::string& shown, const Place& place, const ReplacedFile& replaced,
                 ByteView bytes, WriteWarnings* warnings, std::string* error,
                 const SourceCheck& source = nullptr);

// Puts `bytes` at `place`, where nothing stood when it was looked at, as a new file with the
// permissions a new file gets there. It never takes the place of a file: when one appeared at the
// name meanwhile, returns false with `*appeared` set, and that file is left alone.
bool createFile(const std::string& shown, const Place& place, ByteView bytes, bool* appeared,
                std::string* error, const SourceCheck& source = nullptr);

}  // namespace cuxsum::files
