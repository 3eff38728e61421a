// The two options every program answers whatever else it takes: --help and --version, each
// alone on the command line, answered on stdout with exit code 0.
#pragma once

#include <optional>
#include <string_view>

namespace sk {

// When command_line (the argument text, spaces around it ignored) is "--help" or "--version",
// prints "Usage: <program> <synopsis>" and summary, or "<program> (setupkit) <version>", on
// stdout and returns 0; otherwise prints nothing and returns nothing.
std::optional<int> answer_standard_option(std::string_view command_line, std::string_view synopsis,
                                          std::string_view summary);

} // namespace sk
