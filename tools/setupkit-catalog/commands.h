// setupkit-catalog's command line: which command, on which catalog, and its exit code.
#pragma once

namespace catalog_tool {

// Exit codes: 0 done and nothing wrong, 1 problems found or the work could not be done (one
// line each; check's on stdout, the rest on stderr), 2 a command line it does not take.
inline constexpr int kOk = 0;
inline constexpr int kProblems = 1;
inline constexpr int kUsage = 2;

// Runs the command that argv names (argv[0] is the program).
int run(int argc, const char* const* argv);

} // namespace catalog_tool
