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

#include "completion/CompletionProposal.h"
#include "quest/DeclarationJump.h"
#include "editor/EditorStatus.h"
#include "quest/OutlinePanel.h"
#include "find/ProjectSearch.h"
#include "quest/RoomMapPanel.h"
#include "editor/EditorWindows.h"
#include "find/FindReplace.h"
#include "journal/JournalKeeper.h"
#include "completion/Vocabulary.h"
#include "highlight/SynHighlighterGeneral.h"
#include "state/StateFile.h"
#include "platform/Dialogs.h"
#include "platform/StringList.h"
#include "workspace/Commands.h"
#include "workspace/Workspace.h"
#include "app/ProjectTree.h"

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

    // Components.
    QSplitter* splitter;    // between the tree and the editor area
    QTreeWidget* projectTree;  // the project tree
    QMdiArea* editorArea;    // the frame of the editor windows
    QMenuBar* mainMenu;
    QMenu* treeMenu;       // the tree's pop-up menu
    std::vector<QIcon> treeImages;
    TFileDialog openDialog;  // open project, add module, add content
    TFileDialog saveDialog;  // save as
    TPropertiesDialog* propertiesDialog = nullptr;  // the properties dialog, made at start-up beside this window
    TSynGeneralSyn highlighter;  // the one highlighter of every editor window

    // Menu items, as the menus show them.
    QAction *projectMenuAction, *newProjectAction, *openProjectAction, *saveProjectAction, *saveProjectAsAction, *moduleMenuAction, *createModuleAction, *addModuleAction, *contentMenuAction, *addContentAction, *propertiesAction;  // "Проект"
    QAction *editMenuAction, *copyAction, *cutAction, *pasteAction, *findAction, *replaceAction;                         // "Правка"
    QAction *treeAddContentAction, *treeCreateModuleAction, *treeAddModuleAction, *treeCloseProjectAction;                                      // pop-up

    // Fields.
    int findpos = 0;             // position of the last find hit
    TWorkspace workspace;        // open projects, their module texts and the current one
    TProjectTree tree;           // the project tree as a view of the workspace
    TVocabulary vocabulary;      // the completion item and insert lists, the module scan
    std::unique_ptr<TSynCompletionProposal> completion;  // the one completion pop-up
    bool firstactivate = false;  // true until the workspace state has been restored
    TStringList baseitems;       // the completion item list as built in
    TStringList basekeywords;    // the highlighter's keyword list as built in
    TStringList baseinserts;     // the completion insert list as built in

    // The editor windows in the frame, in their order.
    std::unique_ptr<TEditorWindows> Editors;
    // The find and replace dialogs and their handlers (uses findpos).
    std::unique_ptr<TFindReplace> FindReplace;
    // The unsaved-text journal: recovery copies, their removal, the offer at start.
    std::unique_ptr<TJournalKeeper> Journal;
    // Finding one's way in a quest: the status bar's caret and change
    // account, the outline, go to declaration (F12) and find in project
    // (Ctrl+Shift+F). Owned by this window.
    TEditorStatus* editorStatus = nullptr;
    TOutlinePanel* outlinePanel = nullptr;
    TDeclarationJump* declarationJump = nullptr;
    TProjectSearch* projectSearch = nullptr;
    TRoomMapPanel* roomMap = nullptr;
    QAction *goToDeclarationAction = nullptr, *findInProjectAction = nullptr, *roomMapAction = nullptr;

    // Where the state file lives: StateFilePath's choice (tests point it
    // elsewhere).
    std::string statefile;

    // Handlers.
    void Initialize();
    void WindowActivated();
    // The close sequence; `canClose` false keeps the window open.
    void ConfirmClose(bool& canClose);
    void UpdateMenuItems();
    void PrepareTreeMenu();
    void NewProject();  // new project
    void OpenProject();   // open project file
    void SaveCurrentProject();   // save
    void SaveProjectAs();  // save as
    void CreateModule();   // create module
    void AddModule();   // add module
    void AddContent();   // add content
    void ShowProperties();  // properties
    void CloseProject();  // close the project whose root is selected (else the current one)
    void ShowFind();  // find
    void ShowReplace();  // replace
    void GoToDeclaration();  // F12
    void FindInProject();    // Ctrl+Shift+F
    void TreeDoubleClicked();
    // The end of an in-place label edit; `label` may be set back to `oldLabel`.
    void TreeLabelEdited(QTreeWidgetItem* node, const std::string& oldLabel, std::string& label);
    // What a node of the tree stands for.
    TNode NodeOf(const QTreeWidgetItem* node) const { return tree.NodeOf(node); }
    void TreeKeyReleased(int key);

    // Makes a properties dialog of this window (owned by it) and attaches it.
    TPropertiesDialog* CreatePropertiesDialog();
    // Makes `dialog` the properties dialog of this window.
    void AttachPropertiesDialog(TPropertiesDialog* dialog);
    // The command host the handlers run the workspace commands with.
    TCommandHost& Host() { return host_; }

    // Operations the close sequence and the first activation call; their
    // bodies come with the state file, editor windows and project file.
    void WriteStateFile(const std::string& path);
    void ReadStateFile(const std::string& path);
    // False when the user cancelled one of the windows' questions.
    bool ConfirmEditorChanges();
    void CloseAllEditors();
    // False when the save dialog was cancelled; a failure is an exception.
    bool SaveProject(const std::string& filename);

    void SetCurrentProject(std::int32_t number) { workspace.SetCurrent(number); }
    TEditorWindow* FindEditorWindow(std::string_view caption, int tag, bool create) {
        return Editors->FindEditorWindow(caption, tag, create);
    }
    void OpenModule(std::string_view name, int number) { Editors->OpenModule(name, number); }
    bool CloseProjectEditors(int number) { return Editors->CloseProjectEditors(number); }
    // The vocabulary refresh for an editor window (Enter in the editor).
    void RefreshVocabulary(TEditorWindow* window);

    // The selected tree node, or nullptr.
    QTreeWidgetItem* SelectedNode() const;
    // Opens the tree's pop-up at a point of the tree, as a right click does.
    void ShowTreePopup(const QPoint& pos);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildMenus();
    void BuildTree();
    void BuildQuestPanels();
    // Connects a menu item to a handler run inside the error guard.
    void Wire(QAction* item, void (TMainWindow::*handler)());

    TCommandHost host_;                      // what the workspace commands work with
    TStateHost stateHost_;                   // what the state file is written from and read into
    std::unique_ptr<TDialogs> ownDialogs_;  // Qt's dialogs, when none were given
    TDialogs* dialogs_;                      // where every question goes
    bool restoring_ = false;                 // a restore is running (its messages re-activate us)
    std::string lastRestoreError_;           // shown once, not at every retry
};
