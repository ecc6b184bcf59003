// image_maps.cpp: an image file mapped twice on Linux, privately to work on and read-only to
// compare with, under the guard against pages that go missing.
#include "posix/image_maps.h"

#include <fcntl.h>
#include <sys/mman.h>

#include "posix/descriptor.h"
#include "posix/map_guard.h"
#include "posix/page_map.h"
#include "posix/regular_file.h"

namespace cuxsum::files {

struct ImageBytes::Maps {
    Descriptor fd;  // the file, asked again whether it changed
    struct stat info {};
    void* maps[2] = {MAP_FAILED, MAP_FAILED};
    int guards[2] = {-1, -1};
    size_t size = 0;

    ~Maps() {
        for (int i = 0; i < 2; ++i) {
            if (guards[i] >= 0) endGuard(guards[i]);
            if (maps[i] != MAP_FAILED) ::munmap(maps[i], size);
        }
    }
};

void ImageBytes::LetGo::operator()(Maps* maps) const {
    delete maps;
}

bool ImageBytes::changedSinceRead() const {
    if (!maps_) return false;
    struct stat now {};
    return lostPages(maps_->guards[0]) || lostPages(maps_->guards[1]) ||
           ::fstat(maps_->fd.get(), &now) != 0 || !unchangedSince(maps_->info, now);
}

bool ImageBytes::writtenParts(std::vector<ByteRange>* parts) const {
    if (!mapped()) return false;
    return pagesMadePrivate(maps_->maps[0], maps_->size, parts);
}

bool mapImage(int fd, const struct stat& info, ImageBytes* bytes) {
    std::unique_ptr<ImageBytes::Maps, ImageBytes::LetGo> maps(new ImageBytes::Maps);
    maps->size = static_cast<size_t>(info.st_size);
    maps->info = info;
    maps->fd.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!maps->fd.valid()) return false;
    maps->maps[0] =
        ::mmap(nullptr, maps->size, PROT_READ | PROT_WRITE, MAP_PRIVATE, maps->fd.get(), 0);
    maps->maps[1] = ::mmap(nullptr, maps->size, PROT_READ, MAP_SHARED, maps->fd.get(), 0);
    for (int i = 0; i < 2; ++i) {
        if (maps->maps[i] == MAP_FAILED) return false;
        maps->guards[i] = guardMap(maps->maps[i], maps->size);
        if (maps->guards[i] < 0) return false;
    }
    // Read from start to end, once for the plug-in and once for the comparison.
    ::madvise(maps->maps[0], maps->size, MADV_SEQUENTIAL);
    ::madvise(maps->maps[1], maps->size, MADV_SEQUENTIAL);
    auto* working = static_cast<uint8_t*>(maps->maps[0]);
    const auto* original = static_cast<const uint8_t*>(maps->maps[1]);
    bytes->adopt(std::move(maps), working, original, static_cast<size_t>(info.st_size));
    return true;
}

}  // namespace cuxsum::files
