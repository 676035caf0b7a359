// The unsaved-text journal in the program: copies follow the typing and go at
// a save, a "No" and a clean exit; a program killed a few seconds after typing
// gets its text back at the next start; a damaged copy is never applied.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QEventLoop>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "AppFixture.h"
#include "journal/Journal.h"
#include "platform/Files.h"
#include "workspace/ProjectFile.h"

extern char** environ;

namespace {

// Every byte value but the two that end lines, in one line.
std::string EveryByte() {
    std::string s;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n') s.push_back(char(b));
    return s;
}

// Two projects on disk: "а" with a Cyrillic main module, "б" whose main
// module holds every byte value.
struct TProjects {
    fs::path a, b;  // project files
    TStringList aLines = {Cp("-- начало"_cp), Cp("p(\"Привет\")"_cp)};
    TStringList bLines = {Cp("-- все байты"_cp), EveryByte(), Cp("конец"_cp)};
    std::string aModule = Cp("главный.pua"_cp), bModule = Cp("байты.pua"_cp);

    // `make`: writes the files, else names them only.
    TProjects(const fs::path& dir, bool make) : a(dir / "а" / "квест.xml"), b(dir / "б" / "байты.xml") {
        if (!make) return;
        Spit(
            a,
            Cp("<project title=\"Квест\" author=\"я\" created=\"1.1.2026\">\r\n<file flag=\"main\">главный.pua</file>\r\n</project>\r\n"_cp));
        Spit(dir / "а" / "главный.pua", JoinLines(aLines));
        Spit(
            b,
            Cp("<project title=\"Байты\" author=\"я\" created=\"1.1.2026\">\r\n<file flag=\"main\">байты.pua</file>\r\n</project>\r\n"_cp));
        Spit(dir / "б" / "байты.pua", JoinLines(bLines));
    }
    // What the two modules hold after TypeInto: the typed text begins line 0.
    TStringList ATyped() const {
        auto l = aLines;
        l[0] = Cp("Ёжик "_cp) + l[0];
        return l;
    }
    TStringList BTyped() const {
        auto l = bLines;
        l[0] = Cp("ъ"_cp) + l[0];
        return l;
    }
};

void Type(TEditorWindow* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w->editor, &press);
    }
}

// Opens both projects (each with its main module) and types into both modules.
void OpenAndType(TMainWindow& form, const TProjects& p) {
    ReadProjectFile(form.Host(), p.a.string(), true);
    Type(form.FindEditorWindow(p.aModule, -1, false), QStringLiteral("Ёжик "));
    ReadProjectFile(form.Host(), p.b.string(), true);
    Type(form.FindEditorWindow(p.bModule, -1, false), QStringLiteral("ъ"));
}

std::vector<fs::path> Copies(const fs::path& root) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root, ec))
        if (e.path().extension() == ".recovery") out.push_back(e.path());
    return out;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class JournalTest : public AppTest {
protected:
    fs::path Root() const { return dir.path / "journal"; }
    void SetUp() override {
        AppTest::SetUp();
        mainWindow.Journal().SetRoot(Root());
    }
    // The state file is missing in these tests: its error comes first.
    std::vector<std::string> AskedAfterStart() {
        auto asked = Asked();
        if (!asked.empty() && asked.front().starts_with("error: ") &&
            asked.front().find(Cp("несохраненного"_cp)) == std::string::npos)
            asked.erase(asked.begin());
        return asked;
    }
    TEditorWindow* Window(const std::string& module) { return mainWindow.FindEditorWindow(module, -1, false); }
    // A run that ended badly, with copies of the given texts.
    void CrashedRunWith(const std::vector<std::pair<TRecoveryKey, std::string>>& copies) {
        TJournal crashed(Root());
        for (const auto& [key, text] : copies) crashed.Write(key, text);
    }
};

}  // namespace

// Run by KilledProgramsTypingComesBack in a child process of its own: types
// into two modules of two projects, then waits to be killed.
TEST(JournalChild, DISABLED_TypeIntoTwoProjectsAndWait) {
    const char* d = std::getenv("KESTRUN_JOURNAL_CHILD_DIR");
    ASSERT_NE(d, nullptr);
    const fs::path dir(d);
    TScriptedDialogs dialogs;
    TMainWindow form(&dialogs);
    form.SetStateFilePath((dir / "last.xml").string());
    form.Journal().SetRoot(dir / "journal");
    OpenAndType(form, TProjects(dir, false));
    Spit(dir / "typed", "");
    QEventLoop loop;
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // never an orphan for long
    loop.exec();
}

