#pragma once
// The status bar's account of the front editor: the caret's line and column
// (counted from the first line number), the text's code page and whether the text has changed
// since it was last taken into its module.

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QStatusBar;

class TEditorStatus : public QObject {
    Q_OBJECT
public:
    TEditorStatus(QStatusBar* bar, QMdiArea* area);

    // Shows the front editor's state again; the editors' own signals cover
    // typing and caret moves, commands that change `edited` call this.
    void Update();

    QLabel* positionLabel;  // "Строка N, столбец M"
    QLabel* codePageLabel;  // "Windows-1251"
    QLabel* modifiedLabel;  // "Изменён" while the front editor's text is changed

private:
    void Follow(QMdiSubWindow* sub);

    QMdiArea* area_;                       // the frame of the editor windows
    QPointer<QMdiSubWindow> window_;       // the editor window followed
    QMetaObject::Connection caretMoved_;   // its editor's caret signal
    QMetaObject::Connection textChanged_;  // its editor's text signal
};
