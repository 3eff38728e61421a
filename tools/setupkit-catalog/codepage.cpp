/*
 * Maps a POSIX language name to the ANSI code page Windows uses for it, and finds the first
 * character of a UTF-8 text that such a code page lacks. windows_code_page strips any codeset and
 * builds candidate names, most specific first, with lookup_names. It returns the code page of the
 * first candidate that kCodePages lists. first_unrepresentable converts the text with iconv into
 * that code page and stops at the first character the conversion refuses.
 */
#include "codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "sk/base/displaytext.h"

namespace catalog_tool {
namespace {

struct CodePageOf {
    std::string_view language;
    unsigned code_page;
};

// The system locale's ANSI code page of each language Windows has one for.
constexpr CodePageOf kCodePages[] = {
    // Western European
    {"af", 1252},
    {"br", 1252},
    {"ca", 1252},
    {"co", 1252},
    {"cy", 1252},
    {"da", 1252},
    {"de", 1252},
    {"en", 1252},
    {"es", 1252},
    {"eu", 1252},
    {"fi", 1252},
    {"fil", 1252},
    {"fo", 1252},
    {"fr", 1252},
    {"fy", 1252},
    {"ga", 1252},
    {"gd", 1252},
    {"gl", 1252},
    {"id", 1252},
    {"is", 1252},
    {"it", 1252},
    {"lb", 1252},
    {"ms", 1252},
    {"nb", 1252},
    {"nl", 1252},
    {"nn", 1252},
    {"no", 1252},
    {"oc", 1252},
    {"pt", 1252},
    {"rm", 1252},
    {"sv", 1252},
    {"sw", 1252},
    {"wa", 1252},
    // Central European
    {"bs", 1250},
    {"cs", 1250},
    {"hr", 1250},
    {"hu", 1250},
    {"pl", 1250},
    {"ro", 1250},
    {"sk", 1250},
    {"sl", 1250},
    {"sq", 1250},
    {"sr@latin", 1250},
    {"tk", 1250},
    // Cyrillic
    {"ba", 1251},
    {"be", 1251},
    {"bg", 1251},
    {"bs@cyrillic", 1251},
    {"kk", 1251},
    {"ky", 1251},
    {"mk", 1251},
    {"mn", 1251},
    {"ru", 1251},
    {"sr", 1251},
    {"tg", 1251},
    {"tt", 1251},
    {"uk", 1251},
    {"uz@cyrillic", 1251},
    {"az@cyrillic", 1251},
    // Greek, Turkish, Hebrew, Arabic, Baltic, Thai
    {"el", 1253},
    {"az", 1254},
    {"tr", 1254},
    {"uz", 1254},
    {"he", 1255},
    {"yi", 1255},
    {"ar", 1256},
    {"fa", 1256},
    {"ur", 1256},
    {"et", 1257},
    {"lt", 1257},
    {"lv", 1257},
    {"th", 874},
    // East Asian
    {"ja", 932},
    {"zh", 936},
    {"zh_CN", 936},
    {"zh_SG", 936},
    {"ko", 949},
    {"zh_HK", 950},
    {"zh_MO", 950},
    {"zh_TW", 950},
};

// The names to look a language up by, most specific first.
std::vector<std::string> lookup_names(std::string_view language) {
    // The modifier keeps its '@'. For "sr_RS@latin" the names tried are "sr_RS@latin", "sr@latin",
    // "sr_RS" and "sr". Plain "de" yields "de" twice, which costs only a second scan.
    const std::size_t at = language.find('@');
    const std::string_view modifier =
        at == std::string_view::npos ? std::string_view() : language.substr(at);
    const std::string_view locale = language.substr(0, at);
    const std::string_view code = locale.substr(0, locale.find('_'));
    std::vector<std::string> names;
    if (!modifier.empty()) {
        names.push_back(std::string(locale) + std::string(modifier));
        names.push_back(std::string(code) + std::string(modifier));
    }
    names.emplace_back(locale);
    names.emplace_back(code);
    return names;
}

struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using Converter = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

} // namespace

unsigned windows_code_page(std::string_view language) {
    // Everything from the first '.' on is cut, so "ru_RU.UTF-8" is looked up as "ru_RU" and then
    // "ru", giving 1251. min turns npos into the whole length.
    language = language.substr(0, std::min(language.find('.'), language.size())); // no codeset
    // Name order wins over table order: the first candidate with any entry decides, and the whole
    // table is scanned for each candidate.
    for (const std::string& name : lookup_names(language)) {
        for (const CodePageOf& entry : kCodePages) {
            if (entry.language == name) {
                return entry.code_page;
            }
        }
    }
    return 0;
}

std::string first_unrepresentable(std::string_view text, unsigned code_page) {
    // The target is named "CP" plus the number, such as "CP1252"; the source is always UTF-8.
    const std::string target = "CP" + std::to_string(code_page);
    iconv_t opened = iconv_open(target.c_str(), "UTF-8");
    if (reinterpret_cast<std::intptr_t>(opened) == -1) {
        return ""; // every code page of the table is one the C library converts to
    }
    const Converter cd(opened);
    // iconv takes a non-const input pointer, so the text is copied. in_ptr and in_left move past
    // each byte that converts.
    std::string in(text);
    char* in_ptr = in.data();
    std::size_t in_left = in.size();
    while (in_left > 0) {
        char out[256];
        char* out_ptr = out;
        std::size_t out_left = sizeof out;
        // The converted bytes are thrown away; only where conversion stops matters. E2BIG just
        // means the 256-byte buffer is full, so the loop goes on with a fresh buffer. Any other
        // failure leaves in_ptr on the bytes that would not convert, and the character starting
        // there is returned.
        if (iconv(cd.get(), &in_ptr, &in_left, &out_ptr, &out_left) ==
                static_cast<std::size_t>(-1) &&
            errno != E2BIG) {
            return std::string(sk::text::first_character(std::string_view(in_ptr, in_left)));
        }
    }
    return "";
}

} // namespace catalog_tool
