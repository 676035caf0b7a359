#include <QTreeWidget>

#include "AppFixture.h"
#include "platform/Files.h"
#include "workspace/ProjectFile.h"

namespace {

class ProjectFile : public AppTest {
protected:
    // A new project with a title that needs escaping, a module in a
    // subfolder, a content file and typed text in its main module.
    void MakeProject() {
        const TProject& p = New("p");
        mainWindow.ShowProperties();
        propertiesDialog.titleEdit->setText(QStringLiteral("Квест & <\"кухня\">"));
        propertiesDialog.authorEdit->setText(QStringLiteral("Автор"));
        propertiesDialog.OkClicked();
        dialogs.answers = {Cp("lib\\утилиты.pua"_cp)};
        Run([&] { mainWindow.Run("module.create"); });
        Ws().SetText(*Module(p, Cp("lib\\утилиты.pua"_cp)), {Cp("function f(x)"_cp), "end"});
        Spit(dir.path / "кухня.png", "PNG");
        dialogs.answers = {(dir.path / "кухня.png").string()};
        Run([&] { mainWindow.Run("content.add"); });
        mainWindow.Editors().Windows()[0]->editor->setText(QStringLiteral("p(\"Привет\")\n"));
        Ws().SortTree();
    }

    const TStringList kLines = {
        Cp("<project title=\"Квест &amp; &lt;&quot;кухня&quot;&gt;\" author=\"Автор\" created=\"14.12.2026\">"_cp),
        Cp("<file flag=\"main\">новый.pua</file>"_cp),
        Cp("<file flag=\"media\">кухня.png</file>"_cp),
        Cp("<file flag=\"module\">lib\\утилиты.pua</file>"_cp),
        "</project>",
    };
};

}  // namespace

TEST_F(ProjectFile, FirstSaveWritesEveryFileAndReadsBack) {
    MakeProject();
    TEditorWindow* window = mainWindow.Editors().Windows()[0];
    ASSERT_TRUE(window->edited);
    dialogs.answers = {(dir.path / "p" / "квест").string()};  // typed without extension
    Asked();
    Run([&] { mainWindow.Run("project.save"); });
    EXPECT_EQ(Asked(), std::vector<std::string>{"save: " + Cp("KESTRUN Проект|*.xml"_cp)});
    EXPECT_EQ(mainWindow.SaveDialog().initialDir, (dir.path / "p").string());
    const fs::path file = dir.path / "p" / "квест.xml";
    EXPECT_EQ(Slurp(file), JoinLines(kLines));
    EXPECT_EQ(Slurp(dir.path / "p" / "новый.pua"), Cp("p(\"Привет\")\r\n\r\n"_cp));
    EXPECT_EQ(Slurp(dir.path / "p" / "lib" / "утилиты.pua"), "function f(x)\r\nend\r\n");
    EXPECT_FALSE(window->edited);
    EXPECT_FALSE(Project(0).modified);
    EXPECT_EQ(Project(0).filename, file.string());

    // Read back: the same project, sorted, with its texts.
    Run([&] { ReadProjectFile(mainWindow.Host(), file.string(), true); });
    ASSERT_EQ(ProjectCount(), 2u);
    const TProject& q = Project(1);
    EXPECT_EQ(q.number, 2);
    EXPECT_EQ(q.title, Cp("Квест & <\"кухня\">"_cp));
    EXPECT_EQ(q.author, Cp("Автор"_cp));
    EXPECT_EQ(q.created, "14.12.2026");
    EXPECT_EQ(q.dir, (dir.path / "p").string() + "/");
    EXPECT_FALSE(q.modified);
    EXPECT_EQ(Labels(RootNode(q)), (std::vector<std::string>{GroupLabel(TGroup::Main), GroupLabel(TGroup::Content),
                                                             GroupLabel(TGroup::Modules)}));
    const TProjectItem* main = Ws().FindModule(2, kNew);
    const TProjectItem* lib = Ws().FindModule(2, Cp("lib\\утилиты.pua"_cp));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(main->lines, (TStringList{Cp("p(\"Привет\")"_cp), ""}));
    EXPECT_EQ(lib->lines, (TStringList{"function f(x)", "end"}));
    EXPECT_EQ(Windows().front(), kNew + "/2");
    EXPECT_TRUE(mainWindow.Editors().Windows()[0]->isMaximized());
    // Written again, it is the same file.
    Run([&] { mainWindow.Run("project.save"); });
    EXPECT_EQ(Slurp(file), JoinLines(kLines));
}

