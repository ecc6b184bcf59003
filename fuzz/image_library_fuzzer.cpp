// image_library_fuzzer.cpp: decodes any input into an inspection or a settled run of the image
// library over the built-in plug-in. An inspection must hold together and its fix commands must
// fix the image; a settled run must equal the plain byte loop called until nothing changes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cuxsum_builtin_plugin.h"
#include "cuxsum_file_actions.h"
#include "cuxsum_image.h"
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

// The request behind a fix command's arguments ("apply FILE [--method N --start ...]").
image::Request requestOf(const std::vector<std::string>& command, size_t size) {
    if (command.size() == 2) return image::layoutForSize(size)->request;
    image::Request r;
    uint32_t* fields[] = {&r.method, &r.start, &r.end, &r.store};
    for (size_t i = 0; i < 4; ++i) {
        require(image::parseNumber(command[3 + 2 * i], fields[i]).empty(), "fix number");
    }
    return r;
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
    const size_t size = shape < 0x60 ? image::kRomSize : shape < 0xC0 ? image::kChipSize : shape;
    std::vector<uint8_t> bytes = imageOf(input, size);
    // Chips whose halves nearly agree are where the verdict has to choose.
    if (size == image::kChipSize && (shape & 1)) {
        std::memcpy(bytes.data(), bytes.data() + image::kRomSize, image::kRomSize);
        bytes[image::kFixerOffset] = static_cast<uint8_t>(bytes[image::kFixerOffset] + shape);
    }
    const image::Inspection report = image::inspect(bytes);
    const std::vector<std::string> lines = image::inspectionLines(report, "f.bin");
    require(!lines.empty(), "no report");
    checkActions(bytes, report);
    if (report.kind == image::FileKind::kOther) return;
    require(report.ok == report.problems.empty(), "verdict and problems disagree");
    require(report.ok == report.fixCommands.empty(), "a fix without a fault, or no fix");
    require(lines.back().rfind("fix it with: ", 0) == 0 || report.ok, "fix line");

    std::vector<uint8_t> fixed = bytes;
    for (const std::vector<std::string>& command : report.fixCommands) {
        const image::RunOutcome outcome =
            image::runSettled(image::builtInPlugin(), fixed, requestOf(command, fixed.size()));
        require(outcome.result == CUXSUM_S_OK && outcome.settled, "the fix was refused");
        fixed = outcome.after;
    }
    require(report.ok || image::inspect(fixed).ok, "the fix commands do not fix the image");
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
