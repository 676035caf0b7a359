#pragma once
// The commands on projects, modules and content, the exit's questions and
// the files given from outside, as the main window's handlers run them. They
// change the workspace; what they need of the editor windows, the vocabulary,
// the tree, the journal and the state file comes through TCommandHost, so
// nothing here knows those classes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/CommandHost.h"
#include "workspace/ProjectFile.h"
#include "workspace/Workspace.h"

// A node of the project tree as the commands see it: a project's root, one of
// its groups, or one of its files.
struct TNode {
    enum TKind { None, Root, Group, File };
    TKind kind = None;
    std::int32_t project = 0;            // the project's number
    TGroup group = TGroup::Main;         // Group and File: the group
    const TProjectItem* file = nullptr;  // File: the file
};

// Saves a project at `path`, or asks for a name when it is empty
// (refusing a name that is one of the project's own files). False when the
// dialog was cancelled.
// The project is named by its number, never taken to be the current one:
// questions asked on the way (a window's, a dialog's) may change which one
// is current.
bool SaveProject(TCommandHost& host, std::int32_t number, const std::string& path);

// The project of a project file, made current; one open already (under
// whatever path or link) comes to the front instead of a second copy.
void OpenProjectFile(TCommandHost& host, const std::string& path);
// A file given from outside (the command line, a later start): a project
// file opens its project, a module file the project in its folder that
// lists it.
void OpenFile(TCommandHost& host, const std::string& path);
// Each of the files; a failure is reported and the others still open.
void OpenFiles(TCommandHost& host, const std::vector<std::string>& paths);

// Modules whose files another program wrote since this one read or wrote
// them are read again, their windows too, unless they hold unsaved text.
void ReloadChangedFiles(TCommandHost& host);

// The exit: the state is written, every editor window and then every
// modified project is asked about, the projects the user wants saved are
// saved, and the windows close. False (nothing closed) at Cancel in any
// question and when a save is cancelled or fails (an exception).
bool ConfirmExit(TCommandHost& host);

// New project in a folder (host path, as the folder browser returns it).
void NewProject(TCommandHost& host, const std::string& folder);
// Closes a project: its editor windows ask about their text, then the
// project is asked about when modified. Cancel in any of these questions, or a
// save that is cancelled or fails, leaves the project open.
void CloseProject(TCommandHost& host, int number);
// Properties "Ок": the current project takes the title and author.
void ApplyProperties(TCommandHost& host, std::string_view title, std::string_view author);

void CreateModule(TCommandHost& host);
void AddModule(TCommandHost& host);
void AddContent(TCommandHost& host);
// Double click on a node.
void OpenNode(TCommandHost& host, const TNode& node);
// The end of an in-place edit of a node's label: `label` holds the typed
// text and is set back to `oldLabel` when the edit is refused.
void RenameNode(TCommandHost& host, const TNode& node, const std::string& oldLabel, std::string& label);
// Delete released on a node. A module's window goes with it; one holding
// unsaved text asks first.
void RemoveNode(TCommandHost& host, const TNode& node);

// The label of the project's file (main module, module or content) that a
// file named `name` in the project would be as well, compared as the file
// system would; `except` (a file being renamed) does not count. The project
// file's own name counts too. Nothing when the name is free.
std::optional<std::string> NameTakenInProject(const TProject& p, std::string_view name,
                                              const TProjectItem* except = nullptr);
// The label of the project's file that a project file at `path` (a host
// path) would overwrite, or nothing.
std::optional<std::string> ProjectFileTaken(const TProject& p, const std::string& path);
std::string FileTakenError(std::string_view name);
