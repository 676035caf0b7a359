#pragma once
// The main window: the project tree on the left, the editor windows in the
// multiple-document area beside it, the menus and the common dialogs. It holds
// the program's whole in-memory state and stays thin: its handlers call the
// commands in workspace/, editor/ and state/.

#include <QDate>
#include <QIcon>
#include <QMainWindow>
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

// The main window's menu items, as the menus show them.
struct TMenuItems {
    // "Проект"
    QAction *project = nullptr, *newProject = nullptr, *openProject = nullptr, *saveProject = nullptr,
            *saveProjectAs = nullptr, *module = nullptr, *createModule = nullptr, *addModule = nullptr,
            *content = nullptr, *addContent = nullptr, *properties = nullptr;
    // "Правка"
    QAction *edit = nullptr, *copy = nullptr, *cut = nullptr, *paste = nullptr, *find = nullptr, *replace = nullptr;
    // The tree's pop-up menu.
    QAction *treeAddContent = nullptr, *treeCreateModule = nullptr, *treeAddModule = nullptr,
            *treeCloseProject = nullptr;
    // Window shortcuts of the quest tools.
    QAction *goToDeclaration = nullptr, *findInProject = nullptr, *roomMap = nullptr;
    // "Вид"
    QAction *view = nullptr, *outline = nullptr, *projectSearch = nullptr, *tabs = nullptr, *linesFromOne = nullptr,
            *zoomIn = nullptr, *zoomOut = nullptr, *zoomReset = nullptr, *spelling = nullptr;
    // "Правка": the spelling of the whole project (F7).
    QAction* checkSpelling = nullptr;
    // "Окна"
    QAction *windows = nullptr, *cascade = nullptr, *tile = nullptr, *nextWindow = nullptr, *previousWindow = nullptr;
    // "Справка" and the rest
    QAction *keys = nullptr, *about = nullptr, *quit = nullptr;
    // Back and forward through the places jumps left.
    QAction *back = nullptr, *forward = nullptr;
    // Keys without a menu item of their own.
    QAction *findNext = nullptr, *findPrevious = nullptr, *goToLine = nullptr, *nextPane = nullptr, *menuBar = nullptr;
};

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
    void Zoom(int step);  // +1, -1; 0: back to normal size
    // "Проверка орфографии": the editors' spelling underlines; stays off
    // without a dictionary.
    void SetSpelling(bool on);
    // F7: every flagged word of the current project, grouped by word, in the
    // find-in-project panel.
    void CheckProjectSpelling();
    void ShowKeys();
    // Ctrl+G: asks for a line number (counted as the gutter counts) and goes
    // there in the front editor.
    void GoToLine();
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
    void UpdateMenuItems();
    void PrepareTreeMenu();
    void NewProject();
    void OpenProject();
    // The project of a project file, brought forward when it is open already.
    void OpenProjectFile(const std::string& path);
    // Files given from outside (the command line, a later start): project
    // files open their projects, a module file the project in its folder
    // that lists it. Each failure is reported and the others still open.
    void OpenFiles(const std::vector<std::string>& paths);
    void OpenFile(const std::string& path);
    void SaveCurrentProject();
    void SaveProjectAs();
    void CreateModule();
    void AddModule();
    void AddContent();
    void ShowProperties();
    void CloseProject();  // the project whose root is selected, else the current one
    void ShowFind();
    void ShowReplace();
    void GoToDeclaration();  // F12
    void FindInProject();    // Ctrl+Shift+F
    void TreeDoubleClicked();
    // The end of an in-place label edit; `label` may be set back to `oldLabel`.
    void TreeLabelEdited(QTreeWidgetItem* node, const std::string& oldLabel, std::string& label);
    void TreeKeyReleased(int key);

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
    QSplitter* Splitter() const { return splitter_; }
    QMenu* TreeMenu() const { return treeMenu_; }
    const TMenuItems& MenuItems() const { return menuItems_; }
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
    void BuildMenus();
    void BuildTree();
    void BuildQuestPanels();
    void BuildViewMenus();
    // Connects a menu item to a handler run inside the error guard.
    void Wire(QAction* item, void (TMainWindow::*handler)());

    // Widgets.
    QSplitter* splitter_;       // between the tree and the editor area
    QTreeWidget* projectTree_;  // the project tree's widget
    QMdiArea* editorArea_;      // the frame of the editor windows
    QMenuBar* mainMenu_;
    QMenu* treeMenu_;  // the tree's pop-up menu
    std::vector<QIcon> treeImages_;
    TMenuItems menuItems_;
    TFileDialog openDialog_;                         // open project, add module, add content
    TFileDialog saveDialog_;                         // save as
    TPropertiesDialog* propertiesDialog_ = nullptr;  // made at start-up beside this window
    TSynGeneralSyn highlighter_;                     // the one highlighter of every editor window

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
    int zoom_ = 0;                           // the editors' zoom step, as "Вид" set it
    // A project's new title or a module's new name reaches the caption,
    // whichever command or dialog changed it.
    struct TCaptionFollower : TWorkspaceListener {
        TMainWindow* window = nullptr;
        void ProjectRetitled(const TProject&) override { window->UpdateWindowTitles(); }
        void FileRenamed(const TProject&, const TProjectItem&) override { window->UpdateWindowTitles(); }
    } captionFollower_;
};
