#pragma once
// The project file's format: a small XML file of one "project" element with a
// "file" element per main module, further module and content file. Written as
// text lines (CR LF, code page), read through the XML document library.
// Nothing here asks a question or opens a project: the commands that do
// (ProjectFile.h) build on this.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/StringList.h"
#include "workspace/Workspace.h"

// The flag a project file gives the files of a group: "main", "module",
// "media"; and back, nothing for a flag of no group (such a file is skipped).
const char* ProjectFileFlag(TGroup group);
std::optional<TGroup> GroupOfProjectFileFlag(std::string_view flag);

// The lines of a project's file as it stands now; the file names in the
// order the tree shows them, but for those left out.
TStringList ProjectFileLines(const TProject& project, const std::set<const TProjectItem*>& leaveOut = {});

// What a project file says: its project's title, author and date, and its
// files in the order listed. Other elements than "file", and files of a flag
// of no group, are left out; names are as written, repeats included.
struct TProjectFileEntry {
    TGroup group = TGroup::Main;
    std::string name;
};
struct TProjectFileContents {
    std::string title, author, created;
    std::vector<TProjectFileEntry> files;
    TFileStamp stamp;  // the file as it was read
};
// Reads a project file; nothing when its document holds no element. A file
// that cannot be read or is no XML document is an exception.
std::optional<TProjectFileContents> ReadProjectFileContents(const std::string& path);

// The name under which a project file lists a module of that name (compared
// as the file system compares names); nothing when it does not, or cannot be
// read.
std::optional<std::string> ModuleListedIn(const std::string& projectFile, std::string_view module);
