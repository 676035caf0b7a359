// The exit's questions played through to the files on disk: what the user
// keeps at a window's «Да» ends on disk whatever he answers of its project,
// or he is told that it does not.

#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/workspace/CommandFixture.h"
#include "workspace/ProjectFile.h"

namespace {

class Exit : public CommandTest {
protected:
    Exit() { scripted.windowsAsk = true; }

    // A saved project in a folder `sub` listing one module, m.pua, whose
    // window is open with `typed` in it.
    std::int32_t Saved(const std::string& sub, const std::string& typed) {
        fs::create_directories(dir / sub);
        Spit(dir / sub / "m.pua", "on disk\r\n");
        Spit(dir / sub / "p.xml", "<project title=\"" + sub + "\"><file flag=\"main\">m.pua</file></project>");
        Run([&] { ReadProjectFile(host, (dir / sub / "p.xml").string(), true); });
        const std::int32_t number = Ws().Projects().back()->number;
        scripted.Type("m.pua", number, {typed});
        return number;
    }

    static std::string WindowQuestion(const std::string& module) {
        return "confirm: " + FillIn("Текст \"%s\" изменен. Сохранить?"_cp, module);
    }
    static std::string ProjectQuestion(const std::string& title) {
        return "confirm: " + FillIn("Сохранить проект \"%s\"?"_cp, title);
    }
};

const char* Word(bool yes) { return yes ? "yes" : "no"; }

}  // namespace

// Every combination of answers for two projects: each window's «Да» or «Нет»,
// each project's «Да», «Нет» or «Отмена». Project "a" has changed properties
// besides, so it is always asked about; "b" only when its window's text was
// kept. A kept text is on disk at the end unless the user cancelled the exit
// (then every window asks again); a declined one never is.
TEST_F(Exit, AKeptTextIsOnDiskWhateverTheProjectsAnswer) {
    const std::vector<std::string> answers{"yes", "no", "cancel"};
    for (const bool windowA : {true, false})
        for (const bool windowB : {true, false})
            for (const std::string& projectA : answers)
                for (const std::string& projectB : answers) {
                    // "b" is not asked about when nothing of it changed: one case does.
                    if (!windowB && projectB != "yes") continue;
                    SCOPED_TRACE(std::string("windows ") + Word(windowA) + "/" + Word(windowB) + ", projects " +
                                 projectA + "/" + projectB);
                    scripted.windows.clear();
                    while (!Ws().Projects().empty()) Ws().RemoveProject(Ws().Projects().back()->number);
                    fs::remove_all(dir);
                    fs::create_directories(dir);
                    const std::int32_t a = Saved("a", "typed a");
                    const std::int32_t b = Saved("b", "typed b");
                    Ws().SetModified(a, true);

                    std::vector<std::string> asked;
                    dialogs.answers.clear();
                    for (const TScriptedWindow& w : scripted.windows) {
                        asked.push_back(WindowQuestion(w.caption));
                        dialogs.answers.push_back(Word(w.tag == a ? windowA : windowB));
                    }
                    bool cancelled = false;
                    std::vector<std::string> calls{"state", "editors asked"};
                    for (const auto& p : Ws().Projects()) {
                        if (p->number == b && !windowB) continue;
                        const std::string& answer = p->number == a ? projectA : projectB;
                        asked.push_back(ProjectQuestion(p->title));
                        dialogs.answers.push_back(answer);
                        if (answer == "cancel") {
                            cancelled = true;
                            break;
                        }
                        if (answer == "yes")
                            calls.push_back("saved " + std::to_string(p->number) + " (was " + p->filename + ")");
                    }
                    if (cancelled)
                        calls.resize(2);
                    else
                        calls.push_back("editors closed");
                    Asked();
                    scripted.Calls();

                    bool exits = false;
                    EXPECT_TRUE(Guard(dialogs, [&] { exits = ConfirmExit(host); }));
                    EXPECT_EQ(exits, !cancelled);
                    EXPECT_EQ(Asked(), asked);
                    EXPECT_EQ(scripted.Calls(), calls);
                    EXPECT_TRUE(dialogs.answers.empty());
                    EXPECT_EQ(Slurp(dir / "a" / "m.pua"), windowA && !cancelled ? "typed a\r\n" : "on disk\r\n");
                    EXPECT_EQ(Slurp(dir / "b" / "m.pua"), windowB && !cancelled ? "typed b\r\n" : "on disk\r\n");
                    // Cancelled: every window asks again at its close, its «Да» included.
                    if (cancelled)
                        for (const TScriptedWindow& w : scripted.windows) EXPECT_TRUE(w.edited) << w.caption;
                }
}

// A kept text whose module the project file on disk does not list (a new
// module, a project never saved) cannot be written without its project: the
// user is told so, in one message, before the program ends; a listed module
// of the same project is written all the same.
TEST_F(Exit, AKeptTextNoProjectFileListsIsNamedBeforeTheProgramEnds) {
    const std::int32_t saved = Saved("a", "typed a");
    Ws().AddFile(saved, TGroup::Modules, "n.pua");
    scripted.Type("n.pua", saved, {"typed n"});
    const std::int32_t fresh = New("b").number;
    Ws().SetTitle(fresh, "b");
    scripted.Type(kNew, fresh, {"typed new"});
    dialogs.answers = {"yes", "yes", "yes", "no", "no"};
    Asked();
    bool exits = false;
    EXPECT_TRUE(Guard(dialogs, [&] { exits = ConfirmExit(host); }));
    EXPECT_TRUE(exits);
    const std::vector<std::string> asked = Asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "message: " +
                                Cp("Текст этих модулей не сохранен: их проекты не сохранены, а в файлах проектов их "
                                   "нет:\n\"n.pua\" (проект \"a\")\n"_cp) +
                                FillIn("\"%s\" (проект \"b\")"_cp, kNew));
    EXPECT_EQ(Slurp(dir / "a" / "m.pua"), "typed a\r\n");
    EXPECT_FALSE(fs::exists(dir / "a" / "n.pua"));
    EXPECT_TRUE(fs::is_empty(dir / "b"));
}

// A module file someone else wrote since it was read is replaced by the text
// kept at exit only when the user says so; Cancel keeps the program running.
TEST_F(Exit, AKeptTextReplacesAnotherProgramsFileOnlyWhenTheUserSaysSo) {
    const struct {
        const char* answer;
        bool exits;
        const char* onDisk;
    } cases[] = {
        {"yes", true, "typed\r\n"},
        {"no", true, "theirs\r\n"},
        {"cancel", false, "theirs\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        scripted.windows.clear();
        while (!Ws().Projects().empty()) Ws().RemoveProject(Ws().Projects().back()->number);
        fs::remove_all(dir / "a");
        Saved("a", "typed");
        Spit(dir / "a" / "m.pua", "theirs\r\n");
        dialogs.answers = {"yes", "no", c.answer};
        Asked();
        bool exits = false;
        EXPECT_TRUE(Guard(dialogs, [&] { exits = ConfirmExit(host); }));
        EXPECT_EQ(exits, c.exits);
        EXPECT_EQ(Asked(), (std::vector<std::string>{WindowQuestion("m.pua"), ProjectQuestion("a"),
                                                     "confirm: " + ReplaceQuestion("m.pua", TOnDisk::Changed)}));
        EXPECT_EQ(Slurp(dir / "a" / "m.pua"), c.onDisk);
    }
}
