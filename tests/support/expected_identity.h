// expected_identity.h: what the plug-in must say about itself, as every suite that checks it
// expects it: one copy, written independently of the plug-in's own definitions.
#pragma once

#include <cstdint>

namespace cuxsum::test {

inline constexpr char kExpectedName[] = "14CUX Vantrell Checksum Plug-in 2.0";
inline constexpr char kExpectedDescription[] =
    "14CUX Checksum Plug-In based on Anselm Kory's example DLL";
inline constexpr char kExpectedAuthor[] = "Dorian Valecki";
inline constexpr char kExpectedVersion[] = "2.0.0";
inline constexpr char kExpectedGuidText[] = "7E3D9B42-58C1-4F0A-B26D-C94A1E5F03D7";
// The GUID as the record holds it: its first three fields little-endian.
inline constexpr uint8_t kExpectedGuidBytes[16] = {0x42, 0x9B, 0x3D, 0x7E, 0xC1, 0x58, 0x0A, 0x4F,
                                                   0xB2, 0x6D, 0xC9, 0x4A, 0x1E, 0x5F, 0x03, 0xD7};

}  // namespace cuxsum::test
