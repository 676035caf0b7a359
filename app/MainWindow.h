#pragma once
// The main window: the project tree on the left, the editor windows in the
// multiple-document area beside it, the menus and the common dialogs. It holds
// the program's whole in-memory state and stays thin: its handlers call the
// commands in workspace/, editor/ and state/.

#include <QDate>
#include <QIcon>
#include <QMainWindow>
#include <map>
#include <memory>
#include <string>

#include "app/ProjectTree.h"
#include "completion/CompletionProposal.h"
#include "completion/Vocabulary.h"
#include "editor/EditorStatus.h"
#include "editor/EditorWindows.h"
#include "find/FindReplace.h"
#include "find/ProjectSearch.h"
#include "highlight/SynHighlighterGeneral.h"
#include "journal/JournalKeeper.h"
#include "platform/Actions.h"
#include "platform/Dialogs.h"
#include "platform/StringList.h"
#include "quest/DeclarationJump.h"
#include "quest/OutlinePanel.h"
#include "quest/RoomMapPanel.h"
#include "spelling/Proofreader.h"
#include "state/StateFile.h"
#include "workspace/Commands.h"
#include "workspace/Workspace.h"

class QAction;
class QMdiArea;
class QMenu;
class QMenuBar;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TPropertiesDialog;

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `dialogs`: where questions go (tests pass scripted ones); nullptr: Qt's.
    explicit TMainWindow(TDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TMainWindow() override;

    TDialogs& Dialogs() { return *dialogs_; }

    // The program's icon, in every size it comes in.
    static QIcon ProgramIcon();
    // A date as the Russian locale writes it short: "14.12.2026".
    static QString RussianShortDate(const QDate& date);

    // Handlers, named after their command.
    void Initialize();
    void WindowActivated();
    // "<module> — <project title> — KESTRUNIDE" with an editor window in
    // front, "KESTRUNIDE" without one.
    QString Caption() const;
    void UpdateCaption();
    // The editor windows' titles (and tabs) name module and project; then
    // the caption.
    void UpdateWindowTitles();
    // The front editor window changed: the caption, the tree's selection and
    // the current project follow it.
    void FrontWindowChanged();
    // The view switches, as the "Вид" menu sets them and the state file
    // keeps them.
    void SetTabs(bool tabs);
    void SetLinesFromOne(bool fromOne);
    // "Проверка орфографии": the editors' spelling underlines; stays off
    // without a dictionary.
    void SetSpelling(bool on);
    // F7: every flagged word of the current project, grouped by word, in the
    // find-in-project panel.
    void CheckProjectSpelling();
    void ShowKeys();
    // F6: the keyboard moves on to the next of the tree, the front editor and
    // the open panels.
    void NextPane();
    void ShowAbout();
    // Modules whose files another program wrote since this one read or wrote
    // them are read again, their windows too (caret kept), unless they hold
    // unsaved text.
    void CheckFilesOnDisk();
    // The close sequence; `canClose` false keeps the window open.
    void ConfirmClose(bool& canClose);
    // The menu items follow what their commands need (a project, a front
    // window) and what their check marks show.
    void UpdateMenuItems();
    // The tree's pop-up offers what applies to the selected node.
    void PrepareTreeMenu();
    // The project of a project file, brought forward when it is open already.
    void OpenProjectFile(const std::string& path);
    // Files given from outside (the command line, a later start): project
    // files open their projects, a module file the project in its folder
    // that lists it. Each failure is reported and the others still open.
    void OpenFiles(const std::vector<std::string>& paths);
    void OpenFile(const std::string& path);
    void ShowProperties();
    void CloseProject(std::int32_t number);
    void TreeDoubleClicked();
    // The end of an in-place label edit; `label` may be set back to `oldLabel`.
    void TreeLabelEdited(QTreeWidgetItem* node, const std::string& oldLabel, std::string& label);
    void TreeKeyReleased(int key);

    // Runs a command of the registry as its menu item or key would; false
    // when it did not run (not available now) or failed.
    bool Run(std::string_view id) { return actions_.Run(id); }
    TActionRegistry& Actions() { return actions_; }
    // The menu item of a command, and a menu by its place ("project",
    // "project/module", "tree" …); nullptr when there is none.
    QAction* Action(std::string_view id) const;
    QMenu* Menu(std::string_view place) const;

    // Makes a properties dialog of this window (owned by it) and attaches it.
    TPropertiesDialog* CreatePropertiesDialog();
    // Makes `dialog` the properties dialog of this window.
    void AttachPropertiesDialog(TPropertiesDialog* dialog);

    // Operations the close sequence and the first activation call.
    void WriteStateFile(const std::string& path);
    void ReadStateFile(const std::string& path);
    // False when the user cancelled one of the windows' questions.
    bool ConfirmEditorChanges();
    void CloseAllEditors();
    // Saves a project; false when the save dialog was cancelled; a failure
    // is an exception.
    bool SaveProject(std::int32_t number, const std::string& filename);
    void CarryDictionary(const std::string& fileBefore, std::int32_t number);

    void SetCurrentProject(std::int32_t number) { workspace_.SetCurrent(number); }
    TEditorWindow* FindEditorWindow(std::string_view caption, int tag, bool create) {
        return editors_->FindEditorWindow(caption, tag, create);
    }
    void OpenModule(std::string_view name, int number) { editors_->OpenModule(name, number); }
    bool CloseProjectEditors(int number) { return editors_->CloseProjectEditors(number); }
    // The vocabulary refresh for an editor window (Enter in the editor).
    void RefreshVocabulary(TEditorWindow* window);

    // The selected tree node, or nullptr; what a node stands for.
    QTreeWidgetItem* SelectedNode() const;
    TNode NodeOf(const QTreeWidgetItem* node) const { return tree_.NodeOf(node); }
    // Opens the tree's pop-up at a point of the tree, as a right click does.
    void ShowTreePopup(const QPoint& pos);

    // The subsystems and widgets this window wires together. The handlers
    // above are what the user reaches; these are for the tests, which drive
    // the handlers and look at the subsystems' state afterwards.
    TWorkspace& Workspace() { return workspace_; }
    TProjectTree& Tree() { return tree_; }
    TEditorWindows& Editors() { return *editors_; }
    TJournalKeeper& Journal() { return *journal_; }
    TFindReplace& FindAndReplace() { return *findReplace_; }
    TEditorStatus& Status() { return *editorStatus_; }
    TOutlinePanel& Outline() { return *outlinePanel_; }
    TProjectSearch& ProjectSearch() { return *projectSearch_; }
    TRoomMapPanel& RoomMap() { return *roomMap_; }
    TProofreader& Proofreader() { return *proofreader_; }
    TCommandHost& Host() { return host_; }
    QTreeWidget* ProjectTreeWidget() const { return projectTree_; }
    QMdiArea* EditorArea() const { return editorArea_; }
    bool StartHintShown() const;
    QSplitter* Splitter() const { return splitter_; }
    QMenu* TreeMenu() const { return treeMenu_; }
    const std::vector<QIcon>& TreeImages() const { return treeImages_; }
    TFileDialog& OpenDialog() { return openDialog_; }
    TFileDialog& SaveDialog() { return saveDialog_; }
    // Where the state file lives (tests point it elsewhere).
    const std::string& StateFilePath() const { return stateFile_; }
    void SetStateFilePath(const std::string& path) { stateFile_ = path; }
    // True until the workspace state has been restored.
    bool RestorePending() const { return restorePending_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildTree();
    void BuildQuestPanels();
    // Every subsystem adds its commands; then the menus are made from them.
    void AddActions();
    void AddWindowActions();
    void BuildMenus();
    // Fills a menu with the items of its place, in their order.
    void FillMenu(QMenu* menu, const std::string& place);

    // Widgets.
    QSplitter* splitter_;       // between the tree and the editor area
    QTreeWidget* projectTree_;  // the project tree's widget
    QMdiArea* editorArea_;      // the frame of the editor windows
    class QLabel* startHint_;   // how to begin, shown while no editor window is open
    QMenuBar* mainMenu_;
    QMenu* treeMenu_;  // the tree's pop-up menu
    std::vector<QIcon> treeImages_;
    TActionRegistry actions_;                             // every command of the program
    std::map<std::string, QAction*, std::less<>> items_;  // the menu item of each command, by id
    std::map<std::string, QMenu*, std::less<>> menus_;    // the menus, by place
    TFileDialog openDialog_;                              // open project, add module, add content
    TFileDialog saveDialog_;                              // save as
    TPropertiesDialog* propertiesDialog_ = nullptr;       // made at start-up beside this window
    TSynGeneralSyn highlighter_;                          // the one highlighter of every editor window

    // The workspace and its views and clients.
    TWorkspace workspace_;                                // open projects, their module texts and the current one
    TProjectTree tree_;                                   // the project tree as a view of the workspace
    TVocabulary vocabulary_;                              // the completion item and insert lists, the module scan
    std::unique_ptr<TSynCompletionProposal> completion_;  // the one completion pop-up
    TStringList baseItems_;                               // the completion item list as built in
    TStringList baseKeywords_;                            // the highlighter's keyword list as built in
    TStringList baseInserts_;                             // the completion insert list as built in
    std::unique_ptr<TEditorWindows> editors_;             // the editor windows in the frame, in their order
    std::unique_ptr<TFindReplace> findReplace_;           // the find and replace dialogs and their handlers
    std::unique_ptr<TJournalKeeper> journal_;             // recovery copies, their removal, the offer at start
    // Finding one's way in a quest; widgets owned by this window.
    TEditorStatus* editorStatus_ = nullptr;  // the status bar's caret and change account
    TOutlinePanel* outlinePanel_ = nullptr;
    TDeclarationJump* declarationJump_ = nullptr;  // F12
    TProjectSearch* projectSearch_ = nullptr;      // Ctrl+Shift+F
    TRoomMapPanel* roomMap_ = nullptr;
    TProofreader* proofreader_ = nullptr;  // spelling and the quest warnings' underlines in the editors
    bool spellingWanted_ = true;           // the switch as the user set it (kept also without a dictionary)

    std::string stateFile_;                  // where the state file lives
    bool restorePending_ = false;            // true until the workspace state has been restored
    TCommandHost host_;                      // what the workspace commands work with
    TStateHost stateHost_;                   // what the state file is written from and read into
    std::unique_ptr<TDialogs> ownDialogs_;   // Qt's dialogs, when none were given
    TDialogs* dialogs_;                      // where every question goes
    bool restoring_ = false;                 // a restore is running (its messages re-activate us)
    std::string lastRestoreError_;           // shown once, not at every retry
    std::vector<std::string> pendingFiles_;  // given at start, opened once the workspace is back
    // A project's new title or a module's new name reaches the caption,
    // whichever command or dialog changed it.
    struct TCaptionFollower : TWorkspaceListener {
        TMainWindow* window = nullptr;
        void ProjectRetitled(const TProject&) override { window->UpdateWindowTitles(); }
        void FileRenamed(const TProject&, const TProjectItem&) override { window->UpdateWindowTitles(); }
    } captionFollower_;
};
