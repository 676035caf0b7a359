#include <QPushButton>
#include <QStatusBar>

#include "AppFixture.h"

namespace {
using Commands = AppTest;
}  // namespace

TEST_F(Commands, NewTwiceOnTheSameDay) {
    New("a");
    New("b");
    ASSERT_EQ(ProjectCount(), 2u);
    const std::string title = Cp("Проект от 14.12.2026"_cp);
    for (int i = 0; i < 2; ++i) {
        const TProject& p = Project(std::size_t(i));
        EXPECT_EQ(p.number, i + 1);
        EXPECT_EQ(p.title, title);
        EXPECT_EQ(p.author, "-");
        EXPECT_EQ(p.created, "14.12.2026");
        EXPECT_FALSE(p.modified);
        EXPECT_EQ(p.filename, "");
        EXPECT_EQ(p.dir, (dir.path / (i ? "b" : "a")).string());
        EXPECT_EQ(Labels(RootNode(p)), (std::vector<std::string>{GroupLabel(TGroup::Main), GroupLabel(TGroup::Modules),
                                                                 GroupLabel(TGroup::Content)}));
        EXPECT_EQ(Labels(GroupNode(p, TGroup::Main)), std::vector<std::string>{kNew});
        // Each project has its own, empty main module.
        const TProjectItem* main = Module(p, kNew);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->group, TGroup::Main);
        EXPECT_TRUE(main->lines.empty());
        EXPECT_EQ(p.Modules(), std::vector<const TProjectItem*>{main});
    }
    EXPECT_NE(Module(Project(0), kNew), Module(Project(1), kNew));
    EXPECT_EQ(Ws().CurrentNumber(), 2);
    EXPECT_TRUE(RootNode(Project(1))->font(0).bold());
    EXPECT_FALSE(RootNode(Project(0))->font(0).bold());
    EXPECT_EQ(Windows(), (std::vector<std::string>{kNew + "/2", kNew + "/1"}));
    EXPECT_TRUE(mainWindow.Editors().Windows()[0]->isMaximized());
    EXPECT_TRUE(fs::is_empty(dir.path / "a"));  // New writes nothing

    dialogs.answers = {"<cancel>"};
    mainWindow.Run("project.new");
    EXPECT_EQ(ProjectCount(), 2u);
}

