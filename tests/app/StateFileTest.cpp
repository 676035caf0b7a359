/*
 * Tests that the main window writes its state file and reads it back when activated. The state
 * file holds the open projects with the folded or unfolded state of their tree branches, the
 * editor windows with their carets, and the main window's place. The fixture's SavedProject writes
 * a one-module project to disk. Restore writes a state text and then calls WindowActivated, so
 * each test goes through the real load path. The checks cover renumbering of out-of-range project
 * numbers, escaping of titles, errors that stop a restore but keep what it already opened, retries
 * that open nothing twice, and the choice of folder for the file.
 */
#include <QMdiArea>
#include <QSplitter>
#include <QTreeWidget>
#include <array>
#include <climits>
#include <set>

#include "AppFixture.h"
#include "platform/Files.h"
#include "platform/HostPath.h"
#include "state/StateFile.h"
#include "workspace/ProjectFile.h"

namespace {

class StateFile : public AppTest {
protected:
    // A saved project with one module "<name>.pua" holding `text`.
    std::string SavedProject(const std::string& name, const std::string& title, const TStringList& text) {
        // Each project gets its own folder named after it, holding the module and the project XML
        // with CRLF line ends. The title goes into the attribute as given, so callers pass it
        // already escaped: "A &amp; &lt;" is read back as "A & <".
        const fs::path folder = dir.path / name;
        Spit(folder / (name + ".pua"), JoinLines(text));
        Spit(folder / (name + ".xml"), "<project title=\"" + title +
                                           "\" author=\"a\" created=\"1\">\r\n<file flag=\"main\">" + name +
                                           ".pua</file>\r\n</project>\r\n");
        // Returns the project file's path, which is the value a state file's filename attribute
        // needs.
        return (folder / (name + ".xml")).string();
    }

    void Restore(const std::string& state) {
        // Writing the file and only then activating matters, because the activation is where the
        // tests expect a pending restore to be read.
        Spit(mainWindow.StateFilePath(), state);
        mainWindow.WindowActivated();
    }
};

}  // namespace

TEST_F(StateFile, OneProjectWithoutWindowsIsNineLines) {
    const TProject& p = New("p");
    Ws().SetCurrentNode(p.number, Cp("новый.pua"_cp));
    // Closing the only editor window keeps <window> lines out of the file, which leaves exactly
    // nine lines: state, project, four items, /project, mainwindow and /state.
    mainWindow.Editors().Windows()[0]->close();
    QApplication::processEvents();
    // The state file takes the flag from the workspace, which the tree keeps
    // up to date as the user unfolds a branch.
    GroupNode(p, TGroup::Modules)->setExpanded(true);
    EXPECT_TRUE(p.expanded[std::size_t(TBranch::Modules)]);
    // The expanded flags come from the workspace's expanded array, not from the tree widget.
    mainWindow.WriteStateFile(mainWindow.StateFilePath());
    const TStringList lines = LoadLinesFromFile(mainWindow.StateFilePath());
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "<state>");
    // The folder path is converted from UTF-8 to the code page before it is compared, because the
    // file is written in the code page.
    EXPECT_EQ(lines[1], "<project number=\"1\" dir=\"" + codepage::FromUtf8((dir.path / "p").string()) +
                            "\" node=\"\" filename=\"\">");
    // The four items follow the branch order root, Main, Modules, Content. A true flag is written
    // as "-1" and a false one as "0".
    EXPECT_EQ(lines[2], Cp("<item name=\"Проект от 14.12.2026\" expanded=\"0\"/>"_cp));
    EXPECT_EQ(lines[3], Cp("<item name=\"Главный\" expanded=\"0\"/>"_cp));
    EXPECT_EQ(lines[4], Cp("<item name=\"Модули\" expanded=\"-1\"/>"_cp));
    EXPECT_EQ(lines[5], Cp("<item name=\"Контент\" expanded=\"0\"/>"_cp));
    EXPECT_EQ(lines[6], "</project>");
    EXPECT_EQ(lines[7].rfind("<mainwindow leftside=\"", 0), 0u);
    EXPECT_EQ(lines[8], "</state>");
    // Lines end in CRLF, which splitting into lines would otherwise hide.
    EXPECT_EQ(Slurp(mainWindow.StateFilePath()).substr(0, 9), "<state>\r\n");
}

