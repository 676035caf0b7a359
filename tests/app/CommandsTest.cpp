#include "AppFixture.h"

#include <QPushButton>

namespace {
using Commands = AppTest;
}  // namespace

TEST_F(Commands, NewTwiceOnTheSameDay) {
    New("a");
    New("b");
    ASSERT_EQ(mainWindow.projects.size(), 2u);
    const std::string title = Cp("Проект от 14.12.2026"_cp);
    for (int i = 0; i < 2; ++i) {
        const project& p = mainWindow.projects[std::size_t(i)];
        EXPECT_EQ(p.number, i + 1);
        EXPECT_EQ(p.title, title);
        EXPECT_EQ(p.author, "-");
        EXPECT_EQ(p.created, "14.12.2026");
        EXPECT_FALSE(p.modified);
        EXPECT_EQ(p.filename, "");
        EXPECT_EQ(p.dir, (dir.path / (i ? "b" : "a")).string());
        EXPECT_EQ(Labels(p.projectnode), (std::vector<std::string>{MainGroupLabel(), ModulesGroupLabel(), ContentGroupLabel()}));
        EXPECT_EQ(Labels(p.mainnode), std::vector<std::string>{kNew});
        EXPECT_EQ(mainWindow.list.FindModuleText(kNew, p.number), i);
    }
    EXPECT_EQ(mainWindow.current, 2);
    EXPECT_TRUE(mainWindow.projects[1].projectnode->font(0).bold());
    EXPECT_FALSE(mainWindow.projects[0].projectnode->font(0).bold());
    EXPECT_EQ(Windows(), (std::vector<std::string>{kNew + "/2", kNew + "/1"}));
    EXPECT_TRUE(mainWindow.Editors->Windows()[0]->isMaximized());
    EXPECT_TRUE(fs::is_empty(dir.path / "a"));  // New writes nothing

    dialogs.answers = {"<cancel>"};
    mainWindow.NewProject();
    EXPECT_EQ(mainWindow.projects.size(), 2u);
}

TEST_F(Commands, CloseAsksAboutAModifiedProject) {
    New("a");
    New("b");
    mainWindow.projects[1].modified = true;
    dialogs.asked.clear();
    dialogs.answers = {"no"};
    mainWindow.CloseProject();  // closes B, the current one
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"confirm: " + Cp("Сохранить проект \"Проект от 14.12.2026\"?"_cp),
                                                      "message: " + Cp("Проект \"Проект от 14.12.2026\" был закрыт."_cp)}));
    ASSERT_EQ(mainWindow.projects.size(), 1u);
    EXPECT_EQ(mainWindow.current, 1);
    EXPECT_TRUE(mainWindow.projects[0].projectnode->font(0).bold());
    EXPECT_EQ(mainWindow.memtexts.size(), 1u);
    QApplication::processEvents();
    EXPECT_EQ(Windows(), (std::vector<std::string>{kNew + "/1"}));

    mainWindow.CloseProject();  // not modified: nothing to ask
    EXPECT_EQ(mainWindow.current, 0);
    EXPECT_EQ(mainWindow.projectTree->topLevelItemCount(), 0);
    EXPECT_TRUE(mainWindow.memtexts.empty());
    dialogs.asked.clear();
    mainWindow.CloseProject();  // nothing current: nothing happens
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(Commands, CancelInAWindowsQuestionKeepsItsProjectOpen) {
    New("a");
    TEditorWindow* w = mainWindow.Editors->Windows()[0];
    w->editor->setText(QStringLiteral("secret"));
    ASSERT_TRUE(w->edited);
    dialogs.asked.clear();
    dialogs.answers = {"cancel"};
    mainWindow.CloseProject();
    QApplication::processEvents();
    EXPECT_EQ(mainWindow.projects.size(), 1u);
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
    const project& p = mainWindow.projects[0];
    EXPECT_EQ(p.title, Cp("Квест & <\"кухня\">"_cp));
    EXPECT_EQ(p.author, Cp("Автор"_cp));
    EXPECT_TRUE(p.modified);
    EXPECT_EQ(TProjectList::NodeLabel(p.projectnode), p.title);

    mainWindow.ShowProperties();
    propertiesDialog.titleEdit->setText(QStringLiteral("другое"));
    propertiesDialog.CancelClicked();
    EXPECT_EQ(mainWindow.projects[0].title, Cp("Квест & <\"кухня\">"_cp));
}

