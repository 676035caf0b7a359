/*
 * Binds one editor to one module in the workspace and keeps track of whether the module still
 * holds the editor's text. Filling from the module and TakeText both record takenBy_ and
 * takenRevision_. When the module's revision has moved since, someone else changed it, so the next
 * take copies the whole text rather than splicing in the changed lines. edited_ drives the close
 * and exit questions, whose Yes calls KeepText. The context's callbacks tell the main window about
 * activation, edits, answers and closing.
 */
#include "editor/EditorWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>

#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/FontQt.h"
#include "workspace/Workspace.h"

namespace {

// FillIn puts the caption in place of %s; the _cp literal keeps the question in the same code page
// as the caption.
std::string ChangedQuestion(const std::string& caption) {
    return FillIn("Текст \"%s\" изменен. Сохранить?"_cp, caption);
}

}  // namespace

TEditorWindow::TEditorWindow(const TEditorContext& context, QWidget* parent)
    : QMdiSubWindow(parent), editor(new TSynEdit()), changes(new TChangedLines(editor)), context_(context) {
    // Because of this attribute, closeEvent's callbacks still see a live window; the object is
    // destroyed only after the close has been accepted.
    setAttribute(Qt::WA_DeleteOnClose);  // destroyed after its close handler has returned
    setWidget(editor);
    resize(627, 447);
    setFont(WindowFont());
    // Both hooks are optional: a context without them gives a plain editor with no lexer and no
    // extra setup.
    if (context_.makeLexer) editor->setLexer(context_.makeLexer(editor));
    if (context_.setUpEditor) context_.setUpEditor(editor);
    // Key releases in the editor come to eventFilter, which starts the vocabulary refresh on
    // Enter.
    editor->installEventFilter(this);
    // Ctrl+W and Ctrl+F4 are the main window's «Окна → Закрыть»: the
    // window's own menu must not claim them too, or neither would work.
    if (QMenu* menu = systemMenu())
        for (QAction* a : menu->actions()) a->setShortcuts({});
    connect(editor, &TSynEdit::Editing, this, [this] { TextChanged(); });
    // Scintilla emits this when undo or redo brings the text back to the save point set by
    // SetSavePoint.
    connect(editor, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, [this] { SavePointReached(); });
}

void TEditorWindow::MarkKept() {
    edited_ = false;
    SetSavePoint();
}

void TEditorWindow::SetSavePoint() {
    const TProjectItem* module = Module();
    // A save point is set only when the module holds this editor's text and the text is not a cut
    // copy; otherwise returning to it must not clear edited_.
    savePoint_ = module && ModuleHoldsText() && !cut_;
    if (!savePoint_) return;
    savePointRevision_ = module->revision;
    editor->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
}

void TEditorWindow::SavePointReached() {
    const TProjectItem* module = Module();
    // Clears edited_ only while the module is unchanged since the save point and was last filled
    // or taken from this window; otherwise undoing back to the save point still leaves text to ask
    // about.
    if (!edited_ || !savePoint_ || !module || cut_ || takenBy_ != module || module->revision != savePointRevision_)
        return;
    changes->Taken();
    takenRevision_ = module->revision;
    edited_ = false;
    if (context_.changed) context_.changed(this);
}

void TEditorWindow::Bind(const TProjectItem* module, int number, std::string_view name) {
    module_ = module;
    tag_ = number;
    Rename(name);
}

void TEditorWindow::Rename(std::string_view name) {
    caption_ = std::string(name);
    setWindowTitle(ToQt(caption_));
}