TEST_F(StateFile, RestoresProjectsUnderTheirNumbersWithBranchesAndWindows) {
    // The title is passed already escaped, so the state item named "A &amp; &lt;" has to be
    // unescaped to match the root label "A & <".
    const std::string a = SavedProject("a", "A &amp; &lt;", {"a1", "a2", "a3"});
    const std::string b = SavedProject("b", Cp("Б"_cp), {Cp("б1"_cp), Cp("б2"_cp)});
    // Project 2's dir="x" points nowhere, yet it opens from filename. Project 3's flags "True" and
    // "1" are both accepted, and the item "other" matches no branch. Project 5 is missing. Windows
    // with tag 0, with no tag, or with the failed project's tag 5 open nothing.
    Restore(
        "<state>\r\n"
        "<project number=\"2\" dir=\"x\" node=\"a.pua\" filename=\"" +
        a +
        "\">\r\n"
        "<item name=\"A &amp; &lt;\" expanded=\"-1\"/>\r\n<item name=\"" +
        GroupLabel(TGroup::Main) +
        "\" expanded=\"0\"/>\r\n"
        "</project>\r\n"
        "<project number=\"3\" filename=\"" +
        b +
        "\">\r\n"
        "<item name=\"" +
        GroupLabel(TGroup::Modules) +
        "\" expanded=\"True\"/>\r\n<item name=\"other\" expanded=\"1\"/>\r\n"
        "</project>\r\n"
        "<project number=\"5\" filename=\"" +
        (dir.path / "gone.xml").string() +
        "\"></project>\r\n"
        "<window caption=\"b.pua\" tag=\"3\" editorx=\"1\" editory=\"99\"/>\r\n"
        "<window caption=\"a.pua\" tag=\"2\" editorx=\"7\" editory=\"2\"/>\r\n"
        "<window caption=\"a.pua\" tag=\"0\"/>\r\n<window caption=\"gone.pua\"/>\r\n"
        "<window caption=\"x.pua\" tag=\"5\"/>\r\n"
        "<mainwindow/>\r\n"
        "</state>\r\n");
    // The project whose file is gone is reported (once), the others restored.
    const auto asked = Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("error: " + Cp("Не удалось восстановить проекты:\nНе удается открыть файл"_cp), 0), 0u)
        << codepage::ToUtf8(asked[0]);
    // The one missing project is reported, but it does not leave the restore pending.
    EXPECT_FALSE(mainWindow.RestorePending());
    ASSERT_EQ(ProjectCount(), 2u);
    const TProject& pa = Project(0);
    const TProject& pb = Project(1);
    EXPECT_EQ(pa.number, 2);
    EXPECT_EQ(pb.number, 3);
    EXPECT_EQ(pa.title, "A & <");
    // The window restored last is in front, and its project is current.
    EXPECT_EQ(Ws().CurrentNumber(), 2);
    EXPECT_TRUE(RootNode(pa)->font(0).bold());
    EXPECT_FALSE(RootNode(pb)->font(0).bold());
    EXPECT_NE(Ws().FindModule(2, "a.pua"), nullptr);
    EXPECT_NE(Ws().FindModule(3, "b.pua"), nullptr);
    // Expanded in the workspace, and the tree shows it so.
    using TExpanded = std::array<bool, 4>;  // by TBranch: root, main, modules, content
    EXPECT_EQ(pa.expanded, (TExpanded{true, false, false, false}));
    EXPECT_EQ(pb.expanded, (TExpanded{false, false, true, false}));
    EXPECT_TRUE(RootNode(pa)->isExpanded());
    EXPECT_FALSE(GroupNode(pa, TGroup::Modules)->isExpanded());
    EXPECT_TRUE(GroupNode(pb, TGroup::Modules)->isExpanded());
    EXPECT_FALSE(RootNode(pb)->isExpanded());

    // The window listed last ends up in front; all are maximized.
    EXPECT_EQ(Windows(), (std::vector<std::string>{"a.pua/2", "b.pua/3"}));
    TEditorWindow* wa = mainWindow.Editors().Windows()[0];
    TEditorWindow* wb = mainWindow.Editors().Windows()[1];
    EXPECT_EQ(wa->editor->Lines(), (TStringList{"a1", "a2", "a3"}));
    EXPECT_TRUE(wa->isMaximized());
    int line, col;
    wa->editor->CaretXY(line, col);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(col, 2);  // clamped to the end of "a2"
    wb->editor->CaretXY(line, col);
    EXPECT_EQ(line, 1);  // clamped to the last line
    EXPECT_EQ(col, 0);

    // A <mainwindow/> with no attributes gives these default values. An attribute that is present
    // but empty is an error instead (see the "main window" case below).
    EXPECT_EQ(mainWindow.size(), QSize(256, 256));
    EXPECT_EQ(mainWindow.pos(), QPoint(0, 0));
    EXPECT_EQ(mainWindow.Splitter()->sizes().value(0), 0);

    // A double click on a restored module opens it with its number.
    mainWindow.ProjectTreeWidget()->clearSelection();
    // Only the first module under b's Main group is selected, so the double click has a single
    // target.
    GroupNode(pb, TGroup::Main)->child(0)->setSelected(true);
    Ws().SetCurrentNode(pb.number, "");
    mainWindow.TreeDoubleClicked();
    // The opened window carries the restored number 3, not a fresh one, and comes to the front.
    EXPECT_EQ(Windows().front(), "b.pua/3");
}

