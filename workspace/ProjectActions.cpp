/*
 * Registers the project menu, its module, content and recent-projects submenus, and the tree's
 * pop-up items with the registry. Opening, saving and closing go through the callbacks in
 * TProjectActions, which each lambda holds its own copy of. Creating and adding modules and adding
 * content call the commands directly on the host. The recent list is built again each time its
 * menu opens, and each pop-up item's `shown` looks at the tree's selected node at that moment.
 */
#include "workspace/ProjectActions.h"

#include <filesystem>

#include "platform/Actions.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"

void AddProjectActions(TActionRegistry& registry, TProjectActions a) {
    // `a.host` must not be null. The lambdas capture the host object by reference, so it must
    // outlive every registered item.
    TCommandHost& host = *a.host;
    registry.AddMenu({"project", "&Проект", 10});
    registry.AddMenu({"project/module", "&Модуль", 15, kNeedsProject});
    registry.AddMenu({"project/content", "Кон&тент", 16, kNeedsProject});
    registry.Add({.id = "project.new",
                  .text = "&Новый",
                  .keys = {"Ctrl+N"},
                  .place = "project",
                  .position = 10,
                  .help = "новый проект",
                  .run = [&host] {
                      // BrowseFolder gives nothing when the user cancels, and then no project is
                      // made.
                      if (auto folder = host.dialogs->BrowseFolder()) NewProject(host, *folder);
                  }});
    registry.Add({.id = "project.open",
                  .text = "&Открыть",
                  .keys = {"Ctrl+O"},
                  .place = "project",
                  .position = 11,
                  .help = "открыть проект",
                  .run = [&host, open = a.openFile] {
                      // Project files, in the folder of the project the user works in.
                      TFileDialog& dialog = *host.openDialog;
                      // The dialog belongs to the host and keeps its fields between runs, so the
                      // filter is set back to the first one each time. Without a current project,
                      // initialDir stays as the last run left it.
                      dialog.filterIndex = 0;
                      if (const TProject* p = host.workspace->Current()) dialog.initialDir = p->dir;
                      if (!host.dialogs->Execute(dialog)) return;
                      open(dialog.fileName);
                  }});
    registry.Add({.id = "project.save",
                  .text = "&Сохранить",
                  .keys = {"Ctrl+S"},
                  .place = "project",
                  .position = 13,
                  .needs = kNeedsIdle | kNeedsProject,
                  .help = "сохранить проект",
                  .run = [&host, save = a.saveProject] {
                      // The project is passed by number, and its own filename goes with it. A
                      // callback that honours its contract asks for a name when that filename is
                      // empty.
                      if (const TProject* p = host.workspace->Current()) save(p->number, p->filename);
                  }});
    registry.Add({.id = "project.saveAs",
                  .text = "Сохранить &как",
                  .keys = {"Ctrl+Shift+S"},
                  .place = "project",
                  .position = 14,
                  .needs = kNeedsIdle | kNeedsProject,
                  .help = "сохранить проект как",
                  .run = [&host, save = a.saveProject] {
                      // The empty path always makes the save ask for a name, which is what makes
                      // this Save As.
                      if (const TProject* p = host.workspace->Current()) save(p->number, std::string());
                  }});
    registry.Add({.id = "module.create", .text = "&Создать", .place = "project/module", .position = 10, .run = [&host] {
                      CreateModule(host);
                  }});
    registry.Add({.id = "module.add", .text = "&Добавить", .place = "project/module", .position = 11, .run = [&host] {
                      AddModule(host);
                  }});
    registry.Add({.id = "content.add", .text = "&Добавить", .place = "project/content", .position = 10, .run = [&host] {
                      AddContent(host);
                  }});
    // The recent project files, as they are when the menu opens; one gone
    // since is said so and dropped from the list.
    registry.AddMenu({"project/recent", "Н&едавние проекты", 12, kNeedsNothing});
    // Called each time the menu opens, so files added or forgotten since then show up.
    registry.AddList({"project/recent", 10, [&host, open = a.openFile] {
                          std::vector<TMenuListItem> items;
                          // Returning no items here also guards every `host.workspace` use inside
                          // the item lambdas that this call builds.
                          if (!host.workspace) return items;  // while the window is being built
                          int n = 0;
                          for (const std::string& file : host.workspace->Recent()) {
                              std::string text = PathForMessage(file);
                              // An "&" of a path is a letter, not the item's mnemonic.
                              for (std::size_t at = 0; (at = text.find('&', at)) != std::string::npos; at += 2)
                                  text.insert(at, 1, '&');
                              // Only the first nine entries get a digit mnemonic, because n starts
                              // at 1 and `++n < 10` fails from the tenth on. For example, the
                              // third entry "a&b" becomes "&3 a&&b".
                              if (++n < 10) text = "&" + std::to_string(n) + " " + text;
                              // The text is converted from the code page to UTF-8 for the menu.
                              items.push_back({codepage::ToUtf8(text), false,
                                               [&host, open, file] {
                                                   std::error_code ec;
                                                   // The check runs at the click, not when the menu is
                                                   // built. The error_code form never throws, and a
                                                   // path that is gone or is a folder both count as no
                                                   // file.
                                                   if (!std::filesystem::is_regular_file(file, ec)) {
                                                       host.workspace->ForgetRecent(file);
                                                       host.dialogs->ShowMessage(FillIn(
                                                           "Файла проекта \"%s\" больше нет: он убран из списка."_cp,
                                                           PathForMessage(file)));
                                                       return;
                                                   }
                                                   // Goes through the openFile callback, so a project
                                                   // that is open already comes to the front.
                                                   open(file);
                                               },
                                               false});
                          }
                          return items;
                      }});
    registry.Add({.id = "project.close",
                  .text = "&Закрыть проект",
                  .place = "project",
                  .position = 17,
                  .needs = kNeedsIdle | kNeedsProject,
                  .help = "закрыть текущий проект",
                  .run = [&host, close = a.closeProject] {
                      if (const TProject* p = host.workspace->Current()) close(p->number);
                  }});
    registry.Add({.id = "project.properties",
                  .text = "Сво&йства",
                  .place = "project",
                  .position = 18,
                  .needs = kNeedsIdle | kNeedsProject,
                  .run = a.showProperties});

    // The tree's pop-up: what it offers depends on the node under it. A
    // group or file of a project that is not current leaves the items as
    // the last pop-up showed them.
    auto node = a.selection;
    // Gives three answers. It is false with no node or on a root. It is nothing for a node of a
    // project that is not current. Otherwise it is true only when the node's group matches, and
    // since a File node carries its group, a module file shows the module items too.
    auto inCurrent = [node, &host](TGroup group) -> std::optional<bool> {
        const TNode s = node();
        if (s.kind == TNode::None) return false;
        if (s.kind == TNode::Root) return false;
        // Returning nothing keeps the items as the last pop-up left them.
        if (s.project != host.workspace->CurrentNumber()) return std::nullopt;
        return s.group == group;
    };
    registry.AddMenu({"tree", "", 0});
    registry.Add({.id = "tree.addContent",
                  .text = "Добавить",
                  .place = "tree",
                  .position = 10,
                  .run = [&host] { AddContent(host); },
                  .shown = [inCurrent] { return inCurrent(TGroup::Content); }});
    registry.Add({.id = "tree.createModule",
                  .text = "Создать",
                  .place = "tree",
                  .position = 11,
                  .run = [&host] { CreateModule(host); },
                  .shown = [inCurrent] { return inCurrent(TGroup::Modules); }});
    registry.Add({.id = "tree.addModule",
                  .text = "Добавить",
                  .place = "tree",
                  .position = 12,
                  .run = [&host] { AddModule(host); },
                  .shown = [inCurrent] { return inCurrent(TGroup::Modules); }});
    registry.Add({.id = "tree.closeProject",
                  .text = "Закрыть",
                  .place = "tree",
                  .position = 13,
                  .run =
                      [node, &host, close = a.closeProject] {
                          // "Закрыть" on a project's root: that project goes,
                          // whichever is current.
                          std::int32_t number = host.workspace->CurrentNumber();
                          // Any other node, including none, closes the current project. For
                          // example, with project 2 current, "Закрыть" on the root of project 5
                          // closes 5.
                          if (const TNode s = node(); s.kind == TNode::Root) number = s.project;
                          close(number);
                      },
                  .shown = [node, &host]() -> std::optional<bool> {
                      // This item is visible only on a project's root. On a group or file of the
                      // current project it is hidden, and for another project's node it keeps its
                      // last state.
                      const TNode s = node();
                      if (s.kind == TNode::None) return false;
                      if (s.kind == TNode::Root) return true;
                      if (s.project != host.workspace->CurrentNumber()) return std::nullopt;
                      return false;
                  }});
}
