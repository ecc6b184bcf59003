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
inline constexpr uint32_t kIdentOffset = 0x3FEC;
inline constexpr uint32_t kVectorsOffset = 0x3FEE;  // to 0x3FFF, big-endian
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
std::string hexBytes(const std::vector<uint8_t>& image, uint32_t at,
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

// Whether running the layout would overwrite what may be a second image: a chip32 layout picked
// by size over a lower half that is neither blank nor the upper half's copy. Only a write asks.
std::string overwriteObjection(const std::vector<uint8_t>& bytes, const LayoutChoice& choice);

// Why a file of this size gets no inspection: "" for a 16 KiB image or a 32 KiB chip.
std::string inspectSizeRefusal(uint64_t size);
// Why a file of this size makes no chip: "" for a 16 KiB dump.
std::string stackSizeRefusal(uint64_t size);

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

// Finds the first byte at which `after` differs from `before` outside the places the request
// lets the plug-in write: the store place and, for method 1, the lower copy of the region. Both
// images are of one size. Returns false when there is none.
bool findStrayChange(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                     const Request& request, uint32_t* offset);

// Whether repeated calls reach an image that a further call leaves alone. Only a method-1
// region longer than the displacement cannot: its copy lands inside itself.
bool canSettle(const Request& request);

// A command's arguments as one line that a shell reads back the same: arguments outside a safe
// set of characters are single-quoted.
std::string shellLine(const std::vector<std::string>& arguments);

// One call on a copy of `image`, exactly as the host makes it.
RunOutcome runOnce(const PluginFunctions& plugin, const std::vector<uint8_t>& image,
                   const Request& request);

// Calls on a copy until a call changes nothing (at most three calls change it), or for at most
// five calls. A request that cannot settle gets the single call. A refusal by any call ends the
// run with its result, and so does a stray change. Holds no second copy of the image: only the
// places the plug-in may write are kept from one call to the next.
RunOutcome runSettled(const PluginFunctions& plugin, const std::vector<uint8_t>& image,
                      const Request& request);

// ---- Guard rails: requests the plug-in accepts that are almost surely mistakes

// Each returns "" when there is nothing to object to, else a sentence saying why, for a person.
// On a 16 or 32 KiB image: a store place over the tune number, the ident or a vector table.
std::string storePlaceObjection(uint64_t imageSize, const Request& request);
// Any image: an empty region; a method-1 region longer than 0x4000; a store inside the copy.
std::string requestObjection(const Request& request);

// ---- What is in a 16 or 32 KiB image

enum class FileKind { kRom16, kChip32, kOther };
enum class LowerHalf { kNone, kCopy, kBlank, kDifferent };  // kNone: not a chip

// The names reports use for them: "rom16", "chip32", "other"; "copy", "blank", "different",
// "none".
const char* fileKindName(FileKind kind);
const char* lowerHalfName(LowerHalf lower);

struct RomFacts {
    uint32_t offset = 0;  // where this 16 KiB image starts in the file
    uint8_t sum = 0;      // all its bytes modulo 256
    uint8_t fixer = 0;
    uint8_t tune[2] = {};
    bool tuneIsBcd = false;
    std::string tuneNumber;  // "R3652", or "" when not BCD
    uint8_t ident = 0;
    uint16_t resetVector = 0;
    bool resetVectorInRom = false;  // points into 0xC000..0xFFFF
    bool sumOk() const { return sum == kExpectedSum; }
};

struct Inspection {
    uint64_t size = 0;
    FileKind kind = FileKind::kOther;
    LowerHalf lower = LowerHalf::kNone;
    uint32_t differingBytes = 0;        // lower half against upper half
    uint32_t firstDifference = 0;       // offset in the lower half
    bool differsOnlyAtFixer = false;    // the lower half is a copy but for its fixer
    std::vector<RomFacts> roms;         // one for a 16 KiB image; the upper, then a non-blank lower
    bool ok = false;                    // every image sums to 0x01 and a copied lower half matches
    std::vector<std::string> problems;  // what is wrong, one sentence each; empty when ok
    std::vector<std::string> notes;     // facts worth a look that do not make it wrong
    // The commands that fix it, each as the arguments after "cuxsum", with "FILE" standing for
    // the file's name; empty when it is ok. One for each half that needs its own.
    std::vector<std::vector<std::string>> fixCommands;
};

Inspection inspect(const std::vector<uint8_t>& bytes);

// The report as a person reads it, one line each: the facts, then its verdict lines. `name` is
// the file's name as the user gave it; it stands in for FILE in the fix commands.
std::vector<std::string> inspectionLines(const Inspection& inspection, const std::string& name);

// The end of the report: "NAME: OK", or "NAME: FAILED (what is wrong)" and a
// "fix it with: cuxsum ..." line for each fix command.
std::vector<std::string> verdictLines(const Inspection& inspection, const std::string& name);

// What is wrong, the problems joined with "; "; "" when it is ok.
std::string problemSummary(const Inspection& inspection);

// The fix commands as lines a shell runs: "cuxsum apply NAME ...".
std::vector<std::string> fixCommandLines(const Inspection& inspection, const std::string& name);

// Whether apply may use the chip32 layout on this 32 KiB image without being told: its lower
// half is blank, or the upper half's copy but for the fixer. Otherwise a second image may live
// there.
bool lowerHalfMayBeOverwritten(const Inspection& inspection);

// "" when the chip32 layout may go ahead unasked; else why not, naming how much of the lower
// half differs and where, for each front to add how its user overrides it.
std::string lowerHalfObjection(const Inspection& inspection);

// ---- Making a chip image from a 16 KiB dump

// The dump in the upper half of a blank 32 KiB chip, before any run; empty for another size.
std::vector<uint8_t> chipFromDump(const std::vector<uint8_t>& dump);

// The dump in the upper half of a blank 32 KiB chip, then the settled chip32 run. A dump of
// another size is refused by the caller (result stays S_OK and after stays empty here).
RunOutcome stackDump(const PluginFunctions& plugin, const std::vector<uint8_t>& dump);

}  // namespace cuxsum::image
