// bare_file_loop.cpp: the least a batch of files can cost: each named file opened, read whole
// into one reused buffer, closed and summed bytewise, and one line printed for it. What the
// tool's verify of many files is timed against; it checks nothing. Usage: bare_file_loop FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    std::vector<uint8_t> buffer(1 << 20);
    int worst = 0;
    for (int i = 1; i < argc; ++i) {
        const int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            worst = 1;
            continue;
        }
        size_t size = 0;
        for (ssize_t got; (got = ::read(fd, buffer.data() + size, buffer.size() - size)) > 0;) {
            size += static_cast<size_t>(got);
            if (size == buffer.size()) buffer.resize(buffer.size() * 2);
        }
        ::close(fd);
        uint8_t sum = 0;
        for (size_t k = 0; k < size; ++k) sum = static_cast<uint8_t>(sum + buffer[k]);
        std::printf("%s: %s\n", argv[i], sum == 1 ? "OK" : "FAILED");
    }
    return worst;
}
