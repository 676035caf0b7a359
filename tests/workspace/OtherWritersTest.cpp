// Files the program did not read are never replaced unasked: a module that
// another program wrote since, a file in the way of a new module's name, a
// link, a write-protected file, a vanished project folder, one file listed
// twice.

#include <sys/stat.h>

#include <algorithm>

#include "platform/Files.h"
#include "tests/workspace/CommandFixture.h"

namespace {

class OtherWriters : public CommandTest {
protected:
    // p/p.xml with a main module m.pua ("m") and a module n.pua ("n"), opened.
    const TProject& Opened() {
        Spit(dir / "p" / "m.pua", "m\r\n");
        Spit(dir / "p" / "n.pua", "n\r\n");
        WriteProjectXml(dir / "p" / "p.xml", "<file flag=\"main\">m.pua</file><file flag=\"module\">n.pua</file>");
        return Open(dir / "p" / "p.xml");
    }
    static void WriteProjectXml(const fs::path& file, const std::string& files) {
        Spit(file, "<project title=\"T\" author=\"a\" created=\"1\">" + files + "</project>");
    }
    const TProject& Open(const fs::path& file) {
        Run([&] { OpenProjectFile(host, file.string()); });
        return *Ws().Projects().back();
    }
    // Typing into a module's window (opened as a double click opens it).
    TScriptedWindow& Type(const TProject& p, const char* name, const std::string& text) {
        return scripted.Type(name, p.number, {text});
    }
    bool Edited(const TProject& p, const char* name) {
        const TScriptedWindow* w = scripted.Window(name, p.number);
        return w && w->edited;
    }
    // Another program's write, under the same name by replacing the file
    // (as editors save) or in place.
    static void OtherProgramWrites(const fs::path& file, const std::string& bytes, bool inPlace) {
        if (inPlace) {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
            return;
        }
        Spit(file.string() + ".tmp", bytes);
        fs::rename(file.string() + ".tmp", file);
    }
    static ino_t Inode(const fs::path& file) {
        struct stat st {};
        ::stat(file.c_str(), &st);
        return st.st_ino;
    }
    void Save() {
        Asked();
        SaveCurrent();
    }
};

}  // namespace

// Nothing typed: nothing written, and another program's version stays.
TEST_F(OtherWriters, ASaveWritesOnlyWhatChanged) {
    const TProject& p = Opened();
    const ino_t main = Inode(dir / "p" / "m.pua"), project = Inode(dir / "p" / "p.xml");
    OtherProgramWrites(dir / "p" / "n.pua", "from elsewhere\r\n", false);
    Save();
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(Slurp(dir / "p" / "n.pua"), "from elsewhere\r\n");
    EXPECT_EQ(Inode(dir / "p" / "m.pua"), main);
    EXPECT_EQ(Inode(dir / "p" / "p.xml"), project);
    EXPECT_FALSE(p.modified);
    // Typed text is written, the rest still not.
    Type(p, "m.pua", "typed");
    Save();
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(Slurp(dir / "p" / "m.pua"), "typed\r\n");
    EXPECT_EQ(Slurp(dir / "p" / "n.pua"), "from elsewhere\r\n");
    EXPECT_EQ(Inode(dir / "p" / "p.xml"), project);
    // A new module changes what the project file lists: it is written.
    dialogs.answers = {"c.pua"};
    Run([&] { CreateModule(host); });
    Save();
    EXPECT_TRUE(Asked().empty());
    EXPECT_NE(Slurp(dir / "p" / "p.xml").find("c.pua"), std::string::npos);
}

