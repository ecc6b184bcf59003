// file_replace.cpp: held folders, updates opened with a wait, and MoveFileExW from a flushed
// temporary, with or without replacing.
#define _CRT_RAND_S
#include "windows/file_replace.h"

#include <stdlib.h>

#include <cstring>
#include <cwchar>

#include "windows/temporary_cleanup.h"
#include "windows/windows_error.h"

namespace cuxsum::files {
namespace {

// How long an update waits for another update of the same file before it gives up.
constexpr DWORD kLockWaitMilliseconds = 30000;

// Reads GetLastError() itself, so it has to be called right after the call that failed, before
// another one can overwrite the code.
std::string failure(const std::string& what, const std::string& path) {
    return what + " '" + path + "': " + windowsErrorText(GetLastError(), path);
}

// Works on the full path, so that a bare "a.img" gives the current folder by name. If the full
// path cannot be had or does not fit, the path is cut as given, and one without a slash means ".".
std::wstring folderOf(const std::wstring& target) {
    wchar_t full[32768];
    const DWORD length = GetFullPathNameW(target.c_str(), 32768, full, nullptr);
    const std::wstring path = length > 0 && length < 32768 ? full : target;
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    // "C:\" keeps its slash: "C:" alone would be the drive's current folder.
    return path.substr(0, slash == 0 || path[slash - 1] == L':' ? slash + 1 : slash);
}

// Opens the folder afresh by its path, since a handle already held would follow the folder through
// a rename and show no difference. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a
// directory.
bool identify(const std::wstring& folder, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, info) != 0;
    CloseHandle(handle);
    return known;
}

// Makes twelve hex digits, six from the low 24 bits of each of two values, lowest digit first:
// 0x00ABCDEF gives "fedcba". The thirteenth element stays zero and ends the string.
std::wstring randomSuffix() {
    wchar_t text[13] = {};
    for (int half = 0; half < 2; ++half) {
        unsigned int value = 0;
        // Only unlikely to be taken: CREATE_NEW and the retries make it safe.
        if (rand_s(&value) != 0) value = GetTickCount() ^ (GetCurrentProcessId() << 12);
        for (int i = 0; i < 6; ++i) {
            text[half * 6 + i] = L"0123456789abcdef"[(value >> (4 * i)) & 0xF];
        }
    }
    return text;
}

// The leftover's pattern that the README names: .NAME.cuxsum-XXXXXXXXXXXX beside the file.
std::wstring temporaryName(const std::wstring& target) {
    // The target's own folder part is kept, so that the temporary lies on the same volume and the
    // final move is a rename, not a copy.
    const size_t slash = target.find_last_of(L"\\/:");
    const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
    const std::wstring name = slash == std::wstring::npos ? target : target.substr(slash + 1);
    // The cut at 200 keeps the whole name within the 255 characters a component may have: 1 + 200
    // + 8 + 12 = 221.
    return folder + L"." + name.substr(0, 200) + L".cuxsum-" + randomSuffix();
}

// Windows replaces no file that any program holds open, and programs that only look hold it for
// a moment: another run of the tool learning what the path is, a virus scanner. A replace waits
// that moment out; anything longer is refused as before.
constexpr DWORD kBriefLookMilliseconds = 1000;

bool moveInPlace(const std::wstring& temporary, const std::wstring& target, DWORD flags) {
    for (DWORD waited = 0;; waited += 10) {
        if (MoveFileExW(temporary.c_str(), target.c_str(), flags)) return true;
        const DWORD code = GetLastError();
        const bool held = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION;
        if (!(flags & MOVEFILE_REPLACE_EXISTING) || !held || waited >= kBriefLookMilliseconds) {
            SetLastError(code);
            return false;
        }
        Sleep(10);
    }
}

}  // namespace

HeldFolder::~HeldFolder() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

