// image_file_posix.cpp: image files on Linux: read whole, replaced by rename after fsync.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "image_file.h"

namespace cuxsum::cli {
namespace {

// Reads an image through a single descriptor and replaces one by filling a temporary file and
// renaming it over the target. After the open, readImage gathers any problem in one string, so the
// descriptor is closed in one place whatever happened. writeImage hands devices and pipes to
// writeInto, and for the rest leaves the old file untouched until the rename. The messages built
// here read errno, so they must be made before another call can change it.
std::string failure(const std::string& what, const std::string& path) {
    return what + " '" + path + "': " + std::strerror(errno);
}

// write may accept fewer bytes than asked, so the loop goes on from what was taken: if 60 of 100
// bytes go out, the next call offers 40 from offset 60. On false, errno holds the reason for the
// caller's message.
bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that returns zero does not set errno, so a value is put there for the
            // message.
            if (written == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// Devices and pipes take the bytes where they stand: replacing them would break the system.
bool writeInto(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    // Without O_CREAT or O_TRUNC, this only opens what already stands there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = failure("cannot open", path);
        return false;
    }
    const bool ok = writeAll(fd, bytes);
    if (!ok) *error = failure("cannot write", path);
    // A late write error may appear only at close. It is reported only if the writing itself went
    // well, so that the first error is the one shown.
    if (::close(fd) != 0 && ok) {
        *error = failure("cannot write", path);
        return false;
    }
    return ok;
}

// The umask can be read only by setting it, so it is set to 0 and put back at once. A mask of 022
// gives 0644.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool readImage(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = failure("cannot read", path);
        return false;
    }
    struct stat info {};
    std::string problem;
    // Asked of the open descriptor and not of the path, so type and size belong to the very file
    // that is read below.
    if (::fstat(fd, &info) != 0) {
        problem = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        problem = "it is a directory";
    } else if (!S_ISREG(info.st_mode)) {
        problem = "it is not a regular file";
    } else {
        problem = imageSizeProblem(static_cast<uint64_t>(info.st_size));
    }
    if (problem.empty()) {
        // The size from fstat fixes how much is read: bytes appended later are ignored, and an
        // early end of file is an error.
        bytes->resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes->size()) {
            const ssize_t got = ::read(fd, bytes->data() + done, bytes->size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                problem = std::strerror(errno);
                break;
            }
            if (got == 0) {
                problem = "the file shrank while it was read";
                break;
            }
            done += static_cast<size_t>(got);
        }
    }
    ::close(fd);
    if (!problem.empty()) {
        *error = "cannot read '" + path + "': " + problem;
        return false;
    }
    return true;
}

bool writeImage(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        *error = "cannot write '" + path + "': it is a directory";
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) return writeInto(path, bytes, error);

    // Through a symbolic link the file it names is replaced, and the link stays.
    std::string target = path;
    if (exists) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    // The folder keeps its slash. "/a/b.bin" gives the temporary "/a/.b.bin.XXXXXX", and a bare
    // "b.bin" gives "./.b.bin.XXXXXX". Staying in the target's folder keeps the rename within one
    // file system.
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";

    // mkstemp replaces the X's in the string itself, so afterwards temporary holds the real name
    // for the rename or the unlink.
    const int fd = ::mkstemp(&temporary[0]);
    if (fd < 0) {
        *error = failure("cannot create a temporary file beside", path);
        return false;
    }
    if (exists) {
        // Keeping the owner needs privileges; without them the file becomes the user's own.
        (void)!::fchown(fd, existing.st_uid, existing.st_gid);
    }
    // mkstemp creates the file for its owner only, so the mode must be set in either case. It
    // comes after fchown, because a change of owner can clear the set-user-ID and set-group-ID
    // bits.
    const mode_t mode = exists ? existing.st_mode & 07777 : newFileMode();
    // The data is synced before the rename, so that a crash cannot leave the target's name on
    // unwritten contents.
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    if (!ok) *error = failure("cannot write", path);
    if (::close(fd) != 0 && ok) {
        ok = false;
        *error = failure("cannot write", path);
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        *error = failure("cannot replace", path);
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk only with its folder.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The file is already replaced by now, so a folder that cannot be opened or synced does not
    // turn success into failure.
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

}  // namespace cuxsum::cli