// Typed text over a file another program wrote since: asked, and each
// answer does what it says.
TEST_F(OtherWriters, ReplacingAnotherProgramsVersionIsAsked) {
    const struct {
        const char* answer;
        bool inPlace;
        const char* mainAfter;  // the other module's file after the save
        const char* nAfter;
        bool modified;
    } cases[] = {
        {"yes", false, "typed m\r\n", "typed n\r\n", false},
        {"no", true, "typed m\r\n", "theirs\r\n", true},
        {"cancel", false, "m\r\n", "theirs\r\n", true},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir / "p");
        const TProject& p = Opened();
        Type(p, "n.pua", "typed n");
        Type(p, "m.pua", "typed m");
        OtherProgramWrites(dir / "p" / "n.pua", "theirs\r\n", c.inPlace);
        dialogs.answers = {c.answer};
        Save();
        EXPECT_EQ(Asked(), std::vector<std::string>{"confirm: " +
                                                    Cp("Файл \"n.pua\" изменён другой программой. Заменить его?"_cp)})
            << c.answer;
        EXPECT_EQ(Slurp(dir / "p" / "m.pua"), c.mainAfter) << c.answer;
        EXPECT_EQ(Slurp(dir / "p" / "n.pua"), c.nAfter) << c.answer;
        EXPECT_EQ(Edited(p, "n.pua"), c.modified) << c.answer;  // its text is still unsaved
        EXPECT_EQ(scripted.Window("n.pua", p.number)->text, TStringList{"typed n"}) << c.answer;
        for (TScriptedWindow& w : scripted.windows) w.edited = false;
        Ws().SetModified(p.number, false);
        Run([&] { CloseProject(host, p.number); });
        Asked();
    }
}

// When the program comes back to the front, a module that another program
// wrote is read again, its window too; one with unsaved text is left for its
// save to ask about.
TEST_F(OtherWriters, AnotherProgramsVersionIsReadAgainUnlessTextIsUnsaved) {
    const TProject& p = Opened();
    scripted.OpenModule("m.pua", p.number);
    Type(p, "n.pua", "typed n");
    OtherProgramWrites(dir / "p" / "m.pua", "mine\r\nand more\r\n", false);
    OtherProgramWrites(dir / "p" / "n.pua", "theirs\r\n", true);
    scripted.Calls();
    Run([&] { ReloadChangedFiles(host); });
    EXPECT_EQ(scripted.Calls(), std::vector<std::string>{"refill m.pua/1"});
    EXPECT_EQ(scripted.Window("m.pua", p.number)->text, (TStringList{"mine", "and more"}));
    EXPECT_FALSE(Edited(p, "m.pua"));
    EXPECT_EQ(Module(p, "m.pua")->lines, (TStringList{"mine", "and more"}));
    EXPECT_EQ(scripted.Window("n.pua", p.number)->text, TStringList{"typed n"});
    EXPECT_TRUE(Edited(p, "n.pua"));
    EXPECT_EQ(Module(p, "n.pua")->lines, TStringList{"n"});
    // The read text counts as the file's: a save neither writes nor asks
    // about it, and asks about the unsaved one.
    dialogs.answers = {"no"};
    Save();
    EXPECT_EQ(Asked(),
              std::vector<std::string>{"confirm: " + Cp("Файл \"n.pua\" изменён другой программой. Заменить его?"_cp)});
    EXPECT_EQ(Slurp(dir / "p" / "m.pua"), "mine\r\nand more\r\n");
    EXPECT_EQ(Slurp(dir / "p" / "n.pua"), "theirs\r\n");
}

// A module whose text was changed and kept, but not saved, is not read again
// either, window or no window; nor is a file that cannot be read any more.
TEST_F(OtherWriters, KeptTextAndUnreadableFilesAreNotReadAgain) {
    const TProject& p = Opened();
    Ws().SetText(*Module(p, "m.pua"), {"kept"});
    OtherProgramWrites(dir / "p" / "m.pua", "theirs m\r\n", false);
    fs::remove(dir / "p" / "n.pua");
    fs::create_directory(dir / "p" / "n.pua");  // changed, and no file to read
    scripted.Calls();
    Run([&] { ReloadChangedFiles(host); });
    EXPECT_TRUE(Asked().empty());
    EXPECT_TRUE(scripted.Calls().empty());
    EXPECT_EQ(Module(p, "m.pua")->lines, TStringList{"kept"});
    EXPECT_EQ(Module(p, "n.pua")->lines, TStringList{"n"});
    // Text that is the file's again reads the other version.
    Ws().SetText(*Module(p, "m.pua"), {"m"});
    Run([&] { ReloadChangedFiles(host); });
    EXPECT_EQ(Module(p, "m.pua")->lines, TStringList{"theirs m"});
}