TEST_F(JournalTest, KilledProgramsTypingComesBack) {
    const TProjects projects(dir.path, true);
    // The child: this test program again, running only the test above.
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {exe, "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=JournalChild.DISABLED_TypeIntoTwoProjectsAndWait"};
    std::vector<std::string> env = {"KESTRUN_JOURNAL_CHILD_DIR=" + dir.path.string(), "QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("KESTRUN_JOURNAL_CHILD_DIR=")) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, exe.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    const bool typed = WaitFor([&] { return fs::exists(dir.path / "typed"); }, std::chrono::seconds(60));
    // The copies come a few seconds after the typing; then the program dies.
    const bool written = typed && WaitFor([&] { return Copies(Root()).size() == 2; }, std::chrono::seconds(30));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(typed);
    ASSERT_TRUE(written);
    ASSERT_TRUE(WIFSIGNALED(status));

    // The next start: the offer comes after the (failing) restore, once per project.
    dialogs.answers = {"yes", "yes"};
    mainWindow.WindowActivated();
    std::vector<std::string> asked = AskedAfterStart();
    ASSERT_EQ(asked.size(), 2u) << (asked.empty() ? "" : asked[0]);
    std::sort(asked.begin(), asked.end());
    // Each module named with the time of its copy.
    EXPECT_EQ(asked[0].rfind("confirm: " + Cp("Восстановить несохраненный текст проекта \""_cp) +
                                 PathForMessage(projects.a) + "\" (\"" + projects.aModule + Cp("\" от "_cp),
                             0),
              0u)
        << asked[0];
    EXPECT_EQ(asked[1].rfind("confirm: " + Cp("Восстановить несохраненный текст проекта \""_cp) +
                                 PathForMessage(projects.b) + "\" (\"" + projects.bModule + Cp("\" от "_cp),
                             0),
              0u)
        << asked[1];

    TEditorWindow* a = Window(projects.aModule);
    TEditorWindow* b = Window(projects.bModule);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(JoinLines(a->editor->Lines()), JoinLines(projects.ATyped()));
    EXPECT_EQ(JoinLines(b->editor->Lines()), JoinLines(projects.BTyped()));
    EXPECT_TRUE(a->Edited());
    EXPECT_TRUE(b->Edited());
    // Not saved: the module files are as they were.
    EXPECT_EQ(Slurp(dir.path / "б" / "байты.pua"), JoinLines(projects.bLines));
    // The copies are this run's now; the killed run's folder is gone.
    const auto copies = Copies(Root());
    ASSERT_EQ(copies.size(), 2u);
    for (const fs::path& c : copies) EXPECT_EQ(c.parent_path(), mainWindow.Journal().Files().RunFolder());

    // A clean exit: both texts kept, both projects not saved; no copy stays.
    dialogs.answers = {"yes", "yes", "no", "no"};
    mainWindow.close();
    EXPECT_TRUE(dialogs.answers.empty());
    EXPECT_TRUE(Copies(Root()).empty());
    EXPECT_TRUE(fs::is_empty(Root()));
}

TEST_F(JournalTest, CopiesFollowTheTypingAndGoAtSaveAndNo) {
    const TProjects projects(dir.path, true);
    Run([&] { OpenAndType(mainWindow, projects); });
    mainWindow.Journal().WriteChanges();
    mainWindow.Journal().Flush();
    ASSERT_EQ(Copies(Root()).size(), 2u);
    // Nothing changed: nothing written.
    for (const fs::path& c : Copies(Root())) fs::remove(c);
    mainWindow.Journal().WriteChanges();
    mainWindow.Journal().Flush();
    EXPECT_TRUE(Copies(Root()).empty());

    // A save of "б" takes its copy away; "а" keeps its own.
    TEditorWindow* a = Window(projects.aModule);
    TEditorWindow* b = Window(projects.bModule);
    Type(a, QStringLiteral("1"));
    Type(b, QStringLiteral("2"));
    mainWindow.Journal().WriteChanges();
    mainWindow.Journal().Flush();
    ASSERT_EQ(Copies(Root()).size(), 2u);
    Run([&] { mainWindow.Run("project.save"); });  // "б" is current: opened last
    mainWindow.Journal().Flush();
    ASSERT_EQ(Copies(Root()).size(), 1u);
    EXPECT_EQ(DecodeRecoveryCopy(Slurp(Copies(Root())[0]), "x").key.module, projects.aModule);

    // Yes to the window's question: the text waits unsaved in the module's
    // entry, and its copy stays, up to date.
    Type(a, QStringLiteral("3"));
    dialogs.answers = {"yes"};
    a->close();
    mainWindow.Journal().Flush();
    ASSERT_EQ(Copies(Root()).size(), 1u);
    TStringList expected = projects.aLines;
    expected[0] = Cp("Ёжик 13"_cp) + expected[0];
    EXPECT_EQ(DecodeRecoveryCopy(Slurp(Copies(Root())[0]), "x").text, JoinLines(expected));

    // No to a window's question drops the text and its copy.
    Type(b, QStringLiteral("4"));
    mainWindow.Journal().WriteChanges();
    mainWindow.Journal().Flush();
    ASSERT_EQ(Copies(Root()).size(), 2u);
    dialogs.answers = {"no"};
    b->close();
    mainWindow.Journal().Flush();
    ASSERT_EQ(Copies(Root()).size(), 1u);
    EXPECT_EQ(DecodeRecoveryCopy(Slurp(Copies(Root())[0]), "x").key.module, projects.aModule);
}

// After its first whole copy, a module's copy follows the typing by patches
// of the lines typed on, and always reads back as the editor's text; a copy
// removed meanwhile is written whole again.
TEST_F(JournalTest, CopiesOfABigModuleFollowByPatches) {
    const TProjects projects(dir.path, true);
    Run([&] { OpenAndType(mainWindow, projects); });
    TEditorWindow* a = Window(projects.aModule);
    auto written = [&] {
        mainWindow.Journal().WriteChanges();
        mainWindow.Journal().Flush();
        const auto copies = Copies(Root());
        for (const fs::path& c : copies)
            if (DecodeRecoveryCopy(Slurp(c), "x").key.module == projects.aModule) return c;
        return fs::path();
    };
    const fs::path copy = written();
    ASSERT_FALSE(copy.empty());
    const std::string whole = Slurp(copy);
    auto editorText = [&] { return JoinLines(a->editor->Lines()); };
    // Typed on a line, a line added, a line taken away, a line break typed
    // into the last line: each time a patch, the text read back the editor's.
    const std::vector<std::function<void()>> edits = {
        [&] { Type(a, QStringLiteral("x")); },
        [&] {
            a->editor->SetCaretXY(1, 0);
            Type(a, QStringLiteral("новая\n"));
        },
        [&] {
            a->editor->SetCaretXY(0, 0);
            QTest::keyClick(a->editor, Qt::Key_Y, Qt::ControlModifier);
        },
        [&] {
            QTest::keyClick(a->editor, Qt::Key_End, Qt::ControlModifier);
            Type(a, QStringLiteral("\nконец  "));
        },
    };
    std::size_t size = whole.size();
    for (std::size_t k = 0; k < edits.size(); ++k) {
        edits[k]();
        ASSERT_EQ(written(), copy);
        const std::string bytes = Slurp(copy);
        EXPECT_EQ(bytes.compare(0, whole.size(), whole), 0) << "edit " << k << ": the copy was written whole";
        EXPECT_GT(bytes.size(), size);
        size = bytes.size();
        EXPECT_EQ(DecodeRecoveryCopy(bytes, "x").text, editorText()) << "edit " << k;
    }
    fs::remove(copy);
    Type(a, QStringLiteral("z"));
    ASSERT_EQ(written(), copy);
    EXPECT_EQ(Slurp(copy).find("\npatch "), std::string::npos);
    EXPECT_EQ(DecodeRecoveryCopy(Slurp(copy), "x").text, editorText());
}

TEST_F(JournalTest, DamagedAndHomelessCopiesAreReportedAndKept) {
    const TProjects projects(dir.path, true);
    const TRecoveryKey a{projects.a.string(), projects.a.parent_path().string() + "/", projects.aModule};
    const TRecoveryKey gone{(dir.path / "нет" / "x.xml").string(), (dir.path / "нет/").string(), Cp("м.pua"_cp)};
    TRecoveryKey noModule = a;
    noModule.module = Cp("удален.pua"_cp);
    TRecoveryKey damaged = a;
    damaged.module = Cp("порчен.pua"_cp);
    CrashedRunWith({{a, "x\r\n"}, {gone, "y\r\n"}, {damaged, "z\r\n"}});
    // A second crashed run with a module the project no longer lists: its
    // file was written since (a module only added before the crash would
    // come back into the project).
    CrashedRunWith({{noModule, "w\r\n"}});
    fs::last_write_time(projects.a, fs::file_time_type::clock::now() + std::chrono::seconds(5));
    fs::path damagedFile;
    for (const fs::path& c : Copies(Root()))
        if (c.filename() == RecoveryFileName(damaged)) damagedFile = c;
    const std::string whole = Slurp(damagedFile);
    Spit(damagedFile, whole.substr(0, whole.size() - 3));

    // Yes: the module that exists comes back; the others are listed and kept.
    dialogs.answers = {"yes"};
    mainWindow.WindowActivated();
    const std::vector<std::string> asked = AskedAfterStart();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(
        asked[0],
        "error: " + Cp("Копия несохраненного текста \""_cp) + PathForMessage(damagedFile) +
            Cp("\" повреждена или записана не до конца. Текст из нее не восстановлен, копия оставлена на месте."_cp));
    EXPECT_TRUE(asked[1].starts_with("confirm: ")) << asked[1];
    EXPECT_NE(asked[1].find(Cp("\"удален.pua\""_cp)), std::string::npos);
    EXPECT_TRUE(asked[2].starts_with("message: ")) << asked[2];
    EXPECT_NE(asked[2].find(PathForMessage(gone.projectFile)), std::string::npos);
    EXPECT_NE(asked[2].find(Cp("\"удален.pua\""_cp)), std::string::npos);
    TEditorWindow* w = Window(projects.aModule);
    ASSERT_TRUE(w);
    EXPECT_EQ(JoinLines(w->editor->Lines()), "x\r\n");
    EXPECT_TRUE(w->Edited());
    EXPECT_TRUE(fs::exists(damagedFile));
    EXPECT_EQ(Slurp(damagedFile), whole.substr(0, whole.size() - 3));
    // Kept: the damaged copy, the homeless ones; this run's copy of "а".
    EXPECT_EQ(Copies(Root()).size(), 4u);
}

TEST_F(JournalTest, NoDeletesTheCopiesCancelKeepsThem) {
    const TProjects projects(dir.path, true);
    const TRecoveryKey a{projects.a.string(), projects.a.parent_path().string() + "/", projects.aModule};
    const TRecoveryKey b{projects.b.string(), projects.b.parent_path().string() + "/", projects.bModule};
    CrashedRunWith({{a, "x\r\n"}, {b, "y\r\n"}});
    dialogs.answers = {"cancel", "no"};
    mainWindow.WindowActivated();
    EXPECT_EQ(AskedAfterStart().size(), 2u);
    EXPECT_TRUE(Ws().Projects().empty());
    const auto left = Copies(Root());
    ASSERT_EQ(left.size(), 1u);
    // Asked once per start only.
    mainWindow.Journal().OfferRecovery();
    EXPECT_TRUE(Asked().empty());
}

TEST_F(JournalTest, ARenamedModulesCopyMovesWithIt) {
    const TProjects projects(dir.path, true);
    Run([&] { ReadProjectFile(mainWindow.Host(), projects.a.string(), true); });
    Type(Window(projects.aModule), QStringLiteral("ы"));
    mainWindow.Journal().WriteChanges();
    mainWindow.Journal().Flush();
    ASSERT_EQ(Copies(Root()).size(), 1u);
    std::string label = Cp("начало.pua"_cp);
    Run([&] { mainWindow.TreeLabelEdited(GroupNode(Project(0), TGroup::Main)->child(0), projects.aModule, label); });
    ASSERT_EQ(label, Cp("начало.pua"_cp));
    mainWindow.Journal().WriteChanges();
    mainWindow.Journal().Flush();
    const auto copies = Copies(Root());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(DecodeRecoveryCopy(Slurp(copies[0]), "x").key.module, label);
}

// Typed in, renamed in the tree, killed before the project was saved: the
// project file read again at the next start lists the module under its old
// name, and the text comes back into it.
TEST_F(JournalTest, AModuleRenamedAndNotSavedComesBackAfterACrash) {
    const TProjects projects(dir.path, true);
    const std::string renamed = Cp("начало.pua"_cp);
    {
        TScriptedDialogs killedDialogs;
        auto killed = std::make_unique<TMainWindow>(&killedDialogs);
        killed->SetStateFilePath((dir.path / "killed.xml").string());
        killed->Journal().SetRoot(Root());
        ReadProjectFile(killed->Host(), projects.a.string(), true);
        Type(killed->FindEditorWindow(projects.aModule, -1, false), QStringLiteral("Ёжик "));
        const TProject& p = *killed->Workspace().Projects()[0];
        std::string label = renamed;
        Guard(killedDialogs, [&] {
            killed->TreeLabelEdited(killed->Tree().FileNode(p.File(projects.aModule)), projects.aModule, label);
        });
        ASSERT_EQ(label, renamed);
        ASSERT_TRUE(p.modified);
        killed->Journal().WriteChanges();
        killed->Journal().Flush();
        // Killed: nothing is saved, nothing asked, the copy stays.
        for (TEditorWindow* w : killed->Editors().Windows()) w->MarkKept();
        killed.reset();
    }
    const auto copies = Copies(Root());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(DecodeRecoveryCopy(Slurp(copies[0]), "x").key.module, renamed);

    dialogs.answers = {"yes"};
    mainWindow.WindowActivated();
    const auto asked = AskedAfterStart();
    ASSERT_EQ(asked.size(), 1u) << asked.back();
    EXPECT_TRUE(asked[0].starts_with("confirm: ")) << asked[0];
    EXPECT_NE(asked[0].find("\"" + renamed + "\""), std::string::npos) << asked[0];
    TEditorWindow* w = Window(projects.aModule);
    ASSERT_TRUE(w);
    EXPECT_EQ(JoinLines(w->editor->Lines()), JoinLines(projects.ATyped()));
    EXPECT_TRUE(w->Edited());
    // The copy is this run's now, under the name the module has.
    const auto now = Copies(Root());
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].parent_path(), mainWindow.Journal().Files().RunFolder());
}

