/* swap_folders.c: exchanges two names again and again with renameat2(RENAME_EXCHANGE), as a
 * user who may rename folders on another user's path can, for the file-safety suite.
 * Usage: swap_folders A B SECONDS   (stops after SECONDS, or when killed) */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: swap_folders A B SECONDS\n");
        return 2;
    }
    const time_t end = time(NULL) + atoi(argv[3]);
    long swaps = 0;
    while (time(NULL) < end) {
        if (renameat2(AT_FDCWD, argv[1], AT_FDCWD, argv[2], RENAME_EXCHANGE) != 0) {
            perror("renameat2");
            return 1;
        }
        ++swaps;
    }
    printf("%ld swaps\n", swaps);
    return 0;
}
