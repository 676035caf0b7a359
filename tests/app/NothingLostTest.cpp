// What the user typed or stored survives failed saves, names that collide,
// cancelled questions and hostile files: real files in a temporary folder,
// scripted answers, and the files on disk afterwards.

#include <QMdiArea>

#include "AppFixture.h"
#include "platform/Files.h"
#include "platform/ModuleName.h"
#include "workspace/ProjectFile.h"

namespace {

class NothingLost : public AppTest {
protected:
    // A new project in "p" whose main module's window holds typed text and
    // whose properties were changed: a project and a window both modified.
    TEditorWindow* Edited(const char* text = "p(\"Привет\")") {
        Ws().SetModified(New("p").number, true);
        TEditorWindow* w = mainWindow.Editors().Windows()[0];
        w->editor->setText(QString::fromUtf8(text));
        return w;
    }

    std::vector<std::string> Files(const fs::path& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            out.push_back(fs::relative(e.path(), folder).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    static inline const char* failAt = nullptr;
    static void Fail(const char* step) {
        if (failAt && std::string(step) == failAt) throw Exception(Cp("Нет места на диске."_cp));
    }
};

}  // namespace

TEST_F(NothingLost, FailedSaveLeavesTheProjectAndItsWindowsModified) {
    for (const char* step : {"open", "write", "sync", "rename", "syncdir"}) {
        TEditorWindow* w = Edited();
        const fs::path file = dir.path / "p" / "a.xml";
        Ws().SetFileName(Ws().Projects().back()->number, file.string());
        failAt = step;
        SetWriteFaultHook(Fail);
        Asked();
        Run([&] { mainWindow.Run("project.save"); });
        SetWriteFaultHook(nullptr);
        EXPECT_EQ(Asked().size(), 1u) << step;  // the error
        EXPECT_TRUE(Ws().Projects().back()->modified) << step;
        EXPECT_TRUE(w->Edited()) << step;
        // So the close sequence still asks about both.
        dialogs.answers = {"cancel"};
        bool canClose = true;
        mainWindow.ConfirmClose(canClose);
        EXPECT_FALSE(canClose) << step;
        EXPECT_EQ(Asked(), std::vector<std::string>{"confirm: " + Cp("Текст \"новый.pua\" изменен. Сохранить?"_cp)})
            << step;
        mainWindow.Editors().Windows()[0]->MarkKept();
        Ws().SetModified(Ws().Projects().back()->number, false);
        Run([&] { mainWindow.Run("tree.closeProject"); });
        QApplication::processEvents();
        Asked();
    }
    // A module whose folder is a file cannot be written either.
    TEditorWindow* w = Edited();
    Spit(dir.path / "p" / "lib", "a file, not a folder");
    dialogs.answers = {"lib\\m.pua"};
    Run([&] { mainWindow.Run("module.create"); });
    // The loop above left a.xml and новый.pua of its projects there: each is
    // asked about before it is replaced.
    dialogs.answers = {(dir.path / "p" / "a.xml").string(), "yes", "yes"};
    Asked();
    Run([&] { mainWindow.Run("project.save"); });
    const auto asked = Asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().rfind(Cp("error: Не удается создать файл"_cp), 0), 0u) << asked.back();
    EXPECT_TRUE(Ws().Projects().back()->modified);
    EXPECT_TRUE(w->Edited());
}

TEST_F(NothingLost, YesAtExitThenAFailedSaveAsksAgainAtTheNextClose) {
    Edited();
    const fs::path file = dir.path / "p" / "a.xml";
    failAt = "rename";
    SetWriteFaultHook(Fail);
    dialogs.answers = {"yes", "yes", file.string()};
    bool canClose = true;
    Run([&] { mainWindow.ConfirmClose(canClose); });
    SetWriteFaultHook(nullptr);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(Asked().back().rfind("error: ", 0), 0u);
    EXPECT_FALSE(fs::exists(file));

    // Nothing was saved: the window asks again, as before the exit.
    dialogs.answers = {"yes", "yes", file.string()};
    Run([&] { mainWindow.ConfirmClose(canClose); });
    EXPECT_TRUE(canClose);
    EXPECT_EQ(Asked(), (std::vector<std::string>{"confirm: " + Cp("Текст \"новый.pua\" изменен. Сохранить?"_cp),
                                                 "confirm: " + Cp("Сохранить проект \"Проект от 14.12.2026\"?"_cp),
                                                 "save: " + Cp("KESTRUN Проект|*.xml"_cp)}));
    EXPECT_EQ(Slurp(dir.path / "p" / "новый.pua"), Cp("p(\"Привет\")\r\n"_cp));
}

TEST_F(NothingLost, OneBadModuleDoesNotKeepTheOthersFromDisk) {
    Edited("главный");
    Spit(dir.path / "p" / "x", "a file, not a folder");
    Spit(dir.path / "p" / "y", "a file, not a folder");
    for (const char* name : {"a.pua", "x\\b.pua", "c.pua", "y\\d.pua"}) {
        dialogs.answers = {name};
        Run([&] { mainWindow.Run("module.create"); });
        const TProjectItem* m = Module(Project(0), name);
        ASSERT_NE(m, nullptr) << name;
        Ws().SetText(*m, {name});
    }
    const fs::path file = dir.path / "p" / "a.xml";
    dialogs.answers = {file.string()};
    Asked();
    Run([&] { mainWindow.Run("project.save"); });
    const auto asked = Asked();
    ASSERT_EQ(asked.size(), 2u);  // the save dialog and one message for both modules
    const std::string& error = asked[1];
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_NE(error.find(PathForMessage(dir.path / "p" / "x" / "b.pua")), std::string::npos) << error;
    EXPECT_NE(error.find(PathForMessage(dir.path / "p" / "y" / "d.pua")), std::string::npos) << error;
    EXPECT_EQ(Slurp(dir.path / "p" / "a.pua"), "a.pua\r\n");
    EXPECT_EQ(Slurp(dir.path / "p" / "c.pua"), "c.pua\r\n");
    EXPECT_EQ(Slurp(dir.path / "p" / "новый.pua"), Cp("главный\r\n"_cp));
    // A module never written is left out of the project file, which would
    // otherwise refuse to open; it stays in the project, modified.
    EXPECT_EQ(Slurp(file).find("y\\d.pua"), std::string::npos);
    EXPECT_NE(Slurp(file).find("c.pua"), std::string::npos);
    EXPECT_NE(Module(Project(0), "y\\d.pua"), nullptr);
    EXPECT_EQ(Project(0).filename, file.string());
    EXPECT_TRUE(Project(0).modified);
    EXPECT_TRUE(mainWindow.Editors().Windows()[0]->Edited());
}

TEST_F(NothingLost, StaleTemporaryFilesGoAtTheNextSaveAndOpen) {
    Edited();
    const fs::path p = dir.path / "p";
    dialogs.answers = {(p / "a.xml").string()};
    Run([&] { mainWindow.Run("project.save"); });
    const std::vector<std::string> saved = Files(p);
    // A content file's copy cut short leaves its temporary file too.
    Spit(p / "картинка.png", "png");
    mainWindow.Workspace().AddFile(Project(0).number, TGroup::Content, Cp("картинка.png"_cp));
    auto litter = [&] {
        Spit(p / "картинка.png.~kestrun-Ab12Cd", "half");
        Spit(p / "новый.pua.~kestrun-Ab12Cd", "half");
        Spit(p / "a.xml.~kestrun-000000", "half");
        Spit(p / "чужой.txt.~kestrun-Ab12Cd", "not ours");  // no file of the project
        Spit(p / "новый.pua.~Ab12Cd", "not ours");          // not our pattern
    };
    const std::vector<std::string> foreign = {"a.xml", "картинка.png", "новый.pua", "новый.pua.~Ab12Cd",
                                              "чужой.txt.~kestrun-Ab12Cd"};
    litter();
    Run([&] { mainWindow.Run("project.save"); });
    EXPECT_EQ(Files(p), foreign);
    litter();
    Run([&] { ReadProjectFile(mainWindow.Host(), (p / "a.xml").string(), false); });
    EXPECT_EQ(Files(p), foreign);
    EXPECT_EQ(ProjectCount(), 2u);
}

TEST_F(NothingLost, CancelInAnyQuestionOfTheCloseSequenceClosesNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        std::size_t asked;
    };
    const Case cases[] = {
        {"the window's question", {"cancel"}, 1},
        {"the project's question", {"yes", "cancel"}, 2},
        {"the project's save dialog", {"no", "yes", "<cancel>"}, 3},
    };
    for (const auto& c : cases) {
        TEditorWindow* w = Edited("текст");
        mainWindow.show();
        QApplication::processEvents();  // the first show's restore runs before the user closes
        dialogs.answers.assign(c.answers.begin(), c.answers.end());
        Asked();
        EXPECT_FALSE(mainWindow.close()) << c.name;
        QApplication::processEvents();
        EXPECT_EQ(Asked().size(), c.asked) << c.name;
        ASSERT_EQ(mainWindow.Editors().Windows().size(), 1u) << c.name;
        EXPECT_EQ(mainWindow.Editors().Windows()[0], w) << c.name;
        EXPECT_EQ(w->editor->Lines(), TStringList{Cp("текст"_cp)}) << c.name;
        EXPECT_TRUE(Project(0).modified) << c.name;
        // Asked again, the window keeps its text unless told otherwise.
        EXPECT_TRUE(w->Edited() || Module(Project(0), kNew)->lines == TStringList{Cp("текст"_cp)}) << c.name;
        w->MarkKept();
        Ws().SetModified(Project(0).number, false);
        Run([&] { mainWindow.Run("tree.closeProject"); });
        QApplication::processEvents();
    }
}

