#pragma once
// What the quest panels share: the texts of a project's modules as the user
// sees them, and jumping to a line of a module.

#include <deque>
#include <string_view>
#include <vector>

#include "quest/QuestIndex.h"

class TEditorWindows;
class TWorkspace;

// A project's module texts, main group first, then the modules, in tree
// order; where a window of the module is open, the editor's text.
struct TProjectTexts {
    int number = 0;                     // the project's number; 0: no project
    std::vector<TQuestModule> modules;  // names and texts
    std::deque<TStringList> held;       // the editors' texts the modules point into
};
void CollectProjectTexts(const TWorkspace& workspace, const TEditorWindows& windows, int number, TProjectTexts& out);

// Opens a module of a project as a double click in the tree does (making the
// project current), then selects `length` characters at `line`, `column`
// (0-based) and gives the editor the focus. A module that is gone: nothing.
void OpenModuleAt(TWorkspace& workspace, TEditorWindows& windows, int number, std::string_view name, int line,
                  int column = 0, int length = 0);
