/*
 * Checks a prompt's body against its buffer by joining it as the prompt would and turning the fit
 * of each part into readable losses. check_body supplies each text through prompt_text, which
 * looks in the translation and then the base. JoinPromptBody records one PromptPartFit per part,
 * and body_losses and loss turn those into a single line. check_prompt_texts works apart from the
 * joining and reports, for the base alone, each needed message number it lacks. prompt_of matches
 * a module to its prompt by name, ignoring ASCII case.
 */
#include "body_checks.h"

#include <cstring>

#include "catalog.h"
#include "sk/base/ascii.h"

namespace catalog_tool {
namespace {

constexpr std::uint32_t kTitle = 1601;

// The text the prompt gets for number: cut as the catalog cuts it, "" when no file has it.
std::string prompt_text(std::uint32_t number, const ModuleFile* translation,
                        const ModuleFile& base) {
    // The translation is tried first and the base second, so a translated text hides the base one;
    // a null translation is skipped.
    for (const ModuleFile* file : {translation, &base}) {
        if (file != nullptr) {
            if (auto it = file->texts.find(number); it != file->texts.end()) {
                char text[CATALOG_TEXT_MAX];
                catalog::copy_text(it->second, text);
                return text;
            }
        }
    }
    return "";
}

// What a body that did not fit lost of one part's text, "" when it kept the text whole.
std::string loss(const PromptPartFit& fit) {
    const std::string message = "message " + std::to_string(fit.nNumber);
    // A part kept whole adds nothing. A part kept not at all is left out, and one that is cut
    // reports its lost tail: nLength 900 and nKept 820 give "message 1605 loses its last 80 of 900
    // bytes".
    if (fit.nKept == fit.nLength) {
        return "";
    }
    if (fit.nKept == 0) {
        return message + " is left out";
    }
    return message + " loses its last " + std::to_string(fit.nLength - fit.nKept) + " of " +
           std::to_string(fit.nLength) + " bytes";
}

} // namespace

std::string body_losses(std::span<const PromptPartFit> fits) {
    std::string lost;
    for (const PromptPartFit& fit : fits) {
        if (const std::string part = loss(fit); !part.empty()) {
            // Parts are joined with ", " in the order of fits, with no separator before the first.
            lost += (lost.empty() ? "" : ", ") + part;
        }
    }
    return lost;
}

const PromptBody* prompt_of(std::string_view module) {
    for (const PromptBody& prompt : kPromptBodies) {
        if (sk::ascii::equal_ignoring_case(prompt.pszModule, module)) {
            return &prompt;
        }
    }
    return nullptr;
}

void check_prompt_texts(const PromptBody& prompt, const ModuleFile& base,
                        std::vector<std::string>& problems) {
    // The title is checked along with every body part. A number that appears twice in the parts is
    // reported twice.
    std::vector<std::uint32_t> numbers{kTitle};
    for (const PromptPart& part : prompt.parts) {
        numbers.push_back(part.nNumber);
    }
    for (std::uint32_t number : numbers) {
        if (base.texts.count(number) == 0) {
            problems.push_back(base.path + ": message " + std::to_string(number) + " is missing: " +
                               prompt.pszProgram + " shows a placeholder in its place");
        }
    }
}

void check_body(const PromptBody& prompt, const ModuleFile* translation, const ModuleFile& base,
                std::vector<std::string>& problems) {
    // The body buffer is exactly nBodySize bytes, the size the prompt itself has.
    std::vector<char> body(prompt.nBodySize);
    std::vector<PromptPartFit> fits(prompt.parts.size());
    std::string text;
    JoinPromptBody(
        body.data(), body.size(), prompt.parts,
        [&](std::uint32_t number) {
            // The returned pointer points into text, which the next call overwrites, so each text
            // is good only until the next number is asked for.
            text = prompt_text(number, translation, base);
            return text.c_str();
        },
        fits.data());
    // The reported length is the whole body that was wanted: every part's full length plus its
    // separator, not what was kept.
    std::size_t length = 0;
    for (std::size_t i = 0; i < fits.size(); ++i) {
        length += fits[i].nLength + std::strlen(prompt.parts[i].pszFollowedBy);
    }
    if (const std::string lost = body_losses(fits); !lost.empty()) {
        const ModuleFile& shown = translation != nullptr ? *translation : base;
        // The limit shown is nBodySize - 1 bytes.
        problems.push_back(shown.path + ": the body of " + prompt.pszProgram + " is " +
                           std::to_string(length) + " bytes, over the " +
                           std::to_string(prompt.nBodySize - 1) + " its buffer holds: " + lost);
    }
}

} // namespace catalog_tool
