// cuxsum_image.h: what the tool and the browser page know about a 14CUX image, as pure functions
// over bytes. The plug-in is reached only through its four entry points, handed in as a table, so
// the built-in plug-in, a loaded file and the WebAssembly build all run the same code. Nothing
// here reads or writes a file or prints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cuxsum.h"
#include "cuxsum_byte_view.h"

namespace cuxsum::image {

// ---- The plug-in, as a table of its entry points

struct PluginFunctions {
    ORVXGetChecksumPluginInfoFn getPluginInfo = nullptr;
    ORVXGetChecksumInfoFn getChecksumInfo = nullptr;
    ORVXCalculateChecksumFn calculate = nullptr;
    ORVXGetLastErrorMessageFn getLastErrorMessage = nullptr;
};

// The plug-in's last-error text, read through its own entry point and bounded by its capacity.
std::string lastErrorText(const PluginFunctions& plugin);

// Asks the plug-in for method `method`'s description, with the record set up as a host sets it
// (zeroed, its size filled in). Returns the plug-in's result.
CuxsumResult describeMethod(const PluginFunctions& plugin, uint32_t method, ChecksumInfo* info);

// The method's display name as the plug-in gives it, or "method N" when it gives none.
std::string methodName(const PluginFunctions& plugin, uint32_t method);

// ---- Where things live in a 14CUX image (offsets into one 16 KiB image)

inline constexpr uint32_t kRomSize = 0x4000;   // one image; the controller sees it at 0xC000
inline constexpr uint32_t kChipSize = 0x8000;  // a 27C256: the image in the upper half
inline constexpr uint32_t kControllerBase = 0xC000;
inline constexpr uint32_t kTuneNumberOffset = 0x3FE9;  // two BCD bytes: 0x36 0x52 is R3652
inline constexpr uint32_t kFixerOffset = 0x3FEB;       // the byte that makes the sum 0x01
inline constexpr uint32_t kIdentOffset = 0x3FEC;       // a big-endian word, to 0x3FED
inline constexpr uint32_t kVectorsOffset = 0x3FEE;     // to 0x3FFF, big-endian
inline constexpr uint32_t kResetVectorOffset = 0x3FFE;
// The controller adds all 16 KiB modulo 256, the fixer included, and expects this.
inline constexpr uint8_t kExpectedSum = 0x01;
inline constexpr uint8_t kBlankByte = 0xFF;  // an erased EPROM

// ---- A request to the plug-in, and the named layouts

struct Request {
    uint32_t method = 0;
    uint32_t start = 0;
    uint32_t end = 0;  // inclusive
    uint32_t store = 0;
    uint32_t bits = 8;
};

// Bytes the checksum takes at the store place: 1, 2 or 4; 0 for a width the plug-in never writes.
uint32_t storeWidth(const Request& request);
// Bytes in the region; 0 when it is empty (start after end).
uint32_t regionLength(const Request& request);

struct Layout {
    const char* name;    // "rom16" or "chip32"
    uint32_t imageSize;  // the only file size it fits
    Request request;
    const char* description;  // "16 KiB image" / "32 KiB chip (27C256)"
};

// The layout of that name, or nullptr.
const Layout* findLayout(std::string_view name);
// The layout whose size is `size`, or nullptr.
const Layout* layoutForSize(uint64_t size);
// Every layout, for help texts.
const std::vector<Layout>& layouts();

// ---- Strict numbers and the tool's hex forms

// Reads a decimal ("16384") or 0x-hexadecimal ("0x4000") number of at most 0xFFFFFFFF. The
// whole text must be the number: no sign, no blanks, no trailing characters, and no leading
// zero before decimal digits, which C would read as octal. Returns "" on success, else why not
// (a phrase that follows the quoted text: "'010' has a leading zero, ...").
std::string parseNumber(std::string_view text, uint32_t* value);
std::string hexAddress(uint32_t value);                 // "0x4000": at least four digits
std::string hexRange(uint32_t first, uint32_t length);  // "0x4000..0x7FFF"; length at least 1
std::string hexByte(uint8_t value);                     // "0xAB"
std::string hexResult(int32_t result);                  // "0x800704D9"
std::string identText(uint16_t ident);                  // "1A17": an ident, as tuners write it
std::string hexBytes(ByteView image, uint32_t at,
                     uint32_t count);  // "0x06 0x00"

// ---- Reading a request and choosing one for a file: the decisions every front shares. Each
// "" means go ahead; otherwise the sentence says why not, and the front adds how its user
// changes course (an option, a button).

// A checksum width in bits, by the number rules: 8, 16 or 32.
std::string parseWidth(std::string_view text, uint32_t* bits);

// The five fields of a request as a user typed them; an empty `bits` means 8.
struct RequestFields {
    std::string method, start, end, store, bits;
};
// Reads every field by the number rules; on failure names the field: "start: '0x' is ...".
std::string parseRequest(const RequestFields& fields, Request* request);

// The guard rails in the order they are asked: the store place, then the request itself.
std::string guardRailObjection(uint64_t imageSize, const Request& request);

// The layout a file is handled with: the one named, or the one its size picks.
struct LayoutChoice {
    const Layout* layout = nullptr;  // nullptr when refused
    bool bySize = false;             // picked by the size, not named
    std::string refusal;             // why no layout fits, when refused
};
// `name` empty picks by size. A name that is no layout, or a size that does not fit, is refused.
LayoutChoice chooseLayout(uint64_t size, std::string_view name);

// Why the layout should not run on this file unless the user insists (--force, the page's force
// box): an image it would fix that is no plausible 14CUX image (blank, a reset vector outside
// the ROM, a tune number that is not BCD, byte pairs swapped, a read a byte off), or for chip32
// a lower half that may hold another image (a second image, a copy that may be the newer one,
// the image itself under a blank upper half). "" when it may run.
std::string layoutObjection(ByteView bytes, const Layout& layout);

// With addresses on a 16 or 32 KiB file: the problems of each 16 KiB image the region or the
// checksum touches that make it no plausible image, joined with "; "; "" when there are none.
std::string plausibilityObjection(ByteView bytes, const Request& request);

// Why a file of this content gets no inspection: "" for a 16 KiB image, a 32 KiB chip and a
// 64 KiB file holding the same 32 KiB twice.
std::string inspectRefusal(ByteView bytes);

// The 16 KiB image that stack makes a chip from: the file itself when it is 16 KiB, or with
// `half` ("upper" or "lower") that half of a 32 KiB chip. "" with `dump` filled, else why not.
std::string stackSource(const std::vector<uint8_t>& bytes, std::string_view half,
                        std::vector<uint8_t>* dump);

// Whether the file is a 27C256 read as a 27C512: 64 KiB whose two 32 KiB halves are the same.
bool isDoubledChipRead(ByteView bytes);

// ---- Running a request: once as the host does, or until the image settles

struct RunOutcome {
    CuxsumResult result = CUXSUM_S_OK;
    std::string text;            // the plug-in's last-error text after the refusing call
    std::vector<uint8_t> after;  // the image as the calls left it (the input if refused first)
    int changingCalls = 0;       // calls that changed a byte
    int calls = 0;               // calls made in all
    bool settled = false;        // a further call would change nothing
    // A call changed a byte where the request lets the plug-in write nothing (outside the store
    // place and, for method 1, the region's lower copy): the plug-in's damage, never a result.
    // The run stops there; strayOffset is the first such byte.
    bool strayChange = false;
    uint32_t strayOffset = 0;
};

// The places a request lets the plug-in write, cut to an image of `size` bytes: the store place
// and, for method 1, the region's lower copy; in order, and merged where they meet.
std::vector<ByteRange> writablePlaces(const Request& request, uint64_t size);

// Finds the first byte at which `after` differs from `before` outside the places the request
// lets the plug-in write. Both images are of one size. `within`, when given, holds the only
// parts (in order) where the two can differ at all. Returns false when there is none.
bool findStrayChange(ByteView before, ByteView after, const Request& request, uint32_t* offset,
                     const std::vector<ByteRange>* within = nullptr);

// What can tell which parts of an image were written since it was read, so that a run compares
// only those with the original: a private map of a file knows the pages it made its own.
class WrittenParts {
  public:
    virtual ~WrittenParts() = default;
    // The parts that may have been written, in order; false when it cannot tell.
    virtual bool find(std::vector<ByteRange>* parts) const = 0;
};

// Whether repeated calls reach an image that a further call leaves alone. Only a method-1
// region longer than the displacement cannot: its copy lands inside itself.
bool canSettle(const Request& request);

// One call on a copy of `image`, exactly as the host makes it.
RunOutcome runOnce(const PluginFunctions& plugin, const std::vector<uint8_t>& image,
                   const Request& request);

// Calls on a copy until a call changes nothing (at most three calls change it), or for at most
// five calls. A request that cannot settle gets the single call. A refusal by any call ends the
// run with its result, and so does a stray change. Holds no second copy of the image: only the
// places the plug-in may write are kept from one call to the next.
RunOutcome runSettled(const PluginFunctions& plugin, const std::vector<uint8_t>& image,
                      const Request& request);

// runOnce and runSettled on `image` itself, which holds the bytes of `original` (of its size)
// when called; the outcome's `after` stays empty, `image` being the result. Only the places
// the plug-in may write are kept apart, and `original` is read, never written, to find a stray
// change: a private map of a file and the file's own pages can be the two. After a refusal
// `image` holds what the calls left.
// `written`, when given, tells where the calls may have written.
RunOutcome runOnceInPlace(const PluginFunctions& plugin, ByteView original, uint8_t* image,
                          const Request& request, const WrittenParts* written = nullptr);
RunOutcome runSettledInPlace(const PluginFunctions& plugin, ByteView original, uint8_t* image,
                             const Request& request, const WrittenParts* written = nullptr);

// ---- Guard rails: requests the plug-in accepts that are almost surely mistakes

// Each returns "" when there is nothing to object to, else a sentence saying why, for a person.
// On a 16 or 32 KiB image: a store place over the tune number, the ident or a vector table.
std::string storePlaceObjection(uint64_t imageSize, const Request& request);
// Any image: an empty region; a method-1 region longer than 0x4000; a store inside the copy.
std::string requestObjection(const Request& request);

// ---- Names and command lines as the host system reads them

// The conventions of the system the front runs on: a POSIX shell and '/' paths, or cmd.exe and
// '\' paths. Each front names its own; the page and the Linux tool say kPosix.
enum class HostStyle { kPosix, kWindows };

// A command's arguments as one line that the host's shell reads back the same. POSIX: arguments
// outside a safe set are single-quoted, and those holding a control character or bytes that are
// not UTF-8 are written $'...' with escapes, so that the line stays one line. cmd.exe: such
// arguments are double-quoted, a percent sign is written "^%" outside the quotes, and a control
// character (no Windows name holds one) becomes '?'.
std::string shellLine(const std::vector<std::string>& arguments, HostStyle style);

// A line of the report that shows file names, made safe to print the way sha256sum does it: a
// line holding a newline, a backslash or a control character, or bytes that are not UTF-8,
// starts with a backslash and has \\, \n, \r, \t or \xHH in their place; any other line is left
// as it is. On Windows the backslash is the path separator, not part of a name, and is left.
std::string printableLine(std::string_view line, HostStyle style);

// Whether the text is well-formed UTF-8.
bool isUtf8(std::string_view text);
// Every byte of the text as two lowercase hex digits: "ff2e" for "\xFF.".
std::string hexOfBytes(std::string_view text);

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

struct RomFacts {
    uint32_t offset = 0;  // where this 16 KiB image starts in the file
    uint8_t sum = 0;      // all its bytes modulo 256
    uint8_t fixer = 0;
    uint8_t tune[2] = {};
    bool tuneIsBcd = false;
    std::string tuneNumber;  // "R3652", or "" when not BCD
    uint16_t ident = 0;      // the word at 0x3FEC..0x3FED, shown as four hex digits
    uint16_t resetVector = 0;
    bool resetVectorInRom = false;  // points into 0xC000..0xFFFF
    bool blank = false;             // every byte is 0xFF (erased), or every byte is 0x00
    uint8_t blankByte = 0;          // which of the two, when blank
    // Read with each pair of bytes swapped (a 16-bit read of the 8-bit chip), the reset vector
    // points into the ROM, the tune number is BCD and more vectors point into the ROM.
    bool looksSwapped = false;
    uint16_t swappedResetVector = 0;  // the reset vector so read
    std::string swappedTuneNumber;    // the tune number so read, or ""
    // The read is a byte off: read a byte later (+1, the read began a byte early) or earlier (-1,
    // it began a byte late), the tune number is BCD and every vector points into the ROM. 0: not.
    int shift = 0;
    std::string shiftedTuneNumber;  // the tune number so read
    bool sumOk() const { return sum == kExpectedSum; }
    // Whether it can be the image a controller runs: not blank, its reset vector in the ROM, its
    // tune number BCD, its bytes in order. The sum is not asked: apply fixes that.
    bool plausible() const {
        return !blank && resetVectorInRom && tuneIsBcd && !looksSwapped && shift == 0;
    }
};

// The facts of the 16 KiB image at `offset` (the file holds at least offset + 16 KiB).
RomFacts romFacts(ByteView bytes, uint32_t offset);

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
};
// "sum", "stale_fixer", "stale_copy", "misplaced", "doubled", "blank", "reset_vector",
// "tune_number", "swapped", "shifted".
const char* problemKindName(ProblemKind kind);

