// image_file_windows.cpp: image files on Windows: read whole, replaced by MoveFileExW after a
// flush.
#include <windows.h>

#include "image_file.h"
#include "windows_error.h"

namespace cuxsum::cli {
namespace {

// Paths arrive in the process's ANSI code page, as the command line gave them.
std::wstring widen(const std::string& text) {
    // A length of -1 makes the count include the terminating null: "a.bin" gives 6, the buffer
    // gets 6 characters, and the last one is cut off again below.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    // A failed conversion gives length 0. The buffer then still has one character, so that
    // &wide[0] and the later resize are valid, and the result is an empty string.
    std::wstring wide(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(wide.size() - 1);
    return wide;
}

// Reads the thread's last error, so it must be called before another system call replaces it; that
// is why the callers build the message before CloseHandle.
std::string failure(const std::string& what, const std::string& path) {
    return what + " '" + path + "': " + windowsErrorText(GetLastError());
}

bool writeAll(HANDLE file, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        // WriteFile takes a 32-bit count, so large images go out in pieces of at most 0x40000000
        // bytes, which is 1 GiB: 2.5 GiB is written as 1, 1 and 0.5.
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        // A successful call that wrote nothing also counts as failure, because the loop would
        // otherwise never end.
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

// Whether something that is not a disk file (a device such as NUL, a pipe) stands at path.
bool isNonDiskFile(const std::wstring& path) {
    // Access 0 asks only for information about the object, and full sharing avoids a conflict with
    // others who have it open. Backup semantics are what allow a directory to be opened at all.
    HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // What cannot be opened, such as a file that does not exist yet, counts as a disk file, and
    // writeImage goes on to the replacement.
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    return type != FILE_TYPE_DISK;
}

}  // namespace

bool readImage(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    const std::wstring wide = widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // Tested before the open, because CreateFileW without backup semantics refuses a directory
    // with a plain access error that would not tell the user why.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = "cannot read '" + path + "': it is a directory";
        return false;
    }
    // Others may go on reading, but nobody can open the file for writing while this handle is
    // open.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = failure("cannot read", path);
        return false;
    }
    std::string problem;
    LARGE_INTEGER size{};
    // The type is checked first, since a size makes sense only for a disk file. Each later test
    // runs only if the ones before it passed.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        problem = "it is not a regular file";
    } else if (!GetFileSizeEx(file, &size)) {
        problem = windowsErrorText(GetLastError());
    } else {
        problem = imageSizeProblem(static_cast<uint64_t>(size.QuadPart));
    }
    if (problem.empty()) {
        bytes->resize(static_cast<size_t>(size.QuadPart));
        size_t done = 0;
        // The loop ends when the buffer is full or a problem is set. A read that succeeds with
        // zero bytes means the end came before the size measured above.
        while (done < bytes->size() && problem.empty()) {
            const size_t left = bytes->size() - done;
            const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
            DWORD got = 0;
            if (!ReadFile(file, bytes->data() + done, chunk, &got, nullptr)) {
                problem = windowsErrorText(GetLastError());
            } else if (got == 0) {
                problem = "the file shrank while it was read";
            }
            done += got;
        }
    }
    CloseHandle(file);
    if (!problem.empty()) {
        *error = "cannot read '" + path + "': " + problem;
        return false;
    }
    return true;
}

bool writeImage(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    const std::wstring wide = widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = "cannot write '" + path + "': it is a directory";
        return false;
    }
    if (isNonDiskFile(wide)) {
        // OPEN_EXISTING creates nothing: the bytes go straight to the device, with no temporary
        // file and no move.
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

    // The temporary file lies in the same folder, so that the move is a rename on one volume.
    const std::wstring temporary = wide + L".cuxsum-" + std::to_wstring(GetCurrentProcessId());
    // CREATE_NEW fails if the temporary name is taken, so another file of that name is neither
    // overwritten here nor deleted below. Share mode 0 keeps others out while it is filled.
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = failure("cannot create a temporary file beside", path);
        return false;
    }
    // Flushed before the move, so the target's name never passes to contents that are still only
    // in the cache.
    bool ok = writeAll(file, bytes) && FlushFileBuffers(file);
    if (!ok) *error = failure("cannot write", path);
    // Must come before the move: the handle shares nothing, so the file could not be renamed while
    // it is open.
    CloseHandle(file);
    if (ok && attributes != INVALID_FILE_ATTRIBUTES) {
        // Hidden or archive flags carry over; a read-only file makes the move fail, as it should.
        SetFileAttributesW(temporary.c_str(),
                           attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
    // The write-through flag makes the call return only when the move has reached the disk. The
    // target keeps its old contents up to this point.
    if (ok && !MoveFileExW(temporary.c_str(), wide.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        *error = failure("cannot replace", path);
    }
    // Reached with a failure only after the temporary file was created by this call, so it is this
    // call's own file that is removed.
    if (!ok) DeleteFileW(temporary.c_str());
    return ok;
}

}  // namespace cuxsum::cli
