// The scratch directory's portable part: the files in it.
#include "sk/test/scratch.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace scratch {

// The system side adds a unique suffix to the stem setupkit-test-.
Dir::Dir() : path_(make_directory("setupkit-test-")) {}

Dir::~Dir() {
    remove_directory(path_);
}

std::string Dir::write(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = std::filesystem::path(path_) / name;
    // Every missing parent is made; with no error_code passed, a failure throws.
    std::filesystem::create_directories(path.parent_path());
    scratch::write(path.string(), text);
    return path.string();
}

std::vector<std::string> Dir::names() const {
    std::vector<std::string> out;
    // This iterator throws on errors. Directories are listed as well as files, each as a
    // forward-slash path relative to the scratch directory.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
        out.push_back(entry.path().lexically_relative(path_).generic_string());
    }
    // Sorting makes comparisons independent of the iteration order.
    std::sort(out.begin(), out.end());
    return out;
}

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write(const std::string& path, const std::string& text) {
    // trunc replaces any earlier content; a file that cannot be opened is silently left unwritten.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool exists(const std::string& path) {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link counts as existing; on error the
    // status it yields reports false.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

} // namespace scratch