TEST_F(ProjectFile, SaveAsIntoAnotherFolder) {
    MakeProject();
    fs::create_directories(dir.path / "other");
    dialogs.answers = {(dir.path / "p" / "a.xml").string(), (dir.path / "other" / "b.v1").string()};
    Run([&] { mainWindow.Run("project.save"); });
    Run([&] { mainWindow.Run("project.saveAs"); });                    // always asks, even with a file name
    EXPECT_EQ(Slurp(dir.path / "other" / "b.v1"), JoinLines(kLines));  // a dot: nothing appended
    EXPECT_TRUE(fs::exists(dir.path / "other" / "lib" / "утилиты.pua"));
    EXPECT_TRUE(fs::exists(dir.path / "other" / "новый.pua"));
    EXPECT_FALSE(fs::exists(dir.path / "other" / "кухня.png"));  // content stays where it is
    EXPECT_EQ(Project(0).dir, (dir.path / "p").string());
    EXPECT_EQ(Project(0).filename, (dir.path / "other" / "b.v1").string());
}

TEST_F(ProjectFile, InterruptedSaveLeavesEveryFileWhole) {
    MakeProject();
    const fs::path file = dir.path / "p" / "a.xml";
    dialogs.answers = {file.string()};
    Run([&] { mainWindow.Run("project.save"); });
    const std::string before = Slurp(file);
    const std::string moduleBefore = Slurp(dir.path / "p" / "новый.pua");
    Ws().SetText(*Module(Project(0), kNew), {"changed"});
    Ws().SetText(*Module(Project(0), Cp("lib\\утилиты.pua"_cp)), {"changed too"});
    mainWindow.Editors().Windows()[0]->close();
    QApplication::processEvents();

    // The second module's rename fails: the first is written, the rest old.
    static int renames;
    renames = 0;
    Asked();
    SetWriteFaultHook([](const char* step) {
        if (std::string(step) == "rename" && ++renames == 2) throw Exception("disk full");
    });
    Run([&] { mainWindow.Run("project.save"); });
    SetWriteFaultHook(nullptr);
    EXPECT_EQ(Asked(), std::vector<std::string>{"error: disk full"});
    EXPECT_EQ(Slurp(dir.path / "p" / "новый.pua"), "changed\r\n");
    EXPECT_EQ(Slurp(dir.path / "p" / "lib" / "утилиты.pua"), "function f(x)\r\nend\r\n");
    EXPECT_EQ(Slurp(file), before);
    EXPECT_NE(Slurp(dir.path / "p" / "новый.pua"), moduleBefore);
    for (const auto& e : fs::recursive_directory_iterator(dir.path / "p"))
        EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
}

TEST_F(ProjectFile, WindowsProjectOpensAsItIs) {
    // CR LF and LF module files, backslashes and code-page names.
    fs::copy(Kitchen(), dir.path / "kitchen", fs::copy_options::recursive);
    dialogs.answers = {(dir.path / "kitchen" / "квест.xml").string()};
    Run([&] { mainWindow.Run("project.open"); });
    EXPECT_TRUE(Asked().size() == 1);  // only the open dialog
    ASSERT_EQ(ProjectCount(), 1u);
    const TProject& p = Project(0);
    EXPECT_EQ(p.title, Cp("Кухонный квест & Ко"_cp));
    EXPECT_EQ(Labels(GroupNode(p, TGroup::Main)), std::vector<std::string>{Cp("главный.pua"_cp)});
    EXPECT_EQ(Labels(GroupNode(p, TGroup::Modules)), (std::vector<std::string>{"lib\\util.pua", Cp("комнаты.pua"_cp)}));
    EXPECT_EQ(Labels(GroupNode(p, TGroup::Content)), std::vector<std::string>{Cp("картинки\\кухня.png"_cp)});
    const TProjectItem* util = Ws().FindModule(1, "lib\\util.pua");
    ASSERT_NE(util, nullptr);
    ASSERT_GE(util->lines.size(), 3u);
    EXPECT_EQ(util->lines[2], "end");
    EXPECT_EQ(Windows(), std::vector<std::string>{Cp("главный.pua/1"_cp)});
    // Saved here, it stays a Windows project file.
    Run([&] { mainWindow.Run("project.save"); });
    EXPECT_EQ(Slurp(dir.path / "kitchen" / "lib" / "util.pua").find("\r\n") != std::string::npos, true);
    EXPECT_EQ(Slurp(dir.path / "kitchen" / "квест.xml"), Slurp(Kitchen() / "квест.xml"));
}

