// dll_speed.cpp: how much faster the built plug-in is than the plain byte loop over a 32 KiB
// region, for builds without Google Benchmark (the 32-bit Windows DLL under Wine). It prints
// the figures; it judges nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "cuxsum.h"
#include "support/reference_calculation.h"

namespace {

template <typename Fn>
double bestMicroseconds(Fn&& fn, int repeats) {
    double best = 1e30;
    for (int round = 0; round < 15; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats; ++i) fn();
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / repeats);
    }
    return best;
}

}  // namespace

int main() {
    constexpr uint32_t kRegion = 32 << 10;
    std::vector<uint8_t> image(CUXSUM_BIN_STACK_OFFSET + kRegion);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
    for (uint32_t method : {0u, 1u}) {
        ChecksumCalculation request{};
        request.structSize = CUXSUM_CALCULATION_SIZE;
        request.checksumIndex = method;
        request.data = image.data();
        request.dataSize = static_cast<uint32_t>(image.size());
        request.regionStart = CUXSUM_BIN_STACK_OFFSET;
        request.regionEnd = CUXSUM_BIN_STACK_OFFSET + kRegion - 1;
        request.storeAddress = CUXSUM_BIN_STACK_OFFSET + kRegion / 2;
        request.storeBits = 8;
        volatile int32_t sink = 0;
        const double plugin =
            bestMicroseconds([&] { sink = ORVXCalculateChecksum(&request); }, 200);
        const double literal =
            bestMicroseconds([&] { sink = cuxsum::test::referenceCalculate(&request).result; }, 20);
        std::printf("method %u over 32 KiB: plug-in %.2f us, byte loop %.2f us: %.1fx faster\n",
                    static_cast<unsigned>(method), plugin, literal, literal / plugin);
    }
    return 0;
}
