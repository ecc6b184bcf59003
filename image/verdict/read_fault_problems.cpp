// read_fault_problems.cpp: the signs of a bad read as the verdict's problems, with the lines and
// pins of the chip to look at.
#include "read_fault_problems.h"

#include "cuxsum/image/text.h"

namespace cuxsum::image {
namespace {

// The pins of a 27C128, 27C256 or 27C512, 28 pins each (H: the JEDEC pinout they share).
constexpr int kDataPins[8] = {11, 12, 13, 15, 16, 17, 18, 19};
constexpr int kAddressPins[14] = {10, 9, 8, 7, 6, 5, 4, 3, 25, 24, 21, 23, 2, 26};

std::string linesAndPins(uint32_t bits, int count, char letter, const int* pins,
                         std::string* pinText) {
    std::vector<std::string> lines, pinNames;
    for (int i = 0; i < count; ++i) {
        if (!(bits >> i & 1)) continue;
        lines.push_back(letter + std::to_string(i));
        pinNames.push_back(std::to_string(pins[i]));
    }
    const auto join = [](const std::vector<std::string>& words) {
        std::string text;
        for (size_t i = 0; i < words.size(); ++i) {
            text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
        }
        return text;
    };
    *pinText = (pinNames.size() == 1 ? "pin " : "pins ") + join(pinNames);
    return join(lines);
}

void stuckBitProblem(uint8_t bits, int value, const std::string& where,
                     std::vector<Problem>* problems) {
    if (bits == 0) return;
    std::string pins;
    const std::string lines = linesAndPins(bits, 8, 'D', kDataPins, &pins);
    const bool one = (bits & (bits - 1)) == 0;
    problems->push_back({ProblemKind::kStuckBit, std::string("data line") + (one ? " " : "s ") +
                                                     lines + (one ? " reads " : " read ") +
                                                     std::to_string(value) + " in every byte of " +
                                                     where + ": " + kReadTheChipAgain +
                                                     " and check " + pins});
}

}  // namespace

void judgeReadFaults(const RomFacts& rom, const std::string& where,
                     std::vector<Problem>* problems) {
    stuckBitProblem(rom.bitsAlwaysZero, 0, where, problems);
    stuckBitProblem(rom.bitsAlwaysOne, 1, where, problems);
    std::string pins;
    if (rom.stuckAddressLines != 0) {
        const std::string lines = linesAndPins(rom.stuckAddressLines, 14, 'A', kAddressPins, &pins);
        problems->push_back({ProblemKind::kAddressLines,
                             where + " repeats itself across address line" +
                                 (lines.find(' ') == std::string::npos ? " " : "s ") + lines +
                                 ", as a read with that line stuck does: " + kReadTheChipAgain +
                                 " and check " + pins});
    }
    const Recognition& seen = rom.recognition;
    if (seen.bytesElsewhere || seen.movedBlockLines != 0) {
        const uint32_t lines = seen.swappedLines | seen.invertedLine |
                               (seen.bytesElsewhere ? 0 : seen.movedBlockLines);
        std::string how;
        if (seen.swappedLines != 0) {
            how = "as a read with address lines " + addressLinesText(lines) + " swapped gives";
        } else if (seen.invertedLine != 0) {
            how = "as a read with address line " + addressLinesText(lines) + " inverted gives";
        } else if (lines != 0) {
            how = "as a fault of address lines " + addressLinesText(lines) + " gives";
        } else {
            how = "as a fault of its address lines gives";
        }
        if (lines != 0) linesAndPins(lines, 14, 'A', kAddressPins, &pins);
        problems->push_back({ProblemKind::kAddressLines,
                             where + " holds the " +
                                 (seen.bytesElsewhere ? "bytes" : "program code") + " of " +
                                 (seen.bytesElsewhere ? seen.bytesOfName : seen.nearestName) +
                                 " in other places, " + how + ": " + kReadTheChipAgain +
                                 (lines != 0 ? " and check " + pins : "")});
    }
    if (rom.vectorsOutside != 0) {
        std::string list;
        int count = 0;
        for (uint32_t i = 0; i < 8; ++i) {
            if (!(rom.vectorsOutside >> i & 1)) continue;
            const uint32_t at = rom.offset + kVectorsOffset + 2 * i;  // in the file
            list += std::string(count++ == 0 ? "" : ", ") + hexAddress(at) + " (" +
                    hexAddress(rom.interruptVectors[i]) + ")";
        }
        problems->push_back(
            {ProblemKind::kVectors,
             where + (count == 1 ? "'s interrupt vector at " : "'s interrupt vectors at ") + list +
                 (count == 1 ? " points" : " point") +
                 " outside 0xC000..0xFFFF, as no factory image has: " + kReadTheChipAgain});
    }
    if (!rom.blankWhereOtherHalfHasData.empty()) {
        const std::vector<uint32_t>& blocks = rom.blankWhereOtherHalfHasData;
        problems->push_back(
            {ProblemKind::kErased,
             where + " has " + std::to_string(blocks.size()) +
                 (blocks.size() == 1 ? " block" : " blocks") +
                 " of 256 bytes all 0xFF or all 0x00 (the first at " +
                 hexRange(rom.offset + blocks.front(), 0x100) +
                 ") where the other half, the same tune, has data: " + kReadTheChipAgain});
    }
    if (!seen.erasedBlocks.empty()) {
        const uint32_t first = seen.erasedBlocks.front();
        problems->push_back({ProblemKind::kErased,
                             where + " has " + std::to_string(seen.erasedBlocks.size()) +
                                 (seen.erasedBlocks.size() == 1 ? " block" : " blocks") +
                                 " of 256 bytes all 0xFF or all 0x00 (the first at " +
                                 hexRange(rom.offset + first, 0x100) + ") where " +
                                 seen.nearestName + " has code or maps: " + kReadTheChipAgain});
    }
}

}  // namespace cuxsum::image
