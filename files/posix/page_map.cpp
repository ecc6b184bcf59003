// page_map.cpp: the kernel's page map of the process: one 64-bit entry per page of its address
// space, whose bit 63 says the page is present, 62 that it is swapped out and 61 that it is a
// page of a file (or shared). A page of a private file map that was written is present and no
// longer the file's, or swapped out, which only a written page of such a map can be.
#include "posix/page_map.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "posix/descriptor.h"

namespace cuxsum::files {
namespace {

constexpr uint64_t kPresent = uint64_t{1} << 63;
constexpr uint64_t kSwapped = uint64_t{1} << 62;
constexpr uint64_t kFilePage = uint64_t{1} << 61;

bool written(uint64_t entry) {
    return (entry & kSwapped) != 0 || ((entry & kPresent) != 0 && (entry & kFilePage) == 0);
}

}  // namespace

bool pagesMadePrivate(const void* start, size_t length, std::vector<ByteRange>* pages) {
    pages->clear();
    const Descriptor map(::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC));
    if (!map.valid()) return false;
    const uint64_t pageSize = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t first = reinterpret_cast<uintptr_t>(start) / pageSize;
    const uint64_t count = (length + pageSize - 1) / pageSize;
    uint64_t entries[4096];
    for (uint64_t done = 0; done < count;) {
        const uint64_t want = count - done < 4096 ? count - done : 4096;
        const ssize_t got =
            ::pread(map.get(), entries, static_cast<size_t>(want) * sizeof entries[0],
                    static_cast<off_t>((first + done) * sizeof entries[0]));
        if (got <= 0 || got % static_cast<ssize_t>(sizeof entries[0]) != 0) return false;
        const uint64_t read = static_cast<uint64_t>(got) / sizeof entries[0];
        for (uint64_t i = 0; i < read; ++i) {
            if (!written(entries[i])) continue;
            const uint64_t at = (done + i) * pageSize;
            const uint64_t end = at + pageSize < length ? at + pageSize : length;
            if (!pages->empty() && pages->back().end == at) {
                pages->back().end = end;
            } else {
                pages->push_back({at, end});
            }
        }
        done += read;
    }
    return true;
}

}  // namespace cuxsum::files
