/* fault_shim.c: an LD_PRELOAD library that makes chosen system calls of the tool fail, as a
 * failing disk or a filesystem without permissions would. CUXSUM_FAULTS names them, separated by
 * commas: fsync-file and fsync-folder fail with EIO, fchmod and fchown with ENOSYS. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int wanted(const char* name) {
    const char* faults = getenv("CUXSUM_FAULTS");
    const size_t length = strlen(name);
    for (const char* at = faults; at && (at = strstr(at, name)) != NULL; at += length) {
        const int starts = at == faults || at[-1] == ',';
        const int ends = at[length] == '\0' || at[length] == ',';
        if (starts && ends) return 1;
    }
    return 0;
}

int fsync(int fd) {
    struct stat info;
    const int folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    if (wanted(folder ? "fsync-folder" : "fsync-file")) {
        errno = EIO;
        return -1;
    }
    int (*real)(int);
    *(void**)&real = dlsym(RTLD_NEXT, "fsync"); /* POSIX's way to take a function from dlsym */
    return real(fd);
}

int fchmod(int fd, mode_t mode) {
    if (wanted("fchmod")) {
        errno = ENOSYS;
        return -1;
    }
    int (*real)(int, mode_t);
    *(void**)&real = dlsym(RTLD_NEXT, "fchmod");
    return real(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
    if (wanted("fchown")) {
        errno = ENOSYS;
        return -1;
    }
    int (*real)(int, uid_t, gid_t);
    *(void**)&real = dlsym(RTLD_NEXT, "fchown");
    return real(fd, owner, group);
}