void HeldFolder::open(const std::wstring& target) {
    path_ = folderOf(target);
    // Listing is a read access, so that the missing FILE_SHARE_DELETE keeps renames out.
    handle_ = CreateFileW(path_.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A folder without known identity is treated as not held, because moved() and identity() would
    // have nothing to go by.
    if (handle_ != INVALID_HANDLE_VALUE && !GetFileInformationByHandle(handle_, &info_)) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
}

// Looks the folder up again by its path and compares volume and file index with those taken in
// open(). A path that no longer opens counts as moved.
std::string HeldFolder::moved() const {
    if (handle_ == INVALID_HANDLE_VALUE) return "";
    BY_HANDLE_FILE_INFORMATION now{};
    if (identify(path_, &now) && now.dwVolumeSerialNumber == info_.dwVolumeSerialNumber &&
        now.nFileIndexHigh == info_.nFileIndexHigh && now.nFileIndexLow == info_.nFileIndexLow) {
        return "";
    }
    return "its folder was moved or replaced meanwhile";
}

// Fixed widths keep the parts apart, so that two different identities cannot give the same text.
// The 25 characters and the terminator fit in the 40.
std::wstring HeldFolder::identity() const {
    if (handle_ == INVALID_HANDLE_VALUE) return L"";
    wchar_t text[40];
    swprintf(text, 40, L"%08lx-%08lx%08lx", info_.dwVolumeSerialNumber, info_.nFileIndexHigh,
             info_.nFileIndexLow);
    return text;
}

// take() leaves mutex_ set only when the turn is owned, so a set handle can be released here.
// Windows lets only the owning thread release a mutex, so the object must end on the thread that
// called take().
NameTurn::~NameTurn() {
    if (mutex_ != nullptr) {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
}

// Builds a key from the folder's identity and the last component, so that different paths to one
// folder lead to the same mutex, then hashes it and waits for the mutex named by the hash.
std::string NameTurn::take(const HeldFolder& folder, const std::wstring& target) {
    // The name as Windows compares it (without case), hashed to fit a mutex's name; a rare
    // collision only makes two names take turns. Without the folder's identity, the full path.
    std::wstring key = folder.identity();
    if (key.empty()) {
        wchar_t full[32768];
        const DWORD length = GetFullPathNameW(target.c_str(), 32768, full, nullptr);
        key = length > 0 && length < 32768 ? full : target;
    } else {
        const size_t slash = target.find_last_of(L"\\/:");
        key += L"|" + (slash == std::wstring::npos ? target : target.substr(slash + 1));
    }
    uint64_t hash = 0xcbf29ce484222325u;
    for (wchar_t c : key) {
        // Folded before hashing, so that "Disk.img" and "DISK.IMG" wait for the same turn.
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
        hash = (hash ^ static_cast<uint16_t>(c)) * 0x100000001b3u;
    }
    wchar_t name[64];
    swprintf(name, 64, L"Local\\cuxsum-%08lx%08lx", static_cast<unsigned long>(hash >> 32),
             static_cast<unsigned long>(hash & 0xFFFFFFFFu));
    mutex_ = CreateMutexW(nullptr, FALSE, name);
    if (mutex_ == nullptr) return "";  // no turns to take: the sharing mode still holds
    // An abandoned mutex (a run that was killed) is taken over as it is.
    const DWORD waited = WaitForSingleObject(mutex_, kLockWaitMilliseconds);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return "";
    // The wait did not give ownership, so the handle is closed without a release and cleared to
    // keep the destructor from trying one.
    CloseHandle(mutex_);
    mutex_ = nullptr;
    return "another run of the tool has been writing it for " +
           std::to_string(kLockWaitMilliseconds / 1000) + " s; try again when it ends";
}

// Whether a refusal to open `wide` for an update is another program's hold on it: a sharing
// violation, or (as Wine reports a reader that shares writing but not reading) an access denied
// although the file may be opened for writing when everything is shared.
bool heldByAnother(const std::wstring& wide, DWORD code) {
    if (code == ERROR_SHARING_VIOLATION) return true;
    if (code != ERROR_ACCESS_DENIED) return false;
    HANDLE probe = CreateFileW(wide.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
    return true;
}

HANDLE openForUpdate(const std::string& path, const std::wstring& wide, std::string* problem) {
    for (DWORD waited = 0;; waited += 10) {
        HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        const DWORD code = GetLastError();
        if (!heldByAnother(wide, code)) {
            *problem = windowsErrorText(code, path);
            return INVALID_HANDLE_VALUE;
        }
        if (waited >= kLockWaitMilliseconds) {
            *problem = "another program has had '" + path + "' open for " +
                       std::to_string(kLockWaitMilliseconds / 1000) + " s; close it or try again";
            return INVALID_HANDLE_VALUE;
        }
        Sleep(10);
    }
}

std::string contentChange(HANDLE file, ByteView expected) {
    LARGE_INTEGER start{};
    // Reading the image has moved this handle's position past it; without the rewind the loop
    // would find nothing to compare.
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        return "it could not be read again: " + windowsErrorText(GetLastError());
    }
    std::vector<uint8_t> chunk(256 * 1024);
    size_t done = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
            return "it could not be read again: " + windowsErrorText(GetLastError());
        }
        if (got == 0) break;
        // The length is tested first, so that memcmp never reads past `expected`: of 300000 bytes,
        // after a first piece of 262144, at most 37856 may follow. Longer content is a change by
        // itself.
        if (got > expected.size() - done ||
            std::memcmp(chunk.data(), expected.data() + done, got) != 0) {
            return "it changed since it was read";
        }
        done += got;
    }
    // Content that matched but ended early is a change as well.
    return done == expected.size() ? "" : "it changed since it was read";
}

