#include "editor/EditorStatus.h"

#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

#include "editor/EditorWindow.h"
#include "platform/LineNumbers.h"

TEditorStatus::TEditorStatus(QStatusBar* bar, QMdiArea* area)
    : QObject(bar),
      positionLabel(new QLabel()),
      codePageLabel(new QLabel(QStringLiteral("Windows-1251"))),
      modifiedLabel(new QLabel()),
      area_(area) {
    bar->addPermanentWidget(positionLabel);
    bar->addPermanentWidget(codePageLabel);
    bar->addPermanentWidget(modifiedLabel);
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) { Follow(sub); });
    Update();
}

void TEditorStatus::Follow(QMdiSubWindow* sub) {
    // The frame reports no window while the main window is inactive; the
    // front window is still the one to show.
    if (!sub) sub = area_->currentSubWindow();
    // A window on its way out is a plain sub-window by now: not followed.
    auto* window = qobject_cast<TEditorWindow*>(sub);
    if (window != window_.data()) {
        disconnect(caretMoved_);
        disconnect(textChanged_);
        window_ = window;
        if (window) {
            caretMoved_ = connect(window->editor, &QsciScintilla::cursorPositionChanged, this, [this] { Update(); });
            // Queued: the window marks itself edited in its own handler of
            // the same signal.
            textChanged_ = connect(
                window->editor, &QsciScintilla::textChanged, this, [this] { Update(); }, Qt::QueuedConnection);
        }
    }
    Update();
}

void TEditorStatus::Update() {
    auto* window = qobject_cast<TEditorWindow*>(window_.data());
    // The code page is the text's: without a text there is none to name.
    const bool shown = window && area_->subWindowList().contains(window);
    codePageLabel->setVisible(shown);
    if (!shown) {
        positionLabel->clear();
        modifiedLabel->clear();
        return;
    }
    int line = 0, column = 0;
    window->editor->CaretXY(line, column);
    positionLabel->setText(QStringLiteral("Строка %1, столбец %2").arg(line + FirstLineNumber()).arg(column + 1));
    modifiedLabel->setText(window->Edited() ? QStringLiteral("Изменён") : QString());
}