// A recovered text with a line too long to edit (kept from the file, or
// made so by the typing) cannot be shown whole: it goes into its module,
// the project counts as modified, and the copy of this run holds it, never
// the window's cut copy. A short text for a module whose file has such a
// line comes back into a window that can edit it.
TEST_F(JournalTest, ARecoveredTextTooLongToEditStaysWhole) {
    const std::string longLine(kLongestEditableLine + 10, 'x');
    const std::string module = Cp("длинный.pua"_cp);
    struct Case {
        const char* name;
        bool longOnDisk, longCopy;
    };
    for (const Case c : {Case{"long on disk and in the copy", true, true}, Case{"made long by typing", false, true},
                         Case{"long on disk, short in the copy", true, false}}) {
        SCOPED_TRACE(c.name);
        TempDir place;
        // A start of its own for each case.
        auto started = std::make_unique<TMainWindow>(&dialogs);
        TMainWindow& form = *started;
        const fs::path root = place.path / "journal", project = place.path / "д" / "длинный.xml";
        form.SetStateFilePath((place.path / "last.xml").string());
        form.Journal().SetRoot(root);
        Spit(project, Cp("<project title=\"Д\" author=\"я\" created=\"1.1.2026\">\r\n<file "
                         "flag=\"main\">длинный.pua</file>\r\n</project>\r\n"_cp));
        Spit(project.parent_path() / codepage::ToUtf8(module),
             JoinLines({"-- disk", c.longOnDisk ? longLine : std::string("short")}));
        const TStringList typed = {Cp("-- набрано"_cp), c.longCopy ? longLine + "y" : std::string("short")};
        {
            TJournal crashed(root);
            crashed.Write({project.string(), project.parent_path().string() + "/", module}, JoinLines(typed));
        }
        const fs::path crashedCopy = Copies(root).at(0);
        Asked();
        dialogs.answers = {"yes"};
        form.WindowActivated();
        const auto asked = Asked();
        const TProject& p = *form.Workspace().Projects().at(0);
        ASSERT_TRUE(p.Module(module));
        EXPECT_TRUE(p.Module(module)->lines == typed);  // a megabyte each: not printed
        EXPECT_TRUE(p.modified);
        const auto copies = Copies(root);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].parent_path(), form.Journal().Files().RunFolder());
        EXPECT_FALSE(fs::exists(crashedCopy));
        EXPECT_TRUE(DecodeRecoveryCopy(Slurp(copies[0]), "x").text == JoinLines(typed));
        const bool said = std::any_of(asked.begin(), asked.end(), [&](const std::string& a) {
            return a.starts_with("message: " + Cp("Несохраненный текст этих модулей восстановлен"_cp)) &&
                   a.find("\"" + module + "\"") != std::string::npos;
        });
        EXPECT_EQ(said, c.longCopy);
        TEditorWindow* w = form.FindEditorWindow(module, -1, false);
        if (!c.longCopy) {
            ASSERT_TRUE(w);
            EXPECT_FALSE(w->ShowsCutText());
            EXPECT_TRUE(w->editor->Lines() == typed);
        } else if (w) {
            EXPECT_TRUE(w->ShowsCutText());
        }
        // Later writes of the journal never put a cut window's text in place
        // of the module's.
        if (w) {
            w->MarkEdited();
            form.Journal().TextChanged(w);
            form.Journal().WriteChanges();
            form.Journal().Flush();
            EXPECT_TRUE(DecodeRecoveryCopy(Slurp(Copies(root).at(0)), "x").text == JoinLines(typed));
        }
        for (TEditorWindow* e : form.Editors().Windows()) e->MarkKept();
        started.reset();
    }
}

