/*
 * Collects a project's module texts for the quest panels and moves the caret to a place in a
 * module, keeping a back and forward history of such jumps. CollectProjectTexts fills a
 * TProjectTexts whose module entries may point into its own `held` deque, so that struct must
 * outlive every reader of those entries. OpenModuleAt records the front window's place in the one
 * JumpHistory and then calls Open. GoToPlace calls Open without recording anything. Open makes the
 * project current if needed, opens the module and places and selects at the caret.
 */
#include "quest/QuestNavigation.h"

#include <QMdiArea>
#include <map>
#include <string>

#include "editor/ChangedLines.h"
#include "editor/EditorWindow.h"
#include "editor/EditorWindows.h"
#include "workspace/Workspace.h"

// Reset first, so a project that is not found leaves number 0 and no modules.
void CollectProjectTexts(const TWorkspace& workspace, const TEditorWindows& windows, int number, TProjectTexts& out) {
    out.number = 0;
    out.modules.clear();
    out.held.clear();
    const TProject* p = workspace.Find(number);
    if (!p) return;
    out.number = number;
    for (const TProjectItem* module : p->Modules()) {
        TStringList held;
        const TStringList* lines = &windows.TextAsSeen(*module, held);
        // When TextAsSeen filled `held`, the list is moved into the deque, because a deque's
        // push_back keeps earlier elements where they are, so the pointers stored for earlier
        // modules stay valid.
        if (lines == &held) {
            out.held.push_back(std::move(held));
            lines = &out.held.back();
        }
        out.modules.push_back({module->name, lines});
    }
}

namespace {

void Open(TWorkspace& workspace, TEditorWindows& windows, int number, std::string_view name, int line, int column,
          int length);

}  // namespace

// The check compares project, module and line but not column, so two places on one line count as
// one.
void TPlaceHistory::Leaving(TPlace from) {
    // A jump to where the user stands already adds nothing to go back to.
    if (!back_.empty() && back_.back().number == from.number && back_.back().module == from.module &&
        back_.back().line == from.line)
        back_.pop_back();
    back_.push_back(std::move(from));
    // At most 100 places are kept; the oldest is dropped first.
    if (back_.size() > 100) back_.erase(back_.begin());
    forward_.clear();
}

// `here` goes onto the forward list, so a Forward right after this Back returns to it.
std::optional<TPlace> TPlaceHistory::Back(TPlace here) {
    if (back_.empty()) return std::nullopt;
    TPlace to = std::move(back_.back());
    back_.pop_back();
    forward_.push_back(std::move(here));
    return to;
}

std::optional<TPlace> TPlaceHistory::Forward(TPlace here) {
    if (forward_.empty()) return std::nullopt;
    TPlace to = std::move(forward_.back());
    forward_.pop_back();
    back_.push_back(std::move(here));
    return to;
}

TPlaceHistory& JumpHistory() {
    // A function-local static: created on first use and shared by every caller.
    static TPlaceHistory history;
    return history;
}

std::optional<TPlace> FrontPlace(const TEditorWindows& windows) {
    auto* w = qobject_cast<TEditorWindow*>(windows.Area()->currentSubWindow());
    // Only editor windows with a module make a place; any other front window gives nothing.
    if (!w || !w->Module()) return std::nullopt;
    TPlace place{w->Tag(), w->Caption(), 0, 0};
    w->editor->CaretXY(place.line, place.column);
    return place;
}

bool GoToPlace(TWorkspace& workspace, TEditorWindows& windows, const TPlace& place) {
    if (!workspace.FindModule(place.number, place.module)) return false;
    Open(workspace, windows, place.number, place.module, place.line, place.column, 0);
    return true;
}

void OpenModuleAt(TWorkspace& workspace, TEditorWindows& windows, int number, std::string_view name, int line,
                  int column, int length) {
    if (!workspace.FindModule(number, name)) return;
    // The place is recorded only after the module is known to exist, so a jump that cannot happen
    // leaves the history unchanged.
    if (auto here = FrontPlace(windows)) JumpHistory().Leaving(std::move(*here));
    Open(workspace, windows, number, name, line, column, length);
}

namespace {

void Open(TWorkspace& workspace, TEditorWindows& windows, int number, std::string_view name, int line, int column,
          int length) {
    if (number != workspace.CurrentNumber()) {
        if (const TProject* c = workspace.Current()) workspace.SetCurrentNode(c->number, "");
        workspace.SetCurrent(number);
    }
    windows.OpenModule(name, number);
    TEditorWindow* w = windows.FindEditorWindow(name, number, false);
    // OpenModule may have opened nothing; then there is no caret to move.
    if (!w) return;
    TSynEdit* e = w->editor;
    e->SetCaretXY(line, column);
    if (length > 0) {
        const long start = e->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
        // SCI_POSITIONRELATIVE counts characters, not bytes, so `length` characters are selected
        // even where one character takes several bytes.
        const long end = e->SendScintilla(QsciScintilla::SCI_POSITIONRELATIVE, start, long(length));
        // The caret at the hit's start, as Find leaves it.
        e->SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(end), start);
    }
    // Run after the selection is set, so the line is scrolled into view where the caret now
    // stands.
    e->ensureLineVisible(line);
    e->setFocus();
}

}  // namespace
