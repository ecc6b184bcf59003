// image_library_fuzzer.cpp: decodes any input into an inspection or a settled run of the image
// library over the built-in plug-in. An inspection must hold together, and every way through its
// fix commands must be let through, fix the file and keep the image the controller reads but for
// its fixer; a settled run must equal the plain byte loop called until nothing changes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cuxsum/image/actions.h"
#include "cuxsum/image/builtin_plugin.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/run.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"
#include "input_reader.h"
#include "support/reference_calculation.h"

namespace {

using cuxsum::fuzz::InputReader;
namespace image = cuxsum::image;

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "image_library_fuzzer: %s\n", what);
    std::abort();
}

// The rest of the input as an image of `size` bytes, repeated to fill it.
std::vector<uint8_t> imageOf(const InputReader& input, size_t size) {
    std::vector<uint8_t> bytes(size, 0xFF);
    if (input.restSize() == 0) return bytes;
    for (size_t i = 0; i < size; ++i) bytes[i] = input.rest()[i % input.restSize()];
    return bytes;
}

// What a fix command does, done through the library as the tool does it, refusals included.
// Files are kept by their role; false when the command is refused.
bool runFix(const image::FixCommand& command,
            std::map<image::FixFile, std::vector<uint8_t>>* files) {
    const std::vector<uint8_t> input = (*files)[command.input];
    const image::FixFile target =
        command.output == image::FixFile::kNone ? command.input : command.output;
    if (command.command == "extract") {
        if (!image::isDoubledChipRead(input)) return false;
        (*files)[target].assign(input.begin(), input.begin() + image::kChipSize);
        return true;
    }
    image::RunOutcome outcome;
    if (command.command == "stack") {
        std::vector<uint8_t> dump;
        require(command.options.size() == 2, "stack's options");
        if (!image::stackSource(input, command.options[1], &dump).empty()) return false;
        if (!image::layoutObjection(dump, *image::findLayout("rom16")).empty()) return false;
        outcome = image::stackDump(image::builtInPlugin(), dump);
    } else if (command.options.empty()) {
        const image::Layout* layout = image::layoutForSize(input.size());
        if (layout == nullptr || !image::layoutObjection(input, *layout).empty()) return false;
        outcome = image::runSettled(image::builtInPlugin(), input, layout->request);
    } else {
        image::Request r;
        uint32_t* fields[] = {&r.method, &r.start, &r.end, &r.store};
        for (size_t i = 0; i < 4; ++i) {
            require(image::parseNumber(command.options[1 + 2 * i], fields[i]).empty(),
                    "fix number");
        }
        if (!image::guardRailObjection(input.size(), r).empty() ||
            !image::plausibilityObjection(input, r).empty()) {
            return false;
        }
        outcome = image::runSettled(image::builtInPlugin(), input, r);
    }
    if (outcome.result != CUXSUM_S_OK || !outcome.settled) return false;
    (*files)[target] = outcome.after;
    return true;
}

std::vector<uint8_t> halfOf(const std::vector<uint8_t>& bytes, size_t base) {
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(base);
    return std::vector<uint8_t>(first, first + image::kRomSize);
}

// Whether `half` is one of the read's 16 KiB images but for its fixer.
bool keptFrom(const std::vector<uint8_t>& read, const std::vector<uint8_t>& half) {
    for (size_t base = 0; base + image::kRomSize <= read.size(); base += image::kRomSize) {
        bool same = true;
        for (uint32_t i = 0; i < image::kRomSize && same; ++i) {
            same = i == image::kFixerOffset || read[base + i] == half[i];
        }
        if (same) return true;
    }
    return false;
}

// A tail the controller could run: tune R3652, vectors into the ROM, the reset vector 0xC861.
void plausibleTail(std::vector<uint8_t>* bytes, size_t base) {
    (*bytes)[base + image::kTuneNumberOffset] = 0x36;
    (*bytes)[base + image::kTuneNumberOffset + 1] = 0x52;
    for (uint32_t i = image::kVectorsOffset; i < image::kRomSize; i += 2) {
        (*bytes)[base + i] = 0xC8;
        (*bytes)[base + i + 1] = 0x61;
    }
}

// Every action the verdict offers runs, and each that writes a checksum leaves every image of
// the result summing right.
void checkActions(const std::vector<uint8_t>& bytes, const image::Inspection& report) {
    const image::FileVerdict verdict = image::fileVerdict(bytes, report);
    require(!verdict.headline.empty(), "no headline");
    require(!verdict.right || report.ok, "right while the inspection finds a fault");
    for (const image::FileAction& action : verdict.actions) {
        const image::ActionRun run = image::runAction(image::builtInPlugin(), bytes, action.kind);
        require(run.refusal.empty() && run.outcome.result == CUXSUM_S_OK,
                "an offered action fails");
        if (action.kind == image::ActionKind::kTakeImage) continue;
        for (const image::RomFacts& rom : image::inspect(run.outcome.after).roms) {
            require(rom.sumOk(), "an action leaves a wrong sum");
        }
    }
}

