/*
 * Builds the output of the show command: it finds the prompt that shows the module, loads that
 * module's texts for the given languages, and fills a body buffer of the prompt's size through
 * JoinPromptBody. The lookup callback records each text's source as it hands the text out. The
 * title is fetched on its own. Title, body, sources and any losses that body_losses reports from
 * the part fits are then joined into out.
 */
#include "show.h"

#include "body_checks.h"
#include "catalog.h"
#include "module.h"

namespace catalog_tool {
namespace {

constexpr std::uint32_t kTitle = 1601;

// One text as the prompt receives it, and where it came from.
struct Shown {
    std::string text;
    std::string source;
};

// Both a found message and the placeholder pass through copy_text into a CATALOG_TEXT_MAX buffer,
// so the shown text is bounded as the prompt's own copy is.
Shown fetch(const catalog::ModuleTexts& texts, const PromptBody& prompt, std::uint32_t number) {
    char buffer[CATALOG_TEXT_MAX];
    if (const auto message = catalog::look_up(texts, number)) {
        catalog::copy_text(message->text, buffer);
        return {buffer, message->source->path};
    }
    // What the library writes for a text no file has.
    catalog::copy_text("[missing text " + std::string(prompt.pszModule) + " " +
                           std::to_string(number) + "]",
                       buffer);
    return {buffer, "no file has it: a placeholder"};
}

std::string languages_line(const std::vector<std::string>& languages) {
    std::string line = "languages:";
    for (const std::string& language : languages) {
        line += " " + language;
    }
    // For example, {"de","fr"} gives "languages: de fr, then the base", and an empty list gives
    // "languages: none, the base only".
    return line + (languages.empty() ? " none, the base only\n" : ", then the base\n");
}

} // namespace

bool show_prompt(const std::string& dir, const std::string& module,
                 const std::vector<std::string>& languages, std::string& out,
                 std::vector<std::string>& problems) {
    const PromptBody* prompt = prompt_of(module);
    if (prompt == nullptr) {
        problems.push_back(module + ": no prompt shows this module (INSNOTE, DSMSG, INSSD)");
        return false;
    }
    const catalog::ModuleTexts texts =
        catalog::load_module(dir, prompt->pszModule, languages, problems);
    std::vector<std::string> sources;
    std::vector<char> body(prompt->nBodySize);
    std::vector<PromptPartFit> fits(prompt->parts.size());
    std::string text;
    JoinPromptBody(
        body.data(), body.size(), prompt->parts,
        [&](std::uint32_t number) {
            Shown shown = fetch(texts, *prompt, number);
            sources.push_back(std::to_string(number) + " " + shown.source);
            text = std::move(shown.text);
            // The returned pointer is kept valid by text, which outlives the lambda; the next
            // lookup replaces it.
            return text.c_str();
        },
        fits.data());
    const Shown title = fetch(texts, *prompt, kTitle);
    out = std::string(prompt->pszProgram) + ", module " + prompt->pszModule + "\n" +
          languages_line(languages) + "\ntitle:\n" + title.text + "\n\nbody:\n" + body.data() +
          "\n\nsources:\n" + std::to_string(kTitle) + " " + title.source + "\n";
    for (const std::string& source : sources) {
        out += source + "\n";
    }
    if (const std::string lost = body_losses(fits); !lost.empty()) {
        // One byte of the buffer is left for the terminating null, so nBodySize - 1 bytes of body
        // text remain.
        out += "\nthe body is cut at " + std::to_string(prompt->nBodySize - 1) + " bytes: " + lost +
               "\n";
    }
    return true;
}

} // namespace catalog_tool
