// command_line_readers.h: the two ways the words are read. A plain run (a command, its known
// options each once with good values, its files) is read by one short pass over the words; any
// other words go to the parser, which knows the help and every mistake. Both end in the same
// rules between options, so that a plain run comes out as the parser would read it. Both are made
// from the one table of options (option_table.h).
#pragma once

#include <string>
#include <vector>

#include "command_line/invocation.h"
#include "cuxsum/image/request.h"

namespace cuxsum::cli {

// Reads the words when they are plain and returns true, the words used up: they become the list
// of files, views into the words' text. Else returns false and leaves the words and *run as they
// were.
bool readPlainCommandLine(Words* words, Invocation* run);

// Reads any words, through the parser.
Invocation readCommandLineWithParser(const Words& words);

// The rules between apply's and verify's request options, once each option's own value is good:
// --layout or the addresses, all four addresses or none, --bits only with them. Fills
// request->addressesGiven and request->request; returns "" or why not, for a person. `given` is
// whether --method, --start, --end and --store were given, in that order.
std::string requestRulesBroken(const image::RequestFields& fields, const bool given[4], bool bits,
                               RequestOptions* request);

// The rules on a run's files once they are known: --output with one image, standard input once.
std::string fileRulesBroken(const Invocation& run);

}  // namespace cuxsum::cli