TTakenText TEditorWindow::TakeText() {
    TTakenText taken;
    taken.module = Module();
    if (!taken.module || cut_) return taken;
    const TProjectItem& module = *taken.module;
    taken.oldCount = module.lines.size();
    // own: the module still holds exactly what this window last gave it, and no CR forces a whole
    // copy.
    const bool own = !changes->Whole() && takenBy_ == &module && takenRevision_ == module.revision;
    if (own && changes->Clean()) return taken;  // the module holds the editor's text already

    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const std::size_t count = std::size_t(editor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    // Example: with 1000 editor lines, head 400 and tail 590, the 10 changed lines are within
    // count / 2 + 16 = 516, so only they are spliced in; with head 0 and tail 0 the whole text is
    // copied.
    const std::size_t head = changes->Head(), tail = changes->Tail();
    // An empty editor has one line but no module line; a change of most of
    // the text is read faster whole.
    taken.partial = own && length > 0 && !module.lines.empty() && head + tail <= count &&
                    head + tail <= module.lines.size() && count - head - tail <= count / 2 + 16;
    if (taken.partial) {
        taken.head = head;
        taken.tail = tail;
        // Replaces the module's lines between head and its last tail lines, however many there
        // are, with the editor's count - head - tail lines; the two counts differ when lines were
        // added or removed.
        context_.workspace->SpliceText(module, head, module.lines.size() - head - tail,
                                       editor->Lines(long(head), long(count - head - tail)));
    } else {
        context_.workspace->SetText(module, editor->Lines());
    }
    taken.changed = true;
    // Marked after the workspace call, so that takenRevision_ records the module's revision as it
    // stands after this take.
    changes->Taken();
    takenBy_ = &module;
    takenRevision_ = module.revision;
    return taken;
}

bool TEditorWindow::ModuleHoldsText() const {
    const TProjectItem* module = Module();
    // A cut copy never reaches the module, so the module's own text stands for it whenever there
    // is a module.
    if (cut_) return module != nullptr;
    return module && changes->Clean() && takenBy_ == module && takenRevision_ == module->revision;
}

bool TEditorWindow::ChangedFromModule() const {
    const TProjectItem* module = Module();
    return module && !cut_ && !changes->Whole() && takenBy_ == module && takenRevision_ == module->revision;
}

void TEditorWindow::FillFromModule() {
    const TProjectItem* module = Module();
    if (!module) return;
    std::size_t longest = 0, at = 0;
    // The longest line and its index decide between the long-line layout cache and read-only
    // display; the index is named in the message.
    for (std::size_t k = 0; k < module->lines.size(); ++k)
        if (module->lines[k].size() > longest) {
            longest = module->lines[k].size();
            at = k;
        }
    editor->SetLongLines(longest > kLongLine);
    editor->setReadOnly(false);
    cut_ = longest > kLongestEditableLine;
    if (!cut_) {
        // A long line within the editable limit still gets the layout cache set just above, but
        // stays editable.
        editor->SetLines(module->lines);
        // The editor gives back what it was given, so the module holds its
        // text: nobody need convert 10 MB back to learn what was just read.
        changes->Taken();
        takenBy_ = module;
        takenRevision_ = module->revision;
        SetSavePoint();
        return;
    }
    TStringList shown;
    shown.reserve(module->lines.size());
    for (const std::string& line : module->lines)
        shown.push_back(line.size() > kLongestEditableLine ? line.substr(0, kLongestEditableLine) + "..." : line);
    editor->SetLines(shown);
    editor->setReadOnly(true);
    if (context_.dialogs)
        context_.dialogs->ShowMessage(
            FillIn(FillIn("Строка %s модуля \"%s\" длиннее 1 МБ: модуль открыт только для чтения, а строка "
                          "показана не целиком. Сохранение проекта оставит модуль как есть."_cp,
                          std::to_string(at + 1)),
                   caption_));
}

void TEditorWindow::WindowActivated() {
    if (context_.activated) context_.activated(this);
    if (context_.completionTarget) context_.completionTarget(this);
    if (!context_.workspace) return;
    // The project of the window in front is the one the menu commands act
    // on: a save must never write a project the user is not looking at.
    if (context_.workspace->CurrentNumber() != tag_ && context_.workspace->Exists(tag_))
        context_.workspace->SetCurrent(tag_);
    // Runs even when the window's project no longer exists; it then names the node under whatever
    // project is current.
    context_.workspace->SetCurrentNode(context_.workspace->CurrentNumber(), caption_);
}

void TEditorWindow::TextChanged() {
    // Changes made while the editor is being filled come from the module, not the user, so they
    // mark nothing edited.
    if (editor->Filling()) return;
    edited_ = true;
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
    if (!context_.workspace) return;
    TakeText();
    context_.workspace->SetModified(tag_, true);
}

void TEditorWindow::ClearCurrentNode() {
    if (context_.workspace) context_.workspace->SetCurrentNode(context_.workspace->CurrentNumber(), "");
}

bool TEditorWindow::AskAboutText(bool windowStays) {
    if (edited_) {
        // A window with nothing edited is not asked about; it only clears the current node and
        // returns true.
        const TAnswer a = context_.dialogs->Confirm(ChangedQuestion(caption_));
        switch (a) {
            case TAnswer::Yes:
                KeepText();
                // A window that stays open holds nothing unkept any more.
                if (windowStays) MarkKept();
                break;
            case TAnswer::No:
                break;
            // Any other answer, Cancel among them, stops here, before answered is called and
            // before the node is cleared.
            default:
                return false;
        }
        if (context_.answered) context_.answered(this, a == TAnswer::Yes);
    }
    ClearCurrentNode();
    return true;
}

bool TEditorWindow::ConfirmClose() { return AskAboutText(false); }

void TEditorWindow::closeEvent(QCloseEvent* event) {
    bool close = false;
    // Guard is given the dialogs, presumably to report an error thrown while asking; close then
    // stays false and the window stays open.
    Guard(*context_.dialogs, [&] { close = ConfirmClose(); });
    if (!close) {
        event->ignore();
        return;
    }
    if (context_.closing) context_.closing(this);
    QMdiSubWindow::closeEvent(event);
}

bool ConfirmEditorText(TEditorWindow* window) { return window->AskAboutText(true); }
