/*
 * Registers the find commands with the action registry. Each one has an id, a menu text, keys, a
 * menu place and a position. The run and check callbacks keep references to findReplace,
 * projectSearch and windows, so those objects must outlive the registry's actions. The front
 * editor window is looked up only when the project search runs.
 */
#include "find/FindActions.h"

#include <QMdiArea>

#include "editor/EditorWindows.h"
#include "find/FindReplace.h"
#include "find/ProjectSearch.h"
#include "platform/Actions.h"

void AddFindActions(TActionRegistry& registry, TFindReplace& findReplace, TProjectSearch& projectSearch,
                    TEditorWindows& windows) {
    registry.Add({.id = "find.find",
                  .text = "&Поиск",
                  .keys = {"Ctrl+F"},
                  .place = "edit",
                  .position = 200,
                  .help = "поиск",
                  .run = [&findReplace] { findReplace.ShowFind(); }});
    registry.Add({.id = "find.replace",
                  .text = "&Замена",
                  .keys = {"Ctrl+H"},
                  .place = "edit",
                  .position = 201,
                  .help = "замена",
                  .run = [&findReplace] { findReplace.ShowReplace(); }});
    registry.Add({.id = "find.inProject",
                  .text = "На&йти в проекте",
                  .keys = {"Ctrl+Shift+F"},
                  .place = "edit",
                  .position = 210,
                  .help = "найти в проекте",
                  .run = [&projectSearch, &windows] {
                      // The selection of the front editor, when it is a
                      // part of one line, is what the user wants to find.
                      QString text;
                      // With no front subwindow, or one that is not an editor window, the cast
                      // yields null. The prompt then opens with an empty text, as it does for a
                      // selection spanning lines.
                      if (auto* w = qobject_cast<TEditorWindow*>(windows.Area()->currentSubWindow()))
                          if (w->editor->hasSelectedText() && !w->editor->selectedText().contains(QLatin1Char('\n')))
                              text = w->editor->selectedText();
                      projectSearch.Prompt(text);
                  }});
    // F3 searches forward from the last hit, or from the caret when there is none. With an empty
    // find text it opens the Find dialog instead.
    registry.Add({.id = "find.next",
                  .text = "Найти &далее",
                  .keys = {"F3"},
                  .place = "edit",
                  .position = 214,
                  .needs = kNeedsNothing,
                  .help = "найти далее",
                  .run = [&findReplace] { findReplace.FindAgain(false); }});
    // Shift+F3 goes to the last hit before where the user stands. With none before, it wraps to
    // the last hit of the text.
    registry.Add({.id = "find.previous",
                  .text = "Найти п&редыдущее",
                  .keys = {"Shift+F3"},
                  .place = "edit",
                  .position = 215,
                  .needs = kNeedsNothing,
                  .help = "найти предыдущее",
                  .run = [&findReplace] { findReplace.FindAgain(true); }});
    // A toggle with no run: its check mark follows the panel's visibility, and setting it shows or
    // hides the panel.
    registry.Add({.id = "view.projectSearch",
                  .text = "&Поиск в проекте",
                  .place = "view",
                  .position = 12,
                  .needs = kNeedsNothing,
                  .checked = [&projectSearch] { return !projectSearch.isHidden(); },
                  .set = [&projectSearch](bool on) { projectSearch.setVisible(on); }});
}
