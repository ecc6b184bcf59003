// map_guard.h: file maps whose pages may go missing under the process, when another program cuts
// the file short, guarded so that reading them gives zeros instead of SIGBUS.
#pragma once

#include <cstddef>

namespace cuxsum::files {

// Guards `length` bytes at `start`, a map of a file. Returns the guard's number, or -1 when no
// guard is free (the map is then not to be used).
int guardMap(void* start, size_t length);

// Ends guard `guard`; whether a page of its map went missing while it was guarded.
bool endGuard(int guard);

// Whether a page of guard `guard`'s map went missing so far.
bool lostPages(int guard);

}  // namespace cuxsum::files
