/*
 * Plays the editor windows for command tests as records in `windows`, front first, kept in step
 * with the workspace through its listener notices: a rename retitles a window, and a removed file
 * or project detaches it. Windows are made or brought forward through Make and Front, which make
 * the front window's project current and its caption the current node. Texts pass between windows
 * and modules through SetText and `lines`, with `kept` and `keptRevision` marking a window whose
 * module already holds its text. Questions go through the scripted dialogs, and the host's
 * callbacks only append to `calls`.
 */
#include "tests/support/ScriptedHost.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/CodePage.h"

namespace {

bool Is(const TScriptedWindow& w, std::string_view caption, std::int32_t tag) {
    return w.caption == caption && w.tag == tag;
}

}  // namespace

// The constructor registers the host with its own workspace; this removes it again before the
// members are destroyed.
TScriptedHost::~TScriptedHost() { workspace.RemoveListener(this); }

void TScriptedHost::FileRenamed(const TProject&, const TProjectItem& file) {
    for (TScriptedWindow& w : windows)
        if (w.module == &file) w.caption = file.name;
}

// The window stays open but loses its module, so TakeEditorTexts, RefillEditor and a Yes in
// ConfirmEditorChanges pass it by.
void TScriptedHost::FileRemoving(const TProject&, const TProjectItem& file) {
    for (TScriptedWindow& w : windows)
        if (w.module == &file) w.module = nullptr;
}

void TScriptedHost::ProjectRemoving(const TProject& project) {
    for (TScriptedWindow& w : windows)
        if (w.tag == project.number) {
            w.tag = 0;
            w.module = nullptr;
        }
}

TScriptedHost::TScriptedHost() {
    workspace.AddListener(this);
    // Execute records `filter` in its asked line, so tests compare the filters as these set them.
    openDialog.filter = Cp("KESTRUN Проект|*.xml|Модуль|*.pua|Другие|*.*"_cp);
    saveDialog.filter = Cp("KESTRUN Проект|*.xml"_cp);
    saveDialog.save = true;
    host.workspace = &workspace;
    host.dialogs = &dialogs;
    host.openDialog = &openDialog;
    host.saveDialog = &saveDialog;
    host.editors = this;
    // The vocabulary sorts the tree after every parse.
    host.parseModuleText = [this](const TStringList&) { workspace.SortTree(); };
    // A fixed day, so a new project's title is the same in every run.
    host.today = [] { return std::string("14.12.2026"); };
    host.showProject = [this](int number) { calls.push_back("show " + std::to_string(number)); };
    host.writeState = [this] { calls.push_back("state"); };
    host.projectSaved = [this](int number, const std::string& fileBefore) {
        calls.push_back("saved " + std::to_string(number) + " (was " + fileBefore + ")");
    };
}

// Does nothing for a module the workspace does not have; otherwise the module's window is brought
// forward, or one is made.
void TScriptedHost::OpenModule(std::string_view name, int number) {
    if (!workspace.FindModule(number, name)) return;
    if (TScriptedWindow* w = Window(name, number))
        Front(std::size_t(w - windows.data()));
    else
        Make(name, number);
    workspace.SetCurrentNode(number, name);
}

// Makes a new window even when the module already has one, and always maximized.
void TScriptedHost::OpenNewModule(std::string_view name, int number) { Make(name, number).maximized = true; }

void TScriptedHost::OpenModuleMaximized(std::string_view name, int number) {
    OpenModule(name, number);
    if (TScriptedWindow* w = Window(name, number)) w->maximized = true;
}

void TScriptedHost::TakeEditorTexts(int number) {
    for (TScriptedWindow& w : windows) {
        const TProjectItem* m = w.tag == number ? w.module : nullptr;
        // Skips other projects' windows, detached ones, and those whose module still holds their
        // text at the revision recorded: a window kept at revision 3 whose module is now at 4
        // gives its text again.
        if (!m || (w.kept && w.keptRevision == m->revision)) continue;
        workspace.SetText(*m, w.text);
        w.kept = true;
        // Read after SetText, so the recorded revision is the one that the write left.
        w.keptRevision = m->revision;
    }
}

void TScriptedHost::EditorTextsSaved(int number) {
    for (TScriptedWindow& w : windows)
        if (w.tag == number && w.module) w.edited = false;
}

// One window with typed text whose question is not answered Yes stops the whole close: no window
// goes and false is returned.
bool TScriptedHost::CloseRemovedModule(const TProjectItem& module) {
    // As the real window: typed text is asked about before it goes.
    for (const TScriptedWindow& w : windows)
        if (w.module == &module && w.edited &&
            host.dialogs->Confirm(
                FillIn("Текст \"%s\" изменен. Удалить модуль вместе с изменениями?"_cp, module.name)) != TAnswer::Yes)
            return false;
    std::erase_if(windows, [&](const TScriptedWindow& w) { return w.module == &module; });
    return true;
}

