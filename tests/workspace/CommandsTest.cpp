// The project, module and content commands on the workspace model, the files
// on disk and the questions they ask.

#include <algorithm>

#include "platform/Files.h"
#include "tests/workspace/CommandFixture.h"

namespace {
using Commands = CommandTest;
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
        EXPECT_EQ(p.dir, (dir / (i ? "b" : "a")).string());
        EXPECT_EQ(GroupLabels(p), (std::vector<std::string>{GroupLabel(TGroup::Main), GroupLabel(TGroup::Modules),
                                                            GroupLabel(TGroup::Content)}));
        EXPECT_EQ(Names(p, TGroup::Main), std::vector<std::string>{kNew});
        // Each project has its own, empty main module.
        const TProjectItem* main = Module(p, kNew);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->group, TGroup::Main);
        EXPECT_TRUE(main->lines.empty());
        EXPECT_EQ(p.Modules(), std::vector<const TProjectItem*>{main});
    }
    EXPECT_NE(Module(Project(0), kNew), Module(Project(1), kNew));
    EXPECT_EQ(Ws().CurrentNumber(), 2);
    EXPECT_EQ(Windows(), (std::vector<std::string>{kNew + "/2", kNew + "/1"}));
    EXPECT_TRUE(scripted.windows[0].maximized);
    EXPECT_TRUE(fs::is_empty(dir / "a"));  // New writes nothing
}

TEST_F(Commands, CloseAsksAboutAModifiedProject) {
    New("a");
    New("b");
    Ws().SetModified(Project(1).number, true);
    Asked();
    dialogs.answers = {"no"};
    Run([&] { CloseProject(host, Ws().CurrentNumber()); });  // closes B, the current one
    EXPECT_EQ(Asked(), (std::vector<std::string>{"confirm: " + Cp("Сохранить проект \"Проект от 14.12.2026\"?"_cp),
                                                 "message: " + Cp("Проект \"Проект от 14.12.2026\" был закрыт."_cp)}));
    EXPECT_EQ(scripted.Calls(), std::vector<std::string>{"project editors 2"});  // its windows asked first
    ASSERT_EQ(ProjectCount(), 1u);
    EXPECT_EQ(Ws().CurrentNumber(), 1);
    EXPECT_EQ(AllModules(), std::vector<const TProjectItem*>{Module(Project(0), kNew)});
    EXPECT_EQ(Windows(), (std::vector<std::string>{kNew + "/1"}));

    Run([&] { CloseProject(host, Ws().CurrentNumber()); });  // not modified: nothing to ask
    EXPECT_EQ(Ws().CurrentNumber(), 0);
    EXPECT_TRUE(Ws().Projects().empty());
    EXPECT_TRUE(AllModules().empty());
    Asked();
    scripted.Calls();
    Run([&] { CloseProject(host, Ws().CurrentNumber()); });  // nothing current: nothing happens
    EXPECT_TRUE(Asked().empty());
    EXPECT_TRUE(scripted.Calls().empty());
}

// A window whose question was cancelled stays, and so does its project:
// nothing is asked about the project and no notice says it was closed.
TEST_F(Commands, CancelInAWindowsQuestionKeepsItsProjectOpen) {
    const TProject& p = New("a");
    Ws().SetModified(p.number, true);
    scripted.editorsClose = false;
    Asked();
    Run([&] { CloseProject(host, p.number); });
    EXPECT_EQ(ProjectCount(), 1u);
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(Windows(), (std::vector<std::string>{kNew + "/1"}));
}

TEST_F(Commands, PropertiesChangeTheCurrentProject) {
    New("b");
    New("a");
    ApplyProperties(host, Cp("Квест & <\"кухня\">"_cp), Cp("Автор"_cp));
    const TProject& p = Project(1);
    EXPECT_EQ(p.title, Cp("Квест & <\"кухня\">"_cp));
    EXPECT_EQ(p.author, Cp("Автор"_cp));
    EXPECT_TRUE(p.modified);
    EXPECT_FALSE(Project(0).modified);
    // The new title takes its place among the others.
    EXPECT_EQ(Ws().TreeOrder().front(), &p);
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
        Asked();
        dialogs.answers = {c.typed};
        const std::size_t before = AllModules().size();
        Run([&] { CreateModule(host); });
        const auto asked = Asked();
        ASSERT_FALSE(asked.empty()) << c.typed;
        EXPECT_EQ(asked[0], "input: " + Cp("Название модуля / Введите название модуля []"_cp));
        EXPECT_EQ(AllModules().size(), before + (c.added ? 1 : 0)) << c.typed;
        EXPECT_EQ(asked.size(), c.questions) << c.typed;
        if (c.added) {
            const TProjectItem* m = Ws().FindModule(number, c.typed);
            ASSERT_NE(m, nullptr) << c.typed;
            EXPECT_EQ(m->group, TGroup::Modules) << c.typed;
            EXPECT_TRUE(m->lines.empty()) << c.typed;
            EXPECT_EQ(Names(p, TGroup::Modules).back(), c.typed);
        }
    }
    EXPECT_FALSE(p.modified);
}

