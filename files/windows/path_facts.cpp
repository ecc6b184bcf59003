// path_facts.cpp: file facts on Windows, from the file's handle.
#include <windows.h>

#include "path_facts.h"
#include "windows/windows_path.h"

namespace cuxsum::files {
namespace {

bool identify(const std::string& path, BY_HANDLE_FILE_INFORMATION* info, DWORD* type) {
    HANDLE file = CreateFileW(widePath(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    *type = GetFileType(file);
    const bool known = GetFileInformationByHandle(file, info) != 0;
    CloseHandle(file);
    return known || *type != FILE_TYPE_DISK;
}

}  // namespace

bool isExistingRegularFile(const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD type = 0;
    return identify(path, &info, &type) && type == FILE_TYPE_DISK &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool isSameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    DWORD firstType = 0, secondType = 0;
    if (!identify(a, &first, &firstType) || !identify(b, &second, &secondType)) return false;
    if (firstType != FILE_TYPE_DISK || secondType != FILE_TYPE_DISK) return false;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

// Only "-": a Windows path to the console or a pipe cannot be told apart from a file by name,
// and devices such as CON are written into anyway.
bool isStandardOutput(const std::string& path) {
    return path == "-";
}

}  // namespace cuxsum::files
