// A scratch directory per test, and whole-file reads and writes: the one helper every test that
// touches files uses, on both systems.
#pragma once

#include <string>
#include <vector>

namespace scratch {

// A fresh directory of its own under the system's temporary directory, removed with everything
// inside when the object goes. On POSIX it is world-searchable, so that an unprivileged child can
// reach files in it, and whatever a test made read-only, append-only or immutable inside it is
// made removable first.
class Dir {
  public:
    Dir();
    ~Dir();
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes name (relative to the directory, its own directories made on the way) with text;
    // returns its whole path.
    std::string write(const std::string& name, const std::string& text) const;

    // The names in the directory and below it, relative to it and sorted: to see that nothing
    // was left behind.
    std::vector<std::string> names() const;

  private:
    std::string path_;
};

std::string read(const std::string& path);
void write(const std::string& path, const std::string& text);
// Whether anything (a dangling link too) has that name.
bool exists(const std::string& path);

// Each system's side (posix/scratch_dir.cpp, win32/scratch_dir.cpp): a new directory whose name
// starts with stem, and the removal of one with all it holds.
std::string make_directory(const std::string& stem);
void remove_directory(const std::string& path);

} // namespace scratch
