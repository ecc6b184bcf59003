// path_facts.cpp: file facts on Windows, from the file's handle.
#include <windows.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "path_facts.h"
#include "windows/windows_path.h"

namespace cuxsum::files {
namespace {

HANDLE openForFacts(const std::string& path) {
    return CreateFileW(widePath(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool identify(const std::string& path, BY_HANDLE_FILE_INFORMATION* info, DWORD* type) {
    HANDLE file = openForFacts(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    *type = GetFileType(file);
    const bool known = GetFileInformationByHandle(file, info) != 0;
    CloseHandle(file);
    return known || *type != FILE_TYPE_DISK;
}

// The name the file was opened by, after links: for a hard link, that link's own name.
std::wstring finalName(const std::string& path) {
    HANDLE file = openForFacts(path);
    if (file == INVALID_HANDLE_VALUE) return L"";
    wchar_t name[32768];
    const DWORD length = GetFinalPathNameByHandleW(file, name, 32768, FILE_NAME_NORMALIZED);
    CloseHandle(file);
    if (length == 0 || length >= 32768) return L"";
    std::wstring text(name, length);
    for (wchar_t& c : text) c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    return text;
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

bool anyTwoAreOneFile(const char* const* paths, size_t count) {
    std::vector<std::tuple<DWORD, DWORD, DWORD>> files;
    files.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string path(paths[i]);
        BY_HANDLE_FILE_INFORMATION info{};
        DWORD type = 0;
        if (identify(path, &info, &type) && type == FILE_TYPE_DISK) {
            files.emplace_back(info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
        }
    }
    std::sort(files.begin(), files.end());
    return std::adjacent_find(files.begin(), files.end()) != files.end();
}

bool isSamePlace(const std::string& a, const std::string& b) {
    if (!isSameFile(a, b)) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD type = 0;
    if (!identify(a, &info, &type)) return false;
    // One name: the same file is the same place. Of several, the names must agree.
    if (info.nNumberOfLinks <= 1) return true;
    const std::wstring first = finalName(a);
    return !first.empty() && first == finalName(b);
}

// Only "-": a Windows path to the console or a pipe cannot be told apart from a file by name,
// and devices such as CON are written into anyway.
bool isStandardOutput(const std::string& path) {
    return path == "-";
}

std::string nameWritten(const std::string& path) {
    if (path.rfind("\\\\?\\", 0) == 0) return path;  // taken as it is, dots and all
    const size_t slash = path.find_last_of("\\/:");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t end = path.size();
    while (end > start && (path[end - 1] == '.' || path[end - 1] == ' ')) --end;
    const std::string last = path.substr(start);
    if (end == start || last == "." || last == "..") return path;
    return path.substr(0, end);
}

}  // namespace cuxsum::files
