/*
 * Jumps from a name in an editor to its declaration, either at the caret or by a Ctrl+left click.
 * An editor window's viewport is filtered once that window becomes the active subwindow. A click
 * becomes a line and a character column, the caret moves there, and the jump runs under Guard.
 * Each jump rebuilds the quest index from the project's collected texts.
 */
#include "quest/DeclarationJump.h"

#include <QMdiArea>
#include <QMouseEvent>

#include "editor/EditorWindows.h"
#include "platform/CodePageQt.h"
#include "platform/ErrorGuard.h"
#include "quest/QuestNavigation.h"
#include "workspace/Workspace.h"

TDeclarationJump::TDeclarationJump(TWorkspace& workspace, TEditorWindows& windows, QMdiArea* area, TDialogs& dialogs,
                                   QObject* parent)
    : QObject(parent), workspace_(workspace), windows_(windows), area_(area), dialogs_(dialogs) {
    // Only windows that have been activated are watched; a window never activated does not react
    // to Ctrl+click.
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) { Watch(sub); });
}

// A null or non-editor subwindow, as at deactivation, casts to null and is skipped.
void TDeclarationJump::Watch(QMdiSubWindow* sub) {
    // Installing twice keeps one filter.
    if (auto* window = qobject_cast<TEditorWindow*>(sub)) window->editor->viewport()->installEventFilter(this);
}

bool TDeclarationJump::GoToDeclaration() {
    auto* window = qobject_cast<TEditorWindow*>(area_->currentSubWindow());
    if (!window) return false;
    int line = 0, column = 0;
    window->editor->CaretXY(line, column);
    return GoToDeclaration(window, line, column);
}

bool TDeclarationJump::GoToDeclaration(TEditorWindow* window, int line, int column) {
    const TStringList lines = window->editor->Lines();
    // A line outside the text ends quietly with false, and a negative column is read as 0.
    if (line < 0 || std::size_t(line) >= lines.size()) return false;
    const std::string name = NameAt(lines[std::size_t(line)], std::size_t(std::max(column, 0)));
    if (name.empty()) {
        // notFound is optional; without it, a missing name or declaration only returns false.
        if (notFound) notFound(QStringLiteral("Под курсором нет имени"));
        return false;
    }
    TProjectTexts texts;
    CollectProjectTexts(workspace_, windows_, window->Tag(), texts);
    const TQuestIndex index = BuildQuestIndex(texts.modules);
    const TQuestDeclaration* d = index.FindDeclaration(name);
    if (!d) {
        if (notFound) notFound(QStringLiteral("Объявление \"%1\" не найдено").arg(ToQt(name)));
        return false;
    }
    // The declaration stores its module as an index into the index's module list.
    const std::string module = index.modules[std::size_t(d->module)];
    OpenModuleAt(workspace_, windows_, texts.number, module, d->line);
    return true;
}

bool TDeclarationJump::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier)) {
            for (TEditorWindow* window : windows_.Windows()) {
                if (window->editor->viewport() != watched) continue;
                TSynEdit* e = window->editor;
                const QPoint at = mouse->position().toPoint();
                const long pos = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMPOINTCLOSE, at.x(), at.y());
                if (pos < 0) return false;  // beside the text: an ordinary click
                int line = 0, index = 0;
                e->lineIndexFromPosition(int(pos), &line, &index);
                const long lineStart = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
                // The column is counted in characters from the line start, so a character of
                // several bytes counts as one.
                const int column = int(e->SendScintilla(QsciScintilla::SCI_COUNTCHARACTERS, lineStart, pos));
                e->SetCaretXY(line, column);
                Guard(dialogs_, [&] { GoToDeclaration(window, line, column); });
                // Returning true consumes the press, so the editor does not also handle the click.
                return true;
            }
        }
    }
    // Other events, and presses on viewports that are not editors', go on to the default handling.
    return QObject::eventFilter(watched, event);
}