// A new module's name that an unlisted file has already: Yes replaces it at
// the save, No asks for another name, Cancel stops. The same for a rename in
// place and for a file added from another folder.
TEST_F(OtherWriters, AnUnlistedFileInTheWayIsAskedAbout) {
    const TProject& p = Opened();
    const fs::path notes = dir / "p" / "notes.pua";
    Spit(notes, "my notes\r\n");
    const std::string question = "confirm: " + Cp("Файл \"notes.pua\" уже существует. Заменить его?"_cp);

    dialogs.answers = {"notes.pua", "cancel"};
    Asked();
    Run([&] { CreateModule(host); });
    EXPECT_EQ(Module(p, "notes.pua"), nullptr);
    dialogs.answers = {"notes.pua", "no", "other.pua"};
    Run([&] { CreateModule(host); });
    EXPECT_EQ(Module(p, "notes.pua"), nullptr);
    ASSERT_NE(Module(p, "other.pua"), nullptr);
    EXPECT_EQ(std::count(dialogs.asked.begin(), dialogs.asked.end(), question), 2);

    // A rename onto it: No keeps the old name.
    std::string label = "notes.pua";
    dialogs.answers = {"no"};
    Run([&] { RenameNode(host, FileOf(p, "other.pua"), "other.pua", label); });
    EXPECT_EQ(label, "other.pua");
    EXPECT_NE(Module(p, "other.pua"), nullptr);

    // Deleted from the project, created again: the file is the user's.
    Save();
    EXPECT_EQ(Slurp(notes), "my notes\r\n");
    Run([&] { RemoveNode(host, FileOf(p, "n.pua")); });
    ASSERT_EQ(Module(p, "n.pua"), nullptr);
    dialogs.answers = {"n.pua", "cancel"};
    Asked();
    Run([&] { CreateModule(host); });
    EXPECT_EQ(Asked().size(), 2u);
    EXPECT_EQ(Module(p, "n.pua"), nullptr);

    // Yes: the save replaces it without a second question.
    dialogs.answers = {"notes.pua", "yes"};
    Run([&] { CreateModule(host); });
    ASSERT_NE(Module(p, "notes.pua"), nullptr);
    Save();
    EXPECT_EQ(Asked(), std::vector<std::string>{});
    EXPECT_EQ(Slurp(notes), "");
    EXPECT_EQ(Slurp(dir / "p" / "n.pua"), "n\r\n");

    // Added from another folder over a file of that name: No names the copy.
    Spit(dir / "elsewhere" / "n.pua", "another n\r\n");
    dialogs.answers = {(dir / "elsewhere" / "n.pua").string(), "no", "n2.pua"};
    Asked();
    Run([&] { AddModule(host); });
    EXPECT_EQ(Slurp(dir / "p" / "n.pua"), "n\r\n");
    EXPECT_EQ(Slurp(dir / "p" / "n2.pua"), "another n\r\n");
    ASSERT_NE(Module(p, "n2.pua"), nullptr);
    // A file of the project's folder is added as it is.
    Spit(dir / "p" / "here.pua", "here\r\n");
    dialogs.answers = {(dir / "p" / "here.pua").string()};
    Asked();
    Run([&] { AddModule(host); });
    EXPECT_EQ(Asked().size(), 1u);  // the file dialog alone
    ASSERT_NE(Module(p, "here.pua"), nullptr);
    EXPECT_EQ(Module(p, "here.pua")->lines, TStringList{"here"});
}

