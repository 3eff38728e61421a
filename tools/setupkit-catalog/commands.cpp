/*
 * Parses setupkit-catalog's command line and runs one command on a catalog directory: check, show,
 * export or import. run picks the command and the directory (the last argument, else
 * default_catalog) and returns the exit code. check prints its problems on stdout through
 * write_out. show, export and import collect problems in a vector that report_all sends to stderr
 * through sk::report.
 */
#include "commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "check.h"
#include "language.h"
#include "module.h"
#include "po_export.h"
#include "po_import.h"
#include "show.h"
#include "sk/base/diag.h"
#include "sk/base/displaytext.h"
#include "sk/base/read_link.h"

#ifndef SETUPKIT_VERSION
#define SETUPKIT_VERSION "unknown"
#endif

namespace catalog_tool {
namespace {

constexpr const char* kSynopsis = "check [DIR] | show MODULE [DIR] | export "
                                  "LANG [DIR] | import FILE.po [DIR]";

constexpr const char* kHelp =
    "Usage: setupkit-catalog COMMAND [ARGUMENT] [DIR]\n"
    "Checks a message catalog of the setupkit prompts and carries its "
    "translations to and\n"
    "from PO files. DIR is the catalog directory: $DRENLIB_CATALOG when set, "
    "otherwise the\n"
    "catalog installed with the program.\n"
    "\n"
    "  check [DIR]             report every problem of the base modules and "
    "translations\n"
    "  show MODULE [DIR]       a prompt's title and body in the current "
    "language, with the\n"
    "                          file each text comes from\n"
    "  export LANG [DIR]       write a PO file for translating into LANG on "
    "stdout\n"
    "  import FILE.po [DIR]    write DIR/LANG/MODULE.cat from a translated PO "
    "file\n"
    "\n"
    "Exit status: 0 done, 1 problems found or the work could not be done, 2 "
    "bad usage.\n";

// The catalog the prompts of this installation read: $DRENLIB_CATALOG, else the one the catalog
// library finds from its directory, the kit's private one seen from bin/.
std::string default_catalog() {
    std::string program;
    std::string bin = ".";
    if (!sk::read_link("/proc/self/exe", program)) {
        bin = std::filesystem::path(program).parent_path().string();
    }
    return catalog::catalog_directory(std::getenv("DRENLIB_CATALOG"),
                                      bin + "/" SK_PRIVATE_LIBDIR_FROM_BIN);
}

void write_out(const std::string& text) {
    const std::string shown = sk::text::display_text(text, sk::text::output_charset());
    std::fwrite(shown.data(), 1, shown.size(), stdout);
}

// Reports each problem on stderr. Returns the exit code: kProblems when there
// was one.
int report_all(const std::vector<std::string>& problems, bool done) {
    for (const std::string& problem : problems) {
        sk::report(problem);
    }
    // A false done (the work stopped) gives kProblems even with no lines, and any line gives
    // kProblems even when done.
    return done && problems.empty() ? kOk : kProblems;
}

int check(const std::string& dir) {
    const std::vector<std::string> problems = check_catalog(dir);
    for (const std::string& problem : problems) {
        write_out(problem + "\n");
    }
    return problems.empty() ? kOk : kProblems;
}

int show(const std::string& module, const std::string& dir) {
    std::vector<std::string> problems;
    std::string out;
    const bool done = show_prompt(dir, module, catalog::preferred_languages(), out, problems);
    // The output is written even when show_prompt failed, and report_all's code is dropped. The
    // exit code follows done alone, so problems that did not stop the prompt still leave it at
    // kOk.
    write_out(out);
    // What the library would say of the files too; the prompt is shown all the
    // same.
    report_all(problems, done);
    return done ? kOk : kProblems;
}

int usage() {
    sk::report(std::string("usage: ") + sk::program_name() + " " + kSynopsis);
    return kUsage;
}

} // namespace

int run(int argc, const char* const* argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // --help and --version count only as the sole argument. "--help check" falls through to the
    // usage test below and gets kUsage.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
        std::fputs(args[0] == "--help" ? kHelp
                                       : "setupkit-catalog (setupkit) " SETUPKIT_VERSION "\n",
                   stdout);
        return kOk;
    }
    // "show foo" has first_dir 2 and two arguments, so dir is the default catalog. "show foo d"
    // takes d as dir. "show" alone, "check a b" or an unknown command give usage().
    const std::string command = args.empty() ? "" : args[0];
    const bool takes_argument = command == "show" || command == "export" || command == "import";
    const std::size_t first_dir = takes_argument ? 2 : 1;
    if ((!takes_argument && command != "check") || args.size() < first_dir ||
        args.size() > first_dir + 1) {
        return usage();
    }
    const std::string dir = args.size() > first_dir ? args[first_dir] : default_catalog();
    // Only export and import fill this vector; check and show keep their own.
    std::vector<std::string> problems;
    if (command == "check") {
        return check(dir);
    }
    if (command == "show") {
        return show(args[1], dir);
    }
    if (command == "export") {
        return report_all(problems, export_po(dir, args[1], "-", problems));
    }
    return report_all(problems, import_po(args[1], dir, problems));
}

} // namespace catalog_tool
