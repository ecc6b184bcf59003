// actions.h: what a front offers a person for a file it has opened: the verdict as
// one line in plain words, and the actions that fit the file, each named by what the file is,
// saying what it would overwrite, and run on the bytes exactly as the tool's commands run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cuxsum/image/plugin.h"
#include "cuxsum/image/run.h"
#include "cuxsum/image/verdict.h"

namespace cuxsum::image {

enum class ActionKind {
    kFix,                 // the settled run of the layout of the file's size: `apply FILE`
    kFixInPlace,          // a chip of two images: each fixed in its own half, method 0 over it
    kRefreshCopy,         // an out-of-date copy: `apply FILE --layout chip32`
    kUseLowerHalf,        // an out-of-date copy: the chip remade from its lower half
    kMoveToUpperHalf,     // an image written at the chip's start: `stack FILE`
    kOverwriteLowerHalf,  // a chip of two images: `apply FILE --layout chip32`
    kMakeChip,            // a 16 KiB dump in a 32 KiB chip: `stack FILE`
    kTakeImage,           // a 64 KiB file: the image the controller reads, `extract FILE`
};

struct FileAction {
    ActionKind kind = ActionKind::kFix;
    std::string id;     // stable, for fronts and their tests: "fix", "fix-in-place", ...
    std::string label;  // the button's words: "Fix both images where they are"
    std::string does;   // one sentence on what the result holds
    // "" when nothing is lost (the place is blank, or a copy that stays a copy); else the
    // question a front asks once before it runs, naming what is overwritten and where.
    std::string overwrites;
    std::string confirm;  // the confirming button's words when it overwrites
    std::string suffix;   // the result is saved as NAME-SUFFIX: "fixed", "chip" or "image"
    // The tool's commands that write the same bytes, in order, each reading what the one before
    // wrote; each ends in "--force" when the tool refuses it without.
    std::vector<FixCommand> commands;
    // Why the tool refuses them without --force, or "". Such an action is never the main one,
    // and `overwrites` then asks about it: the objection, and what the result is made of.
    std::string objection;
};

struct FileVerdict {
    bool right = false;    // an image the controller reads as it is: nothing to do
    std::string headline;  // one line in plain words: "Checksum wrong: ..."
    // Sentences the inspection does not carry itself: why a file of no known shape or without an
    // image has none, and which image a chip or a 64 KiB file holds where there was a choice.
    std::vector<std::string> details;
    std::vector<FileAction> actions;  // the one that makes it right first, where there is one
};

// The verdict and the actions for a file's bytes, by what inspect and locateImages say of it;
// the tool's refusals of each action's commands decided by the same objections the tool makes.
FileVerdict fileVerdict(const std::vector<uint8_t>& bytes, const Inspection& inspection);

// The action of that id among those that fit the file, or nullptr.
const FileAction* findAction(const FileVerdict& verdict, const std::string& id);

struct ActionRun {
    std::string refusal;  // why not, when the action does not fit the file; the run is then empty
    RunOutcome outcome;   // the calls made, summed over every run the action needs
};

// Runs the action on the file's bytes. An action the file's verdict does not offer is refused.
ActionRun runAction(const PluginFunctions& plugin, const std::vector<uint8_t>& bytes,
                    ActionKind kind);

}  // namespace cuxsum::image
