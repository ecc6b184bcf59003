// cuxsum_benchmark.cpp: ORVXCalculateChecksum on every unit this processor runs, against the C
// library's pass over the same region (memmove for method 1, memchr for method 0), a vector read
// loop as fast as memchr's, and the plain byte loop. Prints one table row per unit; it judges
// nothing.
//
// Contenders take turns within each round, in an order that rotates from round to round, so
// that all of them see the same machine; each figure is the median over the rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "checksum/byte_sum_dispatch.h"
#include "cuxsum.h"
#include "plugin_file.h"
#include "read_loop.h"
#include "region_fixture.h"
#include "support/reference_calculation.h"

namespace {

using cuxsum::bench::RegionFixture;
using cuxsum::checksum::InstructionSet;

// Keeps a result from being optimised away without a benchmark library.
volatile uintptr_t sink;

struct Contender {
    std::string name;
    void (*run)(RegionFixture& f, InstructionSet set);
    InstructionSet set;
    int repeats;  // calls per timed sample
    std::vector<double> microseconds;
};

void calculate(RegionFixture& f, InstructionSet) {
    sink = static_cast<uintptr_t>(ORVXCalculateChecksum(&f.request));
}
ORVXCalculateChecksumFn pluginFileCalculate;
void calculateInFile(RegionFixture& f, InstructionSet) {
    sink = static_cast<uintptr_t>(pluginFileCalculate(&f.request));
}
void byteLoop(RegionFixture& f, InstructionSet) {
    sink = static_cast<uintptr_t>(cuxsum::test::referenceCalculate(&f.request).result);
}
void libraryMove(RegionFixture& f, InstructionSet) {
    std::memmove(f.image(), f.region(), f.regionSize());
    sink = f.image()[0];
}
void librarySearch(RegionFixture& f, InstructionSet) {
    sink = reinterpret_cast<uintptr_t>(std::memchr(f.region(), 0, f.regionSize()));
}
void readLoop(RegionFixture& f, InstructionSet) {
    sink = cuxsum::bench::findZero(f.region(), f.regionSize());
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void timeInTurns(std::vector<Contender>& contenders, RegionFixture& f, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            Contender& c = contenders[(k + static_cast<size_t>(round)) % contenders.size()];
            cuxsum::checksum::usePassInstructionSet(c.set);
            c.run(f, c.set);  // warms the caches and the branch predictors
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < c.repeats; ++i) c.run(f, c.set);
            const std::chrono::duration<double, std::micro> took =
                std::chrono::steady_clock::now() - start;
            c.microseconds.push_back(took.count() / c.repeats);
        }
    }
    cuxsum::checksum::usePassInstructionSet(cuxsum::checksum::preferredInstructionSet());
}

const char* buildName() {
#if defined(_WIN32)
    return "i686 Windows DLL objects (MinGW-w64)";
#elif defined(__x86_64__)
    return "x86-64 Linux";
#elif defined(__i386__)
    return "i686 Linux (-m32)";
#else
    return "this processor";
#endif
}

void printRows(uint32_t method, uint32_t regionSize, bool quick) {
    RegionFixture f(method, regionSize);
    const bool small = regionSize <= (1u << 20);
    const int repeats = small ? 1000 : 2;
    const int rounds = quick ? 3 : small ? 31 : 11;

    const InstructionSet widest = cuxsum::checksum::widestInstructionSet();
    std::vector<Contender> contenders;
    for (InstructionSet set : cuxsum::checksum::kInstructionSets) {
        if (!cuxsum::checksum::processorRuns(set)) continue;
        contenders.push_back(
            {cuxsum::checksum::instructionSetName(set), calculate, set, repeats, {}});
    }
    if (pluginFileCalculate != nullptr) {
        const std::string name = std::string(CUXSUM_PLUGIN_FILE) + ", its own choice";
        contenders.push_back({name, calculateInFile, widest, repeats, {}});
    }
    const size_t units = contenders.size();
    if (method == 1) {
        contenders.push_back({"memmove", libraryMove, widest, repeats, {}});
    } else {
        contenders.push_back({"memchr", librarySearch, widest, repeats, {}});
        contenders.push_back({"read loop", readLoop, widest, repeats, {}});
    }
    contenders.push_back({"byte loop", byteLoop, widest, std::max(1, repeats / 20), {}});
    timeInTurns(contenders, f, rounds);

    const double baseline = median(contenders[units].microseconds);
    const double reads = method == 0 ? median(contenders[units + 1].microseconds) : 0;
    const double bytes = median(contenders.back().microseconds);
    for (size_t k = 0; k < units; ++k) {
        const double ours = median(contenders[k].microseconds);
        std::printf(
            "| %s | %u | %s | %.2f | %.2f | ", regionSize == 0x4000 ? "0x4000..0x7FFF" : "64 MiB",
            static_cast<unsigned>(method), contenders[k].name.c_str(), ours, ours / baseline);
        if (method == 0) {
            std::printf("%.2f | ", ours / reads);
        } else {
            std::printf("| ");
        }
        std::printf("%.0f |\n", bytes / ours);
    }
    std::fflush(stdout);
}

}  // namespace

// With --quick: the small region only, three rounds, so that a test run shows the program works.
int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    pluginFileCalculate = cuxsum::bench::loadPluginCalculate(CUXSUM_PLUGIN_PATH);
    if (pluginFileCalculate == nullptr) {
        std::fprintf(stderr, "cannot load %s; timing the linked objects only\n",
                     CUXSUM_PLUGIN_PATH);
    }
    std::printf("%s; widest unit: %s; median of interleaved rounds\n\n", buildName(),
                cuxsum::checksum::instructionSetName(cuxsum::checksum::widestInstructionSet()));
    std::printf(
        "| region | method | unit | us per call | over_memmove (1) or over_memchr (0) "
        "| over_read_loop | byte_loop_over_ours |\n|---|---|---|---|---|---|---|\n");
    for (uint32_t regionSize : {0x4000u, 64u << 20}) {
        if (quick && regionSize > 0x4000) break;
        for (uint32_t method : {0u, 1u}) printRows(method, regionSize, quick);
    }
    return 0;
}
