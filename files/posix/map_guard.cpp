// map_guard.cpp: SIGBUS in a guarded map is answered by putting a zero page where the file's page
// went missing and noting it; any other SIGBUS keeps its default action.
#include "posix/map_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace cuxsum::files {
namespace {

// An image's two maps for each of a batch's default eight jobs, with room to spare; a job that
// finds none free reads its file instead.
constexpr int kGuards = 32;
// The end a guard is given while it is being taken: no map reaches this address.
constexpr uintptr_t kTaking = 1;

struct Guard {
    std::atomic<uintptr_t> start{0};
    std::atomic<uintptr_t> end{0};  // 0: free
    std::atomic<bool> lost{false};
};

Guard guards[kGuards];
uintptr_t pageSize = 4096;

void onBusError(int signal, siginfo_t* info, void*) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Guard& guard : guards) {
        if (at < guard.start.load() || at >= guard.end.load()) continue;
        void* page = reinterpret_cast<void*>(at & ~(pageSize - 1));
        if (::mmap(page, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                   -1, 0) != MAP_FAILED) {
            guard.lost.store(true);
            return;  // the access is made again, on the zero page
        }
        break;
    }
    // Not a guarded map: the fault happens again, with the default action.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
}

void install() {
    pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}

}  // namespace

int guardMap(void* start, size_t length) {
    // Once, whichever of a batch's threads comes first.
    static const bool installed = (install(), true);
    (void)installed;
    for (int i = 0; i < kGuards; ++i) {
        uintptr_t free = 0;
        if (!guards[i].end.compare_exchange_strong(free, kTaking)) continue;
        const uintptr_t first = reinterpret_cast<uintptr_t>(start);
        guards[i].lost.store(false);
        guards[i].start.store(first);
        guards[i].end.store(first + length);
        return i;
    }
    return -1;
}

bool lostPages(int guard) {
    return guards[guard].lost.load();
}

bool endGuard(int guard) {
    const bool lost = guards[guard].lost.load();
    guards[guard].end.store(0);
    guards[guard].start.store(0);
    return lost;
}

}  // namespace cuxsum::files
