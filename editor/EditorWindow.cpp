#include "editor/EditorWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "workspace/ProjectList.h"

namespace {

std::string ChangedQuestion(const std::string& caption) {
    return Cp("Текст \""_cp) + caption + Cp("\" изменен. Сохранить?"_cp);
}

}  // namespace

TEditorWindow::TEditorWindow(const TEditorContext& context, QWidget* parent)
    : QMdiSubWindow(parent), editor(new TSynEdit()), changes(new TChangedLines(editor)), context_(context) {
    setAttribute(Qt::WA_DeleteOnClose);  // destroyed after its close handler has returned
    setWidget(editor);
    resize(627, 447);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    if (context_.makeLexer) editor->setLexer(context_.makeLexer(editor));
    editor->installEventFilter(this);
    connect(editor, &TSynEdit::Editing, this, [this] { TextChanged(); });
}

void TEditorWindow::SetCaption(std::string_view caption) {
    caption_ = std::string(caption);
    setWindowTitle(ToQt(caption_));
}

int TEditorWindow::ModuleEntry() const { return context_.list ? context_.list->FindModuleText(caption_, tag_) : -1; }

void TEditorWindow::WindowActivated() {
    if (context_.activated) context_.activated(this);
    if (context_.completionTarget) context_.completionTarget(this);
    if (project* p = context_.list ? context_.list->Current() : nullptr) p->node = caption_;
}

void TEditorWindow::TextChanged() {
    if (editor->Filling()) return;
    edited = true;
    if (context_.changed) context_.changed(this);
}

void TEditorWindow::EditorKeyUp(int key) {
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && context_.refreshVocabulary) context_.refreshVocabulary(this);
}

bool TEditorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key repeats its press, not its release: one refresh per Enter.
        if (!key->isAutoRepeat()) Guard(*context_.dialogs, [&] { EditorKeyUp(key->key()); });
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void TEditorWindow::KeepText() {
    if (!context_.list) return;
    int entry = ModuleEntry();
    if (entry >= 0) context_.list->memtexts[std::size_t(entry)].lines = editor->Lines();
    int p = context_.list->ProjectIndex(tag_);
    if (p >= 0) context_.list->projects[std::size_t(p)].modified = true;
}

void TEditorWindow::ClearCurrentNode() {
    if (project* p = context_.list ? context_.list->Current() : nullptr) p->node.clear();
}

bool TEditorWindow::ConfirmClose() {
    if (edited) {
        const TAnswer a = context_.dialogs->Confirm(ChangedQuestion(caption_));
        switch (a) {
        case TAnswer::Yes: KeepText(); break;
        case TAnswer::No: break;
        default: return false;
        }
        if (context_.answered) context_.answered(this, a == TAnswer::Yes);
    }
    ClearCurrentNode();
    return true;
}

void TEditorWindow::closeEvent(QCloseEvent* event) {
    bool close = false;
    Guard(*context_.dialogs, [&] { close = ConfirmClose(); });
    if (!close) {
        event->ignore();
        return;
    }
    if (context_.closing) context_.closing(this);
    QMdiSubWindow::closeEvent(event);
}

bool ConfirmEditorText(TEditorWindow* window) {
    if (window->edited) {
        const TAnswer a = window->context_.dialogs->Confirm(ChangedQuestion(window->caption_));
        switch (a) {
        case TAnswer::Yes:
            window->KeepText();
            window->edited = false;
            break;
        case TAnswer::No: break;
        default: return false;
        }
        if (window->context_.answered) window->context_.answered(window, a == TAnswer::Yes);
    }
    window->ClearCurrentNode();
    return true;
}