// Save As and a new project's first save never replace another project's
// files unasked.
TEST_F(OtherWriters, SaveAsOntoAnotherProjectsFiles) {
    Opened();
    const TProject& second = New("p");  // the same folder, never saved
    Type(second, kNew.c_str(), "new");
    Spit(dir / "p" / kNew, "old new\r\n");
    // The open project's file is refused outright.
    dialogs.answers = {(dir / "p" / "p.xml").string()};
    Asked();
    SaveCurrentAs();
    auto asked = Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].rfind("error: ", 0), 0u) << asked[1];
    EXPECT_NE(asked[1].find(Cp("файл открытого проекта \"T\""_cp)), std::string::npos) << asked[1];
    EXPECT_EQ(Slurp(dir / "p" / "m.pua"), "m\r\n");
    EXPECT_EQ(Slurp(dir / "p" / kNew), "old new\r\n");
    // A closed project's files are asked about, each of them.
    Spit(dir / "p" / "q.xml", "<project title=\"Q\"><file flag=\"main\">новый.pua</file></project>");
    dialogs.answers = {(dir / "p" / "q.xml").string(), "no", "cancel"};
    SaveCurrentAs();
    asked = Asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1], "confirm: " + FillIn("Файл \"%s\" уже существует. Заменить его?"_cp, kNew));
    EXPECT_EQ(asked[2], "confirm: " + Cp("Файл \"q.xml\" уже существует. Заменить его?"_cp));
    EXPECT_EQ(Slurp(dir / "p" / kNew), "old new\r\n");
    EXPECT_NE(Slurp(dir / "p" / "q.xml").find("title=\"Q\""), std::string::npos);
    EXPECT_TRUE(second.modified || Edited(second, kNew.c_str()));
}

// A module that is a link inside the project is written through it; a
// write-protected module, or a project whose folder went away, is reported
// as not saved and nothing is made again.
TEST_F(OtherWriters, LinksProtectedFilesAndAVanishedFolder) {
    Spit(dir / "p" / "real" / "r.pua", "r\r\n");
    fs::create_symlink("real/r.pua", dir / "p" / "l.pua");
    Spit(dir / "p" / "m.pua", "m\r\n");
    Spit(dir / "p" / "ro.pua", "ro\r\n");
    WriteProjectXml(dir / "p" / "p.xml",
                    "<file flag=\"main\">m.pua</file><file flag=\"module\">l.pua</file>"
                    "<file flag=\"module\">ro.pua</file>");
    const TProject& p = Open(dir / "p" / "p.xml");
    fs::permissions(dir / "p" / "ro.pua", fs::perms::owner_read | fs::perms::group_read);
    Type(p, "l.pua", "through");
    Type(p, "ro.pua", "not allowed");
    Save();
    auto asked = Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind(Cp("error: Не удается создать файл"_cp), 0), 0u) << asked[0];
    EXPECT_NE(asked[0].find("ro.pua"), std::string::npos) << asked[0];
    EXPECT_TRUE(fs::is_symlink(dir / "p" / "l.pua"));
    EXPECT_EQ(Slurp(dir / "p" / "real" / "r.pua"), "through\r\n");
    EXPECT_EQ(Slurp(dir / "p" / "ro.pua"), "ro\r\n");
    EXPECT_TRUE(Edited(p, "ro.pua"));

    fs::rename(dir / "p", dir / "moved");
    Type(p, "m.pua", "typed");
    Save();
    asked = Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(Cp("не найдена"_cp)), std::string::npos) << asked[0];
    EXPECT_FALSE(fs::exists(dir / "p"));
    EXPECT_TRUE(Edited(p, "m.pua"));
    fs::permissions(dir / "moved" / "ro.pua", fs::perms::owner_all);
}