struct Problem {
    ProblemKind kind;
    std::string text;  // one sentence, for a person
};

// The problems of one 16 KiB image, each sentence naming it as `where` ("the upper image"): no
// image (blank), byte pairs swapped or the read a byte off, its reset vector, its tune number,
// then its sum. "the image"
// is a whole 16 KiB file; any other is a half of a chip.
std::vector<Problem> imageProblems(const RomFacts& rom, const std::string& where);

// The problems behind plausibilityObjection, one by one.
std::vector<Problem> plausibilityProblems(ByteView bytes, const Request& request);

struct ByteRun {
    uint32_t first, last;  // offsets in the lower half, inclusive
};

// The files a fix command reads and writes, named from the file inspected (NAME.bin): the read
// itself, NAME-fixed.bin, NAME-chip.bin (the chip taken out of a 64 KiB read) and
// NAME-chip-fixed.bin. kNone as an output: the command updates its input in place.
enum class FixFile { kNone, kRead, kFixed, kChip, kChipFixed };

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

Inspection inspect(ByteView bytes);

// What is wrong, the problems joined with "; "; "" when it is ok.
std::string problemSummary(const Inspection& inspection);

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

// The end of the report: "NAME: OK", or "NAME: FAILED (what is wrong)" and the fix: a line
// "fix it with: cuxsum ..." for the first command, "then: ..." for each further step and "or:
// ..." for each other choice of a step, a command's purpose in brackets on the line below. A
// 27C256 read as a 27C512 whose chip no command mends still gets "take the chip out with: ...".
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

// ---- Making a chip image from a 16 KiB dump

// The dump in the upper half of a blank 32 KiB chip, before any run; empty for another size.
std::vector<uint8_t> chipFromDump(const std::vector<uint8_t>& dump);

// The dump in the upper half of a blank 32 KiB chip, then the settled chip32 run. A dump of
// another size is refused by the caller (result stays S_OK and after stays empty here).
RunOutcome stackDump(const PluginFunctions& plugin, const std::vector<uint8_t>& dump);

}  // namespace cuxsum::image
