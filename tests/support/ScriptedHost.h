#pragma once
// A command host without windows, for tests of the workspace commands: the
// workspace, scripted dialogs, the main window's two file dialogs, and editor
// windows played by plain records that do to the workspace what the real ones
// do (a window brought to the front makes its project current and its module
// the project's node; a new one shows its module's text; at a save each gives
// the text typed into it; one with typed text asks before its module is
// deleted; the vocabulary's parse sorts the tree). The
// callbacks that stand for the tree, the journal and the state file only
// write down that they were called.
// Kept out of the program: only tests link it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/StringList.h"
#include "tests/support/ScriptedDialogs.h"
#include "workspace/CommandHost.h"
#include "workspace/Workspace.h"

// An editor window as the scripted host plays it.
struct TScriptedWindow {
    const TProjectItem* module = nullptr;  // followed through the workspace's notifications, as the real ones
    std::string caption;
    std::int32_t tag = 0;
    TStringList text;  // what it shows, in the code page
    bool edited = false;
    bool maximized = false;
    bool kept = true;                // its module holds `text` (given or taken since the last typing)
    std::uint64_t keptRevision = 0;  // the module's revision then
};

class TScriptedHost : public TEditorHost, private TWorkspaceListener {
public:
    TWorkspace workspace;
    TScriptedDialogs dialogs;
    TFileDialog openDialog;  // filters as the main window sets them
    TFileDialog saveDialog;
    TCommandHost host;
    std::vector<TScriptedWindow> windows;  // front first
    // What the tree, the journal, the state file and the windows' questions
    // were asked, in order: "show 2", "saved 1 (was <file>)", "state",
    // "editors asked", "editors closed", "project editors 1", "refill m.pua/1".
    std::vector<std::string> calls;
    // What the windows' questions answer: false as if the user cancelled one.
    bool editorsClose = true;
    // The exit's windows ask their questions through the dialogs, as the
    // real ones do: each changed window, front first; Yes gives its text to
    // its module and marks the project modified, Cancel ends the questions.
    bool windowsAsk = false;

    TScriptedHost();
    ~TScriptedHost() override;
    TScriptedHost(const TScriptedHost&) = delete;
    TScriptedHost& operator=(const TScriptedHost&) = delete;

    // The windows as the commands see them.
    void OpenModule(std::string_view name, int number) override;
    void OpenNewModule(std::string_view name, int number) override;
    void OpenModuleMaximized(std::string_view name, int number) override;
    void TakeEditorTexts(int number) override;
    void EditorTextsSaved(int number) override;
    bool CloseRemovedModule(const TProjectItem& module) override;
    bool CloseProjectEditors(int number) override;
    bool EditorHoldsUnsavedText(const TProjectItem& module) const override;
    void AskAgain(const TProjectItem& module) override;
    void RefillEditor(const TProjectItem& module) override;
    bool FrontProjectEditor(int number) override;
    bool ConfirmEditorChanges() override;
    void CloseEditorsUnasked() override;

    // The window of a module, or nullptr.
    TScriptedWindow* Window(std::string_view caption, std::int32_t tag);
    // Opens a module's window as a double click does, and types `text` into it.
    TScriptedWindow& Type(std::string_view caption, std::int32_t tag, TStringList text);
    // "caption/tag" of every window, front first.
    std::vector<std::string> Windows() const;
    // What was asked and shown (calls) since the last call.
    std::vector<std::string> Asked();
    std::vector<std::string> Calls();

private:
    void FileRenamed(const TProject& project, const TProjectItem& file) override;
    void FileRemoving(const TProject& project, const TProjectItem& file) override;
    void ProjectRemoving(const TProject& project) override;
    TScriptedWindow& Front(std::size_t index);
    TScriptedWindow& Make(std::string_view caption, std::int32_t tag);
};
