// parser_header.h: the command-line parser's header, without the start-up work of <iostream>.
//
// Every file that includes <iostream> makes the standard streams, and with them the C++ locale,
// before main: with GNU's library a tenth of a short run, for streams that a plain run never
// uses. The parser includes <iostream> only to name std::cout and std::cerr as default arguments,
// so this header declares those two as that library does and keeps <iostream> itself out. The
// streams are made when the parser's tables are first built (parserStreams below), so that any
// use of them by the parser finds them made.
#pragma once

#include <ios>
#include <istream>
#include <ostream>

#if defined(__GLIBCXX__) && !defined(_GLIBCXX_IOSTREAM)
#define _GLIBCXX_IOSTREAM 1
namespace std {
extern ostream cout;
extern ostream cerr;
}  // namespace std
#endif

#include <CLI/CLI.hpp>

namespace cuxsum::cli {

// Makes the standard streams once, as <iostream> would have before main.
inline void parserStreams() {
    static const std::ios_base::Init streams;
    (void)streams;
}

}  // namespace cuxsum::cli