// One file listed under two spellings, or listed again and again, is one
// entry; the message names the repeats once.
TEST_F(OtherWriters, OneFileListedTwiceIsOneEntry) {
    Spit(dir / "p" / "main.pua", "main\r\n");
    Spit(dir / "p" / "a.pua", "a\r\n");
    std::string files = "<file flag=\"main\">main.pua</file><file flag=\"module\">MAIN.PUA</file>";
    for (int i = 0; i < 1000; ++i) files += "<file flag=\"module\">a.pua</file>";
    files += "<file flag=\"module\">.\\a.pua</file>";
    WriteProjectXml(dir / "p" / "p.xml", files);
    Asked();
    const TProject& p = Open(dir / "p" / "p.xml");
    EXPECT_EQ(p.groups[std::size_t(TGroup::Main)].size(), 1u);
    ASSERT_EQ(p.groups[std::size_t(TGroup::Modules)].size(), 1u);
    EXPECT_EQ(p.groups[std::size_t(TGroup::Modules)][0]->name, "a.pua");
    const auto asked = Asked();
    ASSERT_EQ(asked.size(), 1u);  // one message, each name once
    EXPECT_EQ(asked[0], Cp("message: В файле проекта \"p.xml\" одни и те же файлы названы несколько раз. Каждый "
                           "открыт один раз:\nMAIN.PUA\na.pua\n.\\a.pua"_cp));
    // Typed text reaches the one file, whatever spelling was read.
    Type(p, "main.pua", "typed");
    Save();
    EXPECT_EQ(Slurp(dir / "p" / "main.pua"), "typed\r\n");
}

// A module that is missing or cannot be read leaves the rest of the project
// open: kept with the reason, kept in the project file, read once it is back.
TEST_F(OtherWriters, AMissingModuleIsShownAndKept) {
    Spit(dir / "p" / "m.pua", "m\r\n");
    fs::create_directories(dir / "p" / "folder.pua");
    WriteProjectXml(dir / "p" / "p.xml",
                    "<file flag=\"main\">m.pua</file><file flag=\"module\">gone.pua</file>"
                    "<file flag=\"module\">folder.pua</file>");
    Asked();
    const TProject& p = Open(dir / "p" / "p.xml");
    ASSERT_EQ(ProjectCount(), 1u);
    auto asked = Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind(Cp("message: Не все модули проекта \"T\" удалось прочитать."_cp), 0), 0u) << asked[0];
    EXPECT_NE(asked[0].find("gone.pua"), std::string::npos);
    EXPECT_NE(asked[0].find("folder.pua"), std::string::npos);
    ASSERT_NE(Module(p, "gone.pua"), nullptr);
    EXPECT_FALSE(Module(p, "gone.pua")->missing.empty());
    EXPECT_TRUE(Module(p, "m.pua")->missing.empty());
    EXPECT_NE(scripted.Window("m.pua", p.number), nullptr);  // the main module opened

    // The save keeps both entries and makes no file of them.
    Ws().SetTitle(p.number, "T2");
    Ws().SetModified(p.number, true);
    Save();
    EXPECT_EQ(Asked(), std::vector<std::string>{});
    const std::string xml = Slurp(dir / "p" / "p.xml");
    EXPECT_NE(xml.find("gone.pua"), std::string::npos);
    EXPECT_NE(xml.find("folder.pua"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "p" / "gone.pua"));
    EXPECT_TRUE(fs::is_directory(dir / "p" / "folder.pua"));

    // A double click says why again, and reads it once it is back.
    auto open = [&] { Run([&] { OpenNode(host, FileOf(p, "gone.pua")); }); };
    open();
    asked = Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("error: ", 0), 0u);
    EXPECT_EQ(scripted.Window("gone.pua", p.number), nullptr);
    Spit(dir / "p" / "gone.pua", "back\r\n");
    open();
    EXPECT_EQ(Asked(), std::vector<std::string>{});
    EXPECT_TRUE(Module(p, "gone.pua")->missing.empty());
    TScriptedWindow* w = scripted.Window("gone.pua", p.number);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->text, TStringList{"back"});
}

