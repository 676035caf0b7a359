#pragma once
// What the quest panels share: the texts of a project's modules as the user
// sees them, and jumping to a line of a module.

#include <deque>
#include <optional>
#include <string>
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
// The place the user was at (the front window's caret) is kept for going
// back.
void OpenModuleAt(TWorkspace& workspace, TEditorWindows& windows, int number, std::string_view name, int line,
                  int column = 0, int length = 0);

// Going back and forward through the places jumps left (go to declaration,
// the outline, the results of a find in project, the room map): a browser's
// history of places.
struct TPlace {
    int number = 0;      // the project
    std::string module;  // the module's name (code page)
    int line = 0, column = 0;
};
class TPlaceHistory {
public:
    // A jump leaves `from`: it can be gone back to; what lay ahead is dropped.
    void Leaving(TPlace from);
    // Where Back and Forward lead from `here`; nothing at either end.
    std::optional<TPlace> Back(TPlace here);
    std::optional<TPlace> Forward(TPlace here);

private:
    std::vector<TPlace> back_, forward_;
};
// The program's one, which OpenModuleAt feeds.
TPlaceHistory& JumpHistory();
// The front editor window's place; nothing without one.
std::optional<TPlace> FrontPlace(const TEditorWindows& windows);
// Goes to a place without recording a jump; false when its module is gone.
bool GoToPlace(TWorkspace& workspace, TEditorWindows& windows, const TPlace& place);
