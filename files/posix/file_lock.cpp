// file_lock.cpp: flock with a bounded wait, and the holder found in /proc/locks for the refusal.
#include "posix/file_lock.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// A process's folder in /proc belongs to the user it runs as.
bool runningAs(long pid, uid_t* uid) {
    struct stat process {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &process) != 0) return false;
    *uid = process.st_uid;
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The pid the kernel's table of locks names for a flock on the file: lines such as
// "3: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF" (waiters are marked "->" and skipped). It is
// the process that took the lock, which may have ended while another that shares the open file
// (its child, or its parent after a flock command) holds it on.
long lockingPid(const struct stat& info) {
    std::FILE* table = std::fopen("/proc/locks", "re");
    if (table == nullptr) return 0;
    long found = 0;
    char line[256];
    while (found == 0 && std::fgets(line, sizeof line, table) != nullptr) {
        char kind[16] = {};
        long pid = 0;
        unsigned high = 0, low = 0;
        unsigned long long inode = 0;
        if (std::strstr(line, "->") != nullptr) continue;
        if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &high, &low,
                        &inode) != 5) {
            continue;
        }
        if (std::strcmp(kind, "FLOCK") == 0 && pid > 0 && pid != ::getpid() &&
            high == ::major(info.st_dev) && low == ::minor(info.st_dev) &&
            inode == static_cast<unsigned long long>(info.st_ino)) {
            found = pid;
        }
    }
    std::fclose(table);
    return found;
}

// A process other than this one with the file open and a flock on it, found through the
// descriptors in /proc: the lock's holder when the process that took it has ended. Only the
// processes this user may look into are seen.
long openingPid(const struct stat& info) {
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return 0;
    long found = 0;
    while (found == 0) {
        const dirent* process = ::readdir(processes);
        if (process == nullptr) break;
        char* end = nullptr;
        const long pid = std::strtol(process->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
        const std::string folder = std::string("/proc/") + process->d_name;
        DIR* descriptors = ::opendir((folder + "/fd").c_str());
        if (descriptors == nullptr) continue;
        while (const dirent* descriptor = ::readdir(descriptors)) {
            struct stat open {};
            const std::string name = descriptor->d_name;
            if (name[0] == '.' || ::stat((folder + "/fd/" + name).c_str(), &open) != 0 ||
                !sameFile(open, info)) {
                continue;
            }
            std::FILE* facts = std::fopen((folder + "/fdinfo/" + name).c_str(), "re");
            char line[256];
            while (facts != nullptr && std::fgets(line, sizeof line, facts) != nullptr) {
                if (std::strncmp(line, "lock:", 5) == 0 && std::strstr(line, "FLOCK")) found = pid;
            }
            if (facts != nullptr) std::fclose(facts);
            if (found != 0) break;
        }
        ::closedir(descriptors);
    }
    ::closedir(processes);
    return found;
}

Holder findHolder(const struct stat& info) {
    Holder holder;
    holder.pid = lockingPid(info);
    if (holder.pid != 0 && runningAs(holder.pid, &holder.uid)) return holder;
    holder.pid = openingPid(info);
    if (holder.pid == 0 || !runningAs(holder.pid, &holder.uid)) holder.pid = 0;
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
        // Looked up again whenever the one found has ended: another may hold it now.
        if (waited % 250 == 0 && (holder.pid == 0 || !runningAs(holder.pid, &holder.uid))) {
            holder = findHolder(info);
        }
        const bool otherUser = holder.pid != 0 && holder.uid != ::geteuid();
        const int limit = otherUser ? kOtherUserWaitMilliseconds : kOwnWaitMilliseconds;
        if (waited >= limit) return busyReason(holder, waited);
        const timespec pause{0, kPauseMilliseconds * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

Descriptor openLocked(const Place& place, bool force, struct stat* info, std::string* problem) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // After a replacement the walk's look at the name is out of date.
        Descriptor fd = openRegular(place, info, problem, attempt > 0);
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
