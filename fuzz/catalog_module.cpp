// Fuzz target for the catalog's module reader: the input is a module file.
// Invariants: every diagnostic names the file and the line; each line gives at most one text or
// one diagnostic; no text holds a NUL; the texts written back as a module (escaping what needs
// it) read back the same with no diagnostic; a text copied into a buffer of exactly the
// catalog's maximum size fits, ends with a NUL and is the text or its cut start.
#include <cstring>
#include <string>
#include <vector>

#include "catalog.h"
#include "fuzz.h"
#include "module.h"

namespace {

using fuzz::check;

constexpr std::string_view kFile = "fuzz.cat";

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\x0D"; // a CR before the line feed would be dropped
        } else {
            out += c;
        }
    }
    return out;
}

void check_copy(const std::string& text) {
    std::vector<char> buffer(CATALOG_TEXT_MAX, 'x'); // exactly the maximum: ASan sees a byte more
    const std::size_t kept = catalog::copy_text(text, buffer.data());
    const std::size_t length = strnlen(buffer.data(), buffer.size());
    check(length < buffer.size(), "copied text has no NUL");
    check(kept == length, "copy reports a length other than it wrote");
    check(text.compare(0, length, buffer.data(), length) == 0 &&
              (length == text.size() || length + 4 > CATALOG_TEXT_MAX - 1),
          "copied text is not the text or its start cut at most one character short");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> diagnostics;
    const catalog::Texts texts = catalog::parse_module(content, kFile, diagnostics);

    std::size_t lines = 0;
    for (std::size_t at = 0; at < content.size(); ++lines) {
        const std::size_t end = content.find('\n', at);
        at = end == std::string_view::npos ? content.size() : end + 1;
    }
    check(texts.size() + diagnostics.size() <= lines, "more results than lines");
    const std::string prefix = std::string(kFile) + ":";
    for (const std::string& d : diagnostics) {
        check(d.rfind(prefix, 0) == 0 && d.size() >= prefix.size() + 14 &&
                  d.compare(d.size() - 14, 14, "; line ignored") == 0,
              "a diagnostic does not name file and line", d);
    }

    std::string rewritten;
    for (const auto& [number, text] : texts) {
        check(text.find('\0') == std::string::npos, "a text holds a NUL");
        rewritten += std::to_string(number) + " " + escaped(text) + "\n";
        check_copy(text);
    }
    std::vector<std::string> again_diagnostics;
    const catalog::Texts again = catalog::parse_module(rewritten, kFile, again_diagnostics);
    check(again_diagnostics.empty(), "texts written back give a diagnostic",
          again_diagnostics.empty() ? "" : again_diagnostics.front());
    check(again == texts, "texts written back read differently");
    return 0;
}