TEST_F(NothingLost, CloseOnARootClosesThatProjectAndKeepsWhatTheUserKept) {
    New("a");
    mainWindow.Editors().Windows()[0]->editor->setText(QStringLiteral("текст А"));
    New("b");  // current
    auto closeA = [&](std::vector<std::string> answers) {
        mainWindow.ProjectTreeWidget()->clearSelection();
        RootNode(Project(0))->setSelected(true);
        dialogs.answers.assign(answers.begin(), answers.end());
        Asked();
        Run([&] { mainWindow.Run("tree.closeProject"); });
        QApplication::processEvents();
        return Asked();
    };
    // Yes to the window, Cancel to the project: A stays, with the text.
    auto asked = closeA({"yes", "cancel"});
    EXPECT_EQ(asked.size(), 2u);
    ASSERT_EQ(ProjectCount(), 2u);
    EXPECT_TRUE(Project(0).modified);
    EXPECT_EQ(Module(Project(0), kNew)->lines, TStringList{Cp("текст А"_cp)});
    // Yes to the project: saved, then closed; B stays and is current.
    const fs::path file = dir.path / "a" / "a.xml";
    asked = closeA({"yes", file.string()});
    EXPECT_EQ(asked.back(), "message: " + Cp("Проект \"Проект от 14.12.2026\" был закрыт."_cp));
    EXPECT_EQ(Slurp(dir.path / "a" / "новый.pua"), Cp("текст А\r\n"_cp));
    ASSERT_EQ(ProjectCount(), 1u);
    EXPECT_EQ(Project(0).number, 2);
    EXPECT_EQ(Ws().CurrentNumber(), 2);
    EXPECT_EQ(Windows(), std::vector<std::string>{kNew + "/2"});
}

