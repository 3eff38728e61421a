// See wide.h.
#include "sk/base/wide.h"

#include <windows.h>

namespace sk {

// Converts with two MultiByteToWideChar calls: the first only measures the result, the second
// fills a string of exactly that size. Empty input, or a conversion the system refuses, gives an
// empty string.
std::wstring widen(std::string_view text, Encoding encoding) {
    if (text.empty()) {
        return {};
    }
    // Every Encoding other than utf8 is read in the ANSI code page.
    const UINT code_page = encoding == Encoding::utf8 ? CP_UTF8 : CP_ACP;
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
    if (n <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), n);
    return wide;
}

// Works like widen in reverse, always producing UTF-8, with the same measure-then-fill calls and
// the same empty result on failure.
std::string narrow(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

} // namespace sk
