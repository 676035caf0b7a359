/*
 * Splits project names on either separator, resolves "." and "..", and checks them against the
 * project folder, the path and file-name length limits and the forbidden characters, with a
 * Russian message for each refusal. ModuleNameError runs its checks in a fixed order, so the first
 * one that fails picks the message. ModuleNameKey lowers the case of the resolved parts, so names
 * written differently compare equal.
 */
#include "platform/ModuleName.h"

#include <vector>

#include "platform/CodePage.h"
#include "platform/Files.h"

namespace {

// The longest file name the file systems we run on allow, in bytes.
constexpr std::size_t kMaxFileName = 255;
// The longest path the system takes, in bytes, its ending NUL included.
constexpr std::size_t kMaxPath = 4096;
// How much of a name longer than a file name may be a message shows.
constexpr std::size_t kShownName = 100;

std::string Quoted(std::string_view head, std::string_view name, std::string_view tail) {
    return std::string(head) + std::string(name) + std::string(tail);
}

char Lower(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z') return char(b + 32);
    if (b >= 0xC0 && b <= 0xDF) return char(b + 32);  // А..Я
    if (b == 0xA8) return char(0xB8);                 // Ё
    return c;
}

}  // namespace

std::vector<std::string_view> NameParts(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The loop runs until start passes the end, so an empty name gives one empty part and a
    // trailing separator gives a last empty one; "a/b" yields "a", then at start 2 yields "b", and
    // start 4 ends it.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = name.size();
        parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::vector<std::string_view> ResolvedNameParts(std::string_view name) {
    std::vector<std::string_view> kept;
    for (std::string_view part : NameParts(name)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." with nothing kept is dropped, so "a\..\..\b" resolves to "b"; HostPath
            // refuses such names first with IsNameInsideProject.
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    return kept;
}

bool IsNameInsideProject(std::string_view name) {
    if (name.empty()) return false;
    if (name[0] == '\\' || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // "C:..." on Windows
    // depth counts the folders entered: below zero means climbing out, and ending at zero means
    // the folder itself, as "a\.." does.
    int depth = 0;
    for (std::string_view part : NameParts(name)) {
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
    }
    return depth > 0;
}

std::string NameOutsideProjectError(std::string_view name) {
    return Quoted("Имя \""_cp, name, "\" указывает за пределы папки проекта."_cp);
}

bool IsNameTooLong(std::string_view name) {
    // Every code-page byte takes at most three bytes of UTF-8: the conversion
    // is spared for the names that are short by far.
    if (name.size() + kTempSuffixLength < kMaxPath / 3) return false;
    // From 1349 bytes up the name is converted and measured: with the 16-byte temporary suffix,
    // 1349 + 16 = 1365 = 4096 / 3.
    return codepage::ToUtf8(name).size() + kTempSuffixLength >= kMaxPath;
}

std::string NameTooLongError(std::string_view name) {
    if (name.size() > kMaxFileName) return Quoted("Имя \""_cp, name.substr(0, kShownName), "...\" слишком длинное."_cp);
    return Quoted("Имя \""_cp, name, "\" слишком длинное."_cp);
}

std::string ModuleNameError(std::string_view name) {
    // The empty name gets its own sentence before the length and folder checks run.
    if (name.empty()) return Cp("Имя файла не может быть пустым."_cp);
    if (IsNameTooLong(name)) return NameTooLongError(name);
    if (!IsNameInsideProject(name)) return NameOutsideProjectError(name);
    const auto parts = NameParts(name);
    // NameParts always returns at least one part, so back() is defined; "lib\" ends in an empty
    // part and is refused here.
    const std::string_view last = parts.back();
    if (last.empty() || last == "." || last == "..")
        return Quoted("Имя \""_cp, name, "\" не является именем файла."_cp);
    // A ':' anywhere other than the second byte is caught here, since the drive-letter form was
    // refused above.
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
            return Quoted("В имени \""_cp, name, "\" есть символы, недопустимые в имени файла."_cp);
    }
    // Each part in UTF-8 plus the 16-byte temporary suffix must fit in 255 bytes, leaving 239
    // bytes for the part.
    for (std::string_view part : parts)
        if (codepage::ToUtf8(part).size() + kTempSuffixLength > kMaxFileName) return NameTooLongError(name);
    return {};
}

std::string ModuleNameKey(std::string_view name) {
    // "Lib/./A.TXT" and "lib\a.txt" both give "lib\a.txt".
    std::string key;
    for (std::string_view part : ResolvedNameParts(name)) {
        if (!key.empty()) key += '\\';
        for (char c : part) key += Lower(c);
    }
    return key;
}
