// region_hashes.cpp: the hashes the catalogue knows images by: XXH64 for regions, SHA-256 for a
// whole image, and a hash of an image's bytes as a multiset.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cuxsum/image/catalogue.h"

namespace cuxsum::image {
namespace {

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full,
                   kP3 = 0x165667B19E3779F9ull, kP4 = 0x85EBCA77C2B2AE63ull,
                   kP5 = 0x27D4EB2F165667C5ull;

uint64_t rotl(uint64_t x, int r) {
    return x << r | x >> (64 - r);
}
// XXH64 reads its lanes little-endian: one load on the little-endian machines this runs on.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lanes are read as little-endian");
uint64_t read64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
uint32_t read32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
uint64_t round64(uint64_t acc, uint64_t lane) {
    return rotl(acc + lane * kP2, 31) * kP1;
}
uint64_t merge64(uint64_t acc, uint64_t v) {
    return (acc ^ round64(0, v)) * kP1 + kP4;
}

// SHA-256 (FIPS 180-4).
constexpr uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

uint32_t rotr(uint32_t x, int r) {
    return x >> r | x << (32 - r);
}

void sha256Block(uint32_t h[8], const uint8_t* block) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        w[i] = static_cast<uint32_t>(block[4 * i]) << 24 |
               static_cast<uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<uint32_t>(block[4 * i + 2]) << 8 | block[4 * i + 3];
    }
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 =
            k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kK[i] + w[i];
        const uint32_t t2 =
            (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

}  // namespace

namespace {

// XXH64's four lanes, which take 32 bytes a stripe. Named lanes, not an array: GCC kept an
// array's lanes on the stack, a store and a load in every round's chain, and took twice as long.
struct Lanes {
    uint64_t v1 = kP1 + kP2, v2 = kP2, v3 = 0, v4 = 0 - kP1;
    // Takes the whole stripes of p[0..n); returns how many bytes they held.
    size_t take(const uint8_t* p, size_t n) {
        size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            v1 = round64(v1, read64(p + i));
            v2 = round64(v2, read64(p + i + 8));
            v3 = round64(v3, read64(p + i + 16));
            v4 = round64(v4, read64(p + i + 24));
        }
        return i;
    }
};

// The hash of `total` bytes: `h` the state before the last stripe's rest, `p[0..n)` that rest.
inline __attribute__((always_inline)) uint64_t finish(uint64_t h, uint64_t total, const uint8_t* p,
                                                      size_t n) {
    size_t i = 0;
    h += total;
    for (; i + 8 <= n; i += 8) h = rotl(h ^ round64(0, read64(p + i)), 27) * kP1 + kP4;
    if (i + 4 <= n) {
        h = rotl(h ^ (read32(p + i) * kP1), 23) * kP2 + kP3;
        i += 4;
    }
    for (; i < n; ++i) h = rotl(h ^ (uint64_t{p[i]} * kP5), 11) * kP1;
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    return h ^ (h >> 32);
}

inline __attribute__((always_inline)) uint64_t converged(const Lanes& l) {
    uint64_t h = rotl(l.v1, 1) + rotl(l.v2, 7) + rotl(l.v3, 12) + rotl(l.v4, 18);
    h = merge64(h, l.v1);
    h = merge64(h, l.v2);
    h = merge64(h, l.v3);
    return merge64(h, l.v4);
}

// The key block is whole stripes, so a keyed region's hash goes on from the lanes the key left.
static_assert(kCodeBlock % 32 == 0, "the key block ends on a stripe");

uint64_t keyedHash(const Lanes& afterKey, const uint8_t* p, size_t n) {
    Lanes lanes = afterKey;
    const size_t whole = lanes.take(p, n);
    return finish(converged(lanes), kCodeBlock + n, p + whole, n - whole);
}

Lanes keyLanes(const uint8_t* image) {
    Lanes lanes;
    lanes.take(image + kCatalogueKeyOffset, kCodeBlock);
    return lanes;
}

}  // namespace

