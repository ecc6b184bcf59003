// command_line_checks.h: mistakes on the command line named as what they are, before the parser
// would report them as something else (a missing IMAGE for a misspelt option, say).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace cuxsum::cli {

// Whether --version stands anywhere before a "--".
bool asksForVersion(int argc, char** argv);

// "" when every word is a known command or option of it; else what is wrong, for a person.
std::string commandLineProblem(CLI::App& app, int argc, char** argv);

}  // namespace cuxsum::cli
