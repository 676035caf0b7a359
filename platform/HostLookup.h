#pragma once
// Finding a project's file on disk as Windows would find it. Projects come
// from Windows, where names ignore letter case and archives may carry names in
// the code page's own bytes; on this system both have to be looked for.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The host path of a relative name below `base`, one folder at a time: the
// name in UTF-8 when something of that name exists, else its code-page bytes
// when those exist, else an entry of the folder that equals it ignoring
// letter case (Latin and Cyrillic), else the UTF-8 name (a file still to be
// made). `segments` are the name's parts in the code page, with "." and ".."
// already resolved. Whatever the lookup finds is used for reading and writing
// alike, so a save goes back to the file that was read.
std::filesystem::path LookUpHostPath(const std::filesystem::path& base, const std::vector<std::string>& segments);

// Whether `path`, after following every symbolic link on the way, still lies
// inside `base` (itself followed as well).
bool StaysInside(const std::filesystem::path& base, const std::filesystem::path& path);

// A code-page text in lower case (A–Z, А–Я, Ё and the other Cyrillic capitals).
std::string LowerCaseCp(std::string_view text);

// Whether the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);
