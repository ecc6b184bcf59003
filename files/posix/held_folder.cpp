// held_folder.cpp: one folder held per thread (each of a batch's jobs keeps its own), keyed by the
// text of the path before its last name.
#include "posix/held_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace cuxsum::files {
namespace {

struct HeldFolder {
    std::string key;  // the path's text up to and with its last slash; "" for a bare name
    Descriptor folder;
};

thread_local HeldFolder held;

// The text before the last name, and that name; false where the walk must decide (no name after
// the last slash, or "." and "..", which name folders).
bool split(const std::string& path, std::string* key, std::string* name) {
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (start >= path.size()) return false;
    *name = path.substr(start);
    if (*name == "." || *name == "..") return false;
    key->assign(path, 0, start);
    return true;
}

}  // namespace

bool findPlaceToRead(const std::string& path, PlaceToRead* found, std::string* why) {
    Place* const place = &found->place;
    std::string key, name;
    const bool plain = split(path, &key, &name);
    if (plain && held.folder.valid() && key == held.key) {
        struct stat seen {};
        if (::fstatat(held.folder.get(), name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISLNK(seen.st_mode)) {
            place->folder = Descriptor(held.folder.get());
            place->name = std::move(name);
            place->seen = seen;
            place->seenKnown = true;
            return true;
        }
    }
    if (!findPlace(path, place, why)) return false;
    if (plain && place->seenKnown && !place->throughLink && place->name == name) {
        held.key = std::move(key);
        held.folder = std::move(place->folder);
        place->folder = Descriptor(held.folder.get());
    } else {
        // Not lent: the place closes it.
        held.folder.reset();
        held.key.clear();
    }
    return true;
}

PlaceToRead::~PlaceToRead() {
    if (held.folder.valid() && place.folder.get() == held.folder.get()) place.folder.release();
}

}  // namespace cuxsum::files
