// file_actions.cpp: the verdict in plain words and the actions that fit a file, chosen by what the
// file is (its shape, where its image lies, what its lower half holds), and run as the tool runs
// the same commands.
#include "cuxsum/image/actions.h"

#include <algorithm>

#include "cuxsum/image/facts.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/run.h"
#include "cuxsum/image/text.h"
#include "cuxsum/image/verdict.h"

namespace cuxsum::image {
namespace {

std::string lowerHalf() {
    return hexRange(0, kRomSize);
}

// The second argument is a length, not an end: the lower half is (0, kRomSize), and here the same
// value is both where the range starts and how long it runs.
std::string upperHalf() {
    return hexRange(kRomSize, kRomSize);
}

// The initialiser goes by position: id, label, does, overwrites, confirm, suffix, commands,
// objection. Most of these are strings, so two put in the wrong order still compile and only show
// in front of the user. The empty overwrites and confirm mean no question is asked, unless
// addToolCommands finds an objection and fills them in.
FileAction fix(const Inspection& inspection) {
    FileAction a{ActionKind::kFix, "fix", "Fix the checksum", "", "", "", "fixed", {}, ""};
    a.does = inspection.kind == FileKind::kChip32
                 ? "Sets the fixer of the upper image so that it sums to " + hexByte(kExpectedSum) +
                       ", and copies it into the lower half (a bin stack)."
                 : "Sets the fixer at " + hexAddress(kFixerOffset) + " so that the image sums to " +
                       hexByte(kExpectedSum) + ".";
    return a;
}

FileAction fixInPlace() {
    return {ActionKind::kFixInPlace,
            "fix-in-place",
            "Fix both images where they are",
            "Sets the fixer of each image in its own half, so that each sums to " +
                hexByte(kExpectedSum) + "; every other byte stays as it is.",
            "",
            "",
            "fixed",
            {},
            ""};
}

FileAction refreshCopy() {
    return {ActionKind::kRefreshCopy,
            "refresh-copy",
            "Refresh the copy",
            "Fixes the upper image and copies it over the out-of-date copy in the lower half.",
            "This overwrites the lower half " + lowerHalf() +
                ", an out-of-date copy, with a copy of the upper half.",
            "Overwrite the lower half",
            "fixed",
            {},
            ""};
}

// Unlike moveToUpperHalf, which ends in the same stack of the lower half, this one carries a
// question, because here the upper half holds an image that is lost.
FileAction useLowerHalf() {
    return {ActionKind::kUseLowerHalf,
            "use-lower-half",
            "Use the lower half",
            "Makes the chip from the lower half's image: fixed, in the upper half and copied "
            "into the lower.",
            "This overwrites the upper half " + upperHalf() +
                ", the image the controller reads, with the lower half's image.",
            "Overwrite the upper half",
            "fixed",
            {},
            ""};
}

FileAction moveToUpperHalf() {
    return {ActionKind::kMoveToUpperHalf,
            "move-to-upper-half",
            "Move it to the upper half",
            "Puts the image into the upper half " + upperHalf() +
                ", which the controller reads, keeps a copy in the lower half and fixes the "
                "checksum.",
            "",
            "",
            "fixed",
            {},
            ""};
}

// Takes the inspection only for the number of differing bytes, so that the question shows how much
// of a separate image would go. The bytes written are those of refreshCopy.
FileAction overwriteLowerHalf(const Inspection& inspection) {
    return {ActionKind::kOverwriteLowerHalf,
            "overwrite-lower-half",
            "Overwrite the lower half with a copy of the upper half",
            "Fixes the upper image and copies it into the lower half (a bin stack).",
            "This overwrites the lower half " + lowerHalf() +
                ", which holds an image of its own (" + byteCount(inspection.differingBytes) +
                " differ from the upper half), with a " + "copy of the upper half.",
            "Overwrite the lower half",
            "fixed",
            {},
            ""};
}

FileAction makeChip() {
    return {ActionKind::kMakeChip,
            "make-chip",
            "Make 32 KiB chip",
            "Puts the image into both halves of a 32 KiB chip (27C256) and fixes its checksum.",
            "",
            "",
            "chip",
            {},
            ""};
}

FileAction takeImage() {
    return {ActionKind::kTakeImage,
            "take-image",
            "Take out the 16 KiB image",
            "Saves the 16 KiB image the controller reads on its own.",
            "",
            "",
            "image",
            {},
            ""};
}

// With no images in the inspection the loop never runs and the answer is false, so callers need no
// check of their own for an empty list.
bool anySumWrong(const Inspection& inspection) {
    for (const RomFacts& rom : inspection.roms) {
        if (!rom.sumOk()) return true;
    }
    return false;
}

// A lower half that is the upper half's copy but out of date: in its fixer alone, or in a few
// bytes, as the inspection judges it.
bool staleCopy(const Inspection& inspection) {
    return inspection.differsOnlyAtFixer || inspection.lower == LowerHalf::kStale;
}

// A lower half of its own: a second image, or data that is no copy. One that is all 0x00 holds
// nothing, as a blank one does.
bool secondImage(const FileImages& files, const Inspection& inspection) {
    // The staleCopy test matters when the lower half is judged kDifferent but differs at the fixer
    // alone: that counts as an old copy, not as an image worth keeping.
    return inspection.lower == LowerHalf::kDifferent && !staleCopy(inspection) && !files.lowerEmpty;
}

void judgeChip(const FileImages& files, const Inspection& inspection, FileVerdict* v) {
    // The controller's image comes first in the inspection: the upper half.
    const bool upperWrong = !inspection.roms.empty() && !inspection.roms.front().sumOk();
    // The order of the branches decides the case. A misplaced image goes first, as its remedy is a
    // move and not a checksum fix, and a stale copy goes before a second image. If no branch is
    // taken, as with two different images that both sum correctly, headline and actions stay empty
    // and fileVerdict words the result from the inspection.
    if (files.fromLowerHalf || inspection.lower == LowerHalf::kMisplaced) {
        v->headline = "The image is in the lower half: this chip would not start the engine";
        v->actions.push_back(moveToUpperHalf());
    } else if (staleCopy(inspection)) {
        v->headline = "The copy in the lower half is out of date";
        v->actions.push_back(refreshCopy());
        v->actions.push_back(useLowerHalf());
    } else if (secondImage(files, inspection) && anySumWrong(inspection)) {
        // When both halves are wrong the upper one names the fault, since that is the image the
        // controller reads. The other text is reached only when the upper sum is right, so the
        // wrong one must be the lower.
        v->headline = upperWrong ? "Checksum wrong: the controller would log fault 29"
                                 : "Checksum wrong in the lower image";
        v->actions.push_back(fixInPlace());
        v->actions.push_back(overwriteLowerHalf(inspection));
    } else if (upperWrong) {
        // Reached only when the lower half is not an image of its own, so the fix may copy the
        // upper image over it without a question.
        v->headline = "Checksum wrong: the controller would log fault 29";
        v->actions.push_back(fix(inspection));
    }
}

// The request of method 0 over one 16 KiB half, with its fixer, as the tool's options.
Request halfRequest(uint32_t offset) {
    // The end is the last byte included, hence the minus one: for the upper half, offset 0x4000
    // gives 0x4000 to 0x7FFF. The store address moves with the offset too, so each half gets its
    // own fixer.
    return {CUXSUM_METHOD_CHECKSUM_ONLY, offset, offset + kRomSize - 1, offset + kFixerOffset, 8};
}

std::vector<std::string> requestOptions(const Request& r) {
    return {"--method", std::to_string(r.method), "--start", hexAddress(r.start),
            "--end",    hexAddress(r.end),        "--store", hexAddress(r.store)};
}

std::string capitalised(std::string text) {
    // The empty check must come before text[0] is used as a letter. Only a to z is changed, by the
    // ASCII distance of 32, so 'c' (99) becomes 'C' (67), and digits or capitals pass through.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 32);
    return text;
}

// The tool's commands for the action, and the objection that makes them need --force, by the
// same decisions apply and stack make.
void addToolCommands(const std::vector<uint8_t>& bytes, const Inspection& inspection,
                     FileAction* a) {
    // Each case here must match the case of the same kind in runAction, or the commands shown
    // would write other bytes than the button does. A new ActionKind needs both.
    switch (a->kind) {
        case ActionKind::kFix:
            a->commands = {{"apply", FixFile::kRead, {}, FixFile::kFixed, ""}};
            // The layout is dereferenced unchecked, so kFix may be offered only for a size that
            // has one. It is offered only for the kRom16 and kChip32 shapes.
            a->objection = layoutObjection(bytes, *layoutForSize(bytes.size()));
            break;
        case ActionKind::kFixInPlace:
            for (const RomFacts& rom : inspection.roms) {
                if (rom.sumOk()) continue;
                // Counts commands, not images: if the upper half is right and the lower wrong, the
                // lower half's command is the first and reads the original. If both are wrong, the
                // second reads the first one's result, so that neither fix is lost.
                const bool first = a->commands.empty();
                const Request half = halfRequest(rom.offset);
                a->commands.push_back({"apply", first ? FixFile::kRead : FixFile::kFixed,
                                       requestOptions(half),
                                       first ? FixFile::kFixed : FixFile::kNone, ""});
                // Keeps the first objection found, though the --force below goes onto every
                // command of the action.
                if (a->objection.empty()) a->objection = addressedRequestObjection(bytes, half);
            }
            break;
        case ActionKind::kRefreshCopy:
        case ActionKind::kOverwriteLowerHalf:
            a->commands = {{"stack", FixFile::kRead, {"--half", "upper"}, FixFile::kFixed, ""}};
            a->objection = stackObjection(imageAt(bytes, kRomSize), "the upper half");
            break;
        case ActionKind::kUseLowerHalf:
        case ActionKind::kMoveToUpperHalf:
            a->commands = {{"stack", FixFile::kRead, {"--half", "lower"}, FixFile::kFixed, ""}};
            a->objection = stackObjection(imageAt(bytes, 0), "the lower half");
            break;
        case ActionKind::kMakeChip:
            a->commands = {{"stack", FixFile::kRead, {}, FixFile::kChip, ""}};
            a->objection = stackObjection(bytes, "the dump");
            break;
        case ActionKind::kTakeImage:
            a->commands = {{"extract", FixFile::kRead, {}, FixFile::kImage, ""}};
            break;
    }
    // From here on the action is refused without --force. The text is built on what is already
    // there, so this must run once per action: a second pass would add "anyway" twice. A refresh
    // asks with "Overwrite the lower half anyway"; an action with no confirm words falls back on
    // its label, as in "Make 32 KiB chip anyway".
    if (a->objection.empty()) return;
    for (FixCommand& command : a->commands) command.options.push_back("--force");
    a->overwrites = capitalised(a->objection) + ". The tool does this only with --force. " +
                    (a->overwrites.empty() ? "What it writes is made from these bytes as they are."
                                           : a->overwrites);
    a->confirm = (a->confirm.empty() ? a->label : a->confirm) + " anyway";
}

// A read gone wrong: what the chip holds is not the image, whatever its sum.
bool badRead(const Inspection& inspection) {
    for (const Problem& problem : inspection.problems) {
        switch (problem.kind) {
            case ProblemKind::kSwapped:
            case ProblemKind::kShifted:
            case ProblemKind::kStuckBit:
            case ProblemKind::kAddressLines:
            case ProblemKind::kVectors:
            case ProblemKind::kInverted:
            case ProblemKind::kErased:
                return true;
            default:
                break;
        }
    }
    return false;
}

// The commands and questions of every action, those the tool refuses without --force last.
void judgeActions(const std::vector<uint8_t>& bytes, const Inspection& inspection, FileVerdict* v) {
    for (FileAction& action : v->actions) addToolCommands(bytes, inspection, &action);
    // Needs the objections set by the loop above. Being stable, it keeps the order of judgeChip
    // within each group: if refresh-copy is objected to and use-lower-half is not, use-lower-half
    // comes first.
    std::stable_partition(v->actions.begin(), v->actions.end(),
                          [](const FileAction& action) { return action.objection.empty(); });
    // Replaces whatever headline was chosen before, but leaves the actions on offer. A headline
    // set here also keeps fileVerdict from marking the file as right.
    if (badRead(inspection)) {
        v->headline = "This looks like a bad read: read the chip again before changing it";
    }
}

}  // namespace

FileVerdict fileVerdict(const std::vector<uint8_t>& bytes, const Inspection& inspection) {
    FileVerdict v;
    const FileImages files = locateImages(bytes);
    if (bytes.empty()) {
        v.headline = "Empty file: there is no image in it";
        return v;
    }
    if (files.shape == FileShape::kOther) {
        v.headline = "Not a 14CUX image: " + byteCount(bytes.size());
        v.details.push_back(files.reason);
        return v;
    }
    if (!files.found) {
        v.headline = "No image in this file";
        // A blank image's problem already says why; said again it would only repeat.
        if (inspection.problems.empty()) v.details.push_back(files.reason);
        return v;
    }
    v.details = files.notes;
    switch (files.shape) {
        case FileShape::kRom16:
            // The fix is pushed before the chip, so it leads when the sum is wrong. The chip is
            // offered either way.
            if (!inspection.roms.empty() && !inspection.roms.front().sumOk()) {
                v.headline = "Checksum wrong: the controller would log fault 29";
                v.actions.push_back(fix(inspection));
            }
            v.actions.push_back(makeChip());
            break;
        case FileShape::kChip32:
            judgeChip(files, inspection, &v);
            break;
        default:
            v.headline = files.shape == FileShape::kRead64
                             ? "A 27C256 read as a 27C512: the chip is in it twice"
                             : "A 64 KiB file: larger than the 27C256 the controller takes";
            // runAction takes the extracted image without looking at ok again, so this check is
            // what keeps a failed extraction from being run.
            if (extractImage(bytes, HalfChoice::kImage).ok) v.actions.push_back(takeImage());
            judgeActions(bytes, inspection, &v);
            return v;
    }
    judgeActions(bytes, inspection, &v);
    // An empty headline means that no step above found anything to say. This is the only place
    // where right can become true; a good sum with some other problem still ends as "Not right
    // yet".
    if (v.headline.empty()) {
        v.right = inspection.ok;
        v.headline = inspection.ok ? "Image looks right" : "Not right yet: see what is wrong";
    }
    return v;
}

// The pointer leads into the verdict's own vector, so it lasts only as long as that verdict lives
// and its actions are not changed. Don't call this on a temporary.
const FileAction* findAction(const FileVerdict& verdict, const std::string& id) {
    for (const FileAction& action : verdict.actions) {
        if (action.id == id) return &action;
    }
    return nullptr;
}

ActionRun runAction(const PluginFunctions& plugin, const std::vector<uint8_t>& bytes,
                    ActionKind kind) {
    ActionRun run;
    // The verdict is worked out again from these bytes rather than taken from the caller, so an
    // action picked for an earlier state of the file is refused once it no longer fits.
    const Inspection inspection = inspect(bytes);
    const FileVerdict verdict = fileVerdict(bytes, inspection);
    bool offered = false;
    for (const FileAction& action : verdict.actions) offered = offered || action.kind == kind;
    if (!offered) {
        run.refusal = "that action does not fit this file";
        return run;
    }
    switch (kind) {
        case ActionKind::kFix:
            run.outcome = runSettled(plugin, bytes, layoutForSize(bytes.size())->request);
            break;
        case ActionKind::kFixInPlace: {
            // The halves' regions are apart, so the order of the runs makes no difference.
            RunOutcome total;
            // Starting from the original bytes and from settled as true lets the loop chain its
            // runs: each reads what the last one left, and one unsettled run makes the whole
            // unsettled.
            total.after = bytes;
            total.settled = true;
            for (const RomFacts& rom : inspection.roms) {
                if (rom.sumOk()) continue;
                const RunOutcome one = runSettled(plugin, total.after, halfRequest(rom.offset));
                total.calls += one.calls;
                total.changingCalls += one.changingCalls;
                total.result = one.result;
                total.text = one.text;
                total.after = one.after;
                total.settled = total.settled && one.settled;
                // A failed run ends the loop with its result and text kept as the total's. The
                // bytes then hold any half fixed before it, so callers must look at result before
                // using them.
                if (one.result != CUXSUM_S_OK) break;
            }
            run.outcome = total;
            break;
        }
        case ActionKind::kRefreshCopy:
        case ActionKind::kOverwriteLowerHalf:
            run.outcome = stackDump(plugin, imageAt(bytes, kRomSize));
            break;
        case ActionKind::kUseLowerHalf:
        case ActionKind::kMoveToUpperHalf:
            run.outcome = stackDump(plugin, imageAt(bytes, 0));
            break;
        case ActionKind::kMakeChip:
            run.outcome = stackDump(plugin, bytes);
            break;
        case ActionKind::kTakeImage:
            // No plug-in call is made here, so settled has to be set by hand.
            run.outcome.after = extractImage(bytes, HalfChoice::kImage).image;
            run.outcome.settled = true;
            break;
    }
    return run;
}

}  // namespace cuxsum::image
