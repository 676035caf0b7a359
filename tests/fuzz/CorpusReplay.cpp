// Replays one fuzz target's seed corpus (every crash input found by fuzzing
// is kept there) as an ordinary test: each input must pass the target's
// checks. The target and its corpus folder come from the build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size);

namespace {

TEST(FuzzReplay, KESTRUN_FUZZ_TEST) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(KESTRUN_FUZZ_CORPUS))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Sorted, so a failure names the same file on every run.
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 3u);
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0);
    }
}

}  // namespace
