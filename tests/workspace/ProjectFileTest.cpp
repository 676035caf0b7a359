// The project file: its format, a save and an open as the commands run them,
// the files on disk and the questions asked.

#include <algorithm>

#include "platform/Files.h"
#include "tests/workspace/CommandFixture.h"
#include "workspace/ProjectFormat.h"

namespace {

class ProjectFile : public CommandTest {
protected:
    // A new project with a title that needs escaping, a module in a
    // subfolder, a content file and typed text in its main module.
    void MakeProject() {
        const TProject& p = New("p");
        ApplyProperties(host, Cp("Квест & <\"кухня\">"_cp), Cp("Автор"_cp));
        dialogs.answers = {Cp("lib\\утилиты.pua"_cp)};
        Run([&] { CreateModule(host); });
        Ws().SetText(*Module(p, Cp("lib\\утилиты.pua"_cp)), {Cp("function f(x)"_cp), "end"});
        Spit(dir / "кухня.png", "PNG");
        dialogs.answers = {(dir / "кухня.png").string()};
        Run([&] { AddContent(host); });
        scripted.Type(kNew, p.number, {Cp("p(\"Привет\")"_cp), ""});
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
    ASSERT_TRUE(scripted.Window(kNew, 1)->edited);
    dialogs.answers = {(dir / "p" / "квест").string()};  // typed without extension
    Asked();
    SaveCurrent();
    EXPECT_EQ(Asked(), std::vector<std::string>{"save: " + Cp("KESTRUN Проект|*.xml"_cp)});
    EXPECT_EQ(scripted.saveDialog.initialDir, (dir / "p").string());
    const fs::path file = dir / "p" / "квест.xml";
    EXPECT_EQ(Slurp(file), JoinLines(kLines));
    EXPECT_EQ(Slurp(dir / "p" / "новый.pua"), Cp("p(\"Привет\")\r\n\r\n"_cp));
    EXPECT_EQ(Slurp(dir / "p" / "lib" / "утилиты.pua"), "function f(x)\r\nend\r\n");
    EXPECT_FALSE(scripted.Window(kNew, 1)->edited);
    EXPECT_FALSE(Project(0).modified);
    EXPECT_EQ(Project(0).filename, file.string());

    // Read back: the same project, sorted, with its texts.
    Run([&] { ReadProjectFile(host, file.string(), true); });
    ASSERT_EQ(ProjectCount(), 2u);
    const TProject& q = Project(1);
    EXPECT_EQ(q.number, 2);
    EXPECT_EQ(q.title, Cp("Квест & <\"кухня\">"_cp));
    EXPECT_EQ(q.author, Cp("Автор"_cp));
    EXPECT_EQ(q.created, "14.12.2026");
    EXPECT_EQ(q.dir, (dir / "p").string() + "/");
    EXPECT_FALSE(q.modified);
    EXPECT_EQ(GroupLabels(q), (std::vector<std::string>{GroupLabel(TGroup::Main), GroupLabel(TGroup::Content),
                                                        GroupLabel(TGroup::Modules)}));
    const TProjectItem* main = Ws().FindModule(2, kNew);
    const TProjectItem* lib = Ws().FindModule(2, Cp("lib\\утилиты.pua"_cp));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(main->lines, (TStringList{Cp("p(\"Привет\")"_cp), ""}));
    EXPECT_EQ(lib->lines, (TStringList{"function f(x)", "end"}));
    EXPECT_EQ(Windows().front(), kNew + "/2");
    EXPECT_TRUE(scripted.windows.front().maximized);
    // Written again, it is the same file.
    SaveCurrent();
    EXPECT_EQ(Slurp(file), JoinLines(kLines));
}

TEST_F(ProjectFile, SaveAsIntoAnotherFolder) {
    MakeProject();
    fs::create_directories(dir / "other");
    dialogs.answers = {(dir / "p" / "a.xml").string(), (dir / "other" / "b.v1").string()};
    SaveCurrent();
    SaveCurrentAs();                                              // always asks, even with a file name
    EXPECT_EQ(Slurp(dir / "other" / "b.v1"), JoinLines(kLines));  // a dot: nothing appended
    EXPECT_TRUE(fs::exists(dir / "other" / "lib" / "утилиты.pua"));
    EXPECT_TRUE(fs::exists(dir / "other" / "новый.pua"));
    EXPECT_FALSE(fs::exists(dir / "other" / "кухня.png"));  // content stays where it is
    EXPECT_EQ(Project(0).dir, (dir / "p").string());
    EXPECT_EQ(Project(0).filename, (dir / "other" / "b.v1").string());
}

TEST_F(ProjectFile, InterruptedSaveLeavesEveryFileWhole) {
    MakeProject();
    const fs::path file = dir / "p" / "a.xml";
    dialogs.answers = {file.string()};
    SaveCurrent();
    const std::string before = Slurp(file);
    const std::string moduleBefore = Slurp(dir / "p" / "новый.pua");
    Ws().SetText(*Module(Project(0), kNew), {"changed"});
    Ws().SetText(*Module(Project(0), Cp("lib\\утилиты.pua"_cp)), {"changed too"});
    scripted.windows.clear();  // closed: the module's text is what counts

    // The second module's rename fails: the first is written, the rest old.
    static int renames;
    renames = 0;
    Asked();
    SetWriteFaultHook([](const char* step) {
        if (std::string(step) == "rename" && ++renames == 2) throw Exception("disk full");
    });
    SaveCurrent();
    SetWriteFaultHook(nullptr);
    EXPECT_EQ(Asked(), std::vector<std::string>{"error: disk full"});
    EXPECT_EQ(Slurp(dir / "p" / "новый.pua"), "changed\r\n");
    EXPECT_EQ(Slurp(dir / "p" / "lib" / "утилиты.pua"), "function f(x)\r\nend\r\n");
    EXPECT_EQ(Slurp(file), before);
    EXPECT_NE(Slurp(dir / "p" / "новый.pua"), moduleBefore);
    for (const auto& e : fs::recursive_directory_iterator(dir / "p"))
        EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
}

TEST_F(ProjectFile, WindowsProjectOpensAsItIs) {
    // CR LF and LF module files, backslashes and code-page names.
    fs::copy(Kitchen(), dir / "kitchen", fs::copy_options::recursive);
    Run([&] { OpenProjectFile(host, (dir / "kitchen" / "квест.xml").string()); });
    EXPECT_TRUE(Asked().empty());
    ASSERT_EQ(ProjectCount(), 1u);
    const TProject& p = Project(0);
    EXPECT_EQ(p.title, Cp("Кухонный квест & Ко"_cp));
    EXPECT_EQ(Names(p, TGroup::Main), std::vector<std::string>{Cp("главный.pua"_cp)});
    EXPECT_EQ(Names(p, TGroup::Modules), (std::vector<std::string>{"lib\\util.pua", Cp("комнаты.pua"_cp)}));
    EXPECT_EQ(Names(p, TGroup::Content), std::vector<std::string>{Cp("картинки\\кухня.png"_cp)});
    const TProjectItem* util = Ws().FindModule(1, "lib\\util.pua");
    ASSERT_NE(util, nullptr);
    ASSERT_GE(util->lines.size(), 3u);
    EXPECT_EQ(util->lines[2], "end");
    EXPECT_EQ(Windows(), std::vector<std::string>{Cp("главный.pua/1"_cp)});
    // Saved here, it stays a Windows project file; the LF module is left as
    // it is until its text changes, and then written with CR LF.
    SaveCurrent();
    EXPECT_EQ(Slurp(dir / "kitchen" / "lib" / "util.pua"), Slurp(Kitchen() / "lib" / "util.pua"));
    EXPECT_EQ(Slurp(dir / "kitchen" / "квест.xml"), Slurp(Kitchen() / "квест.xml"));
    scripted.Type("lib\\util.pua", 1, {"typed"});
    SaveCurrent();
    EXPECT_EQ(Slurp(dir / "kitchen" / "lib" / "util.pua"), "typed\r\n");
    EXPECT_EQ(Slurp(dir / "kitchen" / "квест.xml"), Slurp(Kitchen() / "квест.xml"));
}

TEST_F(ProjectFile, ReadingFailuresAddNothing) {
    const fs::path p = dir / "p";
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
        Run([&] { ReadProjectFile(host, (p / "bad.xml").string(), true); });
        const auto asked = Asked();
        ASSERT_EQ(asked.size(), 1u) << c.name;
        EXPECT_EQ(asked[0].substr(0, c.error.size()), c.error) << c.name;
        EXPECT_EQ(ProjectCount(), 1u) << c.name;
        EXPECT_EQ(Ws().TreeOrder().size(), 1u) << c.name;
        EXPECT_EQ(AllModules().size(), 1u) << c.name;
        EXPECT_EQ(Ws().CurrentNumber(), 1) << c.name;
    }
    Run([&] { ReadProjectFile(host, (p / "none.xml").string(), true); });
    EXPECT_EQ(ProjectCount(), 1u);
}

TEST_F(ProjectFile, FlagsAndOddContentAreSkipped) {
    const fs::path p = dir / "p";
    Spit(p / "m.pua", "x\r\n");
    Spit(p / "a.xml",
         "<?xml version=\"1.0\"?>\n<!-- comment -->\n<project title=\"t\">\n  <?pi x?>\n"
         "  <file flag=\"Main\">m.pua</file>\n  <file>m.pua</file>\n  <file flag=\"\">m.pua</file>\n"
         "  <other flag=\"module\">m.pua</other>\n  <!-- c -->\n  <file flag=\"module\">m.pua</file>\n</project>\n");
    Run([&] { ReadProjectFile(host, (p / "a.xml").string(), true); });
    Run([&] { ReadProjectFile(host, (p / "a.xml").string(), true); });
    EXPECT_TRUE(Asked().empty());
    ASSERT_EQ(ProjectCount(), 2u);  // the same file twice: two projects
    EXPECT_EQ(Project(1).number, 2);
    EXPECT_EQ(Project(1).title, "t");
    EXPECT_TRUE(Project(0).groups[std::size_t(TGroup::Main)].empty());
    EXPECT_TRUE(Names(Project(0), TGroup::Main).empty());
    EXPECT_EQ(Names(Project(0), TGroup::Modules), std::vector<std::string>{"m.pua"});
    EXPECT_TRUE(Windows().empty());  // no main module, no window
}

// The kitchen project as a Windows archive unpacked without name conversion
// leaves it (code-page bytes), with folders and files in another letter case:
// it opens, and a save writes back to the files found, making no new ones.
TEST_F(ProjectFile, WindowsNamesOnDiskAreFoundAndSavedBackInPlace) {
    const fs::path k = dir / "kitchen";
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
    Run([&] { OpenProjectFile(host, (k / "квест.xml").string()); });
    EXPECT_TRUE(Asked().empty());
    ASSERT_EQ(ProjectCount(), 1u);
    const TProjectItem* util = Ws().FindModule(1, "lib\\util.pua");
    ASSERT_NE(util, nullptr);
    ASSERT_GE(util->lines.size(), 3u);
    EXPECT_EQ(util->lines[2], "end");
    Ws().SpliceText(*util, util->lines.size(), 0, {"-- saved"});
    const TProjectItem* rooms = Ws().FindModule(1, Cp("комнаты.pua"_cp));
    ASSERT_NE(rooms, nullptr);
    Ws().SpliceText(*rooms, rooms->lines.size(), 0, {"-- saved"});
    SaveCurrent();
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(listing(), before);
    EXPECT_NE(Slurp(k / "Lib" / "Util.PUA").find("-- saved\r\n"), std::string::npos);
    EXPECT_NE(Slurp(k / "КОМНАТЫ.pua").find("-- saved\r\n"), std::string::npos);
    EXPECT_EQ(Slurp(k / "квест.xml"), Slurp(Kitchen() / "квест.xml"));
}

// The same project file opened again, also through a link, brings the open
// project to the front instead of a second copy that would write over the
// first one's files and share its recovery copies.
TEST_F(ProjectFile, TheSameProjectFileIsOpenedOnce) {
    const std::int32_t one = New("p1").number;
    Ws().SetTitle(one, Cp("Один"_cp));
    Ws().SetFileName(one, (dir / "p1" / "p.xml").string());
    scripted.Type(kNew, one, {"p(1)"});
    SaveCurrent();  // p1/p.xml on disk
    const std::int32_t two = New("p2").number;
    scripted.Type(kNew, two, {"p(2)"});
    fs::create_symlink(dir / "p1", dir / "link");
    for (const fs::path& path : {dir / "p1" / "p.xml", dir / "link" / "p.xml"}) {
        SCOPED_TRACE(path.string());
        scripted.OpenModule(kNew, two);  // the other project's window in front
        scripted.Calls();
        Run([&] { OpenProjectFile(host, path.string()); });
        EXPECT_EQ(ProjectCount(), 2u);
        EXPECT_EQ(Ws().CurrentNumber(), one);
        EXPECT_EQ(scripted.Calls(), std::vector<std::string>{"show 1"});  // the tree shows it
        ASSERT_FALSE(scripted.windows.empty());
        EXPECT_EQ(scripted.windows.front().tag, one);
    }
    // Without a window of its own, its main module opens.
    std::erase_if(scripted.windows, [&](const TScriptedWindow& w) { return w.tag == one; });
    Run([&] { OpenProjectFile(host, (dir / "p1" / "p.xml").string()); });
    EXPECT_EQ(ProjectCount(), 2u);
    EXPECT_EQ(Windows().front(), kNew + "/1");
    EXPECT_TRUE(scripted.windows.front().maximized);
    EXPECT_TRUE(Asked().empty());
}

// Files given from outside: a project file opens its project; a module the
// project in its folder that lists it (under whatever spelling), its window
// in front; a module no project lists, and a file that is not there, are
// reported and the rest still opens.
TEST_F(ProjectFile, FilesFromOutsideOpenTheirProjects) {
    const fs::path p = dir / "p";
    Spit(p / "m.pua", "m\r\n");
    Spit(p / "n.pua", "n\r\n");
    Spit(p / "alone.pua", "a\r\n");
    Spit(p / "pic.pua", "not a module\r\n");
    Spit(p / "a.xml",
         "<project title=\"A\"><file flag=\"main\">m.pua</file>"
         "<file flag=\"media\">pic.pua</file></project>");
    Spit(p / "p.xml",
         "<project title=\"T\"><file flag=\"main\">m.pua</file>"
         "<file flag=\"module\">N.pua</file></project>");
    Run([&] { OpenFile(host, (p / "n.pua").string()); });
    EXPECT_TRUE(Asked().empty());
    ASSERT_EQ(ProjectCount(), 1u);
    EXPECT_EQ(Project(0).filename, (p / "p.xml").string());
    EXPECT_EQ(Windows(), (std::vector<std::string>{"N.pua/1", "m.pua/1"}));

    OpenFiles(host, {(p / "alone.pua").string(), (p / "pic.pua").string(), (dir / "none.xml").string(),
                     (p / "p.xml").string()});
    const auto asked = Asked();
    ASSERT_EQ(asked.size(), 3u);
    for (const std::string& a : {asked[0], asked[1]}) {
        EXPECT_EQ(a.rfind(Cp("message: Модуль \""_cp), 0), 0u) << a;
        EXPECT_NE(a.find(Cp("не входит ни в один проект"_cp)), std::string::npos) << a;
    }
    EXPECT_NE(asked[0].find("alone.pua"), std::string::npos) << asked[0];
    EXPECT_EQ(asked[2].rfind(Cp("error: Не удается открыть файл"_cp), 0), 0u) << asked[2];
    EXPECT_EQ(ProjectCount(), 1u);
    EXPECT_EQ(Windows().front(), "N.pua/1");
}

TEST(ProjectFormat, AFileReadsAsItIsListed) {
    std::string t = (fs::temp_directory_path() / "kestrun-format-XXXXXX").string();
    const fs::path dir = ::mkdtemp(t.data());
    const fs::path file = dir / "p.xml";
    Spit(file,
         "<?xml version=\"1.0\"?><project title=\"T &amp; t\" author=\"a\" created=\"1\">"
         "<file flag=\"module\">b.pua</file><file flag=\"media\">c.png</file><file flag=\"Main\">x.pua</file>"
         "<other flag=\"main\">y.pua</other><file flag=\"main\">a.pua</file><file flag=\"module\">b.pua</file>"
         "</project>");
    const auto contents = ReadProjectFileContents(file.string());
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->title, "T & t");
    EXPECT_EQ(contents->author, "a");
    EXPECT_EQ(contents->created, "1");
    EXPECT_TRUE(contents->stamp.known);
    std::vector<std::string> files;
    for (const TProjectFileEntry& f : contents->files) files.push_back(ProjectFileFlag(f.group) + (":" + f.name));
    // In the order listed, repeats kept; an unknown flag or element is no file.
    EXPECT_EQ(files, (std::vector<std::string>{"module:b.pua", "media:c.png", "main:a.pua", "module:b.pua"}));

