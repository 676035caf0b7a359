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

TScriptedHost::~TScriptedHost() { workspace.RemoveListener(this); }

void TScriptedHost::FileRenamed(const TProject&, const TProjectItem& file) {
    for (TScriptedWindow& w : windows)
        if (w.module == &file) w.caption = file.name;
}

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
    openDialog.filter = Cp("KESTRUN Проект|*.xml|Модуль|*.pua|Другие|*.*"_cp);
    saveDialog.filter = Cp("KESTRUN Проект|*.xml"_cp);
    saveDialog.save = true;
    host.workspace = &workspace;
    host.dialogs = &dialogs;
    host.openDialog = &openDialog;
    host.saveDialog = &saveDialog;
    host.openModule = [this](std::string_view name, int number) {
        if (!workspace.FindModule(number, name)) return;
        if (TScriptedWindow* w = Window(name, number))
            Front(std::size_t(w - windows.data()));
        else
            Make(name, number);
        workspace.SetCurrentNode(number, name);
    };
    host.openNewModule = [this](std::string_view name, int number) { Make(name, number).maximized = true; };
    host.openModuleMaximized = [this](std::string_view name, int number) {
        host.openModule(name, number);
        if (TScriptedWindow* w = Window(name, number)) w->maximized = true;
    };
    host.takeEditorTexts = [this](int number) {
        for (TScriptedWindow& w : windows) {
            const TProjectItem* m = w.tag == number ? workspace.FindModule(number, w.caption) : nullptr;
            if (!m || (w.kept && w.keptRevision == m->revision)) continue;
            workspace.SetText(*m, w.text);
            w.kept = true;
            w.keptRevision = m->revision;
        }
    };
    host.editorTextsSaved = [this](int number) {
        for (TScriptedWindow& w : windows)
            if (w.tag == number && workspace.FindModule(number, w.caption)) w.edited = false;
    };
    host.closeRemovedModule = [this](std::string_view name, int number) {
        std::erase_if(windows, [&](const TScriptedWindow& w) { return Is(w, name, number); });
        return true;
    };
    host.closeProjectEditors = [this](int number) {
        calls.push_back("project editors " + std::to_string(number));
        if (!editorsClose) return false;
        std::erase_if(windows, [&](const TScriptedWindow& w) { return w.tag == number; });
        return true;
    };
    // The vocabulary sorts the tree after every parse.
    host.parseModuleText = [this](const TStringList&) { workspace.SortTree(); };
    host.today = [] { return std::string("14.12.2026"); };
    host.editorHoldsUnsavedText = [this](std::string_view name, int number) {
        const TScriptedWindow* w = Window(name, number);
        return w && w->edited;
    };
    host.refillEditor = [this](std::string_view name, int number) {
        calls.push_back("refill " + std::string(name) + "/" + std::to_string(number));
        TScriptedWindow* w = Window(name, number);
        const TProjectItem* m = workspace.FindModule(number, name);
        if (!w || !m) return;
        w->text = m->lines;
        w->edited = false;
        w->kept = true;
        w->keptRevision = m->revision;
    };
    host.showProject = [this](int number) { calls.push_back("show " + std::to_string(number)); };
    host.frontProjectEditor = [this](int number) {
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (windows[i].tag == number) {
                Front(i);
                return true;
            }
        return false;
    };
    host.writeState = [this] { calls.push_back("state"); };
    host.confirmEditorChanges = [this] {
        calls.push_back("editors asked");
        return editorsClose;
    };
    host.closeAllEditors = [this] {
        calls.push_back("editors closed");
        windows.clear();
    };
    host.projectSaved = [this](int number, const std::string& fileBefore) {
        calls.push_back("saved " + std::to_string(number) + " (was " + fileBefore + ")");
    };
}

TScriptedWindow* TScriptedHost::Window(std::string_view caption, std::int32_t tag) {
    for (TScriptedWindow& w : windows)
        if (Is(w, caption, tag)) return &w;
    return nullptr;
}

TScriptedWindow& TScriptedHost::Type(std::string_view caption, std::int32_t tag, TStringList text) {
    host.openModule(caption, tag);
    TScriptedWindow* w = Window(caption, tag);
    if (!w) throw std::logic_error("no module " + std::string(caption));
    w->text = std::move(text);
    w->edited = true;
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
    std::rotate(windows.begin(), windows.begin() + std::ptrdiff_t(index), windows.begin() + std::ptrdiff_t(index) + 1);
    TScriptedWindow& w = windows.front();
    // The project of the window in front is the current one.
    if (workspace.CurrentNumber() != w.tag && workspace.Exists(w.tag)) workspace.SetCurrent(w.tag);
    workspace.SetCurrentNode(workspace.CurrentNumber(), w.caption);
    return w;
}

TScriptedWindow& TScriptedHost::Make(std::string_view caption, std::int32_t tag) {
    TScriptedWindow w;
    w.caption = std::string(caption);
    w.tag = tag;
    if (const TProjectItem* m = workspace.FindModule(tag, caption)) {
        w.module = m;
        w.text = m->lines;
        w.keptRevision = m->revision;
    }
    windows.insert(windows.begin(), std::move(w));
    return Front(0);
}
