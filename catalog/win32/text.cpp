// Module texts on Windows: the files are UTF-8 (Windows-1252 bytes accepted), the programs
// expect ANSI text in the system's code page, so a UTF-8 "é" in a module shows as "é" in the box.
// A character the code page lacks becomes the code page's default character ('?'), not a
// look-alike: a best fit could change what a text says.
#include "module.h"
#include "sk/base/displaytext.h"
#include "winapi.h"

namespace catalog {
namespace {

std::wstring to_wide(const std::string& text, UINT code_page, DWORD flags) {
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
    if (n <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), n);
    return wide;
}

// Sets lost to whether a character became the code page's default character.
std::string to_ansi(const std::wstring& wide, BOOL& lost) {
    const int size = static_cast<int>(wide.size());
    constexpr DWORD flags = WC_NO_BEST_FIT_CHARS;
    lost = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, &lost);
    if (n <= 0) {
        return {};
    }
    std::string ansi(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide.data(), size, ansi.data(), n, nullptr, nullptr);
    return ansi;
}

} // namespace

std::string to_program_text(const std::string& text, bool* lossless) {
    BOOL lost = FALSE;
    // Read by the kit's one rule (per character: UTF-8, else Windows-1252), then converted.
    std::string ansi =
        text.empty() ? text : to_ansi(to_wide(sk::text::to_utf8(text), CP_UTF8, 0), lost);
    if (lossless != nullptr) {
        *lossless = lost == FALSE;
    }
    return ansi;
}

} // namespace catalog