// A journal folder that cannot be made is reported at the first copy that
// fails, not only when more typing asks for another.
TEST_F(JournalTest, AFailedCopyIsReportedAtOnce) {
    const TProjects projects(dir.path, true);
    Spit(Root(), "a file where the journal's folder should be");
    Run([&] { ReadProjectFile(mainWindow.Host(), projects.a.string(), true); });
    Type(Window(projects.aModule), QStringLiteral("ы"));
    Asked();
    mainWindow.Journal().WriteChanges();
    mainWindow.Journal().Flush();
    QApplication::processEvents();
    const auto asked = Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].starts_with("error: " + Cp("Не удается сохранить копию несохраненного текста."_cp)))
        << asked[0];
}

// What the program did not write in the journal's folder is listed once, and
// left as it is, far past what a message box can show.
TEST_F(JournalTest, ForeignThingsAreListedAndLeftAlone) {
    const fs::path outside = dir.path / "outside";
    Spit(outside / "keep.txt", "keep");
    fs::create_directories(Root());
    fs::create_symlink(outside, Root() / "000000000000001-1");
    for (int i = 0; i < 30; ++i) Spit(Root() / ("photo" + std::to_string(i + 10) + ".jpg"), "jpg");
    mainWindow.WindowActivated();
    const auto asked = AskedAfterStart();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].starts_with("message: ")) << asked[0];
    EXPECT_NE(asked[0].find("\"" + PathForMessage(Root() / "000000000000001-1") + "\""), std::string::npos);
    EXPECT_NE(asked[0].find(Cp("и еще 11."_cp)), std::string::npos) << asked[0];
    EXPECT_EQ(std::count(asked[0].begin(), asked[0].end(), '\n'), 21);
    EXPECT_EQ(Slurp(outside / "keep.txt"), "keep");
    EXPECT_FALSE(fs::exists(outside / "lock"));
    EXPECT_EQ(std::distance(fs::directory_iterator(Root()), fs::directory_iterator()), 31);
}

