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
    // The editor window of a module that is being removed closes; one with
    // unsaved text asks first. False when the user keeps the module.
    std::function<bool(std::string_view name, int number)> closeRemovedModule;
    // Asks every editor window of a project to close; false when one of
    // them stayed open (Cancel in its question).
    std::function<bool(int number)> closeProjectEditors;
    // Adds the declarations of a module text to the vocabulary.
    std::function<void(const TStringList& lines)> parseModuleText;
    // Today's date in the system's short date format, in the code page.
    std::function<std::string()> today;

    // Whether the editor window of a module holds text the user typed and
    // has not saved (no window: no).
    std::function<bool(std::string_view name, int number)> editorHoldsUnsavedText;
    // The editor window of a module, if any, shows the module's text again
    // (read anew from its file), its caret where it was.
    std::function<void(std::string_view name, int number)> refillEditor;
    // The project tree selects a project's root.
    std::function<void(int number)> showProject;
    // The project's editor window first in the windows' order comes to the
    // front; false when the project has none.
    std::function<bool(int number)> frontProjectEditor;

    // The exit. The workspace state is written, before any question.
    std::function<void()> writeState;
    // Every editor window asks about its unsaved text; false when the user
    // cancelled one of the questions.
    std::function<bool()> confirmEditorChanges;
    // Every editor window closes unasked: what they held was asked about.
    std::function<void()> closeAllEditors;
    // A save at exit wrote everything of a project, whose project file was
    // `fileBefore` until then (a first save names one; the folder stays).
    std::function<void(int number, const std::string& fileBefore)> projectSaved;
};