// «Да» to a window's question and then «Нет» to its project, when the
// project is closed: the text the user kept reaches its file all the same,
// as at the exit; «Нет» to the window lets it go.
TEST_F(NothingLost, YesToAWindowSurvivesNoToItsProjectAtClose) {
    const fs::path folder = dir.path / "q";
    const std::string saved = "a\r\n";
    for (const char* windowAnswer : {"yes", "no"}) {
        Spit(folder / "a.pua", saved);
        Spit(folder / "p.xml", "<project title=\"Q\"><file flag=\"main\">a.pua</file></project>");
        Run([&] { ReadProjectFile(mainWindow.Host(), (folder / "p.xml").string(), true); });
        ASSERT_EQ(ProjectCount(), 1u);
        Ws().SetModified(Project(0).number, true);
        mainWindow.Editors().Windows()[0]->editor->setText(QStringLiteral("typed"));
        dialogs.answers = {windowAnswer, "no"};
        Asked();
        Run([&] { mainWindow.CloseProject(Project(0).number); });
        QApplication::processEvents();
        EXPECT_TRUE(dialogs.answers.empty()) << windowAnswer;
        EXPECT_EQ(ProjectCount(), 0u) << windowAnswer;
        EXPECT_EQ(Slurp(folder / "a.pua"), windowAnswer == std::string("yes") ? "typed\r\n" : saved) << windowAnswer;
    }
}

