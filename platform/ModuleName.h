#pragma once
// The rules of module and content names, apart from any disk. Names are
// stored as the project file has them: relative names in the code page,
// folders separated by "\" (made on Windows) or "/". Here: how a name splits
// into its folders, whether it stays inside the project's folder, whether one
// the user types or picks can become a file of the project, and when two
// names lead to the same file. HostPath.h turns a name into a path on disk.

#include <string>
#include <string_view>
#include <vector>

// The parts of a name between its separators ("\" and "/" alike), as
// written: empty parts, "." and ".." kept, so "lib\" is "lib" and "".
std::vector<std::string_view> NameParts(std::string_view name);

// The folders and the file a name leads to: empty parts and "." left out,
// ".." taking back the part before it (none above the first).
std::vector<std::string_view> ResolvedNameParts(std::string_view name);

// Whether the name stays inside the project's folder. A name that is empty,
// absolute (a leading separator or a drive letter), climbs out of the folder
// with ".." or leads to the folder itself is refused.
bool IsNameInsideProject(std::string_view name);

// The message a name outside the project's folder is refused with.
std::string NameOutsideProjectError(std::string_view name);

// Why the name cannot be a file of the project, as a message; empty when it
// can. Refused: an empty name, one that leaves the project folder, one whose
// last part is not a file name ("." or a trailing separator), characters that
// no file name may hold (a character outside the code page arrives as "?"),
// and a part longer than a file name may be, with room for the temporary name
// of a safe write.
std::string ModuleNameError(std::string_view name);

// Whether the name alone is longer than a path may be, and the message that
// says so (a long name shown by its beginning).
bool IsNameTooLong(std::string_view name);
std::string NameTooLongError(std::string_view name);

// A key under which two names that lead to the same file are equal: one
// separator, no "." parts, ".." resolved, letters of either case alike (the
// names come from Windows, where case does not count).
std::string ModuleNameKey(std::string_view name);
