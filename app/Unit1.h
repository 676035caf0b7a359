#pragma once
// The main window: the project tree on the left, the editor windows in the
// multiple-document area beside it, the menus and the common dialogs. It holds
// the program's whole in-memory state and stays thin: its handlers call the
// commands in workspace/, editor/ and state/.

#include <QMainWindow>
#include <memory>
#include <string>

#include "editor/CompletionProposal.h"
#include "editor/EditorWindows.h"
#include "editor/FindReplace.h"
#include "editor/Vocabulary.h"
#include "editor/SynHighlighterGeneral.h"
#include "state/StateFile.h"
#include "platform/Dialogs.h"
#include "platform/StringList.h"
#include "workspace/Commands.h"
#include "workspace/ProjectList.h"

class QAction;
class QMdiArea;
class QMenu;
class QMenuBar;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TForm3;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `dialogs`: where questions go (tests pass scripted ones); nullptr: Qt's.
    explicit TForm1(TDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    TDialogs& Dialogs() { return *dialogs_; }

    // Components.
    QSplitter* Splitter1;    // between the tree and the editor area
    QTreeWidget* RzTreeView1;  // the project tree
    QMdiArea* ClientArea;    // the frame of the editor windows
    QMenuBar* MainMenu1;
    QMenu* PopupMenu1;       // the tree's pop-up menu
    std::vector<QIcon> ImageList1;
    TFileDialog OpenDialog1;  // open project, add module, add content
    TFileDialog SaveDialog1;  // save as
    TForm3* Form3 = nullptr;  // the properties dialog, made at start-up beside this window
    TSynGeneralSyn SynGeneralSyn1;  // the one highlighter of every editor window

    // Menu items, as the menus show them.
    QAction *N4, *N10, *N2, *N3, *N13, *N7, *N8, *N5, *N6, *N9, *N14;  // "Проект"
    QAction *N16, *N17, *N18, *N19, *N20, *N21;                         // "Правка"
    QAction *N1, *N11, *N12, *N15;                                      // pop-up

    // Fields.
    int findpos = 0;             // position of the last find hit
    TProjectList list;           // open projects, their module texts and the current one
    marray& memtexts;            // = list.memtexts
    TVocabulary vocabulary;      // the completion item and insert lists, the module scan
    std::unique_ptr<TSynCompletionProposal> SynCompletionProposal1;  // the one completion pop-up
    bool firstactivate = false;  // true until the workspace state has been restored
    parray& projects;            // = list.projects
    TStringList baseitems;       // the completion item list as built in
    TStringList basekeywords;    // the highlighter's keyword list as built in
    TStringList baseinserts;     // the completion insert list as built in
    std::int32_t& current;       // = list.current

    // The editor windows in the frame, in their order.
    std::unique_ptr<TEditorWindows> Editors;
    // The find and replace dialogs and their handlers (uses findpos).
    std::unique_ptr<TFindReplace> FindReplace;

    // Where the state file lives: "last.xml" beside the executable (tests
    // point it elsewhere).
    std::string statefile;

    // Handlers.
    void FormCreate();
    void FormActivate();
    // The close sequence; `canClose` false keeps the window open.
    void FormClose(bool& canClose);
    void MainMenu1Change();
    void PopupMenu1Popup();
    void N10Click();  // new project
    void N2Click();   // open project file
    void N3Click();   // save
    void N13Click();  // save as
    void N8Click();   // create module
    void N5Click();   // add module
    void N9Click();   // add content
    void N14Click();  // properties
    void N15Click();  // close project
    void N20Click();  // find
    void N21Click();  // replace
    void RzTreeView1DblClick();
    // The end of an in-place label edit; `label` may be set back to `oldLabel`.
    void RzTreeView1Edited(QTreeWidgetItem* node, const std::string& oldLabel, std::string& label);
    void RzTreeView1KeyUp(int key);

    // Makes `form3` the properties dialog of this window.
    void AttachForm3(TForm3* form3);
    // The command host the handlers run the workspace commands with.
    TCommandHost& Host() { return host_; }

    // Operations the close sequence and the first activation call; their
    // bodies come with the state file, editor windows and project file.
    void WriteStateFile(const std::string& path);
    void ReadStateFile(const std::string& path);
    void ConfirmEditorChanges();
    void CloseAllEditors();
    void SaveProject(const std::string& filename);

    void SetCurrentProject(std::int32_t number) { list.SetCurrentProject(number); }
    TForm2* FindEditorWindow(std::string_view caption, int tag, bool create) {
        return Editors->FindEditorWindow(caption, tag, create);
    }
    void OpenModule(std::string_view name, int number) { Editors->OpenModule(name, number); }
    void CloseProjectEditors(int number) { Editors->CloseProjectEditors(number); }
    // The vocabulary refresh for an editor window (Enter in the editor).
    void RefreshVocabulary(TForm2* window);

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
    // Connects a menu item to a handler run inside the error guard.
    void Wire(QAction* item, void (TForm1::*handler)());

    TCommandHost host_;                      // what the workspace commands work with
    TStateHost stateHost_;                   // what the state file is written from and read into
    std::unique_ptr<TDialogs> ownDialogs_;  // Qt's dialogs, when none were given
    TDialogs* dialogs_;                      // where every question goes
    bool restoring_ = false;                 // a restore is running (its messages re-activate us)
    std::string lastRestoreError_;           // shown once, not at every retry
};
