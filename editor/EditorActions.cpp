/*
 * Registers the "Правка", "Окна" and "Вид" menus and the editor's right-click menu with the action
 * registry. Each command resolves its editor when it runs or is checked, not when it is
 * registered: the "Правка" items use the first window of windows.Windows(), while the right-click
 * items use the editor the menu was opened on, or else the active sub-window's editor. The window
 * list under "Окна" is rebuilt from the open windows each time it is asked for, and window and
 * zoom commands go straight to the MDI area or to TEditorWindows.
 */
#include "editor/EditorActions.h"

#include <QMdiArea>
#include <QPointer>

#include "editor/EditorWindows.h"
#include "platform/Actions.h"
#include "platform/CodePageQt.h"
#include "workspace/Workspace.h"

namespace {

// The editor's right-click menu: its commands work on the editor it was made
// for, as QScintilla's own menu did, with the keys of the key table shown.
void AddEditorMenu(TActionRegistry& registry, TEditorWindows& windows) {
    // Looked up anew on every run or enabled check. menuEditor wins when it is set; otherwise the
    // target is the active sub-window's editor. It is nullptr when there is no active sub-window
    // or when that sub-window is not a TEditorWindow.
    auto target = [&windows]() -> TSynEdit* {
        if (windows.menuEditor) return windows.menuEditor;
        auto* w = qobject_cast<TEditorWindow*>(windows.Area()->currentSubWindow());
        return w ? w->editor : nullptr;
    };
    // The right-click menu is registered with an empty title and position 0; the items below
    // attach to it through place "editor".
    registry.AddMenu({"editor", "", 0});
    // Each entry pairs a command with its enabled test, both written for a given editor; the loop
    // wraps them so that they act on target(). The positions 10–11, 110–113 and 210 set the order
    // of the items.
    const struct {
        const char* id;
        const char* text;
        int position;
        const char* key;
        std::function<void(TSynEdit*)> run;
        std::function<bool(TSynEdit*)> enabled;
    } items[] = {
        {"editor.undo", "&Отменить", 10, "Ctrl+Z", [](TSynEdit* e) { e->undo(); },
         [](TSynEdit* e) { return e->isUndoAvailable(); }},
        {"editor.redo", "&Повторить", 11, "Ctrl+Shift+Z", [](TSynEdit* e) { e->redo(); },
         [](TSynEdit* e) { return e->isRedoAvailable(); }},
        {"editor.cut", "Вы&резать", 110, "Ctrl+X", [](TSynEdit* e) { e->cut(); },
         [](TSynEdit* e) { return !e->isReadOnly() && e->hasSelectedText(); }},
        {"editor.copy", "&Копировать", 111, "Ctrl+C", [](TSynEdit* e) { e->copy(); },
         [](TSynEdit* e) { return e->hasSelectedText(); }},
        {"editor.paste", "Вст&авить", 112, "Ctrl+V", [](TSynEdit* e) { e->paste(); },
         [](TSynEdit* e) { return !e->isReadOnly() && e->SendScintilla(QsciScintillaBase::SCI_CANPASTE); }},
        {"editor.delete", "&Удалить", 113, "Del", [](TSynEdit* e) { e->removeSelectedText(); },
         [](TSynEdit* e) { return !e->isReadOnly() && e->hasSelectedText(); }},
        {"editor.selectAll", "Выделить &все", 210, "Ctrl+A", [](TSynEdit* e) { e->selectAll(); },
         [](TSynEdit* e) { return e->length() > 0; }},
    };
    // Each wrapper copies target and its own std::function by value, because items is a local
    // array that ends when this function returns.
    for (const auto& i : items)
        registry.Add({.id = i.id,
                      .text = i.text,
                      .place = "editor",
                      .position = i.position,
                      .editorKey = i.key,
                      .run =
                          [target, run = i.run] {
                              // A null target runs nothing, and the matching enabled test returns
                              // false, so the per-editor functions are never called with nullptr.
                              if (TSynEdit* e = target()) run(e);
                          },
                      .enabled =
                          [target, enabled = i.enabled] {
                              TSynEdit* e = target();
                              return e && enabled(e);
                          }});
}

}  // namespace

