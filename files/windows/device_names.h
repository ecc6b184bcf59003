// device_names.h: the Windows paths that name devices rather than files.
#pragma once

#include <string>

namespace cuxsum::files {

// Whether the path names a device: \\.\ paths, and the reserved names (CON, NUL, COM1, ...) in
// any folder and with any extension, which Windows gives to the device whatever the folder holds.
bool isDeviceName(const std::wstring& path);

// Whether a device path names a disk or a volume (\\.\PhysicalDrive0, \\.\C:), whose first
// bytes a write would overwrite: any \\.\ path but a pipe and the reserved names.
bool isDiskDeviceName(const std::wstring& path);

}  // namespace cuxsum::files
