// plugin_host_link.cpp: the host process on Linux: its link on descriptor 3, the shared image on
// descriptor 4 mapped between PROT_NONE guards, and a SIGSEGV or SIGBUS in a guard told to the
// tool before the signal ends the process.
#include "plugin/plugin_host_link.h"

#include <dirent.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace cuxsum::cli {
namespace {

constexpr int kLinkFd = 3;
constexpr int kImageFd = 4;
// Each guard's size: a stray write a little beyond a page past the image is caught too.
constexpr size_t kGuardSize = 64 * 1024;

// What the signal handler needs, set before each call; read only by it.
struct FaultWatch {
    volatile sig_atomic_t armed = 0;
    const uint8_t* image = nullptr;
    uint64_t size = 0;
    const uint8_t* low = nullptr;   // the lower guard's start
    const uint8_t* high = nullptr;  // the upper guard's end
};
FaultWatch watch;

FaultAccess accessOf(void* context) {
#if defined(__x86_64__) || defined(__i386__)
    // The page-fault error code's bit 1 tells a write from a read.
    const auto* user = static_cast<const ucontext_t*>(context);
    return (user->uc_mcontext.gregs[REG_ERR] & 2) != 0 ? FaultAccess::kWrite : FaultAccess::kRead;
#else
    (void)context;
    return FaultAccess::kUnknown;
#endif
}

// Async-signal-safe: a fixed reply written with send(2). The handler was reset on entry, so the
// faulting instruction, run again on return, ends the process by the same signal; one that was
// sent rather than caused is sent again.
void onFault(int signal, siginfo_t* info, void* context) {
    const auto* at = static_cast<const uint8_t*>(info->si_addr);
    if (info->si_code <= 0) {
        ::raise(signal);
        return;
    }
    if (!watch.armed || at < watch.low || at >= watch.high ||
        (at >= watch.image && at < watch.image + watch.size)) {
        return;
    }
    PluginReply fault;
    fault.kind = static_cast<uint32_t>(ReplyKind::kFault);
    fault.faultAccess = static_cast<uint32_t>(accessOf(context));
    fault.faultOffset = at - watch.image;
    const char* bytes = reinterpret_cast<const char*>(&fault);
    size_t left = sizeof fault;
    while (left > 0) {
        const ssize_t sent = ::send(kLinkFd, bytes, left, MSG_NOSIGNAL);
        if (sent <= 0) break;
        bytes += sent;
        left -= static_cast<size_t>(sent);
    }
}

// Every descriptor but the standard ones and the link's: whatever the tool had open (a locked
// image above all) must not be held by a plug-in that hangs.
void closeOthers() {
    std::vector<int> open;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(folder)) {
            const int fd = std::atoi(entry->d_name);
            if (fd > kImageFd && fd != ::dirfd(folder)) open.push_back(fd);
        }
        ::closedir(folder);
    }
    for (const int fd : open) ::close(fd);
}

class PosixHostLink : public HostLink {
  public:
    bool read(void* bytes, size_t size) override {
        auto* at = static_cast<char*>(bytes);
        while (size > 0) {
            const ssize_t got = ::recv(kLinkFd, at, size, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            at += got;
            size -= static_cast<size_t>(got);
        }
        return true;
    }

    bool write(const void* bytes, size_t size) override {
        const auto* at = static_cast<const char*>(bytes);
        while (size > 0) {
            const ssize_t sent = ::send(kLinkFd, at, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            at += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }

    uint8_t* mapImage(uint64_t, uint64_t size) override {
        if (reserved_ != nullptr && size == size_) return region_;
        if (reserved_ != nullptr) ::munmap(reserved_, reservedSize_);
        reserved_ = nullptr;
        const size_t total = kGuardSize * 2 + static_cast<size_t>(size);
        void* reserved =
            ::mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved == MAP_FAILED) return nullptr;
        auto* region = static_cast<uint8_t*>(reserved) + kGuardSize;
        if (size > 0 && ::mmap(region, static_cast<size_t>(size), PROT_READ | PROT_WRITE,
                               MAP_SHARED | MAP_FIXED, kImageFd, 0) == MAP_FAILED) {
            ::munmap(reserved, total);
            return nullptr;
        }
        reserved_ = static_cast<uint8_t*>(reserved);
        reservedSize_ = total;
        region_ = region;
        size_ = size;
        return region_;
    }

    void armFaults(const uint8_t* image, uint64_t size) override {
        watch.image = image;
        watch.size = size;
        // Without an image there are no guards of its to watch.
        watch.low = image == nullptr ? nullptr : reserved_;
        watch.high = image == nullptr ? nullptr : reserved_ + reservedSize_;
        struct sigaction action {};
        action.sa_sigaction = onFault;
        action.sa_flags = static_cast<int>(SA_SIGINFO | SA_RESETHAND | SA_NODEFER);
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
            ::sigaction(signal, &action, nullptr);
        }
        watch.armed = 1;
    }

    void disarmFaults() override { watch.armed = 0; }

  private:
    uint8_t* reserved_ = nullptr;
    size_t reservedSize_ = 0;
    uint8_t* region_ = nullptr;
    uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<HostLink> HostLink::open(const std::vector<std::string>&, std::string* why) {
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(kLinkFd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
        *why = "this mode is the tool's own, for running a plug-in apart";
        return nullptr;
    }
    // A host outlives no tool: when the tool ends, however it ends, so does its host.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    closeOthers();
    return std::make_unique<PosixHostLink>();
}

}  // namespace cuxsum::cli