// No to a window's question, then Cancel of the exit: the text is still in
// the window, so its copy is written again.
TEST_F(JournalTest, NoThenCancelWritesTheCopyAgain) {
    const TProjects projects(dir.path, true);
    Run([&] { OpenAndType(mainWindow, projects); });
    mainWindow.Journal().WriteChanges();
    mainWindow.Journal().Flush();
    ASSERT_EQ(Copies(Root()).size(), 2u);
    dialogs.answers = {"no", "cancel"};
    bool canClose = true;
    Run([&] { mainWindow.ConfirmClose(canClose); });
    ASSERT_FALSE(canClose);
    QApplication::processEvents();
    mainWindow.Journal().WriteChanges();
    mainWindow.Journal().Flush();
    EXPECT_EQ(Copies(Root()).size(), 2u);
}

// Two copies of one module from two killed runs: both named with their
// times, newest first; Yes restores the newest and keeps the older one,
// listed. A module file written after its copy is said so.
TEST_F(JournalTest, TwoCopiesOfOneModuleAreBothOffered) {
    const TProjects projects(dir.path, true);
    const TRecoveryKey a{projects.a.string(), projects.a.parent_path().string() + "/", projects.aModule};
    CrashedRunWith({{a, "newer\r\n"}});
    CrashedRunWith({{a, "older\r\n"}});
    fs::path newer, older;
    for (const fs::path& c : Copies(Root())) (Slurp(c).find("newer") != std::string::npos ? newer : older) = c;
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(older, now - std::chrono::hours(2));
    fs::last_write_time(newer, now - std::chrono::hours(1));
    fs::last_write_time(projects.a.parent_path() / codepage::ToUtf8(projects.aModule), now);
    // Newest first: the hour-old copy's time comes before the two-hour-old's.
    auto time = [](const fs::path& p) {
        const std::time_t t =
            std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(fs::last_write_time(p)));
        std::tm local{};
        localtime_r(&t, &local);
        char text[32];
        std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
        return std::string(text);
    };
    const std::string newerTime = time(newer), olderTime = time(older);
    dialogs.answers = {"yes"};
    mainWindow.WindowActivated();
    const auto asked = AskedAfterStart();
    ASSERT_EQ(asked.size(), 2u);
    const std::string& question = asked[0];
    const std::string later = Cp(", файл модуля изменен позже"_cp);
    ASSERT_EQ(std::count(question.begin(), question.end(), ')'), 1) << question;
    const std::size_t first = question.find(later), second = question.find(later, first + 1);
    EXPECT_NE(second, std::string::npos) << question;
    EXPECT_LT(question.find(newerTime), question.find(olderTime)) << question;
    EXPECT_EQ(asked[1].rfind(Cp("message: Восстановлены самые новые копии."_cp), 0), 0u) << asked[1];
    EXPECT_NE(asked[1].find(PathForMessage(older)), std::string::npos);
    TEditorWindow* w = Window(projects.aModule);
    ASSERT_TRUE(w);
    EXPECT_EQ(JoinLines(w->editor->Lines()), "newer\r\n");
    EXPECT_TRUE(fs::exists(older));
    EXPECT_FALSE(fs::exists(newer));
}

