/*
 * Runs every check on a catalog directory and gathers all the problems in order. Each base module
 * is read and checked first. The results are kept in bases, a vector that runs parallel to
 * modules, so a base is found again by its index. Then each language folder's modules are read and
 * checked against their base, matched by name ignoring ASCII case. A translation with no base, or
 * with a base that could not be read, still gets the checks of its own file.
 */
#include "check.h"

#include <optional>

#include "body_checks.h"
#include "catalog_files.h"
#include "file_checks.h"

namespace catalog_tool {
namespace {

// The checks every module file gets, base or translation.
void check_file(const ModuleFile& file, std::vector<std::string>& problems) {
    // Problems come out in a fixed order: encoding, then the malformed lines found while parsing,
    // then text lengths.
    check_encoding(file, problems);
    problems.insert(problems.end(), file.malformed.begin(), file.malformed.end());
    check_text_lengths(file, problems);
}

void check_base(const ModuleFile& base, const std::string& module,
                std::vector<std::string>& problems) {
    check_file(base, problems);
    if (const PromptBody* prompt = prompt_of(module)) {
        check_prompt_texts(*prompt, base, problems);
        // The body is joined from the base's texts alone, as the prompt shows it when there is no
        // translation.
        check_body(*prompt, nullptr, base, problems);
    }
}

// A translation against its base (null when the base cannot be read: it was reported).
void check_translation(const ModuleFile& translation, const std::string& language,
                       const std::string& module, const ModuleFile* base,
                       std::vector<std::string>& problems) {
    check_file(translation, problems);
    check_code_page(translation, language, problems);
    // Without a readable base, only the file's own checks and its code page are done.
    if (base != nullptr) {
        check_against_base(translation, *base, problems);
        if (const PromptBody* prompt = prompt_of(module)) {
            check_body(*prompt, &translation, *base, problems);
        }
    }
}

} // namespace

std::vector<std::string> check_catalog(const std::string& dir) {
    std::vector<std::string> problems;
    const std::vector<ModuleEntry> modules = list_modules(dir, problems);
    // There is one slot per entry of modules and in the same order, which keeps the pointer
    // arithmetic below valid.
    std::vector<std::optional<ModuleFile>> bases; // nothing for a base that cannot be read
    for (const ModuleEntry& module : modules) {
        ModuleFile base;
        if (read_module(module.path, base, problems)) {
            check_base(base, module.name, problems);
            bases.emplace_back(std::move(base));
        } else {
            bases.emplace_back();
        }
    }
    // When there are no modules, the listing's own problems stand and the generic line is added
    // only if there are none.
    if (modules.empty()) {
        if (problems.empty()) {
            problems.push_back(dir + ": no module files (MODULE.cat) in the catalog");
        }
        return problems;
    }
    for (const std::string& language : list_languages(dir, problems)) {
        const std::string folder = catalog::join_path(dir, language);
        for (const ModuleEntry& module : list_modules(folder, problems)) {
            ModuleFile translation;
            if (!read_module(module.path, translation, problems)) {
                continue;
            }
            const ModuleEntry* base = find_module(modules, module.name);
            const ModuleFile* read = nullptr;
            // base points into modules, so base - modules.data() is its index in bases. An empty
            // slot there means the base failed to read.
            if (base != nullptr && bases[base - modules.data()]) {
                read = &*bases[base - modules.data()];
            }
            check_translation(translation, language, module.name, read, problems);
            if (base == nullptr) {
                // The missing-base line follows the translation's own problems, since it is
                // checked first.
                problems.push_back(translation.path + ": there is no base module " + module.name +
                                   ".cat in " + dir);
            }
        }
    }
    return problems;
}

} // namespace catalog_tool