bool TScriptedHost::CloseProjectEditors(int number) {
    calls.push_back("project editors " + std::to_string(number));
    // With editorsClose false nothing closes, as if a window's question was cancelled.
    if (!editorsClose) return false;
    std::erase_if(windows, [&](const TScriptedWindow& w) { return w.tag == number; });
    return true;
}

bool TScriptedHost::EditorHoldsUnsavedText(const TProjectItem& module) const {
    // Only the front-most window of the module decides; a module without a window holds no unsaved
    // text.
    for (const TScriptedWindow& w : windows)
        if (w.module == &module) return w.edited;
    return false;
}

void TScriptedHost::AskAgain(const TProjectItem& module) {
    for (TScriptedWindow& w : windows)
        if (w.module == &module) w.edited = true;
}

// Only the front-most window of the module is refilled, and its text then counts as kept at the
// module's current revision.
void TScriptedHost::RefillEditor(const TProjectItem& module) {
    for (TScriptedWindow& w : windows)
        if (w.module == &module) {
            calls.push_back("refill " + w.caption + "/" + std::to_string(w.tag));
            w.text = module.lines;
            w.edited = false;
            w.kept = true;
            w.keptRevision = module.revision;
            return;
        }
}

bool TScriptedHost::FrontProjectEditor(int number) {
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (windows[i].tag == number) {
            Front(i);
            return true;
        }
    return false;
}

bool TScriptedHost::ConfirmEditorChanges() {
    calls.push_back("editors asked");
    // Without windowsAsk no question is put, and editorsClose stands for the outcome.
    if (!windowsAsk) return editorsClose;
    for (TScriptedWindow& w : windows) {
        if (!w.edited) continue;
        const TAnswer a = host.dialogs->Confirm(FillIn("Текст \"%s\" изменен. Сохранить?"_cp, w.caption));
        // Cancel ends at once, but a Yes given to an earlier window has already reached its
        // module.
        if (a == TAnswer::Cancel) return false;
        // No leaves the window edited.
        if (a != TAnswer::Yes) continue;
        if (w.module) {
            workspace.SetText(*w.module, w.text);
            w.kept = true;
            w.keptRevision = w.module->revision;
            workspace.SetModified(w.tag, true);
        }
        w.edited = false;
    }
    return true;
}

void TScriptedHost::CloseEditorsUnasked() {
    calls.push_back("editors closed");
    windows.clear();
}

TScriptedWindow* TScriptedHost::Window(std::string_view caption, std::int32_t tag) {
    for (TScriptedWindow& w : windows)
        if (Is(w, caption, tag)) return &w;
    return nullptr;
}

TScriptedWindow& TScriptedHost::Type(std::string_view caption, std::int32_t tag, TStringList text) {
    OpenModule(caption, tag);
    TScriptedWindow* w = Window(caption, tag);
    // Throws when no window for the module exists afterwards, as OpenModule makes none for a
    // module the workspace lacks.
    if (!w) throw std::logic_error("no module " + std::string(caption));
    w->text = std::move(text);
    w->edited = true;
    // The typed text is not yet in the module, so TakeEditorTexts will pass it on.
    w->kept = false;
    return *w;
}

std::vector<std::string> TScriptedHost::Windows() const {
    std::vector<std::string> out;
    for (const TScriptedWindow& w : windows) out.push_back(w.caption + "/" + std::to_string(w.tag));
    return out;
}

std::vector<std::string> TScriptedHost::Asked() { return std::exchange(dialogs.asked, {}); }
std::vector<std::string> TScriptedHost::Calls() { return std::exchange(calls, {}); }

TScriptedWindow& TScriptedHost::Front(std::size_t index) {
    // Moves the window at `index` to the front and keeps the others' order: for A B C and index 2
    // the order becomes C A B.
    std::rotate(windows.begin(), windows.begin() + std::ptrdiff_t(index), windows.begin() + std::ptrdiff_t(index) + 1);
    TScriptedWindow& w = windows.front();
    // The project of the window in front is the current one.
    if (workspace.CurrentNumber() != w.tag && workspace.Exists(w.tag)) workspace.SetCurrent(w.tag);
    // A window whose project is gone leaves the current project as it is, yet its caption still
    // becomes that project's node.
    workspace.SetCurrentNode(workspace.CurrentNumber(), w.caption);
    return w;
}

TScriptedWindow& TScriptedHost::Make(std::string_view caption, std::int32_t tag) {
    TScriptedWindow w;
    w.caption = std::string(caption);
    w.tag = tag;
    // Without the module the window is empty and detached; with it, it shows the module's lines
    // and counts as kept, since `kept` starts true.
    if (const TProjectItem* m = workspace.FindModule(tag, caption)) {
        w.module = m;
        w.text = m->lines;
        w.keptRevision = m->revision;
    }
    windows.insert(windows.begin(), std::move(w));
    return Front(0);
}
