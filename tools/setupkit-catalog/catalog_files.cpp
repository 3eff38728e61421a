/*
 * Turns a catalog folder's directory entries into module entries and reads module files. entries
 * lists a folder in byte order. list_modules groups the ".cat" names by their lower-cased form,
 * lets the catalog library pick the file for each group, and reports the other spellings.
 * readable_modules wraps list_modules for commands that go on with what they can read, and
 * list_languages keeps only subdirectories. read_module reads a file and parses it into a
 * ModuleFile.
 */
#include "catalog_files.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "sk/base/ascii.h"
#include "sk/base/diag.h"

namespace catalog_tool {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExtension = ".cat";

// The grouping key: the name in ASCII lower case, so "Setup.CAT" and "setup.cat" fall together.
std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        c = sk::ascii::to_lower(c);
    }
    return out;
}

bool has_extension(const std::string& name) {
    // The name must be longer than ".cat", so a file named just ".cat" is not a module.
    return name.size() > kExtension.size() &&
           sk::ascii::equal_ignoring_case(name.substr(name.size() - kExtension.size()), kExtension);
}

// The names of folder's entries, in byte order. Adds a problem when it cannot be read.
std::vector<std::string> entries(const std::string& folder, std::vector<std::string>& problems) {
    std::vector<std::string> names;
    std::error_code error;
    // A read error stops the walk, but the names read before it are still sorted and returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    if (error) {
        problems.push_back(folder + ": cannot read the folder: " + error.message());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::vector<ModuleEntry> list_modules(const std::string& folder,
                                      std::vector<std::string>& problems) {
    // The spellings of each name, in byte order: the first stands for the module, and the
    // library says which file it reads.
    std::map<std::string, std::vector<std::string>> spellings;
    for (const std::string& name : entries(folder, problems)) {
        if (has_extension(name)) {
            // The names arrive sorted, so each group's spellings stay in byte order: "SETUP.cat"
            // comes before "Setup.cat", which comes before "setup.cat".
            spellings[folded(name)].push_back(name);
        }
    }
    std::vector<ModuleEntry> modules;
    for (const auto& [key, names] : spellings) {
        // The group's first spelling names the module in lookups and messages.
        const std::string module =
            names.front().substr(0, names.front().size() - kExtension.size());
        std::string path = catalog::find_module_file(folder, module, problems);
        // A group the library gives no file for is left out of the result.
        if (path.empty()) {
            continue;
        }
        for (const std::string& name : names) {
            const std::string other = catalog::join_path(folder, name);
            if (other != path) {
                problems.push_back(other + ": another spelling of module " + module +
                                   ", never read: the catalog reads " + path);
            }
        }
        // The entry's name comes from the file that was picked, so it can differ from the first
        // spelling.
        modules.push_back({fs::path(path).stem().string(), std::move(path)});
    }
    return modules;
}

std::vector<ModuleEntry> readable_modules(const std::string& folder, bool required,
                                          std::vector<std::string>& problems) {
    std::error_code error;
    // A translation folder that is not there, or whose existence cannot be checked, gives no
    // modules and no problem.
    if (!required && !fs::exists(folder, error)) {
        return {};
    }
    std::vector<std::string> notes;
    // The notes are collected apart from problems, so that they become problems only when the
    // folder yields nothing at all.
    std::vector<ModuleEntry> modules = list_modules(folder, notes);
    if (modules.empty() && required) {
        problems.insert(problems.end(), notes.begin(), notes.end());
        if (notes.empty()) {
            // An empty folder that is required still gets one problem, even when listing it gave
            // no note.
            problems.push_back(folder + ": no module files (MODULE.cat) in the catalog");
        }
        return modules;
    }
    for (const std::string& note : notes) {
        sk::report(note);
    }
    return modules;
}

std::vector<std::string> list_languages(const std::string& dir,
                                        std::vector<std::string>& problems) {
    std::vector<std::string> languages;
    for (std::string& name : entries(dir, problems)) {
        std::error_code error;
        // An entry whose type cannot be read is treated as not being a directory.
        if (fs::is_directory(catalog::join_path(dir, name), error)) {
            languages.push_back(std::move(name));
        }
    }
    return languages;
}

const ModuleEntry* find_module(const std::vector<ModuleEntry>& modules, const std::string& name) {
    auto it = std::find_if(modules.begin(), modules.end(), [&name](const ModuleEntry& m) {
        // The first entry that matches is returned.
        return sk::ascii::equal_ignoring_case(m.name, name);
    });
    return it == modules.end() ? nullptr : &*it;
}

bool read_module(const std::string& path, ModuleFile& file, std::vector<std::string>& problems) {
    // The path is set before reading, so even a file that fails to read is known by its path.
    file.path = path;
    if (!catalog::read_module_file(path, file.content, problems)) {
        return false;
    }
    file.texts = catalog::parse_module(file.content, path, file.malformed, file.lines);
    return true;
}

} // namespace catalog_tool
