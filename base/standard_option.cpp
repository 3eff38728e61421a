/*
 * Answers --help or --version when that option, with spaces around it, is the whole command line:
 * the text goes to stdout, flushed, and the caller gets exit status 0. Any other line gives
 * nullopt for the caller to handle.
 */
#include "sk/base/standard_option.h"

#include <cstdio>
#include <string>

#include "sk/base/diag.h"

namespace sk {

namespace {
// Strips only spaces, not tabs, and all spaces give an empty view; for example "  --help " becomes
// "--help".
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
} // namespace

std::optional<int> answer_standard_option(std::string_view command_line, std::string_view synopsis,
                                          std::string_view summary) {
    const std::string_view option = trimmed(command_line);
    std::string text;
    if (option == "--help") {
        text = std::string("Usage: ") + program_name();
        if (!synopsis.empty()) {
            text += ' ';
            text += synopsis;
        }
        text += '\n';
        text += summary;
        text += '\n';
    } else if (option == "--version") {
        text = std::string(program_name()) + " (setupkit) " SETUPKIT_VERSION "\n";
    } else {
        return std::nullopt;
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace sk
