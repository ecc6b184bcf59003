// processor_name.h: the processor's own name (CPUID's brand string), printed above the tables
// so that every figure carries the machine it came from, under Wine too.
#pragma once

#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace cuxsum::bench {

inline std::string processorName() {
#if defined(__x86_64__) || defined(__i386__)
    constexpr unsigned kFirstLeaf = 0x80000002, kLastLeaf = 0x80000004;
    if (__get_cpuid_max(0x80000000, nullptr) < kLastLeaf) return "unnamed processor";
    unsigned text[12] = {};
    for (unsigned leaf = kFirstLeaf; leaf <= kLastLeaf; ++leaf) {
        unsigned* four = text + 4 * (leaf - kFirstLeaf);
        __get_cpuid(leaf, &four[0], &four[1], &four[2], &four[3]);
    }
    std::string name(reinterpret_cast<const char*>(text), sizeof text);
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    const size_t first = name.find_first_not_of(' ');
    return first == std::string::npos ? "unnamed processor" : name.substr(first);
#else
    return "unnamed processor";
#endif
}

}  // namespace cuxsum::bench