    Spit(file, "<?xml version=\"1.0\"?>");
    EXPECT_FALSE(ReadProjectFileContents(file.string()));
    EXPECT_ANY_THROW(ReadProjectFileContents((dir / "none.xml").string()));
    Spit(file, "text");
    EXPECT_ANY_THROW(ReadProjectFileContents(file.string()));
    fs::remove_all(dir);
}

TEST(ProjectFormat, AModuleIsListedUnderAnySpellingOfItsName) {
    std::string t = (fs::temp_directory_path() / "kestrun-format-XXXXXX").string();
    const fs::path dir = ::mkdtemp(t.data());
    const std::string file = (dir / "p.xml").string();
    Spit(file,
         "<project><file flag=\"main\">Main.pua</file><file flag=\"module\">lib\\Util.pua</file>"
         "<file flag=\"media\">pic.pua</file><file flag=\"other\">x.pua</file></project>");
    const struct {
        const char* module;
        std::optional<std::string> listed;
    } cases[] = {
        {"Main.pua", "Main.pua"},          {"MAIN.PUA", "Main.pua"},
        {"lib/util.pua", "lib\\Util.pua"}, {"pic.pua", std::nullopt},  // content is no module
        {"x.pua", std::nullopt},           {"none.pua", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ModuleListedIn(file, c.module), c.listed) << c.module;
    EXPECT_EQ(ModuleListedIn((dir / "none.xml").string(), "Main.pua"), std::nullopt);
    Spit(file, "not a project file");
    EXPECT_EQ(ModuleListedIn(file, "Main.pua"), std::nullopt);
    fs::remove_all(dir);
}
