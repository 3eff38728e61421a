// The scratch directory on Windows, which has no mkdtemp: a random name, created only when new.
#include <filesystem>
#include <random>

#include "sk/test/scratch.h"

namespace scratch {

std::string make_directory(const std::string& stem) {
    std::random_device random;
    std::filesystem::path path;
    do {
        path = std::filesystem::temp_directory_path() / (stem + std::to_string(random()));
    } while (!std::filesystem::create_directory(path));
    return path.string();
}

void remove_directory(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

} // namespace scratch
