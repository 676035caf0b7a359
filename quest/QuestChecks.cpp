/*
 * Adds checks to a linked quest index: rooms declared twice, words mixing Latin and Cyrillic
 * letters in room names and call locations, and include, cfile or dfile naming a file absent from
 * the project. File names are compared through a key with unified separators and folded case. The
 * warnings are then sorted by module, line and column.
 */
#include "quest/QuestChecks.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/CodePage.h"
#include "platform/LineNumbers.h"

namespace {

// Only ASCII letters count as Latin.
inline bool Latin(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// А-я, Ё ё and the other Cyrillic letters of the code page's upper half.
inline bool Cyrillic(unsigned char c) {
    return c >= 0xC0 || c == 0xA8 || c == 0xB8 || c == 0xAA || c == 0xBA || c == 0xAF || c == 0xBF || c == 0xB2 ||
           c == 0xB3 || c == 0xA5 || c == 0xB4 || c == 0xA1 || c == 0xA2;
}

// Only upper-case forms are changed; every other byte maps to itself.
unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDF) return static_cast<unsigned char>(c + 32);  // А-Я
    if (c == 0xA8) return 0xB8;                                             // Ё
    return c;
}

// A file name as SameFileName compares it.
std::string FileKey(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    // Example: "./Data/Room.txt" becomes "data\room.txt", and ".\.\a" becomes "a".
    for (char ch : name) key.push_back(ch == '/' ? '\\' : static_cast<char>(FoldCase(static_cast<unsigned char>(ch))));
    while (key.size() > 2 && key[0] == '.' && key[1] == '\\') key.erase(0, 2);
    return key;
}

std::string Quoted(std::string_view pattern, std::string_view text) {
    return std::string(pattern) + "\"" + std::string(text) + "\"";
}

}  // namespace

bool SameFileName(std::string_view a, std::string_view b) { return FileKey(a) == FileKey(b); }

// Any byte that is neither kind of letter resets both flags. So "abc 12 xyz" is false, and only
// letters with no separator between them can mix.
bool MixesAlphabets(std::string_view text) {
    bool latin = false, cyrillic = false;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (Latin(c)) {
            latin = true;
        } else if (Cyrillic(c)) {
            cyrillic = true;
        } else {
            latin = cyrillic = false;  // a run of letters ends
            continue;
        }
        if (latin && cyrillic) return true;
    }
    return false;
}

void AddQuestChecks(TQuestIndex& index, const std::vector<std::string>* projectFiles) {
    // Rooms: declared twice, or with mixed letters.
    std::unordered_map<std::string_view, int> firstRoom;
    // Keys are views into index.declarations, which this function never changes. The first room of
    // a name wins: three rooms sharing a name give two warnings, both pointing to the first.
    for (int r : index.rooms) {
        const TQuestDeclaration& d = index.declarations[std::size_t(r)];
        const std::size_t column = d.column, length = d.length;
        const auto [first, added] = firstRoom.emplace(d.name, r);
        if (!added) {
            const TQuestDeclaration& earlier = index.declarations[std::size_t(first->second)];
            index.warnings.push_back({d.module, d.line,
                                      Quoted("Комната "_cp, d.name) + Cp(" объявлена дважды (также "_cp) +
                                          index.modules[std::size_t(earlier.module)] + ":" +
                                          std::to_string(earlier.line + FirstLineNumber()) + ")",
                                      column, length});
        }
        if (MixesAlphabets(d.name))
            index.warnings.push_back({d.module, d.line, Quoted("Смешанные алфавиты: "_cp, d.name), column, length});
    }
    for (const TRoomCall& call : index.calls)
        if (MixesAlphabets(call.location))
            index.warnings.push_back(
                {call.module, call.line, Quoted("Смешанные алфавиты: "_cp, call.location), call.column, call.length});

    // Files named by include, cfile and dfile.
    if (projectFiles) {
        std::unordered_set<std::string> files;
        for (const std::string& name : *projectFiles) files.insert(FileKey(name));
        for (const TFileCall& call : index.fileCalls)
            if (!files.count(FileKey(call.name)))
                index.warnings.push_back({call.module, call.line,
                                          Quoted("Нет файла "_cp, call.name) + Cp(" в проекте"_cp), call.column,
                                          call.length});
    }

    // stable_sort keeps warnings on the same module, line and column in the order they were added.
    // For example, a room's duplicate warning stays before its mixed-alphabet warning.
    std::stable_sort(index.warnings.begin(), index.warnings.end(), [](const TQuestWarning& a, const TQuestWarning& b) {
        if (a.module != b.module) return a.module < b.module;
        if (a.line != b.line) return a.line < b.line;
        return a.column < b.column;
    });
}