TEST_F(Commands, CreateModuleTakesAFileNameAsTyped) {
    project& p = New("a");
    const int number = p.number;
    struct Case { std::string typed; bool added; std::size_t questions; };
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
        const std::size_t before = mainWindow.memtexts.size();
        Guard(dialogs, [&] { mainWindow.CreateModule(); });
        EXPECT_EQ(dialogs.asked[0], "input: " + Cp("Название модуля / Введите название модуля []"_cp));
        EXPECT_EQ(mainWindow.memtexts.size(), before + (c.added ? 1 : 0)) << c.typed;
        EXPECT_EQ(dialogs.asked.size(), c.questions) << c.typed;
        if (c.added) {
            EXPECT_EQ(mainWindow.memtexts.back().name, c.typed);
            EXPECT_EQ(mainWindow.memtexts.back().number, number);
            EXPECT_EQ(Labels(mainWindow.projects[0].modulesnode).back(), c.typed);
        }
    }
    EXPECT_FALSE(mainWindow.projects[0].modified);
}

TEST_F(Commands, AddModuleAndContentCopyIntoTheProjectFolder) {
    New("a");
    const fs::path src = dir.path / "кухня.pua";
    {
        std::ofstream(src, std::ios::binary) << "\xEA\xF3\xF5\xED\xFF\r\nfunction f(x)\r\n";
    }
    dialogs.answers = {src.string()};
    mainWindow.AddModule();
    EXPECT_TRUE(fs::exists(dir.path / "a" / "кухня.pua"));
    ASSERT_EQ(mainWindow.memtexts.size(), 2u);
    EXPECT_EQ(mainWindow.memtexts[1].name, Cp("кухня.pua"_cp));
    EXPECT_EQ(mainWindow.memtexts[1].lines, (TStringList{"\xEA\xF3\xF5\xED\xFF", "function f(x)"}));
    EXPECT_EQ(Labels(mainWindow.projects[0].modulesnode), std::vector<std::string>{Cp("кухня.pua"_cp)});

    // The same file again from inside the project folder: its name is the
    // project's already, so the copy needs another; cancelled, nothing changes.
    dialogs.answers = {(dir.path / "a" / "кухня.pua").string(), "<cancel>"};
    dialogs.asked.clear();
    Guard(dialogs, [&] { mainWindow.AddModule(); });
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[1].rfind("input: ", 0), 0u);
    EXPECT_EQ(mainWindow.memtexts.size(), 2u);
    EXPECT_EQ(fs::file_size(dir.path / "a" / "кухня.pua"), fs::file_size(src));

    const fs::path png = dir.path / "картинка.png";
    std::ofstream(png, std::ios::binary) << "PNG";
    dialogs.answers = {png.string()};
    mainWindow.AddContent();
    EXPECT_TRUE(fs::exists(dir.path / "a" / "картинка.png"));
    EXPECT_EQ(Labels(mainWindow.projects[0].contentnode), std::vector<std::string>{Cp("картинка.png"_cp)});
    EXPECT_EQ(mainWindow.memtexts.size(), 2u);  // content is never read
}

TEST_F(Commands, RenameRules) {
    New("a");
    New("b");
    mainWindow.memtexts.push_back({{"x"}, "m.pua", 1});
    project& a = mainWindow.projects[0];
    QTreeWidgetItem* module = mainWindow.list.AddChildNode(a.modulesnode, "m.pua", kImageFile);
    QTreeWidgetItem* content = mainWindow.list.AddChildNode(a.contentnode, "c.png", kImageFile);
    mainWindow.OpenModule(kNew, 1);
    a.node = kNew;

    struct Case { QTreeWidgetItem* node; std::string typed; bool stands; };
    const Case cases[] = {
        {content, "d.png", false},
        {a.mainnode, "main", false},
        {a.modulesnode, "mods", false},
        {a.projectnode, Cp("Новое имя"_cp), true},  // a project that is not current
        {module, "n.pua", true},
        {a.mainnode->child(0), Cp("главный.pua"_cp), true},
        {module, "..\\..\\n.pua", false},
    };
    for (const auto& c : cases) {
        std::string label = c.typed;
        const std::string old = TProjectList::NodeLabel(c.node);
        try {
            mainWindow.TreeLabelEdited(c.node, old, label);
        } catch (...) {
        }
        EXPECT_EQ(label, c.stands ? c.typed : old) << c.typed;
        if (label != old) TProjectList::SetNodeLabel(c.node, label);
    }
    EXPECT_EQ(a.title, Cp("Новое имя"_cp));
    EXPECT_EQ(mainWindow.memtexts[2].name, "n.pua");
    EXPECT_EQ(mainWindow.memtexts[0].name, Cp("главный.pua"_cp));
    EXPECT_EQ(a.node, Cp("главный.pua"_cp));
    EXPECT_EQ(mainWindow.memtexts[1].name, kNew);  // the other project's module of the same name
    EXPECT_EQ(Windows(), (std::vector<std::string>{Cp("главный.pua/1"_cp), kNew + "/2"}));
    EXPECT_FALSE(a.modified);
}

