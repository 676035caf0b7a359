#pragma once
// The commands on projects, modules and content, as the main window's
// handlers run them. They change the workspace; what they need of the editor
// windows and the vocabulary comes through TCommandHost, so nothing here
// knows those classes.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/StringList.h"
#include "workspace/Workspace.h"

class TDialogs;
struct TFileDialog;

// A node of the project tree as the commands see it: a project's root, one of
// its groups, or one of its files.
struct TNode {
    enum TKind { None, Root, Group, File };
    TKind kind = None;
    std::int32_t project = 0;            // the project's number
    TGroup group = TGroup::Main;         // Group and File: the group
    const TProjectItem* file = nullptr;  // File: the file
};

struct TCommandHost {
    TWorkspace* workspace = nullptr;
    TDialogs* dialogs = nullptr;
    TFileDialog* openDialog = nullptr;  // openDialog, shared by open and both "add" commands
    TFileDialog* saveDialog = nullptr;  // saveDialog, for Save as
    // Opens a module in its editor window (made and filled if needed).
    std::function<void(std::string_view name, int number)> openModule;
    // Makes the empty, maximised editor window of a new project's main module.
    std::function<void(std::string_view name, int number)> openNewModule;
    // Opens a module in its editor window and maximises the window.
    std::function<void(std::string_view name, int number)> openModuleMaximized;
    // Every editor window of a project, in the windows' order, gives its text
    // to its module (it still counts as changed: the save may fail).
    std::function<void(int number)> takeEditorTexts;
    // The project has been written: its editor windows count as unchanged.
    std::function<void(int number)> editorTextsSaved;
    // The editor window with that caption and tag, if any, takes a new caption.
    std::function<void(std::string_view oldName, int number, std::string_view newName)> renameEditor;
    // The editor window of a module that is being removed closes; one with
    // unsaved text asks first. False when the user keeps the module.
    std::function<bool(std::string_view name, int number)> closeRemovedModule;
    // Asks every editor window of a project to close; false when one of
    // them stayed open (Cancel in its question).
    std::function<bool(int number)> closeProjectEditors;
    // Windows of a project that is gone but that stayed open (their close was
    // cancelled) lose their tag, so their text can never reach a module of a
    // later project that gets the same number and name.
    std::function<void(int number)> orphanProjectEditors;
    // Adds the declarations of a module text to the vocabulary.
    std::function<void(const TStringList& lines)> parseModuleText;
    // Today's date in the system's short date format, in the code page.
    std::function<std::string()> today;
};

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