TEST_F(StateFile, HostileProjectNumbersAreRenumberedAndNeverShareModules) {
    // Numbers with no room for one more, or below 1, do not survive the
    // restore; the save of one project never touches another's module.
    const std::string a = SavedProject("a", "A", {"a1"});
    const std::string b = SavedProject("b", "B", {"b1"});
    const std::string c = SavedProject("c", "C", {"c1"});
    // The numbers INT32_MAX, -1 and 0 are all renumbered. The windows name the stored numbers, so
    // after renumbering none of them finds a project.
    Restore("<state><project number=\"2147483647\" filename=\"" + a +
            "\"></project>"
            "<project number=\"-1\" filename=\"" +
            b +
            "\"></project>"
            "<project number=\"0\" filename=\"" +
            c +
            "\"></project>"
            "<window caption=\"a.pua\" tag=\"2147483647\"/><window caption=\"b.pua\" tag=\"-1\"/></state>");
    EXPECT_TRUE(Asked().empty());
    ASSERT_EQ(ProjectCount(), 3u);
    std::set<std::int32_t> numbers;
    for (const auto& p : Ws().Projects()) {
        // Each new number lies strictly between 0 and INT32_MAX, and the set below proves that no
        // two are the same.
        EXPECT_GT(p->number, 0);
        EXPECT_LT(p->number, INT32_MAX);
        numbers.insert(p->number);
    }
    EXPECT_EQ(numbers.size(), 3u);
    EXPECT_TRUE(Windows().empty());
    // All three modules share a name: each window finds its own project's.
    const char* const names[] = {"a.pua", "b.pua", "c.pua"};
    for (std::size_t i = 0; i < 3; ++i) {
        const TProject& p = Project(i);
        // After the renames all three projects hold a module named "m.pua", so only the number
        // tells them apart.
        Ws().RenameFile(p.number, *Module(p, names[i]), "m.pua");
        mainWindow.OpenModule("m.pua", p.number);
    }
    TEditorWindow* wb = mainWindow.FindEditorWindow("m.pua", Project(1).number, false);
    ASSERT_NE(wb, nullptr);
    wb->editor->setText(QStringLiteral("новое"));
    mainWindow.SetCurrentProject(Project(1).number);
    // Writing b's project file takes the editor text of b's window into b's module alone. The
    // checks that follow show a's and c's entries and a's file on disk unchanged.
    Run([&] { WriteProjectFile(mainWindow.Host(), Project(1).number, b); });
    EXPECT_EQ(Module(Project(0), "m.pua")->lines, TStringList{"a1"});
    EXPECT_EQ(Module(Project(1), "m.pua")->lines, TStringList{Cp("новое"_cp)});
    EXPECT_EQ(Module(Project(2), "m.pua")->lines, TStringList{"c1"});
    EXPECT_EQ(Slurp(fs::path(a).parent_path() / "a.pua"), "a1\r\n");
}

