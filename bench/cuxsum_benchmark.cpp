// cuxsum_benchmark.cpp: ORVXCalculateChecksum on every unit this processor runs and in the built
// plug-in file, against the bare loop of the same vector width (bare_loops.h), the C library's
// pass over the same region (memchr for method 0, memmove for method 1) and the plain byte loop.
// Prints one table row per contender; it judges nothing.
//
// Contenders take turns within each round, in an order shuffled anew every round, so that all
// of them see the same machine and none is always timed right after the same other one (whose
// leftovers in the caches and the clock would be charged to it). Each time is the median over the
// rounds, and each ratio the median of the ratios within a round: on a shared machine the speed
// drifts from second to second, and two samples taken microseconds apart see the same drift.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bare_loops.h"
#include "checksum/byte_sum.h"
#include "checksum/byte_sum_dispatch.h"
#include "cuxsum.h"
#include "plugin_file.h"
#include "processor_name.h"
#include "region_fixture.h"
#include "support/reference_calculation.h"

namespace {

using cuxsum::bench::RegionFixture;
using cuxsum::checksum::InstructionSet;
using Clock = std::chrono::steady_clock;

// Keeps a result from being optimised away without a benchmark library.
volatile uintptr_t sink;

using SumFn = uint8_t (*)(const uint8_t*, size_t) noexcept;
using MoveFn = uint8_t (*)(uint8_t*, const uint8_t*, size_t) noexcept;

struct BareLoop {
    InstructionSet set;
    const char* name;
    SumFn sum;
    MoveFn move;
};

const BareLoop kBareLoops[] = {
    {InstructionSet::kSse2, "bare loop, 16-byte vectors", cuxsum::bench::bareSumSse2,
     cuxsum::bench::bareMoveSse2},
    {InstructionSet::kAvx2, "bare loop, 32-byte vectors", cuxsum::bench::bareSumAvx2,
     cuxsum::bench::bareMoveAvx2},
    {InstructionSet::kAvx512bw, "bare loop, 64-byte vectors", cuxsum::bench::bareSumAvx512bw,
     cuxsum::bench::bareMoveAvx512bw},
};

const BareLoop* bareLoopOf(InstructionSet set) {
    for (const BareLoop& bare : kBareLoops) {
        if (bare.set == set) return &bare;
    }
    return nullptr;
}

// kUnit calls the entry point with a unit chosen, kPass only the unit's pass through the
// dispatcher: the difference is the entry point's own work (checks, the last-error text, the
// store).
enum class Kind { kUnit, kPass, kPluginFile, kBare, kLibrary, kByteLoop };

struct Contender {
    std::string name;
    Kind kind;
    InstructionSet set;                // the unit in use while it runs (for a bare loop, its width)
    InstructionSet used;               // the unit its calls run on over this region
    int repeats;                       // calls per timed sample
    bool wide;                         // runs 512-bit instructions
    std::vector<double> microseconds;  // one sample a round
};

ORVXCalculateChecksumFn pluginFileCalculate;

void run(const Contender& c, RegionFixture& f, uint32_t method) {
    switch (c.kind) {
        case Kind::kUnit:
            sink = static_cast<uintptr_t>(ORVXCalculateChecksum(&f.request));
            return;
        case Kind::kPass:
            sink = method == 1
                       ? cuxsum::checksum::sumAndMoveDown(f.image(), f.region(), f.regionSize())
                       : cuxsum::checksum::sumBytes(f.region(), f.regionSize());
            return;
        case Kind::kPluginFile:
            sink = static_cast<uintptr_t>(pluginFileCalculate(&f.request));
            return;
        case Kind::kBare: {
            const BareLoop* bare = bareLoopOf(c.set);
            sink = method == 1 ? bare->move(f.image(), f.region(), f.regionSize())
                               : bare->sum(f.region(), f.regionSize());
            return;
        }
        case Kind::kLibrary:
            if (method == 1) {
                std::memmove(f.image(), f.region(), f.regionSize());
                sink = f.image()[0];
            } else {
                sink = reinterpret_cast<uintptr_t>(std::memchr(f.region(), 0, f.regionSize()));
            }
            return;
        case Kind::kByteLoop:
            sink = static_cast<uintptr_t>(cuxsum::test::referenceCalculate(&f.request).result);
            return;
    }
}

// Some processors lower their clock while 512-bit instructions run and for a millisecond or two
// after (instruction_set_choice.cpp); without a pause after them, whoever runs next would pay
// for it. Busy, not asleep, so that the core stays at its working clock.
void letTheClockSettle() {
    const auto until = Clock::now() + std::chrono::milliseconds(3);
    while (Clock::now() < until) {
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void timeInTurns(std::vector<Contender>& contenders, RegionFixture& f, uint32_t method,
                 int rounds) {
    std::vector<size_t> order(contenders.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::mt19937 shuffler(20270103);  // a fixed seed: the same orders in every run
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (const size_t k : order) {
            Contender& c = contenders[k];
            if (c.kind == Kind::kUnit || c.kind == Kind::kPass) {
                cuxsum::checksum::usePassInstructionSet(c.set);
            }
            // Warms the caches and the branch predictors, and lets a clock that drops for 512-bit
            // instructions drop before the sample: the pass is timed at its steady speed.
            const auto warm = Clock::now() + std::chrono::microseconds(100);
            do {
                run(c, f, method);
            } while (Clock::now() < warm);
            const auto start = Clock::now();
            for (int i = 0; i < c.repeats; ++i) run(c, f, method);
            const std::chrono::duration<double, std::micro> took = Clock::now() - start;
            c.microseconds.push_back(took.count() / c.repeats);
            if (c.wide) letTheClockSettle();
        }
    }
    cuxsum::checksum::usePassInstructionSet(cuxsum::checksum::preferredInstructionSet());
}

const char* buildName() {
#if defined(_WIN32)
    return "i686 Windows (MinGW-w64), the DLL under Wine";
#elif defined(__x86_64__)
    return "x86-64 Linux";
#elif defined(__i386__)
    return "i686 Linux (-m32)";
#else
    return "this processor";
#endif
}

// The set a unit's calls run on over this region: beyond the caches AVX-512BW hands over to AVX2.
InstructionSet setUsedFor(InstructionSet set, size_t count) {
    cuxsum::checksum::usePassInstructionSet(set);
    const InstructionSet used = cuxsum::checksum::passInstructionSetFor(count);
    cuxsum::checksum::usePassInstructionSet(cuxsum::checksum::preferredInstructionSet());
    return used;
}

// The median over the rounds of a's time over b's in the same round.
std::string ratio(const Contender& a, const Contender& b) {
    std::vector<double> ratios;
    for (size_t r = 0; r < a.microseconds.size(); ++r) {
        ratios.push_back(a.microseconds[r] / b.microseconds[r]);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", median(ratios));
    return text;
}

void printRows(uint32_t method, uint32_t regionSize, bool quick) {
    RegionFixture f(method, regionSize);
    const bool small = regionSize <= (1u << 20);
    // Short samples, many rounds: each sample of the fast contenders takes under 0.3 ms here.
    const int repeats = small ? 200 : 2;
    const int slowRepeats = small ? 10 : 1;
    const int rounds = quick ? 3 : small ? 101 : 11;
    const size_t count = f.regionSize();

    std::vector<Contender> contenders;
    const auto add = [&](std::string name, Kind kind, InstructionSet set, InstructionSet used) {
        const bool slow = kind == Kind::kByteLoop || used == InstructionSet::kPortable;
        const bool wide = used == InstructionSet::kAvx512bw;
        contenders.push_back(
            {std::move(name), kind, set, used, slow ? slowRepeats : repeats, wide, {}});
    };
    for (InstructionSet set : cuxsum::checksum::kInstructionSets) {
        if (!cuxsum::checksum::processorRuns(set)) continue;
        std::string name = cuxsum::checksum::instructionSetName(set);
        const InstructionSet used = setUsedFor(set, count);
        if (used != set) name += std::string(" (") + instructionSetName(used) + " here)";
        add(name, Kind::kUnit, set, used);
        if (used != InstructionSet::kPortable) add(name + ", pass alone", Kind::kPass, set, used);
    }
    const InstructionSet preferred = cuxsum::checksum::preferredInstructionSet();
    if (pluginFileCalculate != nullptr) {
        const InstructionSet used = setUsedFor(preferred, count);
        add(std::string(CUXSUM_PLUGIN_FILE) + ", its own choice (" + instructionSetName(used) + ")",
            Kind::kPluginFile, preferred, used);
    }
    for (const BareLoop& bare : kBareLoops) {
        if (cuxsum::checksum::processorRuns(bare.set)) {
            add(bare.name, Kind::kBare, bare.set, bare.set);
        }
    }
    add(method == 1 ? "memmove" : "memchr", Kind::kLibrary, preferred, preferred);
    add("byte loop", Kind::kByteLoop, preferred, InstructionSet::kPortable);
    timeInTurns(contenders, f, method, rounds);

    const auto find = [&](Kind kind, InstructionSet set) -> const Contender* {
        for (const Contender& c : contenders) {
            if (c.kind == kind && (kind != Kind::kBare || c.set == set)) return &c;
        }
        return nullptr;
    };
    const Contender& library = *find(Kind::kLibrary, preferred);
    const Contender& bytes = *find(Kind::kByteLoop, preferred);
    for (const Contender& c : contenders) {
        if (c.kind == Kind::kByteLoop) continue;
        const bool calculates =
            c.kind == Kind::kUnit || c.kind == Kind::kPass || c.kind == Kind::kPluginFile;
        const Contender* bare = calculates ? find(Kind::kBare, c.used) : nullptr;
        std::printf("| %s | %u | %s | %.3f | %s | %s | %s |\n", small ? "0x4000..0x7FFF" : "64 MiB",
                    static_cast<unsigned>(method), c.name.c_str(), median(c.microseconds),
                    bare != nullptr ? ratio(c, *bare).c_str() : "",
                    c.kind == Kind::kLibrary ? "" : ratio(c, library).c_str(),
                    ratio(bytes, c).c_str());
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
    using cuxsum::checksum::instructionSetName;
    std::printf("%s on %s; widest unit %s, chosen %s; medians of %s shuffled rounds\n\n",
                buildName(), cuxsum::bench::processorName().c_str(),
                instructionSetName(cuxsum::checksum::widestInstructionSet()),
                instructionSetName(cuxsum::checksum::preferredInstructionSet()),
                quick ? "3" : "101 (11 at 64 MiB)");
    std::printf(
        "| region | method | contender | us per call | over bare loop | over C library "
        "| byte loop over it |\n|---|---|---|---|---|---|---|\n");
    for (uint32_t regionSize : {0x4000u, 64u << 20}) {
        if (quick && regionSize > 0x4000) break;
        for (uint32_t method : {0u, 1u}) printRows(method, regionSize, quick);
    }
    return 0;
}