TEST_F(Commands, AddModuleAndContentCopyIntoTheProjectFolder) {
    New("a");
    const fs::path src = dir / "кухня.pua";
    Spit(src, "\xEA\xF3\xF5\xED\xFF\r\nfunction f(x)\r\n");
    dialogs.answers = {src.string()};
    Run([&] { AddModule(host); });
    EXPECT_TRUE(fs::exists(dir / "a" / "кухня.pua"));
    ASSERT_EQ(AllModules().size(), 2u);
    const TProjectItem* added = Module(Project(0), Cp("кухня.pua"_cp));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->group, TGroup::Modules);
    EXPECT_EQ(added->lines, (TStringList{"\xEA\xF3\xF5\xED\xFF", "function f(x)"}));
    EXPECT_EQ(Names(Project(0), TGroup::Modules), std::vector<std::string>{Cp("кухня.pua"_cp)});

    // The same file again from inside the project folder: its name is the
    // project's already, so the copy needs another; cancelled, nothing changes.
    dialogs.answers = {(dir / "a" / "кухня.pua").string(), "<cancel>"};
    Asked();
    Run([&] { AddModule(host); });
    const auto asked = Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].rfind("input: ", 0), 0u);
    EXPECT_EQ(AllModules().size(), 2u);
    EXPECT_EQ(fs::file_size(dir / "a" / "кухня.pua"), fs::file_size(src));

    const fs::path png = dir / "картинка.png";
    Spit(png, "PNG");
    dialogs.answers = {png.string()};
    Run([&] { AddContent(host); });
    EXPECT_TRUE(fs::exists(dir / "a" / "картинка.png"));
    EXPECT_EQ(Names(Project(0), TGroup::Content), std::vector<std::string>{Cp("картинка.png"_cp)});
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
    const TNode module = FileOf(a, "m.pua");
    const TNode content = FileOf(a, "c.png");
    scripted.OpenModule(kNew, 1);
    Ws().SetCurrentNode(a.number, kNew);

    struct Case {
        TNode node;
        std::string typed;
        bool stands;
    };
    const Case cases[] = {
        {content, "d.png", false},
        {GroupOf(a, TGroup::Main), "main", false},
        {GroupOf(a, TGroup::Modules), "mods", false},
        {RootOf(a), Cp("Новое имя"_cp), true},  // a project that is not current
        {module, "n.pua", true},
        {FileOf(a, kNew), Cp("главный.pua"_cp), true},
        {module, "..\\..\\n.pua", false},
    };
    for (const auto& c : cases) {
        std::string label = c.typed;
        const std::string old = Label(c.node);
        try {
            RenameNode(host, c.node, old, label);
        } catch (...) {
        }
        EXPECT_EQ(label, c.stands ? c.typed : old) << c.typed;
        // The node's label is what the workspace took.
        EXPECT_EQ(Label(c.node), label) << c.typed;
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

// The module renamed is the node's file: a label that names another module
// (the tree re-sorted or relabelled under the edit) never renames that one.
TEST_F(Commands, RenameTakesTheNodesFileNotItsLabel) {
    const TProject& a = New("a");
    Ws().AddFile(a.number, TGroup::Modules, "b.pua", {"b"});
    Ws().AddFile(a.number, TGroup::Modules, "c.pua", {"c"});
    scripted.OpenModule("c.pua", a.number);
    std::string label = "d.pua";
    Run([&] { RenameNode(host, FileOf(a, "c.pua"), "b.pua", label); });
    EXPECT_EQ(label, "d.pua");
    ASSERT_NE(Module(a, "b.pua"), nullptr);
    EXPECT_EQ(Module(a, "b.pua")->lines, TStringList{"b"});
    ASSERT_NE(Module(a, "d.pua"), nullptr);
    EXPECT_EQ(Module(a, "d.pua")->lines, TStringList{"c"});
    // Its window follows the module through the workspace's notice.
    EXPECT_NE(scripted.Window("d.pua", a.number), nullptr);
}

TEST_F(Commands, DeleteRules) {
    const TProject& a = New("a");
    const TProject& b = New("b");  // current
    Ws().AddFile(a.number, TGroup::Modules, "m.pua", {"x"});
    Ws().AddFile(b.number, TGroup::Content, "c.png");
    auto press = [&](const TNode& node) { Run([&] { RemoveNode(host, node); }); };
    press(FileOf(b, kNew));              // the current project's main module stays
    press(GroupOf(b, TGroup::Modules));  // group nodes stay
    press(RootOf(b));                    // roots stay
    EXPECT_NE(Module(b, kNew), nullptr);
    EXPECT_EQ(Names(b, TGroup::Main), std::vector<std::string>{kNew});
    EXPECT_TRUE(Ws().Exists(b.number));
    EXPECT_EQ(GroupLabels(b).size(), 3u);
    press(FileOf(b, "c.png"));
    EXPECT_TRUE(Names(b, TGroup::Content).empty());
    EXPECT_EQ(b.File("c.png"), nullptr);
    dialogs.answers = {"yes"};  // its text was never written
    press(FileOf(a, "m.pua"));
    EXPECT_EQ(Asked(), std::vector<std::string>{
                           "confirm: " + Cp("Текст \"m.pua\" изменен. Удалить модуль вместе с изменениями?"_cp)});
    EXPECT_TRUE(Names(a, TGroup::Modules).empty());
    EXPECT_EQ(Ws().FindModule(a.number, "m.pua"), nullptr);
    EXPECT_EQ(AllModules(), (std::vector<const TProjectItem*>{Module(a, kNew), Module(b, kNew)}));
    press(FileOf(a, kNew));  // another project's main module goes, and its window
    EXPECT_TRUE(Names(a, TGroup::Main).empty());
    EXPECT_EQ(Ws().FindModule(a.number, kNew), nullptr);
    EXPECT_EQ(AllModules(), std::vector<const TProjectItem*>{Module(b, kNew)});
    EXPECT_EQ(Windows(), std::vector<std::string>{kNew + "/2"});
    EXPECT_TRUE(Asked().empty());
}

TEST_F(Commands, DoubleClickOnAnotherProjectsModule) {
    const TProject& a = New("a");
    Ws().AddFile(a.number, TGroup::Modules, "m.pua", {Cp("текст"_cp)});
    Ws().AddFile(a.number, TGroup::Content, "c.png");
    const TProject& b = New("b");
    Ws().SetCurrentNode(b.number, kNew);
    auto click = [&](const TNode& node) { Run([&] { OpenNode(host, node); }); };
    click(FileOf(a, "c.png"));
    EXPECT_EQ(Ws().CurrentNumber(), 1);
    EXPECT_EQ(b.node, "");
    EXPECT_EQ(Windows().size(), 2u);  // content opens nothing

    click(FileOf(a, "m.pua"));
    EXPECT_EQ(Windows().front(), "m.pua/1");
    EXPECT_EQ(scripted.windows[0].text, TStringList{Cp("текст"_cp)});
    EXPECT_EQ(a.node, "m.pua");
    // Its window behind another project's: the click brings it forward,
    // although it is the project's last module already.
    scripted.OpenModule(kNew, b.number);
    EXPECT_EQ(Windows().front(), kNew + "/2");
    click(FileOf(a, "m.pua"));
    EXPECT_EQ(Windows().front(), "m.pua/1");
    EXPECT_EQ(Ws().CurrentNumber(), a.number);
    click(GroupOf(a, TGroup::Modules));  // a group node: nothing
    EXPECT_EQ(Windows().size(), 3u);
}

// The exit: the state first, whatever becomes of it; then every editor
// window's question; then every modified project in the order they were
// opened, each current while it is asked about. Cancel anywhere ends the
// exit with nothing saved or closed.
TEST_F(Commands, ExitAsksInOrderAndCancelAnywhereKeepsEverything) {
    const std::string first = "confirm: " + Cp("Сохранить проект \"Первый\"?"_cp);
    const std::string second = "confirm: " + Cp("Сохранить проект \"Второй\"?"_cp);
    const struct {
        const char* name;
        bool stateFails;
        bool editorsClose;
        std::deque<std::string> answers;
        bool exits;
        std::vector<std::string> asked;
        std::vector<std::string> calls;
        std::int32_t current;  // after the questions
    } cases[] = {
        {"a project's Cancel", false, true, {"cancel"}, false, {first}, {"state", "editors asked"}, 1},
        {"a window's Cancel", false, false, {}, false, {}, {"state", "editors asked"}, 3},
        {"No to both",
         false,
         true,
         {"no", "no"},
         true,
         {first, second},
         {"state", "editors asked", "editors closed"},
         3},
        {"the state unwritten",
         true,
         true,
         {"no", "no"},
         true,
         {"error: disk full", first, second},
         {"state", "editors asked", "editors closed"},
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scripted.windows.clear();
        while (!Ws().Projects().empty()) Ws().RemoveProject(Ws().Projects().back()->number);
        for (const char* title : {"Первый", "Чистый", "Второй"}) {
            const std::int32_t number = New(title).number;
            Ws().SetTitle(number, codepage::FromUtf8(title));
            Ws().SetModified(number, std::string_view(title) != "Чистый");
        }
        const std::vector<std::string> windows = Windows();
        host.writeState = [&] {
            scripted.calls.push_back("state");
            if (c.stateFails) throw Exception("disk full");
        };
        scripted.editorsClose = c.editorsClose;
        dialogs.answers = c.answers;
        Asked();
        scripted.Calls();
        EXPECT_EQ(ConfirmExit(host), c.exits);
        EXPECT_EQ(Asked(), c.asked);
        EXPECT_EQ(scripted.Calls(), c.calls);
        EXPECT_EQ(Ws().CurrentNumber(), c.current);
        EXPECT_EQ(Windows(), c.exits ? std::vector<std::string>{} : windows);
        EXPECT_EQ(ProjectCount(), 3u);
        EXPECT_EQ(std::count_if(Ws().Projects().begin(), Ws().Projects().end(), [](auto& p) { return p->modified; }),
                  2);
        for (const char* title : {"Первый", "Чистый", "Второй"}) EXPECT_TRUE(fs::is_empty(dir / title));
    }
}

// Yes at exit saves what the user kept at the windows' questions (it is in
// the modules' entries); the text of a window whose question he declined is
// never written, and that window stays changed until the windows close.
TEST_F(Commands, ExitSavesWhatTheUserKeptAndNotTheTextHeDeclined) {
    Spit(dir / "p" / "m.pua", "m\r\n");
    Spit(dir / "p" / "n.pua", "n\r\n");
    const std::string file = (dir / "p" / "p.xml").string();
    Spit(file, "<project title=\"T\"><file flag=\"main\">m.pua</file><file flag=\"module\">n.pua</file></project>");
    Run([&] { ReadProjectFile(host, file, true); });
    const std::int32_t number = Project(0).number;
    Ws().SetText(*Module(Project(0), "m.pua"), {"kept"});  // Yes to its window's question
    Ws().SetModified(number, true);
    scripted.Type("n.pua", number, {"declined"});  // No to this one
    dialogs.answers = {"yes"};
    Asked();
    scripted.Calls();
    EXPECT_TRUE(ConfirmExit(host));
    EXPECT_EQ(Asked(), std::vector<std::string>{"confirm: " + Cp("Сохранить проект \"T\"?"_cp)});
    EXPECT_EQ(scripted.Calls(),
              (std::vector<std::string>{"state", "editors asked", "saved 1 (was " + file + ")", "editors closed"}));
    EXPECT_EQ(Slurp(dir / "p" / "m.pua"), "kept\r\n");
    EXPECT_EQ(Slurp(dir / "p" / "n.pua"), "n\r\n");
    EXPECT_FALSE(Project(0).modified);
    // The windows take part in the next save again.
    EXPECT_FALSE(host.windowTextsAside);
}

// A save at exit that is cancelled (a new project's save dialog) or fails
// keeps the program running: every window open and changed, the project
// modified, and the windows take part in the next save again.
TEST_F(Commands, ASaveAtExitThatIsCancelledOrFailsKeepsEverything) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "fails" : "cancelled");
        scripted.windows.clear();
        while (!Ws().Projects().empty()) Ws().RemoveProject(Ws().Projects().back()->number);
        const std::int32_t number = New("p").number;
        scripted.Type(kNew, number, {"typed"});
        Ws().SetModified(number, true);
        const std::string file = (dir / "p" / "p.xml").string();
        dialogs.answers = {"yes", fails ? file : "<cancel>"};
        if (fails)
            SetWriteFaultHook([](const char* step) {
                if (std::string(step) == "rename") throw Exception("disk full");
            });
        Asked();
        scripted.Calls();
        bool exits = false;
        const bool ran = Guard(dialogs, [&] { exits = ConfirmExit(host); });
        SetWriteFaultHook(nullptr);
        EXPECT_FALSE(exits);
        EXPECT_EQ(ran, !fails);
        std::vector<std::string> asked{"confirm: " + Cp("Сохранить проект \"Проект от 14.12.2026\"?"_cp),
                                       "save: " + Cp("KESTRUN Проект|*.xml"_cp)};
        if (fails) asked.push_back("error: disk full\ndisk full");  // the module's rename and the project file's
        EXPECT_EQ(Asked(), asked);
        EXPECT_EQ(scripted.Calls(), (std::vector<std::string>{"state", "editors asked"}));
        EXPECT_EQ(Windows(), std::vector<std::string>{kNew + "/1"});
        EXPECT_TRUE(scripted.windows[0].edited);
        EXPECT_TRUE(Project(0).modified);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(host.windowTextsAside);
    }
}
