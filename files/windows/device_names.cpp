// device_names.cpp: reserved device names and \\.\ paths, as Windows reads them.
#include "windows/device_names.h"

namespace cuxsum::files {
namespace {

wchar_t upper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool isSlash(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool isDevicePath(const std::wstring& path) {
    return path.size() >= 4 && isSlash(path[0]) && isSlash(path[1]) && path[2] == L'.' &&
           isSlash(path[3]);
}

// CON, NUL, COM1 and the others, without folder, extension or trailing blanks.
bool isReservedName(std::wstring name) {
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') name.pop_back();
    for (wchar_t& c : name) c = upper(c);
    static const wchar_t* const kDevices[] = {L"CON", L"PRN",    L"AUX",
                                              L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : kDevices) {
        if (name == device) return true;
    }
    // COM0 to COM9 and LPT0 to LPT9, and with the superscript digits that Windows takes for
    // the same devices: COM\u00B9, COM\u00B2, COM\u00B3.
    const wchar_t digit = name.size() == 4 ? name[3] : 0;
    const bool deviceDigit = (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' ||
                             digit == L'\u00B2' || digit == L'\u00B3';
    return deviceDigit && (name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0);
}

}  // namespace

bool isDeviceName(const std::wstring& path) {
    if (isDevicePath(path)) return true;
    // The colon counts as a separator, so that "C:NUL" gives "NUL".
    const size_t slash = path.find_last_of(L"\\/:");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (slash != std::wstring::npos && slash + 1 == path.size() && path[slash] == L':') {
        // "CON:" names the device too.
        const size_t before = path.find_last_of(L"\\/", slash);
        // In "C:\x\CON:" the colon is at 8 and the slash before it at 4, so the 3 characters from
        // 5 on give "CON".
        name = path.substr(before == std::wstring::npos ? 0 : before + 1,
                           slash - (before == std::wstring::npos ? 0 : before + 1));
    }
    return isReservedName(name);
}

bool isDiskDeviceName(const std::wstring& path) {
    if (!isDevicePath(path)) return false;
    const std::wstring device = path.substr(4);
    // For \\.\pipe\name this is "pipe", whatever the pipe is called.
    std::wstring first = device.substr(0, device.find_first_of(L"\\/"));
    for (wchar_t& c : first) c = upper(c);
    return first != L"PIPE" && !isReservedName(device);
}

}  // namespace cuxsum::files