void AddEditorActions(TActionRegistry& registry, TEditorWindows& windows, const TWorkspace& workspace) {
    // Menu positions 20, 30 and 40 order "Правка", "Вид" and "Окна" among the menus registered
    // through AddMenu.
    registry.AddMenu({"edit", "П&равка", 20});
    // Undo, copying, cutting and pasting are the editor's own keys; the
    // items do the same in the first window of the order, so that they are
    // not dead, and show the keys as every editor's menu does.
    auto front = [&windows]() -> TSynEdit* {
        // Read afresh on every call, so the target follows the current window order; with no
        // window open, the items do nothing and report themselves disabled.
        const std::vector<TEditorWindow*> open = windows.Windows();
        return open.empty() ? nullptr : open.front()->editor;
    };
    // The same command table as the right-click menu, but without a delete item, and with a paste
    // test that checks only read-only.
    const struct {
        const char* id;
        const char* text;
        int position;
        const char* key;
        std::function<void(TSynEdit*)> run;
        std::function<bool(TSynEdit*)> enabled;
    } edits[] = {
        {"edit.undo", "&Отменить", 10, "Ctrl+Z", [](TSynEdit* e) { e->undo(); },
         [](TSynEdit* e) { return e->isUndoAvailable(); }},
        {"edit.redo", "Пов&торить", 11, "Ctrl+Shift+Z", [](TSynEdit* e) { e->redo(); },
         [](TSynEdit* e) { return e->isRedoAvailable(); }},
        {"edit.cut", "&Вырезать", 110, "Ctrl+X", [](TSynEdit* e) { e->cut(); },
         [](TSynEdit* e) { return !e->isReadOnly() && e->hasSelectedText(); }},
        {"edit.copy", "&Копировать", 111, "Ctrl+C", [](TSynEdit* e) { e->copy(); },
         [](TSynEdit* e) { return e->hasSelectedText(); }},
        {"edit.paste", "Вст&авить", 112, "Ctrl+V", [](TSynEdit* e) { e->paste(); },
         [](TSynEdit* e) { return !e->isReadOnly(); }},
        {"edit.selectAll", "Выде&лить все", 113, "Ctrl+A", [](TSynEdit* e) { e->selectAll(); },
         [](TSynEdit* e) { return e->length() > 0; }},
    };
    // Wrapped as in AddEditorMenu: each wrapper copies front and its own functions, and a null
    // editor means nothing runs and the item is disabled.
    for (const auto& e : edits)
        registry.Add({.id = e.id,
                      .text = e.text,
                      .place = "edit",
                      .position = e.position,
                      .editorKey = e.key,
                      .run =
                          [front, run = e.run] {
                              if (TSynEdit* editor = front()) run(editor);
                          },
                      .enabled =
                          [front, enabled = e.enabled] {
                              TSynEdit* editor = front();
                              return editor && enabled(editor);
                          }});

    // The right-click menu uses the same windows object, captured by reference; windows must
    // therefore outlive the registry's actions.
    AddEditorMenu(registry, windows);

    registry.AddMenu({"windows", "&Окна", 40});
    // Fetched once; the window and list commands below capture the area pointer itself.
    QMdiArea* area = windows.Area();
    registry.Add({.id = "windows.cascade",
                  .text = "&Каскадом",
                  .place = "windows",
                  .position = 10,
                  .needs = kNeedsNothing,
                  .run = [area] { area->cascadeSubWindows(); }});
    registry.Add({.id = "windows.tile",
                  .text = "&Мозаикой",
                  .place = "windows",
                  .position = 11,
                  .needs = kNeedsNothing,
                  .run = [area] { area->tileSubWindows(); }});
    registry.Add({.id = "windows.next",
                  .text = "&Следующее окно",
                  .keys = {"Ctrl+Tab"},
                  .place = "windows",
                  .position = 12,
                  .needs = kNeedsNothing,
                  .help = "следующее окно",
                  .run = [&windows] { windows.Walk(1); }});
    // Shown as Ctrl+Shift+Tab; X delivers it as Backtab.
    registry.Add({.id = "windows.previous",
                  .text = "&Предыдущее окно",
                  .keys = {"Ctrl+Shift+Tab", "Ctrl+Shift+Backtab"},
                  .place = "windows",
                  .position = 13,
                  .needs = kNeedsNothing,
                  .help = "предыдущее окно",
                  .run = [&windows] { windows.Walk(-1); }});
    registry.Add({.id = "windows.close",
                  .text = "&Закрыть",
                  .keys = {"Ctrl+W", "Ctrl+F4"},
                  .place = "windows",
                  .position = 14,
                  .needs = kNeedsNothing,
                  .help = "закрыть окно редактора",
                  .run =
                      [area] {
                          // Only the active sub-window is closed. For an editor window, Cancel to
                          // its save question makes closeEvent ignore the close, so the window
                          // stays open.
                          if (QMdiSubWindow* w = area->currentSubWindow()) w->close();
                      },
                  .enabled = [area] { return area->currentSubWindow() != nullptr; }});
    // The open windows, as they are when the menu opens.
    registry.AddList({"windows", 110, [&windows, &workspace, area] {
                          // Built each time the list is asked for, so it shows exactly the windows
                          // open at that moment, in the order windows.Windows() gives.
                          std::vector<TMenuListItem> items;
                          // The second field of each item is true only for the active sub-window.
                          QMdiSubWindow* front = area->currentSubWindow();
                          int n = 0;
                          for (TEditorWindow* w : windows.Windows()) {
                              // Tag() is the window's project number; when Find returns nothing,
                              // the item shows the caption alone, with no project title.
                              const TProject* p = workspace.Find(w->Tag());
                              // Example: the third window, on module "A&B" of project "P", becomes
                              // "&3 A&&B — P", shown as "3 A&B — P" with 3 as its mnemonic; the
                              // tenth and later windows get no digit.
                              QString text =
                                  ToQt(w->Caption()) + (p ? QStringLiteral(" — ") + ToQt(p->title) : QString());
                              // An "&" of a name is a letter, not the item's mnemonic.
                              text.replace(QLatin1Char('&'), QStringLiteral("&&"));
                              // The first nine are reached by their digit.
                              if (++n <= 9) text = QStringLiteral("&%1 ").arg(n) + text;
                              // The QPointer turns null if the window is destroyed after the list
                              // was built; choosing the item then does nothing.
                              items.push_back({text.toStdString(), w == front, [area, w = QPointer<TEditorWindow>(w)] {
                                                   if (w) area->setActiveSubWindow(w);
                                               }});
                          }
                          return items;
                      }});

    // Zoom gets 1, -1 or 0 for larger, smaller and the normal size; what each value does is up to
    // TEditorWindows.
    registry.AddMenu({"view", "&Вид", 30});
    registry.Add({.id = "view.zoomIn",
                  .text = "К&рупнее",
                  .keys = {"Ctrl++", "Ctrl+="},
                  .place = "view",
                  .position = 210,
                  .needs = kNeedsNothing,
                  .help = "крупнее",
                  .run = [&windows] { windows.Zoom(1); }});
    registry.Add({.id = "view.zoomOut",
                  .text = "&Мельче",
                  .keys = {"Ctrl+-"},
                  .place = "view",
                  .position = 211,
                  .needs = kNeedsNothing,
                  .help = "мельче",
                  .run = [&windows] { windows.Zoom(-1); }});
    // Ctrl+0 is the editor's: it goes to bookmark 0.
    registry.Add({.id = "view.zoomReset",
                  .text = "&Обычный размер",
                  .keys = {"Ctrl+Alt+0"},
                  .place = "view",
                  .position = 212,
                  .needs = kNeedsNothing,
                  .help = "обычный размер",
                  .run = [&windows] { windows.Zoom(0); }});
}