// Deleting a module whose text no file holds asks once, whoever holds the
// text: its window (typed there), or the module alone (the window closed
// with Yes, the text waiting for the project's save).
TEST_F(OtherWriters, DeletingUnsavedTextIsAskedOnce) {
    enum TText { Unchanged, Kept, Typed, KeptAndShown };
    const struct {
        const char* name;  // n.pua was read, c.pua is new
        TText text;
        const char* answer;  // nullptr: nothing asked
        bool removed;
    } cases[] = {
        {"n.pua", Unchanged, nullptr, true},  {"n.pua", Kept, "no", false},        {"n.pua", Kept, "yes", true},
        {"n.pua", Typed, "no", false},        {"n.pua", Typed, "yes", true},       {"n.pua", KeptAndShown, "no", false},
        {"n.pua", KeptAndShown, "yes", true}, {"c.pua", Unchanged, nullptr, true}, {"c.pua", Kept, "no", false},
        {"c.pua", Kept, "yes", true},
    };
    for (const auto& c : cases) {
        const std::string label =
            std::string(c.name) + " " + std::to_string(c.text) + " " + (c.answer ? c.answer : "-");
        fs::remove_all(dir / "p");
        const TProject& p = Opened();
        if (std::string(c.name) == "c.pua") {
            dialogs.answers = {"c.pua"};
            Run([&] { CreateModule(host); });
            std::erase_if(scripted.windows, [&](const TScriptedWindow& w) { return w.caption == "c.pua"; });
        }
        ASSERT_NE(Module(p, c.name), nullptr) << label;
        if (c.text == Kept || c.text == KeptAndShown) Ws().SetText(*Module(p, c.name), {"typed"});
        if (c.text == KeptAndShown) scripted.OpenModule(c.name, p.number);
        if (c.text == Typed) Type(p, c.name, "typed");
        Asked();
        dialogs.answers.clear();
        if (c.answer) dialogs.answers = {c.answer};
        Run([&] { RemoveNode(host, FileOf(p, c.name)); });
        std::vector<std::string> expected;
        if (c.answer)
            expected = {"confirm: " + FillIn("Текст \"%s\" изменен. Удалить модуль вместе с изменениями?"_cp, c.name)};
        EXPECT_EQ(Asked(), expected) << label;
        EXPECT_EQ(Module(p, c.name) == nullptr, c.removed) << label;
        EXPECT_EQ(scripted.Window(c.name, p.number) == nullptr, c.removed || c.text == Kept) << label;
        for (TScriptedWindow& w : scripted.windows) w.edited = false;
        Ws().SetModified(p.number, false);
        Run([&] { CloseProject(host, p.number); });
        Asked();
    }
}

