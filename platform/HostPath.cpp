#include "platform/HostPath.h"

#include <climits>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/HostLookup.h"
#include "platform/ModuleName.h"

bool IsNameInsideProject(std::string_view name) {
    if (name.empty()) return false;
    if (name[0] == '\\' || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // "C:..." on Windows
    int depth = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return depth > 0;
}

std::string NameOutsideProjectError(std::string_view name) {
    return Cp("Имя \""_cp) + std::string(name) + Cp("\" указывает за пределы папки проекта."_cp);
}

std::filesystem::path HostPath(const std::string& dir, std::string_view name) {
    if (IsNameTooLong(name)) throw Exception(NameTooLongError(name));
    if (!IsNameInsideProject(name)) throw Exception(NameOutsideProjectError(name));
    // The folders of the name, "." and ".." resolved as written (the name
    // never climbs above the project folder, checked above).
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part == "..")
            segments.pop_back();
        else if (!part.empty() && part != ".")
            segments.emplace_back(part);
        start = end + 1;
    }
    const std::filesystem::path base(dir);
    std::filesystem::path path = LookUpHostPath(base, segments);
    // A path the system cannot take cannot be followed to see where it leads.
    if (path.native().size() >= PATH_MAX) throw Exception(NameTooLongError(name));
    // A folder of the project may be a symbolic link to somewhere else.
    if (!StaysInside(base, path)) throw Exception(NameOutsideProjectError(name));
    return path;
}

std::string NameInProject(const std::string& dir, const std::filesystem::path& file) {
    std::error_code ec;
    auto base = std::filesystem::weakly_canonical(std::filesystem::path(dir), ec);
    if (ec) return {};
    auto full = std::filesystem::weakly_canonical(file, ec);
    if (ec) return {};
    auto rel = full.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") return {};
    std::string name;
    for (const auto& part : rel) {
        if (!name.empty()) name += '\\';
        name += codepage::FromUtf8(part.string());
    }
    return IsNameInsideProject(name) ? name : std::string();
}