TEST_F(StateFile, WrittenAndReadBackWithTextsThatNeedEscaping) {
    const std::string a = SavedProject("a", "t", {"x"});
    Run([&] { ReadProjectFile(mainWindow.Host(), a, true); });
    Ws().SetCurrentNode(Project(0).number, "a.pua");
    // The title holds &, < and double quotes, so all four escapes, &amp; &lt; &quot; &gt;, must
    // appear in the written item name.
    std::string title = Cp("Кв & <\"о\">"_cp);
    std::string label = title;
    // The rename goes through the tree's label edit, which changes the workspace title but not the
    // project file on disk.
    mainWindow.TreeLabelEdited(RootNode(Project(0)), "t", label);
    EXPECT_EQ(Project(0).title, title);
    RootNode(Project(0))->setExpanded(true);
    mainWindow.WriteStateFile(mainWindow.StateFilePath());
    EXPECT_NE(Slurp(mainWindow.StateFilePath()).find(Cp("name=\"Кв &amp; &lt;&quot;о&quot;&gt;\" expanded=\"-1\""_cp)),
              std::string::npos);

    // A second window reads the same file, which checks the escaped text parses back, with no
    // messages.
    TMainWindow second(&dialogs);
    second.SetStateFilePath(mainWindow.StateFilePath());
    Run([&] { second.ReadStateFile(second.StateFilePath()); });
    EXPECT_TRUE(Asked().empty());
    ASSERT_EQ(second.Workspace().Projects().size(), 1u);
    // The project file still says "t"; the branch named in the state is
    // looked up by label and so stays folded.
    const TProject& p = *second.Workspace().Projects()[0];
    EXPECT_EQ(p.title, "t");
    EXPECT_FALSE(p.expanded[std::size_t(TBranch::Root)]);
    EXPECT_FALSE(second.Tree().RootNode(p.number)->isExpanded());
    EXPECT_EQ(second.Editors().Windows().size(), 1u);
}

// Each case starts a fresh window with its own scripted dialogs. The good project comes first
// where the expected count is 1, so the count shows what was kept before the failing element.
TEST_F(StateFile, FailuresEndTheRestoreWhereTheyOccur) {
    const std::string a = SavedProject("a", "A", {"x"});
    const std::string good = "<project number=\"1\" filename=\"" + a + "\"></project>";
    // projects is the number of projects expected to remain open after the failure.
    struct Case {
        const char* name;
        std::string body;
        std::string error;
        std::size_t projects;
    };
    const Case cases[] = {
        {"no number", good + "<project filename=\"" + a + "\"></project>", Cp("\"\" не является целым числом."_cp), 1},
        {"not a number", "<project number=\"x1\" filename=\"" + a + "\"></project>",
         Cp("\"x1\" не является целым числом."_cp), 0},
        {"expanded missing", "<project number=\"4\" filename=\"" + a + "\"><item name=\"A\"/></project>",
         Cp("\"\" не является логическим значением."_cp), 1},
        {"expanded not Boolean",
         "<project number=\"4\" filename=\"" + a + "\"><item name=\"A\" expanded=\"yes\"/></project>",
         Cp("\"yes\" не является логическим значением."_cp), 1},
        {"window caret", good + "<window caption=\"a.pua\" tag=\"1\" editorx=\"1.5\"/>",
         Cp("\"1.5\" не является целым числом."_cp), 1},
        {"main window", good + "<mainwindow width=\"\"/>", Cp("\"\" не является целым числом."_cp), 1},
        {"not XML", "<project", Cp("Ошибка в XML-документе"_cp), 0},
    };
    // In the two "expanded" cases the project itself opens before its bad item is read, which is
    // why they leave one project open.
    for (const auto& c : cases) {
        TScriptedDialogs d;
        TMainWindow f(&d);
        f.SetStateFilePath(mainWindow.StateFilePath());
        Spit(f.StateFilePath(), "<state>" + c.body + "</state>");
        f.WindowActivated();
        ASSERT_EQ(d.asked.size(), 1u) << c.name;
        // Only the prefix is compared: 7 is the length of "error: ", and the message may carry
        // more after the expected text.
        EXPECT_EQ(d.asked[0].substr(0, 7 + c.error.size()), "error: " + c.error) << c.name;
        EXPECT_EQ(f.Workspace().Projects().size(), c.projects) << c.name;
        // A failed restore stays pending, so a later activation tries again.
        EXPECT_TRUE(f.RestorePending()) << c.name;
    }
    // A state file that is there but cannot be read still says so.
    fs::remove(mainWindow.StateFilePath());
    // A folder in the file's place exists but cannot be read as a file. That is an error, unlike a
    // missing file.
    fs::create_directories(mainWindow.StateFilePath());
    mainWindow.WindowActivated();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].rfind("error: " + Cp("Не удается открыть файл"_cp), 0), 0u);
}

