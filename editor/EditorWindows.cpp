#include "editor/EditorWindows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "workspace/Workspace.h"

TEditorWindows::TEditorWindows(QMdiArea* area, TEditorContext context) : area_(area), context_(std::move(context)) {
    context_.activated = [this](TEditorWindow* w) { Activated(w); };
    context_.closing = [this](TEditorWindow* w) { Closing(w); };
    // Qt's own choice after a close then matches ours; the choice is still
    // made by us (BringRecentToFront), Qt's is only what shows meanwhile.
    area_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (auto* w = qobject_cast<TEditorWindow*>(sub)) w->WindowActivated();
    });
    if (context_.workspace) context_.workspace->AddListener(this);
}

TEditorWindows::~TEditorWindows() {
    if (context_.workspace) context_.workspace->RemoveListener(this);
}

void TEditorWindows::FileAdded(const TProject& project, const TProjectItem& file) {
    // A window made for a name before its module was listed shows it now.
    if (file.group == TGroup::Content) return;
    for (TEditorWindow* w : Windows())
        if (!w->Module() && w->Tag() == project.number && w->Caption() == file.name) {
            w->Bind(&file, project.number, file.name);
            return;
        }
}

void TEditorWindows::FileRenamed(const TProject&, const TProjectItem& file) {
    // Renamed where it stands: a rename in the tree brings no window forward.
    for (TEditorWindow* w : Windows())
        if (w->Module() == &file) {
            w->Rename(file.name);
            if (context_.renamed) context_.renamed(w);
        }
}

void TEditorWindows::FileRemoving(const TProject&, const TProjectItem& file) {
    for (TEditorWindow* w : Windows())
        if (w->Module() == &file) w->Bind(nullptr, w->Tag(), w->Caption());
}

void TEditorWindows::ProjectRemoving(const TProject& project) {
    // Windows that stayed open (their close was cancelled) lose their
    // project, so their text can never reach a module of a later project
    // that gets the same number and name.
    for (TEditorWindow* w : Windows())
        if (w->Tag() == project.number) w->Bind(nullptr, 0, w->Caption());
}

TEditorWindow* TEditorWindows::WindowOf(const TProjectItem* module) const {
    if (!module) return nullptr;
    for (TEditorWindow* w : Windows())
        if (w->Module() == module) return w;
    return nullptr;
}

std::vector<TEditorWindow*> TEditorWindows::WindowsOf(int number) const {
    std::vector<TEditorWindow*> out;
    for (TEditorWindow* w : Windows())
        if (w->Tag() == number) out.push_back(w);
    return out;
}

const TStringList& TEditorWindows::TextAsSeen(const TProjectItem& module, TStringList& held) const {
    // A window untouched since its text was last taken holds what its module
    // holds: a 10 MB module is not copied again on every Enter.
    if (TEditorWindow* w = WindowOf(&module); w && !w->ModuleHoldsText()) {
        held = w->editor->Lines();
        return held;
    }
    return module.lines;
}

std::vector<TEditorWindow*> TEditorWindows::Windows() const {
    std::vector<TEditorWindow*> out;
    out.reserve(order_.size());
    for (const auto& w : order_)
        if (w) out.push_back(w);
    return out;
}

void TEditorWindows::Walk(int step) {
    if (walk_.empty()) {
        for (TEditorWindow* w : Windows()) walk_.emplace_back(w);
        walkAt_ = 0;
        // The walk ends when Ctrl goes up, wherever the focus is then.
        qApp->installEventFilter(this);
    }
    std::erase_if(walk_, [](const QPointer<TEditorWindow>& w) { return w.isNull(); });
    if (walk_.size() < 2) return EndWalk();
    const auto n = walk_.size();
    walkAt_ = (walkAt_ + (step < 0 ? n - 1 : 1)) % n;
    area_->setActiveSubWindow(walk_[walkAt_]);
}

void TEditorWindows::EndWalk() {
    if (walk_.empty()) return;
    qApp->removeEventFilter(this);
    TEditorWindow* chosen = walkAt_ < walk_.size() ? walk_[walkAt_].data() : nullptr;
    walk_.clear();
    if (chosen) Activated(chosen);
}

bool TEditorWindows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Control)
        EndWalk();
    else if (event->type() == QEvent::ApplicationDeactivate)
        EndWalk();
    return QObject::eventFilter(watched, event);
}

void TEditorWindows::Activated(TEditorWindow* window) {
    // Between the close of the front window and BringRecentToFront, what Qt
    // activates on its own does not count as the user's choice; nor do the
    // windows a walk passes on its way.
    if (frontPending_ || !walk_.empty()) return;
    auto it = std::find(order_.begin(), order_.end(), window);
    if (it != order_.end()) order_.erase(it);
    order_.insert(order_.begin(), window);
}

void TEditorWindows::Closing(TEditorWindow* window) {
    const bool front = !order_.empty() && order_.front() == window;
    // Gone from the order at once, though Qt destroys it a little later.
    order_.erase(std::remove(order_.begin(), order_.end(), window), order_.end());
    if (front && !frontPending_) {
        // The window is still on screen until its close handler returns; the
        // next one comes to the front once it is gone.
        frontPending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { BringRecentToFront(); }, Qt::QueuedConnection);
    }
}

void TEditorWindows::BringRecentToFront() {
    if (!frontPending_) return;  // the program has brought a window to the front since
    frontPending_ = false;
    const std::vector<TEditorWindow*> windows = Windows();
    if (windows.empty()) return;
    TEditorWindow* next = windows.front();
    // The current project and its module follow the window in front.
    TWorkspace& ws = *context_.workspace;
    if (ws.Exists(next->Tag())) ws.SetCurrent(next->Tag());
    BringToFront(next);
}

