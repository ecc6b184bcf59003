// plugin_process.cpp: the host process on Linux: this program's file (/proc/self/exe) spawned
// with a socket as its link on descriptor 3 and a memfd as the shared image on descriptor 4.
#include "plugin/plugin_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "plugin/plugin_messages.h"

// Starts this program's own file as a plug-in's host and stays its one owner: start makes a socket
// pair and a memfd, hands the child one socket end and the memfd, and wraps the pid and the tool's
// ends in a PosixPluginProcess. Requests and replies then go through send and receive as plain
// byte streams, while the image travels in the memory that shareImage maps. waitForEnd and stop
// both collect the child's status, and share a flag so that it is collected once. The destructor
// stops a host still running before it lets the descriptors go.
extern char** environ;

namespace cuxsum::cli {
namespace {

// The descriptors the host finds its link and its image on.
constexpr int kLinkFd = 3;
// Fixed numbers can serve because the host is this same program and looks for them there; the
// descriptor numbers in the tool itself stay 10 or higher.
constexpr int kImageFd = 4;

std::string signalName(int signal) {
    static const struct {
        int number;
        const char* name;
    } kNames[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGABRT, "SIGABRT"},
                  {SIGILL, "SIGILL"},   {SIGFPE, "SIGFPE"},   {SIGTRAP, "SIGTRAP"},
                  {SIGSYS, "SIGSYS"},   {SIGKILL, "SIGKILL"}, {SIGTERM, "SIGTERM"},
                  {SIGINT, "SIGINT"},   {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
                  {SIGPIPE, "SIGPIPE"}, {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
                  {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}};
    for (const auto& known : kNames) {
        if (known.number == signal) return known.name;
    }
    // Signals outside the table, such as the real-time ones, are named by number: 40 gives "signal
    // 40".
    return "signal " + std::to_string(signal);
}

// The signals of a fault in the program, as against one sent to it from outside.
bool isCrash(int signal) {
    // SIGABRT counts as a fault although the process raises it itself through abort. SIGKILL does
    // not, so a host ended by stop or by the kernel is reported with a cause but not as crashed.
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGABRT || signal == SIGILL ||
           signal == SIGFPE || signal == SIGTRAP || signal == SIGSYS;
}

// A descriptor above the ones the host is given, so that moving it there is never a no-op that
// would keep its close-on-exec flag.
int lifted(int fd) {
    if (fd < 0) return fd;
    // Takes the lowest free descriptor from 10 up. Were the image on 3, say, placing the link on 3
    // in the child would overwrite it before it could be moved to 4.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

class PosixPluginProcess : public PluginProcess {
  public:
    PosixPluginProcess(pid_t pid, int link, int image) : pid_(pid), link_(link), image_(image) {}
    ~PosixPluginProcess() override {
        // Does nothing when waitForEnd has already collected the host; otherwise kills it, so that
        // no process is left behind.
        stop();
        unmap();
        ::close(link_);
        ::close(image_);
    }

    bool send(const void* bytes, size_t size) override {
        const auto* at = static_cast<const char*>(bytes);
        while (size > 0) {
            // A stream socket may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns
            // a write to a host that has gone into an error, where SIGPIPE could end the tool.
            const ssize_t sent = ::send(link_, at, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            at += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }

    Received receive(void* bytes, size_t size, double seconds) override {
        using Clock = std::chrono::steady_clock;
        // One deadline covers the whole message, so a host that sends a byte now and then cannot
        // stretch the wait. On a timeout part of the message may already have been consumed, and
        // the count is not reported.
        const Clock::time_point deadline =
            Clock::now() +
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        auto* at = static_cast<char*>(bytes);
        while (size > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            // Zero still allows a last poll, so even a wait of 0 seconds picks up bytes that are
            // already there.
            if (left < 0) return Received::kTimedOut;
            pollfd wait{link_, POLLIN, 0};
            // The division into milliseconds cuts downwards; the added one keeps the loop from
            // spinning through the last fraction. With 249.9 ms left, `left` is 249 and poll waits
            // up to 250.
            const int ready = ::poll(&wait, 1, static_cast<int>(left) + 1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return Received::kClosed;
            // The deadline check at the top of the loop decides whether this was the end of the
            // time.
            if (ready == 0) continue;
            const ssize_t got = ::recv(link_, at, size, 0);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // Zero is the end of the stream. It comes after any bytes the host sent before it
            // ended, so a last reply is still read.
            if (got <= 0) return Received::kClosed;
            at += got;
            size -= static_cast<size_t>(got);
        }
        return Received::kAll;
    }

    ProcessEnd waitForEnd(double seconds) override {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(seconds));
        ProcessEnd end;
        int status = 0;
        for (;;) {
            // waitpid has no time limit of its own, so it is asked without blocking every 2 ms. It
            // is asked before the deadline is checked, so 0 seconds still gives one look.
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) break;
            if (done < 0 && errno != EINTR) return end;
            if (std::chrono::steady_clock::now() >= deadline) return end;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // From here the system may give the pid to another process, so stop must not signal it any
        // more.
        reaped_ = true;
        end.ended = true;
        if (WIFEXITED(status)) {
            end.exited = true;
            end.exitCode = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            end.crashed = isCrash(WTERMSIG(status));
            end.cause = signalName(WTERMSIG(status));
        }
        return end;
    }

    void stop() override {
        if (reaped_) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }

    uint8_t* shareImage(uint64_t size, uint64_t* token) override {
        unmap();
        *token = kImageFd;
        // Cutting the memfd to nothing first drops the previous image, so the new one starts as
        // zero bytes. A size of 0 ends here with nullptr, there being nothing to map.
        if (::ftruncate(image_, 0) != 0) return nullptr;
        if (size == 0) return nullptr;
        // Reserved now, so that a lack of memory is an error here rather than a SIGBUS in the
        // copy.
        if (::ftruncate(image_, static_cast<off_t>(size)) != 0) return nullptr;
        const int reserved = ::posix_fallocate(image_, 0, static_cast<off_t>(size));
        // These two errors mean that the file system cannot reserve ahead; the size set by
        // ftruncate stands and the mapping goes on.
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) return nullptr;
        void* map = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED,
                           image_, 0);
        if (map == MAP_FAILED) return nullptr;
        map_ = static_cast<uint8_t*>(map);
        mapSize_ = static_cast<size_t>(size);
        return map_;
    }

    uint64_t pageSize() const override { return static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)); }

    std::string crashName(uint32_t code) const override {
        return signalName(static_cast<int>(code));
    }

  private:
    void unmap() {
        if (map_ != nullptr) ::munmap(map_, mapSize_);
        map_ = nullptr;
        mapSize_ = 0;
    }

    pid_t pid_;
    // The tool's socket end and the memfd, both owned here and closed by the destructor.
    int link_;
    int image_;
    bool reaped_ = false;
    uint8_t* map_ = nullptr;
    size_t mapSize_ = 0;
};

}  // namespace

std::unique_ptr<PluginProcess> PluginProcess::start(std::string* why) {
    int pair[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        *why = std::strerror(errno);
        return nullptr;
    }
    const int link = lifted(pair[0]), hostEnd = lifted(pair[1]);
    const int image = lifted(::memfd_create("cuxsum-plugin-image", MFD_CLOEXEC));
    if (link < 0 || hostEnd < 0 || image < 0) {
        *why = std::strerror(errno);
        for (const int fd : {link, hostEnd, image}) {
            if (fd >= 0) ::close(fd);
        }
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Whatever the plug-in prints goes with the tool's errors, never into its report.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    // dup2 leaves the copies on 3 and 4 without the close-on-exec flag, so they outlive the exec
    // while the originals close in the child.
    posix_spawn_file_actions_adddup2(&actions, hostEnd, kLinkFd);
    posix_spawn_file_actions_adddup2(&actions, image, kImageFd);
    // The tool's own handling of signals (those it ignores, those it holds back) is not the
    // plug-in's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char name[] = "cuxsum";
    std::string word = kPluginHostWord;
    char* argv[] = {name, &word[0], nullptr};
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv, environ);
    // The tool's copy of the host's end is closed next, whether or not the spawn worked. While it
    // stayed open, the host's death would not show as the end of the stream in receive.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(hostEnd);
    if (failed != 0) {
        *why = std::strerror(failed);
        ::close(link);
        ::close(image);
        return nullptr;
    }
    return std::make_unique<PosixPluginProcess>(pid, link, image);
}

}  // namespace cuxsum::cli
