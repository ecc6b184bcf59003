// file_lock.cpp: flock with a bounded wait, and the holder found in /proc/locks for the refusal.
#include "posix/file_lock.h"

#include <pwd.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "posix/regular_file.h"

namespace cuxsum::files {
namespace {

constexpr int kOwnWaitMilliseconds = 30000;
constexpr int kOtherUserWaitMilliseconds = 2000;
constexpr int kPauseMilliseconds = 10;

struct Holder {
    long pid = 0;  // 0: not known
    uid_t uid = 0;
};

// The process that holds a flock on the file, from the kernel's table of locks: lines such as
// "3: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF" (waiters are marked "->" and skipped).
Holder findHolder(const struct stat& info) {
    Holder holder;
    std::FILE* table = std::fopen("/proc/locks", "re");
    if (table == nullptr) return holder;
    char line[256];
    while (holder.pid == 0 && std::fgets(line, sizeof line, table) != nullptr) {
        char kind[16] = {};
        long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::strstr(line, "->") != nullptr) continue;
        if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &major, &minor,
                        &inode) != 5) {
            continue;
        }
        if (std::strcmp(kind, "FLOCK") != 0 || pid <= 0 || pid == ::getpid()) continue;
        if (major != ::major(info.st_dev) || minor != ::minor(info.st_dev) ||
            inode != static_cast<unsigned long long>(info.st_ino)) {
            continue;
        }
        // A process's folder in /proc belongs to the user it runs as.
        struct stat process {};
        const std::string folder = "/proc/" + std::to_string(pid);
        if (::stat(folder.c_str(), &process) != 0) continue;
        holder.pid = pid;
        holder.uid = process.st_uid;
    }
    std::fclose(table);
    return holder;
}

std::string userName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        return found->pw_name;
    }
    return "user " + std::to_string(uid);
}

std::string busyReason(const Holder& holder, int waited) {
    const std::string seconds = std::to_string(waited / 1000) + " s";
    if (holder.pid == 0) {
        return "another program has held a lock on it for " + seconds + "; try again when it ends";
    }
    const std::string process = "process " + std::to_string(holder.pid);
    if (holder.uid == ::geteuid()) {
        return "another update of it (" + process + ") has been running for " + seconds +
               "; try again when it ends";
    }
    return "another user's program holds a lock on it (" + process + " of " + userName(holder.uid) +
           ") and kept it for " + seconds +
           "; anyone who may read a file may lock it, so wait for that program to end or ask " +
           "its user, then try again";
}

}  // namespace

std::string lockForUpdate(int fd, const struct stat& info) {
    Holder holder;
    for (int waited = 0;; waited += kPauseMilliseconds) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return "";
        if (errno == EINTR) continue;
        // Filesystems without locks (some network ones): the checks before the rename remain.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return "";
        if (errno != EWOULDBLOCK) return std::strerror(errno);
        // Who holds it can change while this waits: looked up again now and then.
        if (waited % 250 == 0) holder = findHolder(info);
        const bool otherUser = holder.pid != 0 && holder.uid != ::geteuid();
        const int limit = otherUser ? kOtherUserWaitMilliseconds : kOwnWaitMilliseconds;
        if (waited >= limit) return busyReason(holder, waited);
        const timespec pause{0, kPauseMilliseconds * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

Descriptor openLocked(const Place& place, bool force, struct stat* info, std::string* problem) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        Descriptor fd = openRegular(place, info, problem);
        if (!fd.valid()) return fd;
        *problem = writeProtection(place, *info, force);
        if (problem->empty()) *problem = lockForUpdate(fd.get(), *info);
        if (problem->empty() && ::fstat(fd.get(), info) != 0) *problem = std::strerror(errno);
        if (!problem->empty()) return Descriptor();
        if (placeStillNames(place, *info)) return fd;
    }
    *problem = "it keeps being replaced";
    return Descriptor();
}

}  // namespace cuxsum::files