// The first start has no state file: nothing to restore and nothing to say.
// The file lives in the user's configuration folder unless a writable one
// lies beside the program.
TEST_F(StateFile, FirstStartIsQuietAndTheFileLivesInTheConfigurationFolder) {
    // The folder does not exist yet. Closing must create it when the file is written.
    mainWindow.SetStateFilePath((dir.path / "config" / "KESTRUNIDE" / "last.xml").string());
    mainWindow.show();
    // Two rounds of events let the shown window be activated, which runs the restore attempt.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(Asked().empty());
    EXPECT_FALSE(mainWindow.RestorePending());
    EXPECT_TRUE(mainWindow.close());
    EXPECT_TRUE(Asked().empty());
    EXPECT_TRUE(fs::is_regular_file(mainWindow.StateFilePath()));  // its folder made on the way

    const fs::path program = dir.path / "bin";
    const fs::path config = dir.path / "config" / "KESTRUNIDE";
    fs::create_directories(program);
    // With no last.xml beside the program, the configuration folder is chosen.
    EXPECT_EQ(StateFilePath(program.string(), config.string()), (config / "last.xml").string());
    Spit(program / "last.xml", "<state></state>");
    // A last.xml in a writable program folder takes precedence.
    EXPECT_EQ(StateFilePath(program.string(), config.string()), (program / "last.xml").string());
    if (::geteuid() != 0) {  // the superuser may write anywhere
        // Removing owner write permission makes the program folder unusable, so the choice falls
        // back to the configuration folder. The permission is added back afterwards so the
        // temporary folder can be cleaned up.
        fs::permissions(program, fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_EQ(StateFilePath(program.string(), config.string()), (config / "last.xml").string());
        fs::permissions(program, fs::perms::owner_write, fs::perm_options::add);
    }
}

// Carets far beyond the text, projects that cannot be opened in the middle of
// the file, and a retry after a failed restore.
TEST_F(StateFile, RestoreThatMeetsBadValuesGoesOnAndNeverRepeatsItsWindows) {
    const std::string a = SavedProject("a", "A", {Cp("строка"_cp), "x"});
    const std::string b = SavedProject("b", "B", {"y"});
    const std::string c = SavedProject("c", "C", {"z"});
    // Removing the project XML leaves the middle project unopenable while the ones around it still
    // load.
    fs::remove(b);  // b's project file is gone
    const std::string state =
        "<state>"
        "<project number=\"1\" filename=\"" +
        a +
        "\"></project>"
        "<project number=\"2\" filename=\"" +
        b +
        "\"></project>"
        "<project number=\"3\" filename=\"" +
        c +
        "\"></project>"
        "<window caption=\"c.pua\" tag=\"3\" editorx=\"-5\" editory=\"1\"/>"
        "<window caption=\"a.pua\" tag=\"1\" editorx=\"1000000\" editory=\"1\"/>"
        "<mainwindow width=\"wide\"/></state>";
    Restore(state);
    auto asked = Asked();
    // There are two messages: the missing project is reported, and the restore goes on until
    // width="wide" stops it at the main window.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].rfind("error: " + Cp("Не удалось восстановить проекты:\nНе удается открыть файл \""_cp) +
                                 codepage::FromUtf8(b),
                             0),
              0u)
        << codepage::ToUtf8(asked[0]);
    EXPECT_EQ(asked[1], "error: " + Cp("\"wide\" не является целым числом."_cp));
    ASSERT_EQ(ProjectCount(), 2u);
    // Project 3 keeps its stored number even though project 2 before it failed.
    EXPECT_EQ(Project(1).number, 3);
    TEditorWindow* wa = mainWindow.FindEditorWindow("a.pua", 1, false);
    ASSERT_NE(wa, nullptr);
    int line, col;
    wa->editor->CaretXY(line, col);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(col, 6);  // the end of "строка"
    TEditorWindow* wc = mainWindow.FindEditorWindow("c.pua", 3, false);
    ASSERT_NE(wc, nullptr);
    wc->editor->CaretXY(line, col);
    EXPECT_EQ(col, 0);

    // The user closes a window and moves a caret; the next activations retry
    // the restore but leave both alone and say nothing new.
    wc->close();
    QApplication::processEvents();
    wa->editor->SetCaretXY(1, 1);
    // The restore is still pending because of the width error, so both activations try again.
    // Neither repeats the message, reopens c.pua or moves a's caret.
    mainWindow.WindowActivated();
    mainWindow.WindowActivated();
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(Windows(), (std::vector<std::string>{"a.pua/1"}));
    wa->editor->CaretXY(line, col);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(ProjectCount(), 2u);

    // The projects after the one that failed are kept at the next close.
    mainWindow.WriteStateFile(mainWindow.StateFilePath());
    const std::string written = Slurp(mainWindow.StateFilePath());
    EXPECT_NE(written.find("number=\"3\""), std::string::npos);
    EXPECT_NE(written.find("number=\"1\""), std::string::npos);
}

