/*
 * An editor window around one TSynEdit, tied to the program through its context callbacks. User
 * edits set the edited flag; releasing Enter refreshes the vocabulary. On activation its caption
 * becomes the current project's node, which the find commands use to pick their target. Closing
 * asks whether to keep changed text, which means copying the editor's lines into the module entry
 * and marking the project modified.
 */
#include "editor/Unit2.h"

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

TForm2::TForm2(const TEditorContext& context, QWidget* parent)
    : QMdiSubWindow(parent), SynEdit1(new TSynEdit()), context_(context) {
    setAttribute(Qt::WA_DeleteOnClose);  // destroyed after its close handler has returned
    setWidget(SynEdit1);
    resize(627, 447);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    if (context_.makeLexer) SynEdit1->setLexer(context_.makeLexer(SynEdit1));
    // Key releases in the editor reach eventFilter through this filter, which is how Enter
    // triggers the vocabulary refresh.
    SynEdit1->installEventFilter(this);
    connect(SynEdit1, &QsciScintilla::textChanged, this, [this] { SynEdit1Change(); });
}

void TForm2::SetCaption(std::string_view caption) {
    caption_ = std::string(caption);
    setWindowTitle(ToQt(caption_));
}

// Without a project list there is no entry (-1); callers skip any negative result.
int TForm2::ModuleEntry() const { return context_.list ? context_.list->FindModuleText(caption_, tag_) : -1; }

void TForm2::FormActivate() {
    if (context_.activated) context_.activated(this);
    if (context_.completionTarget) context_.completionTarget(this);
    if (project* p = context_.list ? context_.list->Current() : nullptr) p->node = caption_;
}

void TForm2::SynEdit1Change() {
    // Text loaded by SetLines is not a user change and never makes the window ask on close.
    if (!SynEdit1->Filling()) edited = true;
}

void TForm2::SynEdit1KeyUp(int key) {
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && context_.refreshVocabulary) context_.refreshVocabulary(this);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SynEdit1 && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key repeats its press, not its release: one refresh per Enter.
        if (!key->isAutoRepeat()) Guard(*context_.dialogs, [&] { SynEdit1KeyUp(key->key()); });
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void TForm2::KeepText() {
    if (!context_.list) return;
    int entry = ModuleEntry();
    if (entry >= 0) context_.list->memtexts[std::size_t(entry)].lines = SynEdit1->Lines();
    int p = context_.list->ProjectIndex(tag_);
    // The project found by the window's tag is flagged modified even when no module entry matched.
    if (p >= 0) context_.list->projects[std::size_t(p)].modified = true;
}

void TForm2::ClearCurrentNode() {
    if (project* p = context_.list ? context_.list->Current() : nullptr) p->node.clear();
}

bool TForm2::FormClose() {
    if (edited) {
        // Any answer other than Yes or No returns false and the window stays open.
        switch (context_.dialogs->Confirm(ChangedQuestion(caption_))) {
        case TAnswer::Yes: KeepText(); break;
        case TAnswer::No: break;
        default: return false;
        }
    }
    ClearCurrentNode();
    return true;
}

void TForm2::closeEvent(QCloseEvent* event) {
    bool close = false;
    Guard(*context_.dialogs, [&] { close = FormClose(); });
    if (!close) {
        event->ignore();
        return;
    }
    // The closing callback runs only once the close is certain.
    if (context_.closing) context_.closing(this);
    QMdiSubWindow::closeEvent(event);
}

// Asks the same question as closing, but the window stays open. After Yes or No, edited is reset
// so a later close asks no more. Any other answer leaves both the flag and the node untouched.
void ConfirmEditorText(TForm2* window) {
    if (window->edited) {
        switch (window->context_.dialogs->Confirm(ChangedQuestion(window->caption_))) {
        case TAnswer::Yes: window->KeepText(); break;
        case TAnswer::No: break;
        default: return;
        }
    }
    window->ClearCurrentNode();
    window->edited = false;
}
