#include "platform/HostLookup.h"

#include <array>
#include <system_error>

#include "platform/CodePage.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<unsigned char, 256> MakeLowerTable() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c) t[std::size_t(c)] = static_cast<unsigned char>(c + 32);
    for (int c = 0xC0; c <= 0xDF; ++c) t[std::size_t(c)] = static_cast<unsigned char>(c + 0x20);
    // The capitals outside А–Я: Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Ё Є Ї І Ѕ.
    constexpr std::pair<int, int> others[] = {{0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
                                              {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
                                              {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
    for (auto [upper, lower] : others) t[std::size_t(upper)] = static_cast<unsigned char>(lower);
    return t;
}

constexpr std::array<unsigned char, 256> kLower = MakeLowerTable();

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A folder entry's name as the code page has it: decoded when it is UTF-8,
// taken byte for byte when it is not (a name unpacked without conversion).
std::string EntryNameCp(const std::string& bytes) { return IsUtf8(bytes) ? codepage::FromUtf8(bytes) : bytes; }

}  // namespace

std::string LowerCaseCp(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(kLower[static_cast<unsigned char>(c)]);
    return out;
}

bool IsUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        if (b < 0x80)
            extra = 0;
        else if (b >= 0xC2 && b <= 0xDF)
            extra = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            extra = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            extra = 3;
        else
            return false;
        if (s.size() - i <= extra) return false;  // cut short
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

fs::path LookUpHostPath(const fs::path& base, const std::vector<std::string>& segments) {
    fs::path out = base;
    bool looking = true;  // once a folder is missing, nothing below it exists either
    for (const std::string& segment : segments) {
        const std::string utf8 = codepage::ToUtf8(segment);
        if (!looking) {
            out /= utf8;
            continue;
        }
        if (Exists(out / utf8)) {
            out /= utf8;
            continue;
        }
        if (utf8 != segment && Exists(out / segment)) {
            out /= segment;
            continue;
        }
        // Ignoring case: of several entries that match, the first by bytes,
        // so the choice does not depend on the folder's order.
        const std::string wanted = LowerCaseCp(segment);
        std::string found;
        bool any = false;
        std::error_code ec;
        for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (LowerCaseCp(EntryNameCp(name)) != wanted) continue;
            if (!any || name < found) found = name;
            any = true;
        }
        if (any) {
            out /= found;
        } else {
            out /= utf8;
            looking = false;
        }
    }
    return out;
}

namespace {

// Whether `path` is `base` followed by plain names, none of them a link:
// such a path lies wherever the folder does, with nothing more to follow.
// Any doubt (a link, "..", a name that cannot be looked at) answers no, and
// the whole path is followed instead.
bool PlainNamesBelow(const fs::path& base, const fs::path& path) {
    auto at = path.begin();
    for (const fs::path& part : base) {
        if (part.empty()) continue;  // the trailing separator of "dir/"
        if (at == path.end() || *at != part) return false;
        ++at;
    }
    if (at == path.end()) return false;
    for (auto rest = at; rest != path.end(); ++rest)
        if (rest->empty() || *rest == "." || *rest == "..") return false;
    fs::path walked = base;
    for (; at != path.end(); ++at) {
        walked /= *at;
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(walked, ec);
        if (st.type() == fs::file_type::not_found) return true;  // nothing below a missing name exists
        if (ec || fs::is_symlink(st)) return false;
    }
    return true;
}

}  // namespace

bool StaysInside(const fs::path& base, const fs::path& path) {
    // The names below the folder are looked at first: the folder's own way
    // through the links is followed only when theirs must be compared with it.
    // A folder that cannot be followed cannot be looked into either, so the
    // look below it never answers yes then.
    if (PlainNamesBelow(base, path)) return true;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(base, ec);
    if (ec) return false;
    const fs::path full = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path rel = full.lexically_relative(root);
    return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}