TEST_F(StateFile, ARetryOpensNothingTwiceAndAStubbornFileSpeaksOnce) {
    const std::string a = SavedProject("a", "A", {"x"});
    const std::string b = SavedProject("b", "B", {"y"});
    Spit(mainWindow.StateFilePath(), "<state><project number=\"1\" filename=\"" + a +
                                         "\"></project>"
                                         "<project number=\"2\" filename=\"" +
                                         b +
                                         "\"></project>"
                                         "<mainwindow width=\"wide\"/></state>");
    // Three activations against the same bad file give one message and open each project once.
    for (int i = 0; i < 3; ++i) mainWindow.WindowActivated();
    EXPECT_EQ(Asked().size(), 1u);
    EXPECT_EQ(ProjectCount(), 2u);  // each opened once
    EXPECT_TRUE(mainWindow.RestorePending());

    // With the bad mainwindow element gone, the next activation completes the restore without
    // opening duplicates.
    Spit(mainWindow.StateFilePath(), "<state><project number=\"1\" filename=\"" + a +
                                         "\"></project>"
                                         "<project number=\"2\" filename=\"" +
                                         b + "\"></project></state>");
    mainWindow.WindowActivated();
    EXPECT_TRUE(Asked().empty());
    EXPECT_FALSE(mainWindow.RestorePending());
    EXPECT_EQ(ProjectCount(), 2u);
}

