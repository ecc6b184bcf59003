// temporary_cleanup.cpp: the signal handlers that remove a named temporary file.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "posix/temporary_cleanup.h"

namespace cuxsum::files {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A handler may touch nothing but these: a folder handle, a fixed buffer and an atomic flag.
int gFolder = -1;
char gName[256];
volatile sig_atomic_t gArmed = 0;
bool gInstalled = false;

extern "C" void removeTemporaryAndDie(int signal) {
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
    ::sigprocmask(SIG_BLOCK, &held, &saved_);
}

InterruptionsHeld::~InterruptionsHeld() {
    ::sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace cuxsum::files
