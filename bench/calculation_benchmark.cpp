// calculation_benchmark.cpp: ORVXCalculateChecksum against the C library's passes over the same
// region (memmove for method 1, memchr for method 0) and against the plain byte loop.
//
// Each benchmark also times its baseline and the byte loop in turns, best of several rounds,
// and reports the ratios as counters: x_limit is the calculation's time over the C library's,
// literal_x the byte loop's time over the calculation's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "cuxsum.h"
#include "region_fixture.h"
#include "support/reference_calculation.h"

namespace {

template <typename Fn>
double seconds(Fn&& fn, int repeats) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) fn();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / repeats;
}

// Best times of a and b, measured in turns so that both see the same machine.
template <typename A, typename B>
std::pair<double, double> bestOfTurns(A&& a, B&& b, int rounds, int repeats) {
    double bestA = 1e30, bestB = 1e30;
    for (int round = 0; round < rounds; ++round) {
        bestA = std::min(bestA, seconds(a, repeats));
        bestB = std::min(bestB, seconds(b, repeats));
    }
    return {bestA, bestB};
}

using Fixture = cuxsum::bench::RegionFixture;

void calculation(benchmark::State& state, uint32_t method) {
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    Fixture f(method, size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ORVXCalculateChecksum(&f.request));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);

    const int repeats = size <= 1 << 20 ? 200 : 2;
    const auto run = [&] {
        benchmark::DoNotOptimize(ORVXCalculateChecksum(&f.request));
        benchmark::ClobberMemory();
    };
    const auto limit = [&] {
        if (method == 1) {
            std::memmove(f.image.data(), f.region(), f.regionSize());
        } else {
            benchmark::DoNotOptimize(std::memchr(f.region(), 0, f.regionSize()));
        }
        benchmark::ClobberMemory();
    };
    const auto literal = [&] {
        benchmark::DoNotOptimize(cuxsum::test::referenceCalculate(&f.request));
        benchmark::ClobberMemory();
    };
    const auto [ours, theirs] = bestOfTurns(run, limit, 15, repeats);
    state.counters["x_limit"] = ours / theirs;
    const auto [again, plain] = bestOfTurns(run, literal, 3, std::max(1, repeats / 10));
    state.counters["literal_x"] = plain / again;
}

void BM_Method0(benchmark::State& state) {
    calculation(state, 0);
}
void BM_Method1(benchmark::State& state) {
    calculation(state, 1);
}

void BM_Memchr(benchmark::State& state) {
    Fixture f(0, static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(std::memchr(f.region(), 0, f.regionSize()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Memmove(benchmark::State& state) {
    Fixture f(1, static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        std::memmove(f.image.data(), f.region(), f.regionSize());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A 32 KiB region is a whole tune; 64 MiB is far beyond every cache.
#define CUXSUM_SIZES Arg(32 << 10)->Arg(64 << 20)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_Method0)->CUXSUM_SIZES;
BENCHMARK(BM_Memchr)->CUXSUM_SIZES;
BENCHMARK(BM_Method1)->CUXSUM_SIZES;
BENCHMARK(BM_Memmove)->CUXSUM_SIZES;

}  // namespace

BENCHMARK_MAIN();
