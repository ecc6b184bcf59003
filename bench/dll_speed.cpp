// dll_speed.cpp: how much faster the built plug-in is than the plain byte loop over a 32 KiB
// region, for builds without Google Benchmark (the 32-bit Windows DLL under Wine). It prints
// the figures; it judges nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "cuxsum.h"
#include "region_fixture.h"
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
    for (uint32_t method : {0u, 1u}) {
        cuxsum::bench::RegionFixture fixture(method, 32 << 10);
        ChecksumCalculation& request = fixture.request;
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
