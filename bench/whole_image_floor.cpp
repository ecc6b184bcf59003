// whole_image_floor.cpp: the least a look at every byte of one large file costs, each way a
// program can hold it: read a piece at a time into one reused buffer (as `cat` does), the whole
// file mapped privately (as the tool holds an image to work on), the same map filled up front,
// and the whole file read into fresh memory, in huge pages or in small ones. Each adds the bytes
// up and prints the sum; it checks nothing. What the tool's verify of a large file is held
// against: the calls take the whole image at once, so the map is its floor.
// Usage: whole_image_floor pieces|map|map-filled|memory-huge|memory FILE
#include <fcntl.h>
#include <immintrin.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The bytes added up 32 at a time, in four sums (as fast as the tool's own pass where the
// processor has AVX2), or 16 at a time with SSE2 alone.
__attribute__((target("avx2"))) uint64_t addedWide(const uint8_t* bytes, size_t length) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i sums[4] = {zero, zero, zero, zero};
    size_t at = 0;
    for (; at + 128 <= length; at += 128) {
        for (int k = 0; k < 4; ++k) {
            const __m256i x =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 32 * k));
            sums[k] = _mm256_add_epi64(sums[k], _mm256_sad_epu8(x, zero));
        }
    }
    const __m256i all =
        _mm256_add_epi64(_mm256_add_epi64(sums[0], sums[1]), _mm256_add_epi64(sums[2], sums[3]));
    alignas(32) uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), all);
    uint64_t sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    for (; at < length; ++at) sum += bytes[at];
    return sum;
}

uint64_t addedNarrow(const uint8_t* bytes, size_t length) {
    const __m128i zero = _mm_setzero_si128();
    __m128i sums[2] = {zero, zero};
    size_t at = 0;
    for (; at + 32 <= length; at += 32) {
        for (int k = 0; k < 2; ++k) {
            const __m128i x =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 16 * k));
            sums[k] = _mm_add_epi64(sums[k], _mm_sad_epu8(x, zero));
        }
    }
    alignas(16) uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi64(sums[0], sums[1]));
    uint64_t sum = lanes[0] + lanes[1];
    for (; at < length; ++at) sum += bytes[at];
    return sum;
}

uint64_t added(const uint8_t* bytes, size_t length) {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide ? addedWide(bytes, length) : addedNarrow(bytes, length);
}

bool readAll(int fd, uint8_t* into, size_t size) {
    for (size_t got = 0; got < size;) {
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s pieces|map|map-filled|memory-huge|memory FILE\n", argv[0]);
        return 2;
    }
    const char* way = argv[1];
    const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    const auto size = static_cast<size_t>(info.st_size);
    const auto is = [way](const char* name) { return std::strcmp(way, name) == 0; };
    uint64_t sum = 0;
    if (is("pieces")) {
        static uint8_t piece[128 << 10];  // cat's buffer
        for (ssize_t n; (n = ::read(fd, piece, sizeof piece)) > 0;) {
            sum += added(piece, static_cast<size_t>(n));
        }
    } else if (is("map") || is("map-filled")) {
        void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) return 1;
        if (is("map-filled")) ::madvise(map, size, MADV_POPULATE_READ);
        sum = added(static_cast<const uint8_t*>(map), size);
        ::munmap(map, size);
    } else if (is("memory") || is("memory-huge")) {
        constexpr size_t kHuge = size_t{2} << 20;
        const size_t room = (size + kHuge - 1) / kHuge * kHuge + kHuge;
        void* raw =
            ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return 1;
        auto* bytes = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + kHuge - 1) &
                                                 ~uintptr_t{kHuge - 1});
        if (is("memory-huge")) ::madvise(bytes, room - kHuge, MADV_HUGEPAGE);
        if (!readAll(fd, bytes, size)) return 1;
        sum = added(bytes, size);
    } else {
        std::fprintf(stderr, "%s: no way called %s\n", argv[0], way);
        return 2;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(sum));
    return 0;
}
