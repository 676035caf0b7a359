#pragma once
// Go to declaration: F12 or Ctrl+click on a name in an editor opens the room
// or function of that name in whichever module of the window's project holds
// it. A room's name is also found inside a string literal, as in
// btn("кухня", "На кухню").

#include <QObject>
#include <QString>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class TDialogs;
class TEditorWindow;
class TEditorWindows;
class TWorkspace;

class TDeclarationJump : public QObject {
    Q_OBJECT
public:
    TDeclarationJump(TWorkspace& workspace, TEditorWindows& windows, QMdiArea* area, TDialogs& dialogs,
                     QObject* parent = nullptr);

    // The name under the front editor's caret; false when it declares nothing.
    bool GoToDeclaration();
    // The name at a line and column (0-based) of a window's editor.
    bool GoToDeclaration(TEditorWindow* window, int line, int column);

    // Told what went wrong when a jump found nothing (for the status bar).
    std::function<void(const QString& why)> notFound;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QMdiSubWindow* sub);

    TWorkspace& workspace_;
    TEditorWindows& windows_;
    QMdiArea* area_;     // the frame of the editor windows
    TDialogs& dialogs_;  // where a failure of a click's jump is shown
};