TEST_F(Commands, CloseAsksAboutAModifiedProject) {
    New("a");
    New("b");
    Ws().SetModified(Project(1).number, true);
    dialogs.asked.clear();
    dialogs.answers = {"no"};
    mainWindow.Run("tree.closeProject");  // closes B, the current one
    EXPECT_EQ(dialogs.asked,
              (std::vector<std::string>{"confirm: " + Cp("Сохранить проект \"Проект от 14.12.2026\"?"_cp),
                                        "message: " + Cp("Проект \"Проект от 14.12.2026\" был закрыт."_cp)}));
    ASSERT_EQ(ProjectCount(), 1u);
    EXPECT_EQ(Ws().CurrentNumber(), 1);
    EXPECT_TRUE(RootNode(Project(0))->font(0).bold());
    EXPECT_EQ(AllModules(), std::vector<const TProjectItem*>{Module(Project(0), kNew)});
    QApplication::processEvents();
    EXPECT_EQ(Windows(), (std::vector<std::string>{kNew + "/1"}));

    mainWindow.Run("tree.closeProject");  // not modified: nothing to ask
    EXPECT_EQ(Ws().CurrentNumber(), 0);
    EXPECT_EQ(mainWindow.ProjectTreeWidget()->topLevelItemCount(), 0);
    EXPECT_TRUE(AllModules().empty());
    dialogs.asked.clear();
    mainWindow.Run("tree.closeProject");  // nothing current: nothing happens
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(Commands, CancelInAWindowsQuestionKeepsItsProjectOpen) {
    New("a");
    TEditorWindow* w = mainWindow.Editors().Windows()[0];
    w->editor->setText(QStringLiteral("secret"));
    ASSERT_TRUE(w->edited);
    dialogs.asked.clear();
    dialogs.answers = {"cancel"};
    mainWindow.Run("tree.closeProject");
    QApplication::processEvents();
    EXPECT_EQ(ProjectCount(), 1u);
    EXPECT_EQ(Windows(), (std::vector<std::string>{kNew + "/1"}));
    EXPECT_TRUE(w->edited);
    EXPECT_EQ(dialogs.asked.size(), 1u);  // no notice: nothing was closed
}

TEST_F(Commands, PropertiesChangeTheCurrentProject) {
    New("a");
    mainWindow.ShowProperties();
    EXPECT_TRUE(propertiesDialog.isVisible());
    EXPECT_EQ(propertiesDialog.titleEdit->text(), QStringLiteral("Проект от 14.12.2026"));
    EXPECT_EQ(propertiesDialog.authorEdit->text(), QStringLiteral("-"));
    EXPECT_FALSE(propertiesDialog.createdEdit->isEnabled());
    propertiesDialog.titleEdit->setText(QStringLiteral("Квест & <\"кухня\">"));
    propertiesDialog.authorEdit->setText(QStringLiteral("Автор"));
    propertiesDialog.OkClicked();
    EXPECT_FALSE(propertiesDialog.isVisible());
    const TProject& p = Project(0);
    EXPECT_EQ(p.title, Cp("Квест & <\"кухня\">"_cp));
    EXPECT_EQ(p.author, Cp("Автор"_cp));
    EXPECT_TRUE(p.modified);
    EXPECT_EQ(TProjectTree::Label(RootNode(p)), p.title);

    mainWindow.ShowProperties();
    propertiesDialog.titleEdit->setText(QStringLiteral("другое"));
    propertiesDialog.CancelClicked();
    EXPECT_EQ(Project(0).title, Cp("Квест & <\"кухня\">"_cp));
}

TEST_F(Commands, CreateModuleTakesAFileNameAsTyped) {
    const TProject& p = New("a");
    const int number = p.number;
    struct Case {
        std::string typed;
        bool added;
        std::size_t questions;
    };
    const Case cases[] = {
        {Cp("комнаты\\кухня.pua"_cp), true, 1},
        {"m", true, 1},  // no extension is added
        {"", false, 2},  // the input box, then the error naming it
        {kNew, false, 2},
        {"..\\outside.pua", false, 2},
        {"<cancel>", false, 1},
    };
    for (const auto& c : cases) {
        dialogs.asked.clear();
        dialogs.answers = {c.typed};
        const std::size_t before = AllModules().size();
        Guard(dialogs, [&] { mainWindow.Run("module.create"); });
        EXPECT_EQ(dialogs.asked[0], "input: " + Cp("Название модуля / Введите название модуля []"_cp));
        EXPECT_EQ(AllModules().size(), before + (c.added ? 1 : 0)) << c.typed;
        EXPECT_EQ(dialogs.asked.size(), c.questions) << c.typed;
        if (c.added) {
            const TProjectItem* m = Ws().FindModule(number, c.typed);
            ASSERT_NE(m, nullptr) << c.typed;
            EXPECT_EQ(m->group, TGroup::Modules) << c.typed;
            EXPECT_TRUE(m->lines.empty()) << c.typed;
            EXPECT_EQ(Labels(GroupNode(p, TGroup::Modules)).back(), c.typed);
        }
    }
    EXPECT_FALSE(p.modified);
}

TEST_F(Commands, AddModuleAndContentCopyIntoTheProjectFolder) {
    New("a");
    const fs::path src = dir.path / "кухня.pua";
    { std::ofstream(src, std::ios::binary) << "\xEA\xF3\xF5\xED\xFF\r\nfunction f(x)\r\n"; }
    dialogs.answers = {src.string()};
    mainWindow.Run("module.add");
    EXPECT_TRUE(fs::exists(dir.path / "a" / "кухня.pua"));
    ASSERT_EQ(AllModules().size(), 2u);
    const TProjectItem* added = Module(Project(0), Cp("кухня.pua"_cp));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->group, TGroup::Modules);
    EXPECT_EQ(added->lines, (TStringList{"\xEA\xF3\xF5\xED\xFF", "function f(x)"}));
    EXPECT_EQ(Labels(GroupNode(Project(0), TGroup::Modules)), std::vector<std::string>{Cp("кухня.pua"_cp)});

    // The same file again from inside the project folder: its name is the
    // project's already, so the copy needs another; cancelled, nothing changes.
    dialogs.answers = {(dir.path / "a" / "кухня.pua").string(), "<cancel>"};
    dialogs.asked.clear();
    Guard(dialogs, [&] { mainWindow.Run("module.add"); });
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[1].rfind("input: ", 0), 0u);
    EXPECT_EQ(AllModules().size(), 2u);
    EXPECT_EQ(fs::file_size(dir.path / "a" / "кухня.pua"), fs::file_size(src));

    const fs::path png = dir.path / "картинка.png";
    std::ofstream(png, std::ios::binary) << "PNG";
    dialogs.answers = {png.string()};
    mainWindow.Run("content.add");
    EXPECT_TRUE(fs::exists(dir.path / "a" / "картинка.png"));
    EXPECT_EQ(Labels(GroupNode(Project(0), TGroup::Content)), std::vector<std::string>{Cp("картинка.png"_cp)});
    const TProjectItem* content = Project(0).File(Cp("картинка.png"_cp));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->group, TGroup::Content);
    EXPECT_TRUE(content->lines.empty());
    EXPECT_EQ(AllModules().size(), 2u);  // content is never read
}

