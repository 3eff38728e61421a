/*
 * Turns a catalog into a PO file for one language with libgettextpo. export_po checks the language
 * name, then lists the base modules and those of DIR/LANGUAGE with readable_modules. It inserts a
 * header message, then adds one message per non-empty base text through add_module, pairing each
 * with the translated text of the same number. Any problem found while listing or reading stops it
 * before output is written.
 */
#include "po_export.h"

#include <sys/stat.h>

#include <ctime>

#include "body_checks.h"
#include "catalog.h"
#include "catalog_files.h"
#include "language_name.h"
#include "po_file.h"
#include "sk/base/displaytext.h"

namespace catalog_tool {
namespace {

// Message number of a prompt's title, which note describes apart from the body parts.
constexpr std::uint32_t kTitle = 1601;

// The newest change time of the files, as a PO header writes it ("" when none can be told).
std::string newest_change(const std::vector<ModuleEntry>& files) {
    // Uses modification times (st_mtime). A file that cannot be stat'ed is skipped, and 0 means
    // none was found, giving "".
    std::time_t newest = 0;
    for (const ModuleEntry& file : files) {
        struct stat st {};
        if (stat(file.path.c_str(), &st) == 0 && st.st_mtime > newest) {
            newest = st.st_mtime;
        }
    }
    std::tm utc{};
    char text[32] = "";
    if (newest != 0 && gmtime_r(&newest, &utc) != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M+0000", &utc);
    }
    return text;
}

std::string header(const std::string& language, const std::vector<ModuleEntry>& base,
                   const std::vector<ModuleEntry>& translation) {
    // A language with no translated modules yet takes its revision date from the base files.
    const std::string revised = newest_change(translation.empty() ? base : translation);
    return "Project-Id-Version: setupkit catalog\n"
           "Report-Msgid-Bugs-To: \n"
           "POT-Creation-Date: " +
           newest_change(base) + "\nPO-Revision-Date: " + revised +
           "\n"
           "Last-Translator: \n"
           "Language-Team: \n"
           "Language: " +
           language +
           "\n"
           "MIME-Version: 1.0\n"
           "Content-Type: text/plain; charset=UTF-8\n"
           "Content-Transfer-Encoding: 8bit\n";
}

// Where a text is shown and how long it may be, for the translator.
std::string note(std::string_view module, std::uint32_t number) {
    const std::string limit =
        "At most " + std::to_string(CATALOG_TEXT_MAX - 1) + " bytes of UTF-8.";
    // Modules with no prompt get only the length limit. For a three-part prompt whose second part
    // has this number, the note reads "... text, part 2 of 3.", followed by the part limit and the
    // whole-body limit.
    const PromptBody* prompt = prompt_of(module);
    if (prompt == nullptr) {
        return limit + "\n";
    }
    if (number == kTitle) {
        return std::string("Title of the ") + prompt->pszProgram + " box. " + limit + "\n";
    }
    for (std::size_t i = 0; i < prompt->parts.size(); ++i) {
        if (prompt->parts[i].nNumber == number) {
            return std::string(prompt->pszProgram) + " text, part " + std::to_string(i + 1) +
                   " of " + std::to_string(prompt->parts.size()) + ". " + limit +
                   " All parts together: at most " + std::to_string(prompt->nBodySize - 1) +
                   " bytes.\n";
        }
    }
    return std::string("Not shown by ") + prompt->pszProgram + ". " + limit + "\n";
}

po_message_t new_message(const std::string& context, const std::string& id,
                         const std::string& str) {
    po_message_t message = po_message_create();
    if (!context.empty()) {
        po_message_set_msgctxt(message, context.c_str());
    }
    po_message_set_msgid(message, id.c_str());
    po_message_set_msgstr(message, str.c_str());
    return message;
}

// Adds the messages of one module: its base texts, each with its translation.
void add_module(po_message_iterator_t at, const ModuleEntry& entry, const ModuleFile& base,
                const ModuleFile* translation) {
    for (const auto& [number, text] : base.texts) {
        if (text.empty()) {
            continue; // nothing to translate
        }
        std::string translated;
        if (translation != nullptr) {
            if (auto it = translation->texts.find(number); it != translation->texts.end()) {
                translated = sk::text::to_utf8(it->second);
            }
        }
        // The context, such as "MODULE 12", is what import parses back to find the text. The msgid
        // is the base text in UTF-8, and msgstr stays "" without a translation.
        po_message_t message = new_message(entry.name + " " + std::to_string(number),
                                           sk::text::to_utf8(text), translated);
        po_message_set_extracted_comments(message, note(entry.name, number).c_str());
        const std::string file = entry.name + ".cat";
        // The reference points at the base file's line, so base.lines needs an entry for each
        // number.
        po_message_add_filepos(message, file.c_str(), base.lines.at(number));
        po_message_insert(at, message);
    }
}

} // namespace

bool export_po(const std::string& dir, const std::string& language, const std::string& output,
               std::vector<std::string>& problems) {
    if (!is_language_name(language)) {
        problems.push_back(language + ": not a language name (such as de, pt_BR or sr@latin)");
        return false;
    }
    const std::vector<ModuleEntry> modules = readable_modules(dir, true, problems);
    const std::vector<ModuleEntry> translated =
        readable_modules(catalog::join_path(dir, language), false, problems);
    if (!problems.empty()) {
        return false;
    }
    const PoFile file(po_file_create());
    po_message_iterator_t at = po_message_iterator(file.get(), nullptr);
    // The header goes first, as a message with no context and an empty msgid.
    po_message_insert(at, new_message("", "", header(language, modules, translated)));
    for (const ModuleEntry& entry : modules) {
        ModuleFile base;
        ModuleFile translation;
        if (!read_module(entry.path, base, problems)) {
            continue;
        }
        const ModuleEntry* other = find_module(translated, entry.name);
        // A translation file that cannot be read adds a problem, and the module still gets empty
        // msgstrs. The problem check after the loop then keeps anything from being written.
        const bool has_translation =
            other != nullptr && read_module(other->path, translation, problems);
        add_module(at, entry, base, has_translation ? &translation : nullptr);
    }
    po_message_iterator_free(at);
    if (!problems.empty()) {
        return false;
    }
    po_file_write(file.get(), output.c_str(), po_reporter());
    return true;
}

} // namespace catalog_tool
