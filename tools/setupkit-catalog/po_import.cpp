/*
 * Writes a translated PO file back into the catalog as module files of DIR/LANGUAGE. import_po
 * reads the PO file, takes the language from its header with language_of and reads every base
 * module. gather then maps each message's msgctxt "MODULE NUMBER" to a base text with text_named
 * and collects the msgstrs per module. All checks run, with every problem collected, before the
 * language folder is made or any file written. write_modules stops at the first file that fails,
 * leaving those already written.
 */
#include "po_import.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "catalog_files.h"
#include "language_name.h"
#include "module_writer.h"
#include "po_file.h"
#include "sk/base/diag.h"

namespace catalog_tool {
namespace {

// The translated texts of one base module, by number.
struct ModuleTranslation {
    // Points into import_po's modules vector, which outlives every ModuleTranslation.
    const ModuleEntry* base;
    // std::map keeps the numbers ascending, the order in which module_content writes them.
    std::map<std::uint32_t, std::string> texts;
};

// A header field, "" when the header lacks it.
std::string header_field(const char* header, const char* name) {
    char* value = po_header_field(header, name);
    std::string out = value != nullptr ? value : "";
    std::free(value);
    return out;
}

bool says_utf8(const std::string& content_type) {
    const std::size_t at = content_type.find("charset=");
    if (at == std::string::npos) {
        return false;
    }
    // Everything after "charset=" is upper-cased and must then be exactly "UTF-8" or "ASCII".
    // "text/plain; charset=utf-8" passes; a charset followed by further parameters does not.
    std::string charset = content_type.substr(at + 8);
    for (char& c : charset) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return charset == "UTF-8" || charset == "ASCII";
}

// The language of the PO file's header, "" with a problem when it has none that is valid.
std::string language_of(po_file_t file, const std::string& po_path,
                        std::vector<std::string>& problems) {
    // The library hands out a copy of the header, the caller's to free.
    const std::unique_ptr<char, decltype(&std::free)> copy(
        const_cast<char*>(po_file_domain_header(file, nullptr)), &std::free);
    const char* header = copy.get();
    if (header == nullptr) {
        problems.push_back(po_path + ": no header entry (msgid \"\"), so no language");
        return "";
    }
    if (!says_utf8(header_field(header, "Content-Type"))) {
        problems.push_back(po_path + ": not UTF-8 (convert it first: msgconv -t UTF-8)");
        return "";
    }
    std::string language = header_field(header, "Language");
    if (!is_language_name(language)) {
        problems.push_back(po_path + ": the header's Language field (\"" + language +
                           "\") is no language name such as de, pt_BR or sr@latin");
        return "";
    }
    return language;
}

// The base module and number a msgctxt "MODULE NUMBER" names; a problem when it names none.
std::optional<std::pair<const ModuleEntry*, std::uint32_t>>
text_named(const char* context, const std::vector<ModuleEntry>& modules,
           const std::vector<ModuleFile>& bases, const std::string& po_path,
           std::vector<std::string>& problems) {
    const std::string ctx = context != nullptr ? context : "";
    const std::size_t space = ctx.find(' ');
    // Without a space, or with a module name the base catalog lacks, module stays null and no
    // number is parsed.
    const ModuleEntry* module =
        space == std::string::npos ? nullptr : find_module(modules, ctx.substr(0, space));
    char* end = nullptr;
    errno = 0;
    const unsigned long number =
        module != nullptr ? std::strtoul(ctx.c_str() + space + 1, &end, 10) : 0;
    // For "MODULE 12", strtoul stops at the end and whole holds. The digit test rejects what
    // strtoul would accept before the number, such as " 12", "+12" or "-1". errno and the
    // UINT32_MAX bound reject numbers too big for a message number.
    const bool whole = end != nullptr && *end == '\0' && errno == 0 && number <= UINT32_MAX &&
                       ctx[space + 1] >= '0' && ctx[space + 1] <= '9';
    // bases runs parallel to modules, so the entry's offset in modules indexes its parsed file.
    // The number must be one of that file's texts.
    if (whole && bases[module - modules.data()].texts.count(number) != 0) {
        return std::make_pair(module, static_cast<std::uint32_t>(number));
    }
    problems.push_back(po_path + ": msgctxt \"" + ctx + "\" names no text of the base catalog");
    return std::nullopt;
}

// Gathers the translated texts of the file by module. Returns the modules it mentions.
std::map<const ModuleEntry*, ModuleTranslation> gather(po_file_t file,
                                                       const std::vector<ModuleEntry>& modules,
                                                       const std::vector<ModuleFile>& bases,
                                                       const std::string& po_path,
                                                       std::vector<std::string>& problems) {
    std::map<const ModuleEntry*, ModuleTranslation> found;
    unsigned fuzzy = 0;
    for (const char* const* domain = po_file_domains(file); *domain != nullptr; ++domain) {
        po_message_iterator_t it = po_message_iterator(file, *domain);
        while (po_message_t message = po_next_message(it)) {
            const char* context = po_message_msgctxt(message);
            if (po_message_is_obsolete(message) ||
                (context == nullptr && *po_message_msgid(message) == '\0')) {
                continue; // the header, and what msgmerge keeps of texts gone from the base
            }
            const auto named = text_named(context, modules, bases, po_path, problems);
            if (!named) {
                continue;
            }
            // The module is entered even when this message adds no text, so a module whose
            // messages are all untranslated or fuzzy still reaches write_modules.
            ModuleTranslation& module = found[named->first];
            module.base = named->first;
            if (po_message_msgid_plural(message) != nullptr) {
                problems.push_back(po_path + ": msgctxt \"" + context +
                                   "\" has plural forms, which catalog texts do not have");
            } else if (po_message_is_fuzzy(message)) {
                // Fuzzy messages are counted, not imported. They are reported once below, as a
                // note that does not fail the import.
                ++fuzzy;
            } else if (*po_message_msgstr(message) != '\0') {
                // An empty msgstr leaves the number out of the module file.
                module.texts[named->second] = po_message_msgstr(message);
            }
        }
        po_message_iterator_free(it);
    }
    if (fuzzy != 0) {
        sk::report(po_path + ": " + std::to_string(fuzzy) +
                   " fuzzy message(s) left to the base text, as msgfmt leaves them");
    }
    return found;
}

std::string module_content(const ModuleTranslation& module, const std::string& language,
                           const std::string& po_path) {
    const std::size_t slash = po_path.rfind('/');
    // The first line is a comment naming the PO file by its base name: "po/de.po" gives "...
    // import from de.po".
    std::string content = "# " + module.base->name + " in " + language +
                          ", written by setupkit-catalog import from " +
                          po_path.substr(slash == std::string::npos ? 0 : slash + 1) + "\n";
    for (const auto& [number, text] : module.texts) {
        content += module_line(number, text);
    }
    return content;
}

// Writes each module's file into folder. Returns false at the first that cannot be written.
bool write_modules(const std::map<const ModuleEntry*, ModuleTranslation>& found,
                   const std::string& folder, const std::string& language,
                   const std::string& po_path, std::vector<std::string>& problems) {
    const std::vector<ModuleEntry> existing = readable_modules(folder, false, problems);
    for (const auto& [base, module] : found) {
        const ModuleEntry* own = find_module(existing, base->name);
        // A module with no translated text and no file yet is skipped. An existing file is
        // rewritten without texts, so translations removed from the PO file disappear.
        if (own == nullptr && module.texts.empty()) {
            continue;
        }
        const std::string path =
            own != nullptr ? own->path : catalog::join_path(folder, base->name + ".cat");
        if (const std::error_code error =
                write_whole(path, module_content(module, language, po_path))) {
            problems.push_back(path + ": cannot write: " + error.message());
            return false;
        }
    }
    return true;
}

} // namespace

bool import_po(const std::string& po_path, const std::string& dir,
               std::vector<std::string>& problems) {
    errno = 0;
    const PoFile file(po_file_read(po_path.c_str(), po_reporter()));
    if (!file) {
        problems.push_back(po_path + ": cannot read: " + std::strerror(errno));
        return false;
    }
    // Any error the library reported while parsing refuses the file, even one it read past.
    if (po_errors_reported() != 0) {
        return false; // the library has said what is wrong, line by line
    }
    // An empty result here always comes with a problem, which ends the run below before the
    // language is used.
    const std::string language = language_of(file.get(), po_path, problems);
    const std::vector<ModuleEntry> modules = readable_modules(dir, true, problems);
    std::vector<ModuleFile> bases(modules.size());
    for (std::size_t i = 0; i < modules.size(); ++i) {
        read_module(modules[i].path, bases[i], problems);
    }
    if (!problems.empty()) {
        return false;
    }
    const auto found = gather(file.get(), modules, bases, po_path, problems);
    if (!problems.empty()) {
        return false;
    }
    const std::string folder = catalog::join_path(dir, language);
    struct stat made {};
    // making is true only when this call made the folder and recorded its identity. An existing
    // folder fails mkdir with EEXIST and is used as it is.
    const bool making = mkdir(folder.c_str(), 0777) == 0 && stat(folder.c_str(), &made) == 0;
    if (!making && errno != EEXIST) {
        problems.push_back(folder + ": cannot make the language folder: " + std::strerror(errno));
        return false;
    }
    const bool written = write_modules(found, folder, language, po_path, problems);
    struct stat now {};
    // The device and inode test keeps rmdir from touching a folder that something else put at that
    // name after mkdir.
    if (making && stat(folder.c_str(), &now) == 0 && now.st_dev == made.st_dev &&
        now.st_ino == made.st_ino) {
        rmdir(folder.c_str()); // the folder made here, gone only when nothing went into it
    }
    return written;
}

} // namespace catalog_tool
