// The rows both systems' message boxes are checked against: a catalog text as the program hands
// it to MessageBoxA (plain ASCII and Windows-1252 bytes, which Linux reads the same way), and what
// the box shows, as UTF-8. Control characters show as '?' on both, not as empty boxes.
#pragma once

namespace sk::test {

struct BoxTextRow {
    const char* name;
    const char* text;
    const char* shown;
};

inline constexpr BoxTextRow kBoxTextRows[] = {
    {"line feeds and tabs kept", "Install now?\n\n\tYes", "Install now?\n\n\tYes"},
    {"C0 controls", "a\x01\x07\x1b[2Jb", "a???[2Jb"},
    {"CR and DEL", "a\r\nb\x7f", "a?\nb?"},
    {"Windows-1252 letters", "caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},
    {"bytes Windows-1252 leaves undefined", "\x81\x8d\x8f\x90\x9d", "?????"},
};

} // namespace sk::test