TEST_F(NothingLost, NamesThatCollideWithTheProjectsFilesAreRefused) {
    fs::copy(Kitchen(), dir.path / "k", fs::copy_options::recursive);
    const fs::path k = dir.path / "k";
    dialogs.answers = {(k / "квест.xml").string()};
    Run([&] { mainWindow.Run("project.open"); });
    ASSERT_EQ(ProjectCount(), 1u);
    const TProject& p = Project(0);
    const std::string mainText = Slurp(k / "главный.pua");
    const std::string utilText = Slurp(k / "lib" / "util.pua");
    QTreeWidgetItem* rooms = GroupNode(p, TGroup::Modules)->child(1);
    ASSERT_EQ(TProjectTree::Label(rooms), Cp("комнаты.pua"_cp));

    // Renamed in place.
    for (std::string typed :
         {std::string("lib\\util.pua"), std::string("LIB/Util.pua"), std::string("lib\\.\\util.pua"),
          Cp("Главный.pua"_cp), Cp("квест.xml"_cp), Cp("картинки/кухня.png"_cp)}) {
        std::string label = typed;
        Asked();
        Run([&] { mainWindow.TreeLabelEdited(rooms, Cp("комнаты.pua"_cp), label); });
        EXPECT_EQ(label, Cp("комнаты.pua"_cp)) << typed;
        EXPECT_EQ(Asked(),
                  std::vector<std::string>{"error: " + Cp("Файл \""_cp) + typed + Cp("\" уже есть в проекте."_cp)});
    }
    std::string own = Cp("Комнаты.pua"_cp);  // its own name in other letters stands
    Run([&] { mainWindow.TreeLabelEdited(rooms, Cp("комнаты.pua"_cp), own); });
    EXPECT_EQ(own, Cp("Комнаты.pua"_cp));
    EXPECT_EQ(TProjectTree::Label(rooms), own);

    // Created.
    for (std::string typed : {Cp("главный.pua"_cp), std::string("Lib\\util.pua")}) {
        dialogs.answers = {typed};
        Asked();
        Run([&] { mainWindow.Run("module.create"); });
        EXPECT_EQ(Asked().back(), "error: " + Cp("Файл \""_cp) + typed + Cp("\" уже есть в проекте."_cp));
    }
    EXPECT_EQ(GroupNode(p, TGroup::Modules)->childCount(), 2);

    // Added from another folder: the copy is named anew, or nothing happens.
    Spit(dir.path / "other" / "главный.pua", "other main\r\n");
    dialogs.answers = {(dir.path / "other" / "главный.pua").string(), "<cancel>"};
    Run([&] { mainWindow.Run("module.add"); });
    EXPECT_EQ(GroupNode(p, TGroup::Modules)->childCount(), 2);
    dialogs.answers = {(dir.path / "other" / "главный.pua").string(), Cp("главный.pua"_cp), Cp("главный2.pua"_cp)};
    Asked();
    Run([&] { mainWindow.Run("module.add"); });
    const std::string again =
        "input: " +
        Cp("Название модуля / Файл \"главный.pua\" уже есть в проекте. Введите другое название модуля [главный.pua]"_cp);
    EXPECT_EQ(Asked(), (std::vector<std::string>{"open: " + mainWindow.OpenDialog().filter, again, again}));
    EXPECT_EQ(Slurp(k / "главный2.pua"), "other main\r\n");
    const TProjectItem* copy = Module(p, Cp("главный2.pua"_cp));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->group, TGroup::Modules);
    EXPECT_EQ(copy->lines, TStringList{"other main"});

    // Content of a module's name.
    Spit(dir.path / "other" / "lib" / "util.pua", "other util");
    Spit(dir.path / "other" / "комнаты.pua", "other rooms");
    dialogs.answers = {(dir.path / "other" / "комнаты.pua").string()};
    Asked();
    Run([&] { mainWindow.Run("content.add"); });
    EXPECT_EQ(Asked().back(), "error: " + Cp("Файл \"комнаты.pua\" уже есть в проекте."_cp));

    // Saved as one of its own modules.
    dialogs.answers = {(k / "главный.pua").string()};
    Asked();
    Run([&] { mainWindow.Run("project.saveAs"); });
    EXPECT_EQ(Asked().back(), "error: " + Cp("Файл \"главный.pua\" уже есть в проекте."_cp));

    EXPECT_EQ(Slurp(k / "главный.pua"), mainText);
    EXPECT_EQ(Slurp(k / "lib" / "util.pua"), utilText);
    EXPECT_NE(Slurp(k / "комнаты.pua"), "other rooms");
}

TEST_F(NothingLost, NamesThatCannotBeFilesAreRefusedWhereTheyAreGiven) {
    const TProject& p = New("p");
    // "日本.pua" and "中国.pua" both arrive as "??.pua" from the input box.
    for (std::string typed : {std::string(), std::string("."), std::string("lib\\"), std::string("??.pua")}) {
        dialogs.answers = {typed};
        Asked();
        Run([&] { mainWindow.Run("module.create"); });
        const auto asked = Asked();
        ASSERT_EQ(asked.size(), 2u) << typed;
        EXPECT_EQ(asked[1], "error: " + ModuleNameError(typed)) << typed;
        std::string label = typed;
        Run([&] { mainWindow.TreeLabelEdited(GroupNode(p, TGroup::Main)->child(0), kNew, label); });
        EXPECT_EQ(label, kNew) << typed;
        EXPECT_EQ(Asked(), std::vector<std::string>{"error: " + ModuleNameError(typed)}) << typed;
    }
    EXPECT_EQ(GroupNode(p, TGroup::Modules)->childCount(), 0);
    EXPECT_EQ(AllModules().size(), 1u);
    // A file on disk whose name the code page cannot hold.
    Spit(dir.path / "日本.pua", "x");
    dialogs.answers = {(dir.path / "日本.pua").string()};
    Run([&] { mainWindow.Run("module.add"); });
    EXPECT_EQ(GroupNode(p, TGroup::Modules)->childCount(), 0);
    EXPECT_FALSE(fs::exists(dir.path / "p" / "??.pua"));
}
