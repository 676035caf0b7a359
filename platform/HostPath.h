#pragma once
// The one place that turns a module or content name of a project (relative,
// in the code page, "\" or "/" between folders: see ModuleName.h, whose rules
// it applies) into a path on this system, and a file back into such a name.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/ModuleName.h"

// The host path of a name inside a project directory. `dir` is a host path,
// byte for byte in the host's encoding; `name` is in the code page and may use
// "\" or "/" between folders. A name that is empty, absolute (a leading
// separator or a drive letter) or climbs out of the directory with ".." is
// refused with an Exception: nothing outside a project's folder is ever read
// or written because a project file or a typed name says so, and neither is
// anything a symbolic link inside the folder points to outside it. Each folder
// and the file are looked up on disk as Windows would find them (see
// HostLookup.h); the path of what was found is returned, else the UTF-8 name.
std::filesystem::path HostPath(const std::string& dir, std::string_view name);

// The name of a file relative to a directory, in the code page with "\"
// between folders, as project files store it; empty when the file does not
// lie below the directory. Used for names of files the user picks.
std::string NameInProject(const std::string& dir, const std::filesystem::path& file);
