#include "quest/QuestNavigation.h"

#include <QTreeWidgetItem>
#include <map>
#include <string>

#include "editor/ChangedLines.h"
#include "editor/EditorWindow.h"
#include "editor/EditorWindows.h"
#include "workspace/ProjectList.h"

void CollectProjectTexts(const TProjectList& list, const TEditorWindows& windows, int number, TProjectTexts& out) {
    out.number = 0;
    out.modules.clear();
    out.held.clear();
    const int p = list.ProjectIndex(number);
    if (p < 0) return;
    out.number = number;
    std::map<std::string, TEditorWindow*, std::less<>> open;
    for (TEditorWindow* w : windows.Windows())
        if (w->Tag() == number) open.emplace(w->Caption(), w);  // the first in order wins, as lookups do
    const project& pr = list.projects[std::size_t(p)];
    for (QTreeWidgetItem* group : {pr.mainnode, pr.modulesnode}) {
        if (!group) continue;
        for (int i = 0; i < group->childCount(); ++i) {
            std::string label = TProjectList::NodeLabel(group->child(i));
            const TStringList* lines = nullptr;
            if (auto w = open.find(label); w != open.end()) {
                // A window untouched since the last refresh took its text
                // holds what its entry holds: a 10 MB module is not copied
                // again on every Enter.
                const int e = list.FindModuleText(label, number);
                if (e >= 0 && w->second->changes && w->second->changes->Clean()) {
                    lines = &list.memtexts[std::size_t(e)].lines;
                } else {
                    out.held.push_back(w->second->editor->Lines());
                    lines = &out.held.back();
                }
            } else if (const int e = list.FindModuleText(label, number); e >= 0) {
                lines = &list.memtexts[std::size_t(e)].lines;
            }
            out.modules.push_back({std::move(label), lines});
        }
    }
}

void OpenModuleAt(TProjectList& list, TEditorWindows& windows, int number, std::string_view name, int line,
                  int column, int length) {
    if (list.FindModuleText(name, number) < 0) return;
    if (number != list.current) {
        if (project* c = list.Current()) c->node.clear();
        list.SetCurrentProject(number);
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