TEST_F(StateFile, EndToEndThroughTheRealWindow) {
    const fs::path folder = dir.path / "p";
    mainWindow.show();
    // This first activation finds no state file, and whatever it asks is thrown away by the next
    // Asked().
    QApplication::processEvents();  // the first activation: no state file yet
    Asked();
    New("p");
    // The answer feeds the module name asked for by module.create.
    dialogs.answers = {"lib\\m.pua"};
    Run([&] { mainWindow.Run("module.create"); });
    GroupNode(Project(0), TGroup::Modules)->setExpanded(true);
    RootNode(Project(0))->setExpanded(true);
    Ws().SetText(*Module(Project(0), "lib\\m.pua"), {"function g()", "end"});
    mainWindow.OpenModule("lib\\m.pua", 1);
    TEditorWindow* main = mainWindow.FindEditorWindow(kNew, 1, false);
    main->editor->setText(QStringLiteral("pln(\"Привет\")\nstr"));
    main->editor->SetCaretXY(1, 2);
    // The save asks for a path, and the answer puts the project in "p/квест".
    dialogs.answers = {(folder / "квест").string()};
    Asked();
    Run([&] { mainWindow.Run("project.save"); });
    // The save asks exactly one question, and closing then asks nothing.
    EXPECT_EQ(Asked().size(), 1u);
    EXPECT_TRUE(mainWindow.close());
    EXPECT_TRUE(Asked().empty());
    ASSERT_TRUE(fs::exists(mainWindow.StateFilePath()));
    const std::string statefile = mainWindow.StateFilePath();
    owned.reset();

    TScriptedDialogs d2;
    TMainWindow again(&d2);
    again.SetStateFilePath(statefile);
    again.show();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(d2.asked.empty());
    EXPECT_FALSE(again.RestorePending());
    ASSERT_EQ(again.Workspace().Projects().size(), 1u);
    const TProject& p = *again.Workspace().Projects()[0];
    EXPECT_EQ(p.title, Cp("Проект от 14.12.2026"_cp));
    // Root and Modules were unfolded before the close. Main and Content were not.
    EXPECT_EQ(p.expanded, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_TRUE(again.Tree().RootNode(p.number)->isExpanded());
    EXPECT_TRUE(again.Tree().GroupNode(p.number, TGroup::Modules)->isExpanded());
    EXPECT_FALSE(again.Tree().GroupNode(p.number, TGroup::Main)->isExpanded());
    ASSERT_EQ(again.Editors().Windows().size(), 2u);
    // Restored in the order written, each brought to the front in turn: the
    // window active at the close is listed first and so ends up behind.
    TEditorWindow* front = again.Editors().Windows()[0];
    TEditorWindow* behind = again.Editors().Windows()[1];
    EXPECT_EQ(front->Caption(), "lib\\m.pua");
    EXPECT_EQ(front->editor->Lines(), (TStringList{"function g()", "end"}));
    EXPECT_EQ(behind->Caption(), kNew);
    EXPECT_EQ(behind->editor->Lines(), (TStringList{Cp("pln(\"Привет\")"_cp), "str"}));
    int line, col;
    behind->editor->CaretXY(line, col);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(col, 2);
}

// However many projects are missing, one message names twenty of them and
// says how many more there are, so its button stays on the screen.
TEST_F(StateFile, ManyMissingProjectsAreCountedNotAllListed) {
    // 45 missing projects give a header, 20 path lines and one "and 25 more" line, 22 lines in
    // all, since 45 − 20 = 25.
    std::string state = "<state>";
    for (int i = 1; i <= 45; ++i)
        state += "<project number=\"" + std::to_string(i) + "\" filename=\"" +
                 (dir.path / ("missing" + std::to_string(i) + ".xml")).string() + "\"/>";
    Restore(state + "</state>");
    const auto asked = Asked();
    ASSERT_EQ(asked.size(), 1u);
    const TStringList lines = SplitLines(asked[0]);
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0], "error: " + Cp("Не удалось восстановить проекты:"_cp));
    // lines[20] is the twentieth path, the last one listed.
    EXPECT_NE(lines[20].find(PathForMessage(dir.path / "missing20.xml")), std::string::npos) << lines[20];
    EXPECT_EQ(lines[21], Cp("... и еще 25."_cp));
    // None of the projects opens, so the workspace stays empty.
    EXPECT_TRUE(Ws().Projects().empty());
}

// A window restored maximised goes back, when the user restores it, to a
// place wholly inside the editor area, whatever place the file stored.
TEST_F(StateFile, AWindowRestoredFromMaximisedLiesInsideTheArea) {
    const std::string a = SavedProject("a", "A", {"x"});
    // The three cases are a place partly off to the left, a place far larger and further right
    // than the area, and no place at all. Each must end up inside the viewport.
    for (const char* place : {"width=\"400\" height=\"300\" top=\"10\" left=\"-228\"",
                              "width=\"99999\" height=\"99999\" top=\"-5\" left=\"5000\"", ""}) {
        TMainWindow form(&dialogs);
        form.SetStateFilePath(mainWindow.StateFilePath());
        // The form is shown before activation so the editor area has a real size to fit into.
        form.show();
        Spit(form.StateFilePath(), "<state><project number=\"1\" filename=\"" + a +
                                       "\"></project><window caption=\"a.pua\" tag=\"1\" " + place + "/></state>");
        form.WindowActivated();
        Asked();
        TEditorWindow* w = form.FindEditorWindow("a.pua", 1, false);
        ASSERT_NE(w, nullptr) << place;
        EXPECT_TRUE(w->isMaximized()) << place;
        // Leaving the maximised state shows the stored normal geometry, which must have been
        // fitted to the area.
        w->showNormal();
        QApplication::processEvents();
        const QRect area = form.EditorArea()->viewport()->rect();
        EXPECT_TRUE(area.contains(w->geometry())) << place << " " << w->geometry().x() << "," << w->geometry().y()
                                                  << " " << w->geometry().width() << "x" << w->geometry().height();
    }
}
