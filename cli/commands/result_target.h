// result_target.h: where apply and stack put the image they made, and what they say about it.
#pragma once

#include <string>
#include <vector>

#include "cuxsum/image/records.h"
#include "cuxsum/image/run.h"
#include "image_file.h"
#include "report/report.h"

namespace cuxsum::cli {

// The target of one result, looked at before the result is made: standard output, the image
// itself, or another file, which is held (and when it exists, locked) from then on.
class ResultTarget {
  public:
    // Decides where `path` goes. Standard output (as "-" or any path to it) takes the image alone
    // and the report moves to the error stream; a pipe named by its descriptor (`>(...)`) takes
    // it as standard output would; `inPlace`, when given, is the image read for an
    // update from `path`; anything else is a file looked at now. Reports a refusal and returns
    // its exit code: kExitUsage for what --force would let through (an existing file, a block
    // device), kExitFile for a target that cannot be written.
    int open(Report& report, const std::string& path, bool force, files::ImageFile* inPlace);

    // Writes `image` there, in the shape it was read in (`read`: raw, Intel HEX or S-records)
    // unless a new file's name says .bin, .hex, .s19, .s28 or .s37. For the in-place update,
    // `asRead` is the file's content as it was read, which it must still hold. Reports warnings,
    // errors and "wrote TARGET", and returns the exit code. `source`, for a file, is asked
    // before the result takes its name, as files::ResultFile::write says.
    int write(Report& report, ByteView image, const image::RecordShape& read,
              const ByteView* asRead = nullptr, const files::SourceCheck& source = nullptr);

  private:
    std::string path_;
    bool toStandardOutput_ = false;
    bool toStream_ = false;  // a pipe named by its descriptor, written as standard output is
    files::ImageFile* inPlace_ = nullptr;
    files::ResultFile file_;
};

// "the plug-in refused: TEXT (result 0x800704D9)".
std::string refusalText(const image::RunOutcome& outcome);

}  // namespace cuxsum::cli