TEST_F(Commands, RenameRules) {
    const TProject& a = New("a");
    const TProject& b = New("b");
    Ws().AddFile(a.number, TGroup::Modules, "m.pua", {"x"});
    Ws().AddFile(a.number, TGroup::Content, "c.png");
    QTreeWidgetItem* module = FileNode(a, "m.pua");
    QTreeWidgetItem* content = FileNode(a, "c.png");
    mainWindow.OpenModule(kNew, 1);
    Ws().SetCurrentNode(a.number, kNew);

    struct Case {
        QTreeWidgetItem* node;
        std::string typed;
        bool stands;
    };
    const Case cases[] = {
        {content, "d.png", false},
        {GroupNode(a, TGroup::Main), "main", false},
        {GroupNode(a, TGroup::Modules), "mods", false},
        {RootNode(a), Cp("Новое имя"_cp), true},  // a project that is not current
        {module, "n.pua", true},
        {FileNode(a, kNew), Cp("главный.pua"_cp), true},
        {module, "..\\..\\n.pua", false},
    };
    for (const auto& c : cases) {
        std::string label = c.typed;
        const std::string old = TProjectTree::Label(c.node);
        try {
            mainWindow.TreeLabelEdited(c.node, old, label);
        } catch (...) {
        }
        EXPECT_EQ(label, c.stands ? c.typed : old) << c.typed;
        // The node shows what the workspace took, without help from the edit.
        EXPECT_EQ(TProjectTree::Label(c.node), label) << c.typed;
    }
    EXPECT_EQ(a.title, Cp("Новое имя"_cp));
    ASSERT_NE(Module(a, "n.pua"), nullptr);
    EXPECT_EQ(Module(a, "n.pua")->lines, TStringList{"x"});
    EXPECT_EQ(Module(a, "m.pua"), nullptr);
    ASSERT_NE(Module(a, Cp("главный.pua"_cp)), nullptr);
    EXPECT_EQ(Module(a, Cp("главный.pua"_cp))->group, TGroup::Main);
    EXPECT_EQ(Module(a, kNew), nullptr);
    EXPECT_EQ(a.node, Cp("главный.pua"_cp));
    EXPECT_NE(Module(b, kNew), nullptr);  // the other project's module of the same name
    EXPECT_EQ(Windows(), (std::vector<std::string>{Cp("главный.pua/1"_cp), kNew + "/2"}));
    // A renamed module must reach the project file, or the next start looks
    // for the old name.
    EXPECT_TRUE(a.modified);
}

