// file_replace.h: the steps every Windows write shares: a file held for an update, its folder
// held against renaming, and new content moved into place from a temporary beside it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cuxsum_byte_view.h"

namespace cuxsum::files {

// The folder a file is read from or written to, held open from the first look to the move and
// never shared for deletion, so that Windows lets no one rename or remove it meanwhile.
class HeldFolder {
  public:
    HeldFolder() = default;
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Opens the folder that holds `target`; where it cannot be opened (no right to list it),
    // nothing is held and moved() finds nothing to object to.
    void open(const std::wstring& target);
    // "" while the path still leads to the folder held, else why not.
    std::string moved() const;
    // The folder's identity as text, or "" when it is not held.
    std::wstring identity() const;

  private:
    std::wstring path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info_{};
};

// A turn at one name in one folder among runs of the tool in this session: a named mutex held
// from the first look until the move is done. The sharing mode that keeps other programs out
// must be let go just before the move (Windows moves nothing over an open file), and the turn
// keeps the next run of the tool from opening the file in that moment.
class NameTurn {
  public:
    NameTurn() = default;
    ~NameTurn();
    NameTurn(const NameTurn&) = delete;
    NameTurn& operator=(const NameTurn&) = delete;

    // Waits up to 30 s for the turn at `target`, in `folder`: "" once taken, else why not.
    std::string take(const HeldFolder& folder, const std::wstring& target);

  private:
    HANDLE mutex_ = nullptr;
};

// Opens the existing file `wide` for an update: for reading and writing, shared only for reading,
// so that a second update cannot open it until the first has ended. Waits up to 30 s while
// another program has it open that way. Returns INVALID_HANDLE_VALUE with `problem` on failure.
HANDLE openForUpdate(const std::string& path, const std::wstring& wide, std::string* problem);

// Reads the file open at `file` again from its start: "" when it holds exactly `expected`.
std::string contentChange(HANDLE file, ByteView expected);

bool writeAll(HANDLE file, ByteView bytes);

// Devices take the bytes where they stand: replacing them is not possible, nor wanted.
bool writeInto(const std::string& path, const std::wstring& wide, ByteView bytes,
               std::string* error);

enum class Placed { kDone, kFailed, kAppeared };

// Puts `bytes` at `target` through a temporary beside it. `attributes` are the replaced file's
// (hidden, system, archive), or INVALID_FILE_ATTRIBUTES for a new file, which is moved without
// replacing anything: kAppeared when a file took the name meanwhile. `check` runs before the
// move and `release` (which closes the replaced file, since the move cannot replace a file this
// process holds) just before it; each says "" or why the file may not be replaced.
Placed putInPlace(const std::string& path, const std::wstring& target, DWORD attributes,
                  ByteView bytes, const std::function<std::string()>& check,
                  const std::function<std::string()>& release, std::string* error);

}  // namespace cuxsum::files
