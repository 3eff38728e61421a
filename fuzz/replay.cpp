// Replays saved fuzz inputs through a target's entry point, without libFuzzer, so that the plain
// build's tests keep every input that once broke an invariant (and the seeds) passing.
//   fuzz-replay-<target> FILE|DIRECTORY...
// Exit code 0 when every input ran, 1 when there was none to run or one could not be read; a
// broken invariant aborts.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_in(const fs::path& arg) {
    std::vector<fs::path> found;
    if (fs::is_directory(arg)) {
        for (const auto& entry : fs::directory_iterator(arg)) {
            if (entry.is_regular_file()) {
                found.push_back(entry.path());
            }
        }
        std::sort(found.begin(), found.end());
    } else {
        found.push_back(arg);
    }
    return found;
}

bool replay(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "fuzz-replay: cannot read %s\n", file.c_str());
        return false;
    }
    std::fprintf(stderr, "fuzz-replay: %s\n", file.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t ran = 0;
    for (int i = 1; i < argc; ++i) {
        for (const fs::path& file : inputs_in(argv[i])) {
            if (!replay(file)) {
                return 1;
            }
            ++ran;
        }
    }
    if (ran == 0) {
        std::fprintf(stderr, "fuzz-replay: no input to replay\n");
        return 1;
    }
    std::printf("fuzz-replay: %zu inputs, no invariant broken\n", ran);
    return 0;
}
