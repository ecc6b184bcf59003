// exit_codes.h: what the tool's exit status tells a script.
#pragma once

namespace cuxsum::cli {

enum ExitCode : int {
    kExitOk = 0,        // done; for verify: the image already holds what apply would write
    kExitMismatch = 1,  // verify: the image differs from what apply would write
    kExitUsage = 2,     // the command line is wrong (--help says how it goes), or --force is needed
    kExitRefused = 3,   // the plug-in refused, its result is not trusted, or its process failed;
                        // no file was written
    kExitFile = 4,      // a file could not be read or written, or a plug-in not loaded
};

}  // namespace cuxsum::cli