// A project never saved comes back as a new project in its folder, its
// modules with their text, and nothing is reported missing.
TEST_F(JournalTest, ANeverSavedProjectComesBack) {
    fs::create_directories(dir.path / "new");
    const std::string folder = (dir.path / "new").string();
    CrashedRunWith({{{"", folder, kNew}, "main text\r\n"}, {{"", folder, "b.pua"}, "b text\r\n"}});
    dialogs.answers = {"yes"};
    mainWindow.WindowActivated();
    const auto asked = AskedAfterStart();
    ASSERT_EQ(asked.size(), 1u) << asked.back();
    EXPECT_EQ(asked[0].rfind("confirm: " + Cp("Восстановить несохраненный текст нового проекта в папке \""_cp) +
                                 PathForMessage(folder) + "\"",
                             0),
              0u)
        << asked[0];
    ASSERT_EQ(ProjectCount(), 1u);
    EXPECT_EQ(Project(0).dir, folder);
    EXPECT_TRUE(Project(0).filename.empty());
    for (const auto& [module, text] :
         {std::pair{kNew, "main text\r\n"}, std::pair{std::string("b.pua"), "b text\r\n"}}) {
        TEditorWindow* w = mainWindow.FindEditorWindow(module, Project(0).number, false);
        ASSERT_TRUE(w) << module;
        EXPECT_EQ(JoinLines(w->editor->Lines()), text);
        EXPECT_TRUE(w->Edited());
    }
    EXPECT_EQ(Project(0).Module(kNew)->group, TGroup::Main);
}
