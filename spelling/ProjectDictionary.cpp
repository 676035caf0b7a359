/*
 * Keeps a project's word list in a file beside the project file, whose path swaps the project's
 * extension for .dic. Reading goes through the user dictionary's reader. Adding merges new words,
 * sorts them and rewrites the file atomically, and carrying copies the words when a project is
 * saved under a new name.
 */
#include "spelling/ProjectDictionary.h"

#include <algorithm>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "spelling/UserDictionary.h"

namespace fs = std::filesystem;

fs::path ProjectDictionaryPath(const fs::path& projectFile) {
    if (projectFile.empty()) return {};
    fs::path file = projectFile;
    // replace_extension also appends .dic to a name that has no extension: "квест" gives
    // "квест.dic".
    return file.replace_extension(".dic");
}

std::vector<std::string> TProjectDictionary::Read() const { return TUserDictionary(file_).Read(); }

void TProjectDictionary::Add(const std::vector<std::string>& words) const {
    std::vector<std::string> list = Read();
    const std::size_t before = list.size();
    for (const std::string& word : words)
        if (!word.empty() && std::find(list.begin(), list.end(), word) == list.end()) list.push_back(word);
    // When every word was empty or already listed, the file is left untouched.
    if (list.size() == before) return;
    // Sorted by the words' UTF-8 bytes: Cyrillic in alphabet order, but for "ё".
    std::vector<std::string> utf8;
    for (const std::string& word : list) utf8.push_back(codepage::ToUtf8(word));
    std::sort(utf8.begin(), utf8.end());
    std::string bytes;
    for (const std::string& word : utf8) bytes += word + '\n';
    WriteFileAtomic(file_, bytes);
}

void CarryProjectDictionary(const fs::path& oldProjectFile, const fs::path& newProjectFile) {
    const fs::path from = ProjectDictionaryPath(oldProjectFile), to = ProjectDictionaryPath(newProjectFile);
    if (from.empty() || to.empty() || from == to) return;
    const std::vector<std::string> words = TProjectDictionary(from).Read();
    if (!words.empty()) TProjectDictionary(to).Add(words);
}