uint64_t regionHash(const uint8_t* p, size_t n) {
    if (n < 32) return finish(kP5, n, p, n);
    Lanes lanes;
    const size_t whole = lanes.take(p, n);
    return finish(converged(lanes), n, p + whole, n - whole);
}

uint64_t catalogueRegionHash(const uint8_t* image, size_t index) {
    const CatalogueRegion region = catalogueRegion(index);
    if (!region.keyed) return regionHash(image + region.offset, region.length);
    return keyedHash(keyLanes(image), image + region.offset, region.length);
}

void catalogueRegionHashes(const uint8_t* image, uint64_t* hashes) {
    // The key's lanes once for all the keyed regions.
    const Lanes afterKey = keyLanes(image);
    for (size_t i = 0; i < kCatalogueRegionCount; ++i) {
        const CatalogueRegion region = catalogueRegion(i);
        hashes[i] = region.keyed ? keyedHash(afterKey, image + region.offset, region.length)
                                 : regionHash(image + region.offset, region.length);
    }
}

std::string sha256Hex(ByteView bytes) {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const size_t n = bytes.size();
    size_t at = 0;
    for (; at + 64 <= n; at += 64) sha256Block(h, bytes.data() + at);
    uint8_t last[128] = {};
    const size_t rest = n - at;
    if (rest > 0) std::memcpy(last, bytes.data() + at, rest);
    last[rest] = 0x80;
    const size_t blocks = rest + 9 <= 64 ? 1 : 2;
    const uint64_t bits = static_cast<uint64_t>(n) * 8;
    for (size_t i = 0; i < 8; ++i)
        last[blocks * 64 - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    for (size_t b = 0; b < blocks; ++b) sha256Block(h, last + 64 * b);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (const uint32_t word : h) {
        for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(word >> shift) & 0xF];
    }
    return text;
}

uint32_t bytesAdded(const uint8_t* bytes, size_t length) {
    uint32_t total = 0;
    size_t at = 0;
#if defined(__SSE2__)
    // Sixteen bytes an instruction: psadbw adds each half of a vector into a 64-bit lane, and
    // two sums in turn keep two adds in flight.
    __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (; at + 32 <= length; at += 32) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 16));
        a = _mm_add_epi64(a, _mm_sad_epu8(x, zero));
        b = _mm_add_epi64(b, _mm_sad_epu8(y, zero));
    }
    a = _mm_add_epi64(a, b);
    total = static_cast<uint32_t>(_mm_cvtsi128_si32(a)) +
            static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(a, a)));
#else
    // In 16-bit lanes a 256-byte block at a time (255 x 256 fits), so that the compiler adds
    // many bytes an instruction; the blocks in 32 bits.
    constexpr size_t kBlock = 0x100;
    for (; at + kBlock <= length; at += kBlock) {
        uint16_t block = 0;
        for (size_t i = 0; i < kBlock; ++i) block = static_cast<uint16_t>(block + bytes[at + i]);
        total += block;
    }
#endif
    for (; at < length; ++at) total += bytes[at];
    return total;
}

uint32_t byteTotal(const uint8_t* image) {
    return bytesAdded(image, 0x4000);
}

uint64_t byteMomentsHash(const uint8_t* image) {
    // Four running sums without branches, so that the compiler takes many bytes at a time.
    uint32_t s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (uint32_t i = 0; i < 0x4000; ++i) {
        const uint32_t b = image[i], b2 = b * b;
        s1 += b;
        s2 += b2;
        s3 += b2 * b;
        s4 += b2 * b2;
    }
    uint8_t sums[16];
    const uint32_t all[4] = {s1, s2, s3, s4};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 4; ++i) sums[4 * k + i] = static_cast<uint8_t>(all[k] >> (8 * i));
    }
    return regionHash(sums, sizeof sums);
}

}  // namespace cuxsum::image