// Whatever a file's line ends, only text changed here makes it a candidate
// for the save: another program's version of a module nobody typed in stays
// unasked, and a project file the program did not change stays, however its
// files are ordered. Typed text is still written, and asked about over
// another program's version.
TEST_F(OtherWriters, LineEndsDoNotMakeAFileChanged) {
    const struct {
        const char* ends;
        const char* before;  // n.pua as the program reads it
        const char* theirs;  // as another program writes it then
    } cases[] = {
        {"CR LF", "n\r\nn2\r\n", "theirs\r\n"},
        {"LF", "n\nn2\n", "theirs\n"},
        {"CR", "n\rn2\r", "theirs\r"},
        {"no final", "n\r\nn2", "theirs"},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir / "p");
        Spit(dir / "p" / "m.pua", "m\r\n");
        Spit(dir / "p" / "z.pua", "z\r\n");
        Spit(dir / "p" / "n.pua", c.before);
        // Listed out of the tree's order.
        WriteProjectXml(dir / "p" / "p.xml",
                        "<file flag=\"main\">m.pua</file><file flag=\"module\">z.pua</file>"
                        "<file flag=\"module\">n.pua</file>");
        const std::string xml = Slurp(dir / "p" / "p.xml");
        const TProject& p = Open(dir / "p" / "p.xml");
        const ino_t project = Inode(dir / "p" / "p.xml");
        OtherProgramWrites(dir / "p" / "n.pua", c.theirs, false);
        Save();
        EXPECT_EQ(Asked(), std::vector<std::string>{}) << c.ends;
        EXPECT_EQ(Slurp(dir / "p" / "n.pua"), c.theirs) << c.ends;
        EXPECT_EQ(Slurp(dir / "p" / "p.xml"), xml) << c.ends;
        EXPECT_EQ(Inode(dir / "p" / "p.xml"), project) << c.ends;
        EXPECT_FALSE(p.modified) << c.ends;

        // Typed text over another program's version: asked, and written.
        Run([&] { ReloadChangedFiles(host); });
        Type(p, "n.pua", "typed");
        OtherProgramWrites(dir / "p" / "n.pua", c.before, true);
        dialogs.answers = {"yes"};
        Save();
        EXPECT_EQ(Asked(), std::vector<std::string>{"confirm: " + Cp("Файл \"n.pua\" изменён другой программой. "
                                                                     "Заменить его?"_cp)})
            << c.ends;
        EXPECT_EQ(Slurp(dir / "p" / "n.pua"), "typed\r\n") << c.ends;
        EXPECT_FALSE(Edited(p, "n.pua")) << c.ends;
        Run([&] { CloseProject(host, p.number); });
        Asked();
    }
}

// A file decided on before a question of the save is looked at again right
// before it is written: another program may have written it while the
// question was on screen. Asked then, and each answer does what it says;
// nothing changed meanwhile, nothing more is asked.
TEST_F(OtherWriters, AFileWrittenWhileTheSaveAsksIsAskedAbout) {
    const std::string askN = "confirm: " + Cp("Файл \"n.pua\" изменён другой программой. Заменить его?"_cp);
    const std::string askM = "confirm: " + Cp("Файл \"m.pua\" изменён другой программой. Заменить его?"_cp);
    const struct {
        bool meanwhile;  // another program writes m.pua while n.pua is asked about
        const char* answerN;
        const char* answerM;  // nullptr: not asked again
        const char* mainAfter;
        const char* nAfter;
        bool saved;
    } cases[] = {
        {false, "yes", nullptr, "typed m\r\n", "typed n\r\n", true},
        {true, "yes", "yes", "typed m\r\n", "typed n\r\n", true},
        {true, "yes", "no", "meanwhile\r\n", "typed n\r\n", false},
        {true, "no", "yes", "typed m\r\n", "theirs\r\n", false},
        {true, "no", "no", "meanwhile\r\n", "theirs\r\n", false},
        {true, "yes", "cancel", "meanwhile\r\n", "theirs\r\n", false},  // nothing more is written
        {true, "cancel", nullptr, "meanwhile\r\n", "theirs\r\n", false},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.answerN) + "/" + (c.answerM ? c.answerM : "-");
        fs::remove_all(dir / "p");
        const TProject& p = Opened();
        Type(p, "n.pua", "typed n");
        Type(p, "m.pua", "typed m");
        OtherProgramWrites(dir / "p" / "n.pua", "theirs\r\n", false);
        if (c.meanwhile)
            dialogs.whileAsking = [&](std::string_view text) {
                if (text.find("n.pua") != std::string_view::npos)
                    OtherProgramWrites(dir / "p" / "m.pua", "meanwhile\r\n", false);
            };
        dialogs.answers = {c.answerN};
        if (c.answerM) dialogs.answers.push_back(c.answerM);
        Save();
        dialogs.whileAsking = nullptr;
        std::vector<std::string> expected{askN};
        if (c.answerM) expected.push_back(askM);
        EXPECT_EQ(Asked(), expected) << label;
        EXPECT_EQ(Slurp(dir / "p" / "m.pua"), c.mainAfter) << label;
        EXPECT_EQ(Slurp(dir / "p" / "n.pua"), c.nAfter) << label;
        // A save that did not write everything leaves every text unsaved.
        EXPECT_EQ(Edited(p, "m.pua"), !c.saved) << label;
        EXPECT_EQ(Edited(p, "n.pua"), !c.saved) << label;
        for (TScriptedWindow& w : scripted.windows) w.edited = false;
        Ws().SetModified(p.number, false);
        Run([&] { CloseProject(host, p.number); });
        Asked();
    }
}

