#pragma once
// What the fuzz targets share: a private folder for the files a reader must
// be given by path, quiet dialogs, and a check that stops the run.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/Dialogs.h"
#include "platform/StringList.h"

namespace fuzz {

// A folder of this process's own, made once and emptied at exit.
inline const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / ("kestrun-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Folder(), ignored);
        });
        return f;
    }();
    return folder;
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Answers No to every question and records nothing: a reader's questions
// and messages are not what is fuzzed.
class TQuietDialogs : public TDialogs {
public:
    TAnswer Confirm(std::string_view) override { return TAnswer::No; }
    void ShowMessage(std::string_view) override {}
    void ShowError(std::string_view) override {}
    bool InputQuery(std::string_view, std::string_view, std::string&) override { return false; }
    bool Execute(TFileDialog&) override { return false; }
    std::optional<std::string> BrowseFolder() override { return std::nullopt; }
    void Beep() override {}
};

// The lines of a text split at LF (a CR before it stays in the line).
inline TStringList Lines(std::string_view text) {
    TStringList lines;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        lines.push_back(std::string(text.substr(from, end - from)));
        from = end + 1;
    }
    return lines;
}

// A broken invariant: said and stopped, so libFuzzer keeps the input.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}
inline void Check(bool ok, const char* what) {
    if (!ok) Broken(what);
}

}  // namespace fuzz
