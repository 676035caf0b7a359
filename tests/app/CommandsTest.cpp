/*
 * Drives the main window through its command names, tree handlers and dialogs, with answers queued
 * in the scripted dialogs, and checks that the project tree, the editor windows, the find and
 * replace dialogs and the status bar follow each command. New queues a folder and runs
 * project.new; each new project then shows a window of its main module, tagged with the project's
 * number. Window lists read front first, so the newest or most recently activated window leads.
 * Tests that close windows run the Qt event loop once before reading the list.
 */
#include <QPushButton>
#include <QStatusBar>

#include "AppFixture.h"

namespace {
using Commands = AppTest;
}  // namespace

// What a command does to the workspace is tested in tests/workspace over a
// scripted host; here, that the tree and the editor windows follow it.

TEST_F(Commands, NewProjectsShowInTheTreeAndTheirWindows) {
    // The second project becomes current: its root is bold, and its window, tagged 2, stands in
    // front of project 1's.
    New("a");
    New("b");
    ASSERT_EQ(ProjectCount(), 2u);
    for (int i = 0; i < 2; ++i) {
        const TProject& p = Project(std::size_t(i));
        EXPECT_EQ(Labels(RootNode(p)), (std::vector<std::string>{GroupLabel(TGroup::Main), GroupLabel(TGroup::Modules),
                                                                 GroupLabel(TGroup::Content)}));
        EXPECT_EQ(Labels(GroupNode(p, TGroup::Main)), std::vector<std::string>{kNew});
    }
    EXPECT_TRUE(RootNode(Project(1))->font(0).bold());
    EXPECT_FALSE(RootNode(Project(0))->font(0).bold());
    EXPECT_EQ(Windows(), (std::vector<std::string>{kNew + "/2", kNew + "/1"}));
    EXPECT_TRUE(mainWindow.Editors().Windows()[0]->isMaximized());

    // With this answer queued, project.new adds no third project.
    dialogs.answers = {"<cancel>"};
    mainWindow.Run("project.new");
    EXPECT_EQ(ProjectCount(), 2u);
}