void checkInspection(InputReader& input) {
    const uint8_t shape = input.byte();
    const uint8_t variant = input.byte();
    const size_t size = shape < 0x50 ? image::kRomSize : shape < 0xC0 ? image::kChipSize : shape;
    const bool doubled = shape >= 0xA0 && shape < 0xC0;
    std::vector<uint8_t> bytes = imageOf(input, size);
    if ((variant & 1) && (size == image::kRomSize || size == image::kChipSize)) {
        for (size_t base = 0; base < size; base += image::kRomSize) plausibleTail(&bytes, base);
    }
    // Chips whose halves nearly agree, or one of which is blank, are where the verdict has to
    // choose.
    if (size == image::kChipSize) {
        const auto lower = bytes.begin(), upper = bytes.begin() + image::kRomSize;
        switch ((variant >> 1) & 3) {
            case 1:
                std::copy(upper, upper + image::kRomSize, lower);
                for (int k = 0; k < ((variant >> 3) & 7); ++k) lower[k * 997 % 0x4000] ^= shape;
                lower[image::kFixerOffset] = static_cast<uint8_t>(lower[image::kFixerOffset] + 1);
                break;
            case 2:
                std::fill(upper, upper + image::kRomSize, 0xFF);
                break;
            case 3:
                std::fill(lower, lower + image::kRomSize, (variant & 0x40) ? 0x00 : 0xFF);
                break;
            default:
                break;
        }
    }
    if (doubled) bytes.insert(bytes.end(), bytes.begin(), bytes.end());

    const image::Inspection report = image::inspect(bytes);
    const std::vector<std::string> lines =
        image::inspectionLines(report, "f.bin", image::HostStyle::kPosix);
    require(!lines.empty(), "no report");
    checkActions(bytes, report);
    if (report.kind == image::FileKind::kOther) return;
    require(report.ok == report.problems.empty(), "verdict and problems disagree");
    require(!report.ok || report.fixes.empty(), "a fix without a fault");

    // Every way through the fix, each step's choice in turn, mends the file and keeps the image
    // the controller reads (and a second image) but for the fixer.
    size_t ways = 0;
    for (const image::FixStep& step : report.fixes) ways = std::max(ways, step.size());
    for (size_t way = 0; way < ways; ++way) {
        std::map<image::FixFile, std::vector<uint8_t>> files{{image::FixFile::kRead, bytes}};
        image::FixFile last = image::FixFile::kRead;
        for (const image::FixStep& step : report.fixes) {
            const image::FixCommand& command = step[std::min(way, step.size() - 1)];
            require(runFix(command, &files), "a fix command was refused");
            last = command.output == image::FixFile::kNone ? command.input : command.output;
        }
        const std::vector<uint8_t>& result = files[last];
        const image::Inspection after = image::inspect(result);
        require(after.ok, "the fix commands do not fix the image");
        require(keptFrom(bytes, halfOf(result, result.size() - image::kRomSize)),
                "the image the controller reads lost more than its fixer");
        if (after.lower == image::LowerHalf::kDifferent) {
            require(keptFrom(bytes, halfOf(result, 0)),
                    "the second image lost more than its fixer");
        }
    }
}

// The plain loop called until a call changes nothing, as settling promises to do.
void checkSettling(InputReader& input) {
    const uint32_t size = input.pick({1, 4, 0x4000, 0x4001, 0x8000, 0x8010}) % 0x10000 + 1;
    image::Request r;
    r.method = input.pick({0, 1, 2});
    r.start = input.pick({0, 1, 0x3FFF, 0x4000, 0x4001, size - 1, size}) % (size + 2);
    r.end = input.pick({0, 0x3FFF, 0x7FFF, 0x8000, size - 1, size}) % (size + 2);
    r.store = input.pick({0, 0x3FEB, 0x4000, 0x7FEB, size - 4, size - 2, size - 1, r.start, r.end});
    r.bits = input.pick({8, 16, 32, 0, 24});
    const std::vector<uint8_t> bytes = imageOf(input, size);

    const image::RunOutcome outcome = image::runSettled(image::builtInPlugin(), bytes, r);

    std::vector<uint8_t> model = bytes;
    ChecksumCalculation record{};
    record.structSize = sizeof record;
    record.checksumIndex = r.method;
    record.data = model.data();
    record.dataSize = size;
    record.regionStart = r.start;
    record.regionEnd = r.end;
    record.storeAddress = r.store;
    record.storeBits = r.bits;
    const int most = image::canSettle(r) ? 5 : 1;
    cuxsum::test::ReferenceOutcome expected{CUXSUM_S_OK, ""};
    int changing = 0;
    for (int call = 0; call < most; ++call) {
        const std::vector<uint8_t> before = model;
        expected = cuxsum::test::referenceCalculate(&record);
        if (expected.result != CUXSUM_S_OK || model == before) break;
        ++changing;
    }
    require(outcome.result == expected.result, "result differs from the byte loop");
    require(outcome.text == expected.text, "text differs from the byte loop");
    if (outcome.result != CUXSUM_S_OK) return;
    require(outcome.after == model, "settled bytes differ from the byte loop");
    if (image::canSettle(r)) {
        require(outcome.settled && changing <= 3 && outcome.changingCalls == changing,
                "did not settle within three changing calls");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputReader input(data, size);
    if (input.byte() & 1) {
        checkInspection(input);
    } else {
        checkSettling(input);
    }
    return 0;
}