TEST_F(Commands, DeleteRules) {
    const TProject& a = New("a");
    const TProject& b = New("b");  // current
    Ws().AddFile(a.number, TGroup::Modules, "m.pua", {"x"});
    Ws().AddFile(b.number, TGroup::Content, "c.png");
    auto press = [&](QTreeWidgetItem* node) {
        ASSERT_NE(node, nullptr);
        mainWindow.ProjectTreeWidget()->clearSelection();
        node->setSelected(true);
        mainWindow.TreeKeyReleased(Qt::Key_Delete);
    };
    press(FileNode(b, kNew));              // the current project's main module stays
    press(GroupNode(b, TGroup::Modules));  // group nodes stay
    press(RootNode(b));                    // roots stay
    EXPECT_NE(Module(b, kNew), nullptr);
    EXPECT_EQ(GroupNode(b, TGroup::Main)->childCount(), 1);
    EXPECT_EQ(RootNode(b)->childCount(), 3);
    press(FileNode(b, "c.png"));
    EXPECT_EQ(GroupNode(b, TGroup::Content)->childCount(), 0);
    EXPECT_EQ(b.File("c.png"), nullptr);
    press(FileNode(a, "m.pua"));
    EXPECT_EQ(GroupNode(a, TGroup::Modules)->childCount(), 0);
    EXPECT_EQ(Ws().FindModule(a.number, "m.pua"), nullptr);
    EXPECT_EQ(AllModules(), (std::vector<const TProjectItem*>{Module(a, kNew), Module(b, kNew)}));
    press(FileNode(a, kNew));  // another project's main module goes
    EXPECT_EQ(GroupNode(a, TGroup::Main)->childCount(), 0);
    EXPECT_EQ(Ws().FindModule(a.number, kNew), nullptr);
    EXPECT_EQ(AllModules(), std::vector<const TProjectItem*>{Module(b, kNew)});
}

TEST_F(Commands, DoubleClickOnAnotherProjectsModule) {
    const TProject& a = New("a");
    Ws().AddFile(a.number, TGroup::Modules, "m.pua", {Cp("текст"_cp)});
    Ws().AddFile(a.number, TGroup::Content, "c.png");
    const TProject& b = New("b");
    Ws().SetCurrentNode(b.number, kNew);
    auto click = [&](QTreeWidgetItem* node) {
        mainWindow.ProjectTreeWidget()->clearSelection();
        node->setSelected(true);
        mainWindow.TreeDoubleClicked();
    };
    click(FileNode(a, "c.png"));
    EXPECT_EQ(Ws().CurrentNumber(), 1);
    EXPECT_TRUE(RootNode(a)->font(0).bold());
    EXPECT_FALSE(RootNode(b)->font(0).bold());
    EXPECT_EQ(b.node, "");
    EXPECT_EQ(Windows().size(), 2u);  // content opens nothing

    click(FileNode(a, "m.pua"));
    EXPECT_EQ(Windows().front(), "m.pua/1");
    EXPECT_EQ(mainWindow.Editors().Windows()[0]->editor->Lines(), TStringList{Cp("текст"_cp)});
    EXPECT_EQ(a.node, "m.pua");
    // Its window behind another project's: the click brings it forward,
    // although it is the project's last module already.
    mainWindow.FindEditorWindow(kNew, b.number, false);
    EXPECT_EQ(Windows().front(), kNew + "/2");
    click(FileNode(a, "m.pua"));
    EXPECT_EQ(Windows().front(), "m.pua/1");
    EXPECT_EQ(Ws().CurrentNumber(), a.number);
    click(GroupNode(a, TGroup::Modules));  // a group node: nothing
    EXPECT_EQ(Windows().size(), 3u);
}

TEST_F(Commands, FindAndReplaceFromTheMenu) {
    New("a");
    TEditorWindow* w = mainWindow.Editors().Windows()[0];
    w->editor->setText(QStringLiteral("кот кот"));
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
    EXPECT_EQ(mainWindow.FindAndReplace().position, 5);

    mainWindow.Action("find.replace")->trigger();
    TReplaceDialog& replace = *mainWindow.FindAndReplace().replaceDialog;
    ASSERT_TRUE(replace.isVisible());
    replace.SetFindText(QStringLiteral("кот"));
    replace.SetReplaceText(QStringLiteral("кошка"));
    replace.replaceAllButton->click();
    // The selected hit is the first replaced; the passes go on after it only.
    EXPECT_EQ(w->editor->Lines(), TStringList{Cp("кот кошка"_cp)});
    EXPECT_TRUE(w->edited);
    EXPECT_EQ(mainWindow.statusBar()->currentMessage(), QStringLiteral("Заменено: 1"));
    // A miss is said beside the beep; Tab goes from "Что" to "Заменить на".
    replace.SetFindText(QStringLiteral("пёс"));
    replace.replaceAllButton->click();
    EXPECT_EQ(mainWindow.statusBar()->currentMessage(), QStringLiteral("Не найдено: \"пёс\""));
    EXPECT_EQ(replace.findEdit->nextInFocusChain(), static_cast<QWidget*>(replace.replaceEdit));
    mainWindow.FindAndReplace().findDialog->hide();
    replace.hide();
}
