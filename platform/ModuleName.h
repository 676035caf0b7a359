#pragma once
// Whether a module or content name that the user types or picks can become a
// file of the project, and when two names lead to the same file. Names are
// relative, in the code page, with "\" or "/" between folders (see HostPath.h).

#include <string>
#include <string_view>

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
