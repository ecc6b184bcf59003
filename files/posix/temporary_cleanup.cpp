// temporary_cleanup.cpp: the signal handlers that remove a named temporary file.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "posix/temporary_cleanup.h"

namespace cuxsum::files {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A handler may touch nothing but these: a folder handle, a fixed buffer and atomic flags.
int gFolder = -1;
char gName[256];
volatile sig_atomic_t gArmed = 0;
bool gInstalled = false;
// A batch's jobs write one file at a time, but a signal may reach any thread: the one that
// holds its interruptions off never runs the handler, yet another can run it meanwhile. The
// handler then waits for the held step to end, and a step that would start after it waits for
// the end instead, so that the name it finds armed is the only temporary there is.
std::atomic<int> gHeldSteps{0};
std::atomic<bool> gEnding{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler's flags need no lock");

extern "C" void removeTemporaryAndDie(int signal) {
    gEnding.store(true);
    while (gHeldSteps.load() != 0) {
    }
    if (gArmed) ::unlinkat(gFolder, gName, 0);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Delivered once this handler returns and the signal is unblocked: the process then ends
    // the way it would have without the handler, and its parent sees which signal it was.
    ::raise(signal);
}

void installHandlers() {
    if (gInstalled) return;
    gInstalled = true;
    for (const int signal : kSignals) {
        struct sigaction before {};
        ::sigaction(signal, nullptr, &before);
        // An ignored signal (nohup) stays ignored: it will not end the process.
        if (before.sa_handler == SIG_IGN) continue;
        struct sigaction handler {};
        handler.sa_handler = removeTemporaryAndDie;
        sigemptyset(&handler.sa_mask);
        for (const int other : kSignals) sigaddset(&handler.sa_mask, other);
        ::sigaction(signal, &handler, nullptr);
    }
}

sigset_t interruptions() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals) sigaddset(&set, signal);
    return set;
}

}  // namespace

void armTemporaryCleanup(int folder, const std::string& name) {
    installHandlers();
    gArmed = 0;
    // A cut-off name could be another file's; no name the system accepts is this long.
    if (name.size() >= sizeof gName) return;
    std::memcpy(gName, name.c_str(), name.size() + 1);
    gFolder = folder;
    gArmed = 1;
}

void disarmTemporaryCleanup() {
    gArmed = 0;
}

InterruptionsHeld::InterruptionsHeld() : saved_{} {
    const sigset_t held = interruptions();
    // This thread's mask alone: the threads of a batch hold their own.
    ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
    gHeldSteps.fetch_add(1);
    if (gEnding.load()) {
        // A handler on another thread is ending the process: no new temporary starts.
        gHeldSteps.fetch_sub(1);
        for (;;) ::pause();
    }
}

InterruptionsHeld::~InterruptionsHeld() {
    gHeldSteps.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace cuxsum::files