// Save As into a folder holding another quest's module: No to replacing it
// saves nothing, for no project file may name a file the project never
// wrote; the project stays where it was, unsaved. Yes writes it all there.
TEST_F(OtherWriters, NoToAnotherQuestsFileSavesNothing) {
    const struct {
        bool fresh;  // a new project's first save, or Save As of an opened one
        const char* answer;
        bool saved;
    } cases[] = {
        {false, "no", false}, {false, "yes", true}, {false, "cancel", false}, {true, "no", false}, {true, "yes", true},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.fresh ? "new " : "opened ") + c.answer;
        fs::remove_all(dir / "p");
        fs::remove_all(dir / "q");
        const TProject& p = c.fresh ? New("p") : Opened();
        const std::string main = c.fresh ? kNew : "m.pua";
        const std::string before = p.filename;
        Type(p, main.c_str(), "typed");
        Spit(dir / "q" / main, "another quest\r\n");
        Asked();
        dialogs.answers = {(dir / "q" / "q.xml").string(), c.answer};
        SaveCurrentAs();
        auto asked = Asked();
        ASSERT_GE(asked.size(), 2u) << label;
        EXPECT_EQ(asked[1], "confirm: " + FillIn("Файл \"%s\" уже существует. Заменить его?"_cp, main)) << label;
        if (std::string(c.answer) == "no") {
            ASSERT_EQ(asked.size(), 3u) << label;
            EXPECT_EQ(asked[2], "error: " + FillIn("Файл \"%s\" не заменен. Проект не сохранен."_cp, main)) << label;
        } else {
            EXPECT_EQ(asked.size(), 2u) << label;
        }
        EXPECT_EQ(fs::exists(dir / "q" / "q.xml"), c.saved) << label;
        EXPECT_EQ(Slurp(dir / "q" / main), c.saved ? "typed\r\n" : "another quest\r\n") << label;
        if (!c.fresh) EXPECT_EQ(fs::exists(dir / "q" / "n.pua"), c.saved) << label;
        EXPECT_EQ(p.filename, c.saved ? (dir / "q" / "q.xml").string() : before) << label;
        EXPECT_EQ(Edited(p, main.c_str()), !c.saved) << label;
        for (TScriptedWindow& w : scripted.windows) w.edited = false;
        Ws().SetModified(p.number, false);
        Run([&] { CloseProject(host, p.number); });
        Asked();
    }
}

// Text typed back to what this program last wrote is the user's once another
// program has written the file: the save asks, and never reports a success
// that leaves the other version for the next reading to bring into the window.
// (Found by the randomized test, seed 27.)
TEST_F(OtherWriters, TextTypedBackToTheLastSaveIsAskedAboutWhenAnotherWrote) {
    const TProject& p = Opened();
    Type(p, "m.pua", "mine");
    Save();
    Type(p, "m.pua", "changed");
    OtherProgramWrites(dir / "p" / "m.pua", "theirs\r\n", false);
    dialogs.answers = {"no"};
    Save();
    Type(p, "m.pua", "mine");  // back to what was saved
    dialogs.answers = {"yes"};
    Save();
    EXPECT_EQ(Asked(),
              std::vector<std::string>{"confirm: " + Cp("Файл \"m.pua\" изменён другой программой. Заменить его?"_cp)});
    EXPECT_EQ(Slurp(dir / "p" / "m.pua"), "mine\r\n");
    Run([&] { ReloadChangedFiles(host); });
    EXPECT_EQ(Module(p, "m.pua")->lines, TStringList{"mine"});
}
