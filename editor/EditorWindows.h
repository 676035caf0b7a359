#pragma once
// The editor windows of the main window's frame: finding them by their
// module, opening modules in them, and closing or questioning them in groups.
// They follow the workspace: a module renamed renames its window, a module or
// project removed leaves its windows without one.
//
// Their order is our own bookkeeping, not Qt's: the most recently activated
// window first, windows never activated after them in the order they were
// made. Every loop over the windows, and the state file, use this order.

#include <QObject>
#include <QPointer>
#include <string_view>
#include <vector>

#include "editor/EditorWindow.h"
#include "platform/StringList.h"
#include "workspace/CommandHost.h"
#include "workspace/Workspace.h"

class QMdiArea;

class TEditorWindows : public QObject, public TEditorHost, private TWorkspaceListener {
    Q_OBJECT
public:
    // `context.activated` and `context.closing` are ours; the rest is passed
    // on to every window.
    TEditorWindows(QMdiArea* area, TEditorContext context);
    ~TEditorWindows() override;

    // The open windows, in order.
    std::vector<TEditorWindow*> Windows() const;

    // The first window, in order, of a module; nullptr. Changes nothing.
    TEditorWindow* WindowOf(const TProjectItem* module) const;
    // The windows of a project, in order.
    std::vector<TEditorWindow*> WindowsOf(int number) const;
    // A module's text as the user sees it: its window's, copied into `held`,
    // when the window holds typing the module does not, else the module's.
    const TStringList& TextAsSeen(const TProjectItem& module, TStringList& held) const;

    // The window of the module with that name in project `tag` (with tag < 0,
    // the first window of that caption in any project), brought
    // to the front; else a new one when `create`, else nullptr.
    TEditorWindow* FindEditorWindow(std::string_view caption, int tag, bool create);
    // Asks every window to close; each asks about its unsaved text.
    void CloseAllEditors();

    // What the workspace commands ask of the windows.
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
    // The exit question for every window (ConfirmEditorText); false at the
    // first Cancel, which ends the questions.
    bool ConfirmEditorChanges() override;
    void CloseEditorsUnasked() override;

    QMdiArea* Area() const { return area_; }
    // The editor whose right-click menu was made last: its commands work on
    // it, front window or not.
    QPointer<TSynEdit> menuEditor;

    // The editors' zoom step, as "Вид" set it: +1 and -1 step, 0 goes back
    // to the normal size. Every window takes it, a window brought to the
    // front too.
    void Zoom(int step);
    // Ctrl+Tab (step 1) and Ctrl+Shift+Tab (-1): while Ctrl is held, each
    // press goes one window further along the order of last use; the
    // release of Ctrl ends the walk and puts its window first in the order.
    void Walk(int step);
    int ZoomStep() const { return zoom_; }
    void ApplyZoom(TEditorWindow* window) const;

private:
    void FileAdded(const TProject& project, const TProjectItem& file) override;
    void FileRenamed(const TProject& project, const TProjectItem& file) override;
    void FileRemoving(const TProject& project, const TProjectItem& file) override;
    void ProjectRemoving(const TProject& project) override;

    void Activated(TEditorWindow* window);
    void Closing(TEditorWindow* window);
    void BringToFront(TEditorWindow* window);
    // After the front window closed: the most recently activated of the
    // others comes to the front, its project becoming the current one.
    void BringRecentToFront();

    QMdiArea* area_;                              // the frame, which owns the windows
    TEditorContext context_;                      // handed to every new window
    std::vector<QPointer<TEditorWindow>> order_;  // open windows, in order
    bool frontPending_ = false;                   // the front window closed; BringRecentToFront is due
    void EndWalk();
    bool eventFilter(QObject* watched, QEvent* event) override;
    std::vector<QPointer<TEditorWindow>> walk_;  // the order as the walk began; empty: no walk
    std::size_t walkAt_ = 0;                     // where the walk stands in it
    int zoom_ = 0;                               // the zoom step of every editor
};
