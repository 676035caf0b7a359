/*
 * Reads and appends to the user's word list: Bytes loads the file, Words turns its UTF-8 lines
 * into code-page words, and Add rereads the file just before writing so words added since the last
 * Read are kept.
 */
#include "spelling/UserDictionary.h"

#include <algorithm>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// The file's bytes; empty when there is no file.
std::string Bytes(const fs::path& file) {
    std::error_code ec;
    // A path counts as absent only when neither it nor what it points to exists, so a dangling
    // link still goes to ReadWholeFile.
    if (!fs::exists(fs::symlink_status(file, ec)) && !fs::exists(file, ec)) return {};
    return ReadWholeFile(file);
}

std::vector<std::string> Words(std::string_view bytes) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
    std::vector<std::string> words;
    while (!bytes.empty()) {
        // The last line may have no '\n': npos becomes the text's end, and the removal below then
        // empties `bytes` ("a\nb": end 1, then "b": end 1, remove 1).
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
        while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
        if (line.empty()) continue;
        std::string word = codepage::FromUtf8(line);
        if (codepage::ToUtf8(word) != line) continue;  // not a word of our code page
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

std::vector<std::string> TUserDictionary::Read() const { return Words(Bytes(file_)); }

void TUserDictionary::Add(std::string_view word) const {
    if (word.empty()) return;
    std::string bytes = Bytes(file_);
    const std::vector<std::string> words = Words(bytes);
    // Compared byte for byte, so a word differing only in letter case is still appended.
    if (std::find(words.begin(), words.end(), word) != words.end()) return;
    // Without this, a file ending without a line end would get the new word joined to its last
    // word.
    if (!bytes.empty() && bytes.back() != '\n') bytes.push_back('\n');
    bytes += codepage::ToUtf8(word);
    bytes.push_back('\n');
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    if (ec) throw Exception(FileCreateError(file_, ec.value()));
    WriteFileAtomic(file_, bytes);
}