TEST_F(Commands, DeleteRules) {
    New("a");
    New("b");  // current
    mainWindow.memtexts.push_back({{"x"}, "m.pua", 1});
    project& a = mainWindow.projects[0];
    project& b = mainWindow.projects[1];
    mainWindow.list.AddChildNode(a.modulesnode, "m.pua", kImageFile);
    mainWindow.list.AddChildNode(b.contentnode, "c.png", kImageFile);
    auto press = [&](QTreeWidgetItem* node) {
        mainWindow.projectTree->clearSelection();
        node->setSelected(true);
        mainWindow.TreeKeyReleased(Qt::Key_Delete);
    };
    press(b.mainnode->child(0));  // the current project's main module stays
    press(b.modulesnode);         // group nodes stay
    press(b.projectnode);         // roots stay
    EXPECT_EQ(mainWindow.memtexts[1].name, kNew);
    EXPECT_EQ(b.mainnode->childCount(), 1);
    press(b.contentnode->child(0));
    EXPECT_EQ(b.contentnode->childCount(), 0);
    press(a.modulesnode->child(0));
    EXPECT_EQ(mainWindow.memtexts[2].name, std::string(1, '\x03'));
    EXPECT_TRUE(mainWindow.memtexts[2].lines.empty());
    press(a.mainnode->child(0));  // another project's main module goes
    EXPECT_EQ(a.mainnode->childCount(), 0);
    EXPECT_EQ(mainWindow.memtexts[0].name, std::string(1, '\x03'));
    EXPECT_EQ(mainWindow.list.FindModuleText(kNew, 1), -1);
}

TEST_F(Commands, DoubleClickOnAnotherProjectsModule) {
    New("a");
    mainWindow.memtexts.push_back({{Cp("текст"_cp)}, "m.pua", 1});
    mainWindow.list.AddChildNode(mainWindow.projects[0].modulesnode, "m.pua", kImageFile);
    mainWindow.list.AddChildNode(mainWindow.projects[0].contentnode, "c.png", kImageFile);
    New("b");
    mainWindow.projects[1].node = kNew;
    auto click = [&](QTreeWidgetItem* node) {
        mainWindow.projectTree->clearSelection();
        node->setSelected(true);
        mainWindow.TreeDoubleClicked();
    };
    click(mainWindow.projects[0].contentnode->child(0));
    EXPECT_EQ(mainWindow.current, 1);
    EXPECT_TRUE(mainWindow.projects[0].projectnode->font(0).bold());
    EXPECT_FALSE(mainWindow.projects[1].projectnode->font(0).bold());
    EXPECT_EQ(mainWindow.projects[1].node, "");
    EXPECT_EQ(Windows().size(), 2u);  // content opens nothing

    click(mainWindow.projects[0].modulesnode->child(0));
    EXPECT_EQ(Windows().front(), "m.pua/1");
    EXPECT_EQ(mainWindow.Editors->Windows()[0]->editor->Lines(), TStringList{Cp("текст"_cp)});
    EXPECT_EQ(mainWindow.projects[0].node, "m.pua");
    click(mainWindow.projects[0].modulesnode);  // a group node: nothing
    EXPECT_EQ(Windows().size(), 3u);
}

TEST_F(Commands, FindAndReplaceFromTheMenu) {
    New("a");
    TEditorWindow* w = mainWindow.Editors->Windows()[0];
    w->editor->setText(QStringLiteral("кот кот"));
    w->editor->SetCaretXY(0, 0);
    mainWindow.UpdateMenuItems();
    mainWindow.findAction->trigger();
    ASSERT_TRUE(mainWindow.FindReplace->findDialog->isVisible());
    EXPECT_EQ(mainWindow.findpos, 1);
    mainWindow.FindReplace->findDialog->SetFindText(QStringLiteral("кот"));
    mainWindow.FindReplace->findDialog->findNextButton->click();
    EXPECT_EQ(mainWindow.findpos, 5);  // the hit at the caret is passed over
    EXPECT_EQ(w->editor->selectedText(), QStringLiteral("кот"));

    mainWindow.replaceAction->trigger();
    TReplaceDialog& replace = *mainWindow.FindReplace->replaceDialog;
    ASSERT_TRUE(replace.isVisible());
    replace.SetFindText(QStringLiteral("кот"));
    replace.SetReplaceText(QStringLiteral("кошка"));
    replace.replaceAllButton->click();
    // The selected hit is the first replaced; the passes go on after it only.
    EXPECT_EQ(w->editor->Lines(), TStringList{Cp("кот кошка"_cp)});
    EXPECT_TRUE(w->edited);
    mainWindow.FindReplace->findDialog->hide();
    replace.hide();
}