bool writeAll(HANDLE file, ByteView bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        // WriteFile counts in a DWORD, so a larger rest is cut to 1 GiB a call: 2.5 GiB goes out
        // as 1, 1 and 0.5 GiB.
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        // A call that succeeds but writes nothing counts as failure; otherwise the loop could go
        // on forever.
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

// OPEN_EXISTING makes sure that no file is created under the device's name. There is no temporary
// here, so a failure midway leaves the bytes already sent where they are.
bool writeInto(const std::string& path, const std::wstring& wide, ByteView bytes,
               std::string* error) {
    HANDLE device = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        *error = failure("cannot open", path);
        return false;
    }
    const bool ok = writeAll(device, bytes);
    if (!ok) *error = failure("cannot write", path);
    CloseHandle(device);
    return ok;
}

Placed putInPlace(const std::string& path, const std::wstring& target, DWORD attributes,
                  ByteView bytes, const std::function<std::string()>& check,
                  const std::function<std::string()>& release, std::string* error) {
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = temporaryName(target);
        const InterruptionsHeld held;
        // Sharing deletion lets an interruption remove it while it is open.
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) armTemporaryCleanup(temporary);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        *error = failure("cannot create a temporary file beside", path);
        if (release) release();
        return Placed::kFailed;
    }
    bool ok = writeAll(file, bytes) && FlushFileBuffers(file);
    if (!ok) *error = failure("cannot write", path);
    CloseHandle(file);
    const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
    if (ok && replacing) {
        // The read-only flag never gets here: such a file is refused, never unflagged.
        const DWORD kept =
            attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (kept != 0 && !SetFileAttributesW(temporary.c_str(), kept)) {
            ok = false;
            *error = failure("cannot keep the attributes of", path);
        }
    }
    std::string why = ok && check ? check() : "";
    Placed placed = Placed::kDone;
    const InterruptionsHeld held;
    const std::string released = release ? release() : "";
    if (why.empty()) why = released;
    if (ok && !why.empty()) {
        ok = false;
        *error = (replacing ? "cannot replace '" : "cannot write '") + path + "': " + why +
                 (replacing ? "; it was left as it was" : "; nothing was written");
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replacing ? MOVEFILE_REPLACE_EXISTING : 0);
    if (ok && !moveInPlace(temporary, target, flags)) {
        ok = false;
        const DWORD code = GetLastError();
        if (!replacing && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)) {
            placed = Placed::kAppeared;
            *error = "cannot write '" + path +
                     "': a file appeared at that name while the result was made; it was left as "
                     "it was";
        } else {
            *error = failure(replacing ? "cannot replace" : "cannot write", path);
        }
    }
    if (!ok) DeleteFileW(temporary.c_str());
    disarmTemporaryCleanup();
    if (ok) return Placed::kDone;
    return placed == Placed::kAppeared ? placed : Placed::kFailed;
}

}  // namespace cuxsum::files
