// verdict.h: what a 16 KiB image, a 32 KiB chip or a 27C256 read as a 27C512 holds, what is
// wrong with it, and the commands that mend it without losing the image the controller reads;
// the report as a person reads it; and why a layout or a request should not run on a file unless
// the user insists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cuxsum/image/facts.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/text.h"
#include "cuxsum_byte_view.h"

namespace cuxsum::image {

// ---- What is in a 16, 32 or 64 KiB image file

// kDoubledChip32: 64 KiB whose two 32 KiB halves are the same, a 27C256 read as a 27C512; it is
// judged as the 32 KiB chip it holds.
enum class FileKind { kRom16, kChip32, kDoubledChip32, kOther };
// The lower half of a chip: the upper half's copy; blank (all 0xFF, or all 0x00); different (a
// second image, or the copy but for its fixer); stale, a copy out of date in a few bytes; or
// misplaced, holding the image itself while the upper half, which the controller reads, is blank.
enum class LowerHalf { kNone, kCopy, kBlank, kDifferent, kStale, kMisplaced };

// A lower half that differs from the upper one in at most this many bytes outside the fixer is a
// copy out of date (an edit made in one half only, a flipped bit); one that differs in more is a
// second image, judged on its own. A fuel map has 128 cells: two maps' worth of edits is still
// an edit, while two tunes differ in far more.
inline constexpr uint32_t kStaleCopyLimit = 256;

// The names reports use for them: "rom16", "chip32", "chip32_doubled", "other"; "copy", "blank",
// "different", "stale", "misplaced", "none".
const char* fileKindName(FileKind kind);
const char* lowerHalfName(LowerHalf lower);
// The same in words, for a person: "a copy of the upper half", "blank", "not a copy of the upper
// half", "a copy of the upper half, out of date", "the image, the upper half blank"; "" for none.
const char* lowerHalfWords(LowerHalf lower);

enum class ProblemKind {
    kSum,          // an image does not sum to 0x01
    kStaleFixer,   // the lower half is the copy but for its fixer
    kStaleCopy,    // the lower half is a copy out of date
    kMisplaced,    // the image is in the lower half, the upper half blank
    kDoubled,      // a 27C256 read as a 27C512
    kBlank,        // no image at all: blank
    kResetVector,  // the reset vector points outside 0xC000..0xFFFF
    kTuneNumber,   // the tune number is not BCD
    kSwapped,      // the bytes look swapped in pairs
    kShifted,      // the read looks a byte off
    // Bad reads of a chip, whatever the sum: read it again rather than fix the image.
    kStuckBit,      // a data bit is the same in every byte
    kAddressLines,  // an address line stuck, or the code in other places
    kVectors,       // an interrupt vector points outside the ROM
    kInverted,      // every bit flipped
    kErased,        // blocks of 0xFF or 0x00 where the nearest factory tune has code or maps
};
// "sum", "stale_fixer", "stale_copy", "misplaced", "doubled", "blank", "reset_vector",
// "tune_number", "swapped", "shifted", "stuck_bit", "address_lines", "vectors", "inverted",
// "erased".
const char* problemKindName(ProblemKind kind);

struct Problem {
    ProblemKind kind;
    std::string text;  // one sentence, for a person
};

// The problems of one 16 KiB image, each sentence naming it as `where` ("the upper image"): no
// image (blank), byte pairs swapped or the read a byte off, its reset vector, its tune number,
// then its sum. "the image" is a whole 16 KiB file; any other is a half of a chip.
std::vector<Problem> imageProblems(const RomFacts& rom, const std::string& where);

struct ByteRun {
    uint32_t first, last;  // offsets in the lower half, inclusive
};

// The files a fix command reads and writes, named from the file inspected (NAME.bin): the read
// itself, NAME-fixed.bin, NAME-chip.bin (the chip taken out of a 64 KiB read),
// NAME-chip-fixed.bin and NAME-image.bin (the image taken out of a read of another size). kNone as
// an output: the command updates its input in place.
enum class FixFile { kNone, kRead, kFixed, kChip, kChipFixed, kImage };

// One `cuxsum` command of a fix.
struct FixCommand {
    std::string command;               // "apply", "stack" or "extract"
    FixFile input = FixFile::kRead;    // the file it reads
    std::vector<std::string> options;  // "--method", "0", ...: all but the files
    FixFile output = FixFile::kNone;   // the file it writes
    std::string purpose;               // what it does, where that needs saying; may be ""
};

// One step of a fix: a command, or choices of which the user runs one.
using FixStep = std::vector<FixCommand>;

// The command that takes the 32 KiB chip out of a 27C256 read as a 27C512, into NAME-chip.bin.
FixCommand takeChipOut();

struct Inspection {
    uint64_t size = 0;
    uint16_t fileSum16 = 0;  // all bytes of the file modulo 65536, as programmers show it
    FileKind kind = FileKind::kOther;
    LowerHalf lower = LowerHalf::kNone;
    uint32_t differingBytes = 0;          // lower half against upper half
    uint32_t firstDifference = 0;         // offset in the lower half
    bool differsOnlyAtFixer = false;      // the lower half is a copy but for its fixer
    uint8_t lowerBlankByte = kBlankByte;  // a blank lower half's byte: 0xFF, or 0x00
    uint32_t staleBytes = 0;              // for a stale copy: bytes that differ outside the fixer
    std::vector<ByteRun> staleRuns;       // and where
    // The images: one for a 16 KiB image; for a chip the upper, then a lower half that is not
    // its copy or blank (a second image, the misplaced image, or a stale copy's own facts). A
    // 64 KiB read shows the chip in its first 32 KiB.
    std::vector<RomFacts> roms;
    bool ok = false;                 // no problem
    std::vector<Problem> problems;   // what is wrong; empty when ok
    std::vector<std::string> notes;  // facts worth a look that do not make it wrong
    // The steps that make the file right, in order; empty when it is ok, and when something no
    // command can mend is wrong (a blank or implausible image). Each writes a new file: the read
    // is never changed.
    std::vector<FixStep> fixes;
};

// The file judged, its images recognised by the factory catalogue or by `catalogue`.
Inspection inspect(ByteView bytes);
Inspection inspect(ByteView bytes, const Catalogue& catalogue);

// What is wrong, the problems joined with "; "; "" when it is ok.
std::string problemSummary(const Inspection& inspection);

// Whether the file is a 27C256 read as a 27C512: 64 KiB whose two 32 KiB halves are the same.
bool isDoubledChipRead(ByteView bytes);

// Why a file of this content gets no inspection: "" for a 16 KiB image, a 32 KiB chip and a
// 64 KiB file holding the same 32 KiB twice.
std::string inspectRefusal(ByteView bytes);

// A file of a size no layout takes that is a bad read of one: "a 27C512 read whose only image is
// at 0xC000..0xFFFF, ...", "384 bytes short of a 16 KiB image: ...", "a 16 KiB image at
// 0x0000..0x3FFF with 512 bytes more after it"; "" when it is none of those.
std::string oddReadText(ByteView bytes);
// The command that takes its image out (extract into NAME-image.bin), when there is one.
std::vector<FixCommand> oddReadFix(ByteView bytes);

// The name of a fix's file, from the name the user gave (NAME.bin gives NAME-fixed.bin beside
// it). Standard input ("-") has no name: its files are IMAGE..., and the read is "-".
std::string fixFileName(const std::string& name, FixFile file, HostStyle style);
// A fix command's arguments, "cuxsum" first, for the file `name`. A name that starts with '-'
// goes last, after "--"; a written name that does is written "./-...".
std::vector<std::string> fixArguments(const FixCommand& command, const std::string& name,
                                      HostStyle style);
// The command as the host's shell runs it; reading standard input, it ends in "<IMAGE".
std::string fixCommandLine(const FixCommand& command, const std::string& name, HostStyle style);
// What the placeholder IMAGE stands for in a command that reads standard input.
inline constexpr const char* kStandardInputPlaceholder = "IMAGE";

// The report as a person reads it, one line each: the facts, then its verdict lines. `name` is
// the file's name as the user gave it; lines that show it are made printable.
std::vector<std::string> inspectionLines(const Inspection& inspection, const std::string& name,
                                         HostStyle style);

// One way through a fix: a choice of every step, as one command line whose steps are joined with
// "&&", so that a step that fails (its target exists) stops the rest; and what its steps do.
struct FixWay {
    std::string line;     // "cuxsum apply ... && cuxsum apply ..."
    std::string purpose;  // the purposes of its steps, joined with "; then "; may be ""
};
std::vector<FixWay> fixWays(const Inspection& inspection, const std::string& name, HostStyle style);

// The end of the report: "NAME: OK", or "NAME: FAILED (what is wrong)" and the fix: a line "fix
// it with: cuxsum ..." for the first way, "or: ..." for each other, its purpose in brackets on
// the line below. A 27C256 read as a 27C512 whose chip no command mends still gets "take the
// chip out with: ...".
std::vector<std::string> verdictLines(const Inspection& inspection, const std::string& name,
                                      HostStyle style);

// Just the fix lines of verdictLines (with the take-out line), for a refusal that points the
// way.
std::vector<std::string> fixLines(const Inspection& inspection, const std::string& name,
                                  HostStyle style);

// Whether apply may use the chip32 layout on this 32 KiB image without being told: its lower
// half is blank, or the upper half's copy but for the fixer. Otherwise a second image may live
// there.
bool lowerHalfMayBeOverwritten(const Inspection& inspection);

// ---- Requests that should not run on a file unless the user insists

// Why the layout should not run on this file unless the user insists (--force, the page's force
// box): an image it would fix that is no plausible 14CUX image (blank, a reset vector outside
// the ROM, a tune number that is not BCD, byte pairs swapped, a read a byte off), or for chip32
// a lower half that may hold another image (a second image, a copy that may be the newer one,
// the image itself under a blank upper half). "" when it may run.
std::string layoutObjection(ByteView bytes, const Layout& layout);

// With addresses on a 16 or 32 KiB file: the problems of each 16 KiB image the region or the
// checksum touches that make it no plausible image, joined with "; "; "" when there are none.
std::string plausibilityObjection(ByteView bytes, const Request& request);

// With addresses on a 32 KiB chip: why a method-1 request should not copy its region over the
// lower half (a second image, a copy that may be the newer one, the image itself under a blank
// upper half), as the chip32 layout would not either; "" when it may.
std::string overwriteObjection(ByteView bytes, const Request& request);

// Why apply should not run a request given by its addresses on this file unless the user
// insists: the guard rails' objection, else plausibilityObjection, else overwriteObjection; ""
// when it may run.
std::string addressedRequestObjection(ByteView bytes, const Request& request);

// Why stack should not make a chip of this 16 KiB image unless the user insists: its problems
// that make it no plausible image (its sum aside, which the chip's run sets), each naming it as
// `where` ("the dump", "the lower half"), joined with "; "; "" when it may.
std::string stackObjection(ByteView image, const std::string& where);

// The problems behind plausibilityObjection, one by one.
std::vector<Problem> plausibilityProblems(ByteView bytes, const Request& request);
// The same taking the facts of images the inspection of these bytes already holds.
std::vector<Problem> plausibilityProblems(ByteView bytes, const Request& request,
                                          const Inspection& known);

}  // namespace cuxsum::image