void TEditorWindows::BringToFront(TEditorWindow* window) {
    frontPending_ = false;  // a window chosen by the program wins over the one after a close
    window->show();
    if (area_->activeSubWindow() == window)
        window->WindowActivated();  // already in front: it counts as activated
    else
        area_->setActiveSubWindow(window);
}

TEditorWindow* TEditorWindows::FindEditorWindow(std::string_view caption, int tag, bool create) {
    const TProjectItem* module =
        tag >= 0 && context_.workspace ? context_.workspace->FindModule(tag, caption) : nullptr;
    TEditorWindow* found = WindowOf(module);
    // Without a module (any project's, or one made without a module), the
    // caption tells.
    for (TEditorWindow* w : Windows())
        if (!found && (tag < 0 || !w->Module()) && w->Caption() == caption && (tag < 0 || w->Tag() == tag)) found = w;
    if (found) {
        BringToFront(found);
        return found;
    }
    if (!create) return nullptr;
    auto* w = new TEditorWindow(context_);
    // The program's icon, not the toolkit's, also where a maximised window
    // shows it in the menu bar.
    w->setWindowIcon(area_->window()->windowIcon());
    w->Bind(module, tag >= 0 ? tag : 0, caption);
    order_.push_back(w);
    area_->addSubWindow(w);
    BringToFront(w);
    if (context_.completionTarget) context_.completionTarget(w);
    return w;
}

void TEditorWindows::OpenModule(std::string_view name, int number) {
    TWorkspace& ws = *context_.workspace;
    if (!ws.FindModule(number, name)) return;
    // Only a new window takes the stored text: an open one holds the user's
    // text, even when he has emptied it.
    TEditorWindow* w = FindEditorWindow(name, number, false);
    if (!w) {
        w = FindEditorWindow(name, number, true);
        w->FillFromModule();  // activation handlers may have touched the workspace: looked up again
    }
    ws.SetCurrentNode(number, name);
}

void TEditorWindows::OpenNewModule(std::string_view name, int number) {
    if (TEditorWindow* w = FindEditorWindow(name, number, true)) w->showMaximized();
}

void TEditorWindows::OpenModuleMaximized(std::string_view name, int number) {
    OpenModule(name, number);
    if (TEditorWindow* w = FindEditorWindow(name, number, true)) w->showMaximized();
}

void TEditorWindows::TakeEditorTexts(int number) {
    for (TEditorWindow* w : WindowsOf(number)) w->TakeText();
}

void TEditorWindows::EditorTextsSaved(int number) {
    for (TEditorWindow* w : WindowsOf(number))
        if (w->Module()) w->MarkKept();
}

bool TEditorWindows::CloseRemovedModule(const TProjectItem& module) {
    TEditorWindow* w = WindowOf(&module);
    if (!w) return true;
    if (w->Edited() && context_.dialogs->Confirm(FillIn("Текст \"%s\" изменен. Удалить модуль вместе с изменениями?"_cp,
                                                        module.name)) != TAnswer::Yes)
        return false;
    // The text goes with the module: nothing is left to ask about or to
    // recover.
    if (w->Edited() && context_.answered) context_.answered(w, false);
    w->MarkKept();
    w->close();
    return true;
}

bool TEditorWindows::EditorHoldsUnsavedText(const TProjectItem& module) const {
    const TEditorWindow* w = WindowOf(&module);
    return w && w->Edited();
}

void TEditorWindows::AskAgain(const TProjectItem& module) {
    if (TEditorWindow* w = WindowOf(&module)) w->MarkEdited();
}

void TEditorWindows::RefillEditor(const TProjectItem& module) {
    TEditorWindow* w = WindowOf(&module);
    if (!w) return;
    int line = 0, index = 0;
    w->editor->getCursorPosition(&line, &index);
    const int top = w->editor->firstVisibleLine();
    w->FillFromModule();
    w->MarkKept();
    line = std::min(line, std::max(0, w->editor->lines() - 1));
    w->editor->setCursorPosition(line, std::min(index, w->editor->lineLength(line)));
    w->editor->setFirstVisibleLine(top);
}

bool TEditorWindows::FrontProjectEditor(int number) {
    const std::vector<TEditorWindow*> windows = WindowsOf(number);
    if (windows.empty()) return false;
    BringToFront(windows.front());
    return true;
}

void TEditorWindows::CloseEditorsUnasked() {
    for (TEditorWindow* w : Windows()) w->MarkKept();
    CloseAllEditors();
}

void TEditorWindows::CloseAllEditors() {
    for (TEditorWindow* w : Windows()) w->close();
}

bool TEditorWindows::ConfirmEditorChanges() {
    for (TEditorWindow* w : Windows())
        if (!ConfirmEditorText(w)) return false;
    return true;
}

bool TEditorWindows::CloseProjectEditors(int number) {
    bool all = true;
    for (TEditorWindow* w : Windows())
        if (w->Tag() == number && !w->close()) all = false;
    return all;
}

void TEditorWindows::Zoom(int step) {
    zoom_ = step == 0 ? 0 : std::clamp(zoom_ + step, -10, 20);
    for (TEditorWindow* w : Windows()) w->editor->zoomTo(zoom_);
}

void TEditorWindows::ApplyZoom(TEditorWindow* window) const {
    if (window && zoom_ != int(window->editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM)))
        window->editor->zoomTo(zoom_);
}