TEST_F(ProjectFile, ReadingFailuresAddNothing) {
    const fs::path p = dir.path / "p";
    Spit(p / "ok.pua", "x\r\n");
    struct Case {
        const char* name;
        std::string xml;
        std::string error;
    };
    const Case cases[] = {
        {"module file", "p(1)\r\n", Cp("error: Ошибка в XML-документе: текст вне элемента"_cp)},
        {"climbing name", "<project title=\"t\"><file flag=\"main\">..\\..\\etc\\passwd</file></project>",
         Cp("error: Имя \"..\\..\\etc\\passwd\" указывает за пределы папки проекта."_cp)},
        {"absolute name", "<project title=\"t\"><file flag=\"module\">/etc/passwd</file></project>",
         Cp("error: Имя \"/etc/passwd\" указывает за пределы папки проекта."_cp)},
    };
    New("other");  // a project that stays current through the failures
    for (const auto& c : cases) {
        Spit(p / "bad.xml", c.xml);
        Asked();
        Run([&] { ReadProjectFile(mainWindow.Host(), (p / "bad.xml").string(), true); });
        const auto asked = Asked();
        ASSERT_EQ(asked.size(), 1u) << c.name;
        EXPECT_EQ(asked[0].substr(0, c.error.size()), c.error) << c.name;
        EXPECT_EQ(ProjectCount(), 1u) << c.name;
        EXPECT_EQ(mainWindow.ProjectTreeWidget()->topLevelItemCount(), 1) << c.name;
        EXPECT_EQ(AllModules().size(), 1u) << c.name;
        EXPECT_EQ(Ws().CurrentNumber(), 1) << c.name;
        EXPECT_TRUE(RootNode(Project(0))->font(0).bold()) << c.name;
    }
    Run([&] { ReadProjectFile(mainWindow.Host(), (p / "none.xml").string(), true); });
    EXPECT_EQ(ProjectCount(), 1u);
}

TEST_F(ProjectFile, FlagsAndOddContentAreSkipped) {
    const fs::path p = dir.path / "p";
    Spit(p / "m.pua", "x\r\n");
    Spit(p / "a.xml",
         "<?xml version=\"1.0\"?>\n<!-- comment -->\n<project title=\"t\">\n  <?pi x?>\n"
         "  <file flag=\"Main\">m.pua</file>\n  <file>m.pua</file>\n  <file flag=\"\">m.pua</file>\n"
         "  <other flag=\"module\">m.pua</other>\n  <!-- c -->\n  <file flag=\"module\">m.pua</file>\n</project>\n");
    Run([&] { ReadProjectFile(mainWindow.Host(), (p / "a.xml").string(), true); });
    Run([&] { ReadProjectFile(mainWindow.Host(), (p / "a.xml").string(), true); });
    EXPECT_TRUE(Asked().empty());
    ASSERT_EQ(ProjectCount(), 2u);  // the same file twice: two projects
    EXPECT_EQ(Project(1).number, 2);
    EXPECT_EQ(Project(1).title, "t");
    EXPECT_TRUE(Project(0).groups[std::size_t(TGroup::Main)].empty());
    EXPECT_EQ(GroupNode(Project(0), TGroup::Main)->childCount(), 0);
    EXPECT_EQ(Labels(GroupNode(Project(0), TGroup::Modules)), std::vector<std::string>{"m.pua"});
    EXPECT_TRUE(Windows().empty());  // no main module, no window
}

// The kitchen project as a Windows archive unpacked without name conversion
// leaves it (code-page bytes), with folders and files in another letter case:
// it opens, and a save writes back to the files found, making no new ones.
TEST_F(ProjectFile, WindowsNamesOnDiskAreFoundAndSavedBackInPlace) {
    const fs::path k = dir.path / "kitchen";
    fs::copy(Kitchen(), k, fs::copy_options::recursive);
    fs::rename(k / "главный.pua", k / Cp("главный.pua"_cp));  // Windows-1251 bytes
    fs::rename(k / "комнаты.pua", k / "КОМНАТЫ.pua");         // another case
    fs::rename(k / "lib", k / "Lib");
    fs::rename(k / "Lib" / "util.pua", k / "Lib" / "Util.PUA");
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(k)) names.push_back(fs::relative(e.path(), k).string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = listing();
    dialogs.answers = {(k / "квест.xml").string()};
    Run([&] { mainWindow.Run("project.open"); });
    EXPECT_EQ(Asked().size(), 1u);  // only the open dialog
    ASSERT_EQ(ProjectCount(), 1u);
    const TProjectItem* util = Ws().FindModule(1, "lib\\util.pua");
    ASSERT_NE(util, nullptr);
    ASSERT_GE(util->lines.size(), 3u);
    EXPECT_EQ(util->lines[2], "end");
    Ws().SpliceText(*util, util->lines.size(), 0, {"-- saved"});
    const TProjectItem* rooms = Ws().FindModule(1, Cp("комнаты.pua"_cp));
    ASSERT_NE(rooms, nullptr);
    Ws().SpliceText(*rooms, rooms->lines.size(), 0, {"-- saved"});
    Run([&] { mainWindow.Run("project.save"); });
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(listing(), before);
    EXPECT_NE(Slurp(k / "Lib" / "Util.PUA").find("-- saved\r\n"), std::string::npos);
    EXPECT_NE(Slurp(k / "КОМНАТЫ.pua").find("-- saved\r\n"), std::string::npos);
    EXPECT_EQ(Slurp(k / "квест.xml"), Slurp(Kitchen() / "квест.xml"));
}
