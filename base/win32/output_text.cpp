// stderr's text on Windows: the console's output code page, or the ANSI code page when stderr
// is a file or a pipe (what a program that reads it takes 8-bit text to be).
#include <windows.h>

#include "sk/base/displaytext.h"
#include "sk/base/wide.h"

namespace sk::text {

std::string output_text(std::string_view text) {
    const std::wstring wide =
        widen(display_text(text, Charset::utf8, Origin::outside), Encoding::utf8);
    if (wide.empty()) {
        return {};
    }
    DWORD mode = 0;
    const UINT console =
        GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE ? GetConsoleOutputCP() : 0;
    const UINT code_page = console != 0 ? console : GetACP();
    // No best fit: a look-alike could change what a name says.
    const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int size = static_cast<int>(wide.size());
    const int n =
        WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        return display_text(text, Charset::ascii, Origin::outside);
    }
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(code_page, flags, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace sk::text
