#include "quest/QuestNavigation.h"

#include <map>
#include <string>

#include "editor/ChangedLines.h"
#include "editor/EditorWindow.h"
#include "editor/EditorWindows.h"
#include "workspace/Workspace.h"

void CollectProjectTexts(const TWorkspace& workspace, const TEditorWindows& windows, int number, TProjectTexts& out) {
    out.number = 0;
    out.modules.clear();
    out.held.clear();
    const TProject* p = workspace.Find(number);
    if (!p) return;
    out.number = number;
    std::map<std::string, TEditorWindow*, std::less<>> open;
    for (TEditorWindow* w : windows.Windows())
        if (w->Tag() == number) open.emplace(w->Caption(), w);  // the first in order wins, as lookups do
    for (const TProjectItem* module : p->Modules()) {
        const TStringList* lines = &module->lines;
        if (auto w = open.find(module->name); w != open.end() && p->Module(module->name) == module) {
            // A window untouched since its text was last taken holds what
            // its module holds: a 10 MB module is not copied again on every
            // Enter.
            if (!w->second->ModuleHoldsText()) {
                out.held.push_back(w->second->editor->Lines());
                lines = &out.held.back();
            }
        }
        out.modules.push_back({module->name, lines});
    }
}

void OpenModuleAt(TWorkspace& workspace, TEditorWindows& windows, int number, std::string_view name, int line,
                  int column, int length) {
    if (!workspace.FindModule(number, name)) return;
    if (number != workspace.CurrentNumber()) {
        if (const TProject* c = workspace.Current()) workspace.SetCurrentNode(c->number, "");
        workspace.SetCurrent(number);
    }
    windows.OpenModule(name, number);
    TEditorWindow* w = windows.FindEditorWindow(name, number, false);
    if (!w) return;
    TSynEdit* e = w->editor;
    e->SetCaretXY(line, column);
    if (length > 0) {
        const long start = e->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
        const long end = e->SendScintilla(QsciScintilla::SCI_POSITIONRELATIVE, start, long(length));
        // The caret at the hit's start, as Find leaves it.
        e->SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(end), start);
    }
    e->ensureLineVisible(line);
    e->setFocus();
}
