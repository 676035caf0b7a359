#include "platform/HostPath.h"

#include <climits>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/HostLookup.h"
#include "platform/ModuleName.h"

std::filesystem::path HostPath(const std::string& dir, std::string_view name) {
    if (IsNameTooLong(name)) throw Exception(NameTooLongError(name));
    if (!IsNameInsideProject(name)) throw Exception(NameOutsideProjectError(name));
    // The folders of the name, "." and ".." resolved as written (the name
    // never climbs above the project folder, checked above).
    const std::vector<std::string_view> parts = ResolvedNameParts(name);
    const std::vector<std::string> segments(parts.begin(), parts.end());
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
