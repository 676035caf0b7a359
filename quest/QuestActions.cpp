/*
 * Registers the quest navigator's commands with the action registry and routes declaration-jump
 * failures to its status bar. The lambdas capture every object by reference, so those objects must
 * outlive the registered actions. Back and forward walk the shared jump history. Going to a line
 * asks for a number in the user's numbering, records the place being left, then moves the caret.
 * The two view entries show or hide the outline and room-map docks and report their visibility
 * through checked.
 */
#include "quest/QuestActions.h"

#include <QMdiArea>
#include <charconv>

#include "editor/EditorWindows.h"
#include "platform/Actions.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/LineNumbers.h"
#include "quest/DeclarationJump.h"
#include "quest/OutlinePanel.h"
#include "quest/QuestNavigation.h"
#include "quest/RoomMapPanel.h"

namespace {

// Without a front editor's place there is nothing to travel from. Each pass asks the history again
// from the same place; the loop ends when GoToPlace succeeds or the history returns nothing.
void Travel(TActionRegistry& registry, TWorkspace& workspace, TEditorWindows& windows, bool back) {
    const auto here = FrontPlace(windows);
    if (!here) return;
    // A place whose module is gone is passed over.
    for (;;) {
        auto to = back ? JumpHistory().Back(*here) : JumpHistory().Forward(*here);
        if (!to) {
            registry.ShowStatus(back ? "Назад идти некуда" : "Вперед идти некуда");
            return;
        }
        if (GoToPlace(workspace, windows, *to)) return;
    }
}

}  // namespace

void AddQuestActions(TActionRegistry& registry, TWorkspace& workspace, TEditorWindows& windows,
                     TDeclarationJump& declarationJump, TOutlinePanel& outline, TRoomMapPanel& roomMap,
                     TDialogs& dialogs) {
    // The reason is converted with toStdString before it reaches the status bar.
    declarationJump.notFound = [&registry](const QString& why) { registry.ShowStatus(why.toStdString()); };
    registry.Add({.id = "quest.declaration",
                  .text = "Перейти к о&бъявлению",
                  .keys = {"F12"},
                  .place = "edit",
                  .position = 211,
                  .help = "перейти к объявлению",
                  .run = [&declarationJump] { declarationJump.GoToDeclaration(); }});
    // Listed only as a key hint here; the click itself is caught by TDeclarationJump's event
    // filter.
    registry.AddKey({"Ctrl+щелчок", "перейти к объявлению", "editor", {""}});
    // Back and forward need nothing, so they stay available with no editor in front; going to a
    // line needs an idle state and a front window.
    registry.Add({.id = "quest.back",
                  .text = "&Назад",
                  .keys = {"Alt+Left"},
                  .place = "edit",
                  .position = 212,
                  .needs = kNeedsNothing,
                  .help = "назад, откуда пришел переход",
                  .run = [&registry, &workspace, &windows] { Travel(registry, workspace, windows, true); }});
    registry.Add({.id = "quest.forward",
                  .text = "Вп&еред",
                  .keys = {"Alt+Right"},
                  .place = "edit",
                  .position = 213,
                  .needs = kNeedsNothing,
                  .help = "вперед по переходам",
                  .run = [&registry, &workspace, &windows] { Travel(registry, workspace, windows, false); }});
    registry.Add({.id = "edit.goToLine",
                  .text = "Перейти к &строке...",
                  .keys = {"Ctrl+G"},
                  .place = "edit",
                  .position = 217,
                  .needs = kNeedsIdle | kNeedsFrontWindow,
                  .help = "перейти к строке",
                  .run = [&windows, &dialogs] {
                      // This is null when the front sub-window is not an editor window.
                      auto* w = qobject_cast<TEditorWindow*>(windows.Area()->currentSubWindow());
                      if (!w) return;
                      // The range is given in the user's numbering. With FirstLineNumber 1 and 50
                      // lines it is 1–50; with 0 it is 0–49.
                      const int first = FirstLineNumber(), last = w->editor->lines() - 1 + first;
                      std::string value;
                      const std::string prompt =
                          Cp("Номер строки ("_cp) + std::to_string(first) + "-" + std::to_string(last) + "):";
                      if (!dialogs.InputQuery(Cp("Перейти к строке"_cp), prompt, value)) return;
                      int number = 0;
                      // from_chars must consume the whole input. Empty text, "12a" and values that
                      // overflow int all fail; "-3" parses but falls below first.
                      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
                      if (error != std::errc() || end != value.data() + value.size() || number < first ||
                          number > last) {
                          dialogs.ShowError(Cp("Нет строки с номером \""_cp) + value + "\".");
                          return;
                      }
                      // The place being left is recorded before the caret moves, so Back returns
                      // to it.
                      if (auto here = FrontPlace(windows)) JumpHistory().Leaving(std::move(*here));
                      // This converts the user's number back to the editor's 0-based line.
                      w->editor->SetCaretXY(number - first, 0);
                      w->editor->ensureLineVisible(number - first);
                      w->editor->setFocus();
                  }});
    registry.Add({.id = "view.outline",
                  .text = "&Структура",
                  .place = "view",
                  .position = 10,
                  .needs = kNeedsNothing,
                  .checked = [&outline] { return !outline.isHidden(); },
                  .set =
                      [&outline](bool on) {
                          outline.setVisible(on);
                          if (on) outline.raise();  // its tab in front where panels share a side
                      }});
    registry.Add({.id = "view.roomMap",
                  .text = "&Карта комнат",
                  .keys = {"Ctrl+Shift+M"},
                  .place = "view",
                  .position = 11,
                  .needs = kNeedsNothing,
                  .help = "карта комнат",
                  .checked = [&roomMap] { return !roomMap.isHidden(); },
                  .set =
                      [&roomMap](bool on) {
                          roomMap.setVisible(on);
                          if (on) roomMap.raise();  // its tab in front where panels share a side
                      }});
}
