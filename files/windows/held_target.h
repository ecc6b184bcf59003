// held_target.h: a file the tool will replace on Windows, held from the first look to the move:
// its folder against renaming, its name's turn among runs of the tool, and the file itself open.
// An image read for an update and an --output that replaces a file are held alike.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "cuxsum_byte_view.h"
#include "image_file.h"
#include "windows/file_replace.h"

namespace cuxsum::files {

struct HeldTarget {
    explicit HeldTarget(const std::string& path);
    ~HeldTarget() { close(); }
    HeldTarget(const HeldTarget&) = delete;
    HeldTarget& operator=(const HeldTarget&) = delete;

    // Holds the folder and waits for the name's turn: "" once both are held, else why not.
    std::string takeTurn();

    // Opens the existing file for an update (shared only for reading, so that a second update
    // waits) and looks at it: "" or why not. A read-only file is refused even when forced:
    // replacing it would mean clearing the flag first.
    std::string openForUpdate();

    // Looks at the file just opened: "" when it is a file on a disk and its facts were read.
    std::string look();

    void close();

    // Moves `bytes` into the held file's place. `check` runs before the move; just before it the
    // file is let go, and must still be the one seen at the same name (else `changed` says how
    // it is not). A file with other names keeps them on its old content, and a warning says so.
    bool replace(ByteView bytes, const std::function<std::string()>& check, const char* changed,
                 WriteWarnings* warnings, std::string* error);

    // Moves `bytes` in at the name, where no file stood when it was looked at: kAppeared when
    // one took the name meanwhile.
    Placed placeNew(ByteView bytes, const std::function<std::string()>& check, std::string* error);

    std::string path;
    std::wstring wide;
    HANDLE file = INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info{};
    HeldFolder folder;
    NameTurn turn;  // let go after the move, when the object ends
};

}  // namespace cuxsum::files
