/*
 * Tests the main window, built in a fixture on scripted dialogs: each question the window puts is
 * recorded in dialogs.asked and answered from dialogs.answers in turn. Fixture helpers add
 * projects to the workspace, find tree nodes, select one node and read the tree pop-up's four
 * items as a string of visibility digits. The tests cover the start state, menu enabling, pop-up
 * visibility, the close questions, edit actions, menu letters, recent projects, the start hint,
 * Alt in a Latin layout and panel places. Where a change takes effect through queued events, a
 * test runs QApplication::processEvents before it checks.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <map>

#include "AppFixture.h"
#include "app/LayoutMnemonics.h"
#include "app/MainWindow.h"
#include "platform/CodePage.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

class MainWindow : public ::testing::Test {
protected:
    TScriptedDialogs dialogs;
    // Members are built in declaration order, so dialogs exists before the window's constructor
    // takes its address, and it is destroyed only after the window.
    TMainWindow mainWindow{&dialogs};

    // A project with a main module, a module and a content file, made
    // current, without an editor window.
    const TProject& AddProject(std::string_view title, bool modified = false) {
        TWorkspace& ws = mainWindow.Workspace();
        TProjectInfo info;
        info.title = std::string(title);
        const TProject& p = ws.AddProject(info);
        // The main module's name is passed through Cp, the same as in the tests that look it up,
        // so both sides get the same string.
        ws.AddFile(p.number, TGroup::Main, Cp("новый.pua"_cp));
        ws.AddFile(p.number, TGroup::Modules, "m.pua");
        ws.AddFile(p.number, TGroup::Content, "c.png");
        // Set after the files are added, so the project ends with the flag the caller asked for,
        // whatever adding files did to it.
        ws.SetModified(p.number, modified);
        // Each added project becomes current, so the last one added is current; the tests rely on
        // this when they say which project is current.
        mainWindow.SetCurrentProject(p.number);
        return p;
    }

    // The tree's nodes of a project.
    QTreeWidgetItem* Root(const TProject& p) { return mainWindow.Tree().RootNode(p.number); }
    QTreeWidgetItem* Group(const TProject& p, TGroup group) { return mainWindow.Tree().GroupNode(p.number, group); }
    // Looks the file up by name in the project first; the tree then gives that file's node.
    QTreeWidgetItem* File(const TProject& p, std::string_view name) { return mainWindow.Tree().FileNode(p.File(name)); }

    std::string Popup() {
        // Visibility is set only when the menu is prepared for the current selection; without this
        // call the digits would show the previous pop-up's state.
        mainWindow.PrepareTreeMenu();
        std::string shown;
        // Fixed order of the digits: add content, create module, add module, close project; for
        // example "0110" means only the two module items are shown.
        for (QAction* a : {mainWindow.Action("tree.addContent"), mainWindow.Action("tree.createModule"),
                           mainWindow.Action("tree.addModule"), mainWindow.Action("tree.closeProject")})
            shown += a->isVisible() ? '1' : '0';
        return shown;
    }

    // Clears first so at most one node is selected; a null node leaves nothing selected.
    void Select(QTreeWidgetItem* node) {
        mainWindow.ProjectTreeWidget()->clearSelection();
        if (node) node->setSelected(true);
    }
};

}  // namespace

TEST_F(MainWindow, StartsAsDesigned) {
    EXPECT_EQ(mainWindow.windowTitle(), QStringLiteral("KESTRUNIDE"));
    EXPECT_EQ(mainWindow.geometry(), QRect(192, 125, 870, 640));
    EXPECT_TRUE(mainWindow.RestorePending());
    EXPECT_EQ(mainWindow.Workspace().CurrentNumber(), 0);
    EXPECT_EQ(mainWindow.ProjectTreeWidget()->indentation(), 19);
    EXPECT_EQ(mainWindow.TreeImages().size(), 4u);
    EXPECT_EQ(mainWindow.Action("project.new")->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(mainWindow.Action("project.open")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(mainWindow.Action("project.save")->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(mainWindow.Action("project.saveAs")->text(), QStringLiteral("Сохранить &как"));
    // The filter is made of description|pattern pairs, three of them here and one in the save
    // dialog.
    EXPECT_EQ(mainWindow.OpenDialog().filter, Cp("KESTRUN Проект|*.xml|Модуль|*.pua|Другие|*.*"_cp));
    EXPECT_EQ(mainWindow.SaveDialog().filter, Cp("KESTRUN Проект|*.xml"_cp));
    // All four pop-up items are visible before the first pop-up.
    for (QAction* a : {mainWindow.Action("tree.addContent"), mainWindow.Action("tree.createModule"),
                       mainWindow.Action("tree.addModule"), mainWindow.Action("tree.closeProject")})
        EXPECT_TRUE(a->isVisible());
}

// Digits in order: module submenu, content submenu, save, save as, properties, new, open, find.
TEST_F(MainWindow, MenuEnablingFollowsTheTree) {
    auto enabled = [&] {
        std::string out;
        for (QAction* a :
             {mainWindow.Menu("project/module")->menuAction(), mainWindow.Menu("project/content")->menuAction(),
              mainWindow.Action("project.save"), mainWindow.Action("project.saveAs"),
              mainWindow.Action("project.properties"), mainWindow.Action("project.new"),
              mainWindow.Action("project.open"), mainWindow.Action("find.find")})
            out += a->isEnabled() ? '1' : '0';
        return out;
    };
    mainWindow.UpdateMenuItems();
    // With no project only new, open and find are enabled.
    EXPECT_EQ(enabled(), "00000111");
    AddProject("A");
    mainWindow.UpdateMenuItems();
    EXPECT_EQ(enabled(), "11111111");
    // Project number 1 is the one AddProject just made, the first in this window.
    mainWindow.Workspace().RemoveProject(1);
    QApplication::processEvents();  // the tree's change notification comes queued
    // UpdateMenuItems is not called here: the enabling follows from the tree's notification alone,
    // once it is processed.
    EXPECT_EQ(enabled(), "00000111");
}

TEST_F(MainWindow, PopupRulesCarryOverTheLastVisibility) {
    EXPECT_EQ(Popup(), "0000");  // nothing selected, empty tree
    AddProject("A");
    AddProject("B");  // current
    // Projects() keeps the order of adding: A at index 0, B at index 1.
    const TProject& a = *mainWindow.Workspace().Projects()[0];
    const TProject& b = *mainWindow.Workspace().Projects()[1];
    QTreeWidgetItem* other = File(a, "m.pua");  // a node of a project that is not current

    struct Step {
        QTreeWidgetItem* node;
        const char* shown;
        const char* what;
    };
    // Each step selects a node, opens the pop-up and expects the digits. Order matters, because
    // some nodes leave the last visibility unchanged.
    const Step steps[] = {
        {other, "0000", "another project's node keeps the first visibility"},
        {Group(b, TGroup::Modules), "0110", "modules group"},
        {other, "0110", "carried over from the modules group"},
        {File(b, "m.pua"), "0110", "module file"},
        {Group(b, TGroup::Content), "1000", "content group"},
        {File(b, "c.png"), "1000", "content file"},
        {Group(a, TGroup::Content), "1000", "another project's content keeps it"},
        {File(b, Cp("новый.pua"_cp)), "0000", "main module"},
        {Root(a), "0001", "root of another project: close only"},
        {Root(b), "0001", "root of the current project"},
        {nullptr, "0000", "no selection"},
    };
    // Before the first pop-up all four are visible; reset to that state.
    for (QAction* x : {mainWindow.Action("tree.addContent"), mainWindow.Action("tree.createModule"),
                       mainWindow.Action("tree.addModule"), mainWindow.Action("tree.closeProject")})
        x->setVisible(true);
    // The first step runs on its own: the node of a project that is not current changes nothing,
    // so the reset state "1111" shows, not the row's digits.
    Select(other);
    EXPECT_EQ(Popup(), "1111") << steps[0].what;
    // From the second row on, each result can depend on the row before; for example the third row
    // gives "0110" only because the modules group came just before it.
    for (std::size_t i = 1; i < std::size(steps); ++i) {
        Select(steps[i].node);
        EXPECT_EQ(Popup(), steps[i].shown) << steps[i].what;
    }
}

TEST_F(MainWindow, RightClickSelectsTheNodeUnderThePointer) {
    const TProject& a = AddProject("A");
    AddProject("B");
    // Shown and expanded so the group node has a real rectangle in the viewport; a node under a
    // collapsed parent would give an empty one.
    mainWindow.show();
    mainWindow.ProjectTreeWidget()->expandAll();
    QApplication::processEvents();
    QRect r = mainWindow.ProjectTreeWidget()->visualItemRect(Group(a, TGroup::Content));
    // The centre of the item's rectangle is a point in viewport coordinates, the point a right
    // click would report.
    mainWindow.ShowTreePopup(r.center());
    EXPECT_EQ(mainWindow.SelectedNode(), Group(a, TGroup::Content));
    // Hides the tree menu so it does not stay open past the test.
    mainWindow.TreeMenu()->hide();
}

TEST_F(MainWindow, CloseAsksModifiedProjectsInOrderAndCancelKeepsTheWindow) {
    // Projects get numbers 1, 2 and 3 in order of adding; only 1 and 3 are modified.
    AddProject(Cp("Первый"_cp), true);
    AddProject(Cp("Чистый"_cp), false);
    AddProject(Cp("Второй"_cp), true);
    // One answer only: cancelling the first question ends the sequence, so no later question is
    // asked.
    dialogs.answers = {"cancel"};
    bool canClose = true;
    mainWindow.ConfirmClose(canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"confirm: " + Cp("Сохранить проект \"Первый\"?"_cp)}));
    // The project being asked about is made current, so after a cancel the user sees it; its root
    // is shown in bold.
    EXPECT_EQ(mainWindow.Workspace().CurrentNumber(), 1);  // the project whose question was cancelled
    EXPECT_TRUE(Root(*mainWindow.Workspace().Projects()[0])->font(0).bold());

    dialogs.asked.clear();
    // Two answers, because only the two modified projects are asked about; the clean one is
    // skipped.
    dialogs.answers = {"no", "no"};
    mainWindow.ConfirmClose(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"confirm: " + Cp("Сохранить проект \"Первый\"?"_cp),
                                                       "confirm: " + Cp("Сохранить проект \"Второй\"?"_cp)}));
    // The last project asked about, number 3, is current when the sequence ends.
    EXPECT_EQ(mainWindow.Workspace().CurrentNumber(), 3);
}

TEST_F(MainWindow, CloseWithoutProjectsAsksNothing) {
    mainWindow.show();
    EXPECT_TRUE(mainWindow.close());
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(MainWindow, FirstActivationRunsOnceWithoutAWindowManager) {
    mainWindow.show();
    QApplication::processEvents();
    // Showing and processing events is enough to run the first restore, with no activation event
    // from outside.
    EXPECT_FALSE(mainWindow.RestorePending());
    mainWindow.WindowActivated();
    // A later activation does not set the restore pending again.
    EXPECT_FALSE(mainWindow.RestorePending());
}

TEST_F(MainWindow, EditItemsActOnTheFrontEditorWindow) {
    const TProject& p = AddProject("P");
    const int number = p.number;
    mainWindow.Workspace().SetText(*p.Module("m.pua"), {Cp("задний"_cp)});
    mainWindow.Workspace().SetText(*p.Module(Cp("новый.pua"_cp)), {Cp("передний"_cp)});
    mainWindow.OpenModule("m.pua", number);
    // The module opened last is in front: Windows()[0] is the front window and [1] the one behind.
    mainWindow.OpenModule(Cp("новый.pua"_cp), number);  // now in front
    ASSERT_EQ(mainWindow.Editors().Windows().size(), 2u);
    ASSERT_EQ(mainWindow.Editors().Windows()[0]->Caption(), Cp("новый.pua"_cp));
    TSynEdit* front = mainWindow.Editors().Windows()[0]->editor;
    TSynEdit* back = mainWindow.Editors().Windows()[1]->editor;

    front->setSelection(0, 0, 0, 3);
    mainWindow.UpdateMenuItems();  // as the menu does when it opens
    mainWindow.Action("edit.copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("пер"));
    mainWindow.UpdateMenuItems();  // as the menu does when it opens
    mainWindow.Action("edit.cut")->trigger();
    // Cutting the three selected characters from "передний" leaves "едний", five characters.
    EXPECT_EQ(front->text(), QStringLiteral("едний"));
    // Column 5 is the end of "едний", so the paste appends: "едний" + "пер" = "еднийпер".
    front->SetCaretXY(0, 5);
    mainWindow.UpdateMenuItems();  // as the menu does when it opens
    mainWindow.Action("edit.paste")->trigger();
    EXPECT_EQ(front->text(), QStringLiteral("еднийпер"));
    EXPECT_TRUE(mainWindow.Editors().Windows().front()->Edited());
    // The back window still has its text, so the edit actions reached the front editor only.
    EXPECT_EQ(back->text(), QStringLiteral("задний"));

    mainWindow.Editors().Windows().front()->MarkKept();  // no questions when the windows go
}

// «Правка» holds the editor's everyday commands with their keys, and within
// each menu of the bar every item has a letter of its own, so that Alt and
// a letter always reaches one item.
TEST_F(MainWindow, EditMenuAndOneLetterPerItem) {
    QMenu* edit = nullptr;
    for (QAction* m : mainWindow.menuBar()->actions())
        if (m->text() == QStringLiteral("П&равка")) edit = m->menu();
    ASSERT_NE(edit, nullptr);
    QStringList items;
    for (QAction* a : edit->actions())
        if (!a->isSeparator()) items << a->text().remove(QLatin1Char('&'));
    // Each item's text carries its shortcut after a tab.
    EXPECT_EQ(items.mid(0, 6), (QStringList{"Отменить\tCtrl+Z", "Повторить\tCtrl+Shift+Z", "Вырезать\tCtrl+X",
                                            "Копировать\tCtrl+C", "Вставить\tCtrl+V", "Выделить все\tCtrl+A"}))
        << items.join(QLatin1Char('|')).toStdString();

    for (QAction* m : mainWindow.menuBar()->actions()) {
        if (!m->menu()) continue;
        // Emitted as if the menu were opening, so the items made or changed on showing take part
        // in the check.
        emit m->menu()->aboutToShow();
        std::map<QChar, QString> letters;
        for (QAction* a : m->menu()->actions()) {
            const QString text = a->text();
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            // Skipped: separators, items with no '&', and an '&' at the very end, which marks no
            // letter.
            if (a->isSeparator() || amp < 0 || amp + 1 >= text.size()) continue;
            // Lower-cased so 'П' and 'п' count as one letter.
            const QChar letter = text[amp + 1].toLower();
            EXPECT_FALSE(letters.count(letter))
                << m->text().toStdString() << ": " << text.toStdString() << " and " << letters[letter].toStdString();
            letters[letter] = text;
        }
    }
}

// «Окна → Закрыть» closes the front editor window, «Проект → Закрыть проект»
// the current project; «Недавние проекты» lists the project files opened
// last (kept in the state file), and one gone since is said so and dropped.
TEST_F(MainWindow, CloseItemsAndRecentProjects) {
    TempDir dir;
    const fs::path folder = dir.path / "q";
    Spit(folder / "a.pua", "a\r\n");
    Spit(folder / "p.xml", "<project title=\"Q\"><file flag=\"main\">a.pua</file></project>");
    // Ctrl+O takes a module too: its project comes with it.
    dialogs.answers = {(folder / "a.pua").string()};
    mainWindow.Run("project.open");
    ASSERT_EQ(mainWindow.Workspace().Projects().size(), 1u);
    EXPECT_EQ(mainWindow.Workspace().Recent(), std::vector<std::string>{(folder / "p.xml").string()});
    ASSERT_EQ(mainWindow.Editors().Windows().size(), 1u);
    mainWindow.UpdateMenuItems();
    mainWindow.Run("windows.close");
    // The window's close completes through events, so they are processed before the list is
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(mainWindow.Editors().Windows().empty());
    mainWindow.UpdateMenuItems();
    mainWindow.Run("project.close");
    EXPECT_TRUE(mainWindow.Workspace().Projects().empty());

    const fs::path state = dir.path / "last.xml";
    // NoteRecent puts the newest entry first: after reading, gone.xml comes before p.xml.
    mainWindow.Workspace().NoteRecent((dir.path / "gone.xml").string());
    mainWindow.WriteStateFile(state.string());
    EXPECT_NE(Slurp(state).find("<recent filename=\"" + (dir.path / "gone.xml").string() + "\"/>"), std::string::npos);
    TScriptedDialogs otherDialogs;
    // A second window with its own scripted dialogs, so it reads the state without the first
    // window's state.
    TMainWindow other(&otherDialogs);
    other.ReadStateFile(state.string());
    EXPECT_EQ(other.Workspace().Recent(),
              (std::vector<std::string>{(dir.path / "gone.xml").string(), (folder / "p.xml").string()}));

    QMenu* recent = nullptr;
    for (QAction* m : other.menuBar()->actions())
        if (m->menu())
            for (QAction* a : m->menu()->actions())
                if (a->menu() && a->text() == QStringLiteral("Н&едавние проекты")) recent = a->menu();
    ASSERT_NE(recent, nullptr);
    emit recent->aboutToShow();
    // One menu item for each recent entry, numbered from 1 as the letter of its item.
    ASSERT_EQ(recent->actions().size(), 2);
    EXPECT_TRUE(recent->actions()[0]->text().startsWith(QStringLiteral("&1 ")));
    // The entry whose file is gone brings one message and leaves the list.
    recent->actions()[0]->trigger();
    ASSERT_EQ(otherDialogs.asked.size(), 1u);
    EXPECT_EQ(otherDialogs.asked[0].rfind("message: ", 0), 0u) << otherDialogs.asked[0];
    EXPECT_EQ(other.Workspace().Recent(), std::vector<std::string>{(folder / "p.xml").string()});
    recent->actions()[1]->trigger();
    EXPECT_EQ(other.Workspace().Projects().size(), 1u);
    // Marked kept so closing these windows at the end of the test asks nothing.
    for (TEditorWindow* w : other.Editors().Windows()) w->MarkKept();
}

// The empty editor area says how to begin, until a window opens, and again
// once the last one closed.
TEST_F(MainWindow, TheEmptyEditorAreaSaysHowToBegin) {
    EXPECT_TRUE(mainWindow.StartHintShown());
    const TProject& p = AddProject("P");
    mainWindow.OpenModule(Cp("новый.pua"_cp), p.number);
    QApplication::processEvents();
    // Processed twice so that work queued by the handled events also runs before the check.
    QApplication::processEvents();
    EXPECT_FALSE(mainWindow.StartHintShown());
    mainWindow.Editors().Windows()[0]->close();
    // Closing goes through several rounds of queued events before the hint is back.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_TRUE(mainWindow.StartHintShown());
}

// Alt and the key marked «П» opens «Проект» with a Latin layout too, where
// the key reports "G": the menus' letters are Cyrillic, each found on its key
// of the Russian layout.
TEST_F(MainWindow, AltAndAMenuLetterWorkInALatinLayout) {
    // CyrillicOnKey maps a key to the Cyrillic letter on that key of the Russian layout; a key
    // with no letter, such as F5, gives a null QChar.
    EXPECT_EQ(TLayoutMnemonics::CyrillicOnKey(Qt::Key_G), QChar(u'п'));
    EXPECT_EQ(TLayoutMnemonics::CyrillicOnKey(Qt::Key_Comma), QChar(u'б'));
    EXPECT_TRUE(TLayoutMnemonics::CyrillicOnKey(Qt::Key_F5).isNull());
    mainWindow.show();
    mainWindow.activateWindow();
    QApplication::setActiveWindow(&mainWindow);
    QApplication::processEvents();
    // The key goes to the focused widget, as a real press would; the window itself stands in when
    // nothing has focus.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &mainWindow;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_G, Qt::AltModifier, QStringLiteral("g"));
    QApplication::sendEvent(target, &press);
    QApplication::processEvents();
    ASSERT_NE(mainWindow.menuBar()->activeAction(), nullptr);
    EXPECT_EQ(mainWindow.menuBar()->activeAction()->text(), QStringLiteral("&Проект"));
    // Clears the active menu so the bar is not left active when the window hides.
    mainWindow.menuBar()->setActiveAction(nullptr);
    mainWindow.hide();
}

// The panels share the right side, beside the editor rather than between it
// and the tree, and stay where the user moves them, through the state file.
TEST_F(MainWindow, PanelsStayWhereTheUserLeftThem) {
    auto* outline = mainWindow.findChild<QDockWidget*>(QStringLiteral("outline"));
    ASSERT_NE(outline, nullptr);
    // By default the outline panel is on the right side.
    EXPECT_EQ(mainWindow.dockWidgetArea(outline), Qt::RightDockWidgetArea);
    // Moved as a user would drag it; the second window must then read this place back from the
    // state file.
    mainWindow.addDockWidget(Qt::LeftDockWidgetArea, outline);
    TempDir dir;
    const std::string state = (dir.path / "last.xml").string();
    mainWindow.WriteStateFile(state);
    TScriptedDialogs otherDialogs;
    TMainWindow other(&otherDialogs);
    other.ReadStateFile(state);
    EXPECT_EQ(other.dockWidgetArea(other.findChild<QDockWidget*>(QStringLiteral("outline"))), Qt::LeftDockWidgetArea);
}
