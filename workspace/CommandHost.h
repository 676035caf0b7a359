#pragma once
// What the workspace commands work with: the workspace, the dialogs, and
// callbacks into what they must not know (the editor windows, the
// vocabulary, the project tree, the journal, the state file). The main
// window fills them in; tests script them. A callback left empty is skipped.

#include <functional>
#include <string>
#include <string_view>

#include "platform/StringList.h"
#include "workspace/Workspace.h"

class TDialogs;
struct TFileDialog;

// What the commands need of the editor windows. The program's editor windows
// (TEditorWindows) implement it; tests play the windows with a script.
class TEditorHost {
public:
    virtual ~TEditorHost() = default;
    // Opens a module in its editor window (made and filled if needed).
    virtual void OpenModule(std::string_view name, int number) = 0;
    // Makes the empty, maximised editor window of a new project's main module.
    virtual void OpenNewModule(std::string_view name, int number) = 0;
    // Opens a module in its editor window and maximises the window.
    virtual void OpenModuleMaximized(std::string_view name, int number) = 0;
    // Every editor window of a project, in the windows' order, gives its text
    // to its module (it still counts as changed: the save may fail).
    virtual void TakeEditorTexts(int number) = 0;
    // The project has been written: its editor windows count as unchanged.
    virtual void EditorTextsSaved(int number) = 0;
    // The editor window of a module that is being removed closes; one with
    // unsaved text asks first. False when the user keeps the module.
    virtual bool CloseRemovedModule(const TProjectItem& module) = 0;
    // Asks every editor window of a project to close; false when one of
    // them stayed open (Cancel in its question).
    virtual bool CloseProjectEditors(int number) = 0;
    // Whether the editor window of a module holds text the user typed and
    // has not saved (no window: no).
    virtual bool EditorHoldsUnsavedText(const TProjectItem& module) const = 0;
    // The editor window of a module asks about its text again at its close
    // (an exit cancelled after its Yes: nothing was saved).
    virtual void AskAgain(const TProjectItem& module) = 0;
    // The editor window of a module, if any, shows the module's text again
    // (read anew from its file), its caret where it was.
    virtual void RefillEditor(const TProjectItem& module) = 0;
    // The project's editor window first in the windows' order comes to the
    // front; false when the project has none.
    virtual bool FrontProjectEditor(int number) = 0;
    // Every editor window asks about its unsaved text (the exit's question,
    // which closes nothing); false when the user cancelled one of them.
    virtual bool ConfirmEditorChanges() = 0;
    // Every editor window closes unasked: what they held was asked about.
    virtual void CloseEditorsUnasked() = 0;
};

struct TCommandHost {
    TWorkspace* workspace = nullptr;
    TDialogs* dialogs = nullptr;
    TFileDialog* openDialog = nullptr;  // openDialog, shared by open and both "add" commands
    TFileDialog* saveDialog = nullptr;  // saveDialog, for Save as
    TEditorHost* editors = nullptr;     // the editor windows; none: the commands open no windows
    // Saves take nothing from the windows and leave their marks alone: at
    // exit, what the user kept is in the modules already, and a window he
    // declined stays changed until the program really ends (a later Cancel
    // may keep it open).
    bool windowTextsAside = false;
    // Adds the declarations of a module text to the vocabulary.
    std::function<void(const TStringList& lines)> parseModuleText;
    // Today's date in the system's short date format, in the code page.
    std::function<std::string()> today;
    // The project tree selects a project's root.
    std::function<void(int number)> showProject;
    // The exit. The workspace state is written, before any question.
    std::function<void()> writeState;
    // A save at exit wrote everything of a project, whose project file was
    // `fileBefore` until then (a first save names one; the folder stays).
    std::function<void(int number, const std::string& fileBefore)> projectSaved;
};