TEST_F(Commands, CloseTakesTheProjectOutOfTheTreeWithItsWindows) {
    New("a");
    New("b");
    // Marking project 2 modified makes the close ask about it; the queued "no" answers that
    // question, and asked then holds it and one more message.
    Ws().SetModified(Project(1).number, true);
    dialogs.asked.clear();
    dialogs.answers = {"no"};
    mainWindow.Run("tree.closeProject");  // closes B, the current one
    EXPECT_EQ(dialogs.asked.size(), 2u);
    ASSERT_EQ(ProjectCount(), 1u);
    EXPECT_TRUE(RootNode(Project(0))->font(0).bold());
    // Closed windows leave the list only once pending events have run, so the list is read after
    // processEvents.
    QApplication::processEvents();
    EXPECT_EQ(Windows(), (std::vector<std::string>{kNew + "/1"}));

    mainWindow.Run("tree.closeProject");  // not modified: nothing to ask
    // After the last project closes, the tree has no top-level item, and a further close finds no
    // current project to act on.
    EXPECT_EQ(mainWindow.ProjectTreeWidget()->topLevelItemCount(), 0);
    QApplication::processEvents();
    EXPECT_TRUE(Windows().empty());
    dialogs.asked.clear();
    mainWindow.Run("tree.closeProject");  // nothing current: nothing happens
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(Commands, CancelInAWindowsQuestionKeepsItsProjectOpen) {
    New("a");
    TEditorWindow* w = mainWindow.Editors().Windows()[0];
    // Typing into the editor marks its window edited, so closing the project asks about that
    // window; cancel there stops the whole close.
    w->editor->setText(QStringLiteral("secret"));
    ASSERT_TRUE(w->Edited());
    dialogs.asked.clear();
    dialogs.answers = {"cancel"};
    mainWindow.Run("tree.closeProject");
    QApplication::processEvents();
    EXPECT_EQ(ProjectCount(), 1u);
    EXPECT_EQ(Windows(), (std::vector<std::string>{kNew + "/1"}));
    EXPECT_TRUE(w->Edited());
    EXPECT_EQ(dialogs.asked.size(), 1u);  // no notice: nothing was closed
}

TEST_F(Commands, PropertiesChangeTheCurrentProject) {
    New("a");
    // The defaults come from the fixed date set in SetUp: the title is named after 14.12.2026 and
    // the author is "-".
    mainWindow.ShowProperties();
    EXPECT_TRUE(propertiesDialog.isVisible());
    EXPECT_EQ(propertiesDialog.titleEdit->text(), QStringLiteral("Проект от 14.12.2026"));
    EXPECT_EQ(propertiesDialog.authorEdit->text(), QStringLiteral("-"));
    EXPECT_FALSE(propertiesDialog.createdEdit->isEnabled());
    // A title with &, <, quotes and > must reach the project and the root label unchanged.
    propertiesDialog.titleEdit->setText(QStringLiteral("Квест & <\"кухня\">"));
    propertiesDialog.authorEdit->setText(QStringLiteral("Автор"));
    propertiesDialog.OkClicked();
    EXPECT_FALSE(propertiesDialog.isVisible());
    const TProject& p = Project(0);
    EXPECT_EQ(p.title, Cp("Квест & <\"кухня\">"_cp));
    EXPECT_EQ(p.author, Cp("Автор"_cp));
    EXPECT_TRUE(p.modified);
    EXPECT_EQ(TProjectTree::Label(RootNode(p)), p.title);

    // Cancel leaves the title as last accepted by OK.
    mainWindow.ShowProperties();
    propertiesDialog.titleEdit->setText(QStringLiteral("другое"));
    propertiesDialog.CancelClicked();
    EXPECT_EQ(Project(0).title, Cp("Квест & <\"кухня\">"_cp));
}

// The label typed into the tree stands or goes back as the command decides;
// the node shows what the workspace took, and a renamed module's window its
// new name.
TEST_F(Commands, RenameInTheTree) {
    const TProject& a = New("a");
    New("b");
    // Project a gets a module and a content file beside its main module; OpenModule brings a's
    // main window to the front, so the renamed window leads the list at the end.
    Ws().AddFile(a.number, TGroup::Modules, "m.pua", {"x"});
    Ws().AddFile(a.number, TGroup::Content, "c.png");
    QTreeWidgetItem* module = FileNode(a, "m.pua");
    QTreeWidgetItem* content = FileNode(a, "c.png");
    mainWindow.OpenModule(kNew, 1);

    struct Case {
        QTreeWidgetItem* node;
        std::string typed;
        bool stands;
    };
    const Case cases[] = {
        {content, "d.png", false},
        {GroupNode(a, TGroup::Main), "main", false},
        {RootNode(a), Cp("Новое имя"_cp), true},
        {module, "n.pua", true},
        {FileNode(a, kNew), Cp("главный.pua"_cp), true},
        {module, "..\\..\\n.pua", false},
    };
    for (const auto& c : cases) {
        // label is passed by reference: a refused rename sets it back to old, and an accepted one
        // leaves it as typed.
        std::string label = c.typed;
        const std::string old = TProjectTree::Label(c.node);
        // A refused rename may throw; the loop catches it so the following cases still run.
        try {
            mainWindow.TreeLabelEdited(c.node, old, label);
        } catch (...) {
        }
        // The last case edits the module node again, so its old label is already n.pua from the
        // case before it.
        EXPECT_EQ(label, c.stands ? c.typed : old) << c.typed;
        // The node shows what the workspace took, without help from the edit.
        EXPECT_EQ(TProjectTree::Label(c.node), label) << c.typed;
    }
    EXPECT_EQ(Windows(), (std::vector<std::string>{Cp("главный.pua/1"_cp), kNew + "/2"}));
}

TEST_F(Commands, DoubleClickOnAnotherProjectsModule) {
    const TProject& a = New("a");
    Ws().AddFile(a.number, TGroup::Modules, "m.pua", {Cp("текст"_cp)});
    Ws().AddFile(a.number, TGroup::Content, "c.png");
    const TProject& b = New("b");
    auto click = [&](QTreeWidgetItem* node) {
        mainWindow.ProjectTreeWidget()->clearSelection();
        node->setSelected(true);
        mainWindow.TreeDoubleClicked();
    };
    // A content node makes project a current, with a bold root, but opens no window.
    click(FileNode(a, "c.png"));
    EXPECT_TRUE(RootNode(a)->font(0).bold());
    EXPECT_FALSE(RootNode(b)->font(0).bold());
    EXPECT_EQ(Windows().size(), 2u);  // content opens nothing

    click(FileNode(a, "m.pua"));
    EXPECT_EQ(Windows().front(), "m.pua/1");
    EXPECT_EQ(mainWindow.Editors().Windows()[0]->editor->Lines(), TStringList{Cp("текст"_cp)});
    // Its window behind another project's: the click brings it forward.
    mainWindow.FindEditorWindow(kNew, b.number, false);
    EXPECT_EQ(Windows().front(), kNew + "/2");
    click(FileNode(a, "m.pua"));
    EXPECT_EQ(Windows().front(), "m.pua/1");
    EXPECT_EQ(Windows().size(), 3u);
}

TEST_F(Commands, FindAndReplaceFromTheMenu) {
    New("a");
    TEditorWindow* w = mainWindow.Editors().Windows()[0];
    w->editor->setText(QStringLiteral("кот кот"));
    // With the caret at the start, the find dialog opens with position 1.
    w->editor->SetCaretXY(0, 0);
    mainWindow.UpdateMenuItems();
    mainWindow.Action("find.find")->trigger();
    ASSERT_TRUE(mainWindow.FindAndReplace().findDialog->isVisible());
    EXPECT_EQ(mainWindow.FindAndReplace().position, 1);
    mainWindow.FindAndReplace().findDialog->SetFindText(QStringLiteral("кот"));
    mainWindow.FindAndReplace().findDialog->findNextButton->click();
    EXPECT_EQ(mainWindow.FindAndReplace().position, 1);  // the hit at the caret is found first
    EXPECT_EQ(w->editor->selectedText(), QStringLiteral("кот"));
    mainWindow.FindAndReplace().findDialog->findNextButton->click();
    // "кот " is four characters, so the second hit starts at 5, counting from 1.
    EXPECT_EQ(mainWindow.FindAndReplace().position, 5);

    // The replace dialog starts from that selection, the second hit, so only it is replaced.
    mainWindow.Action("find.replace")->trigger();
    TReplaceDialog& replace = *mainWindow.FindAndReplace().replaceDialog;
    ASSERT_TRUE(replace.isVisible());
    replace.SetFindText(QStringLiteral("кот"));
    replace.SetReplaceText(QStringLiteral("кошка"));
    replace.replaceAllButton->click();
    // The selected hit is the first replaced; the passes go on after it only.
    EXPECT_EQ(w->editor->Lines(), TStringList{Cp("кот кошка"_cp)});
    EXPECT_TRUE(w->Edited());
    EXPECT_EQ(mainWindow.statusBar()->currentMessage(), QStringLiteral("Заменено: 1"));
    // A miss is said beside the beep; Tab goes from "Что" to "Заменить на".
    replace.SetFindText(QStringLiteral("пёс"));
    replace.replaceAllButton->click();
    EXPECT_EQ(mainWindow.statusBar()->currentMessage(), QStringLiteral("Не найдено: \"пёс\""));
    EXPECT_EQ(replace.findEdit->nextInFocusChain(), static_cast<QWidget*>(replace.replaceEdit));
    mainWindow.FindAndReplace().findDialog->hide();
    replace.hide();
}

// «Сохранить как» takes the project's own dictionary along to the new name.
TEST_F(AppTest, SaveAsCarriesTheProjectDictionary) {
    // The project file, its main module and p.dic beside them are written before the project is
    // read.
    const fs::path folder = dir.path / "q";
    Spit(folder / "a.pua", "a\r\n");
    Spit(folder / "p.xml", "<project title=\"Q\"><file flag=\"main\">a.pua</file></project>");
    Spit(folder / "p.dic", "Кащенко\n");
    Run([&] { ReadProjectFile(mainWindow.Host(), (folder / "p.xml").string(), true); });
    ASSERT_EQ(ProjectCount(), 1u);
    // The queued answer is the new project file's path; r.dic must appear holding the word, while
    // p.dic stays where it was.
    dialogs.answers = {(folder / "r.xml").string()};
    Run([&] { mainWindow.Run("project.saveAs"); });
    EXPECT_TRUE(fs::exists(folder / "r.xml"));
    ASSERT_TRUE(fs::exists(folder / "r.dic"));
    EXPECT_NE(Slurp(folder / "r.dic").find("Кащенко"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "p.dic"));
}
