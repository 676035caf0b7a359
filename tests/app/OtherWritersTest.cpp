// Files the program did not read are never replaced unasked: a module that
// another program wrote since, a file in the way of a new module's name, a
// link, a write-protected file, a vanished project folder, one file listed
// twice.

#include <sys/stat.h>

#include "platform/Files.h"
#include "tests/app/AppFixture.h"

namespace {

class OtherWriters : public AppTest {
protected:
    // p/p.xml with a main module m.pua ("m") and a module n.pua ("n"), opened.
    const TProject& Opened() {
        Spit(dir.path / "p" / "m.pua", "m\r\n");
        Spit(dir.path / "p" / "n.pua", "n\r\n");
        WriteProjectXml(dir.path / "p" / "p.xml", "<file flag=\"main\">m.pua</file><file flag=\"module\">n.pua</file>");
        return Open(dir.path / "p" / "p.xml");
    }
    static void WriteProjectXml(const fs::path& file, const std::string& files) {
        Spit(file, "<project title=\"T\" author=\"a\" created=\"1\">" + files + "</project>");
    }
    const TProject& Open(const fs::path& file) {
        dialogs.answers.push_back(file.string());
        Run([&] { mainWindow.Run("project.open"); });
        return *Ws().Projects().back();
    }
    TEditorWindow* Window(const TProject& p, const char* name) {
        Run([&] { mainWindow.OpenModule(name, p.number); });
        return mainWindow.FindEditorWindow(name, p.number, false);
    }
    static std::string Text(TEditorWindow* w) { return w->editor->text().toStdString(); }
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
        Run([&] { mainWindow.Run("project.save"); });
    }
};

}  // namespace

// Nothing typed: nothing written, and another program's version stays.
TEST_F(OtherWriters, ASaveWritesOnlyWhatChanged) {
    const TProject& p = Opened();
    const ino_t main = Inode(dir.path / "p" / "m.pua"), project = Inode(dir.path / "p" / "p.xml");
    OtherProgramWrites(dir.path / "p" / "n.pua", "from elsewhere\r\n", false);
    Save();
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(Slurp(dir.path / "p" / "n.pua"), "from elsewhere\r\n");
    EXPECT_EQ(Inode(dir.path / "p" / "m.pua"), main);
    EXPECT_EQ(Inode(dir.path / "p" / "p.xml"), project);
    EXPECT_FALSE(p.modified);
    // Typed text is written, the rest still not.
    Window(p, "m.pua")->editor->setText("typed");
    Save();
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(Slurp(dir.path / "p" / "m.pua"), "typed\r\n");
    EXPECT_EQ(Slurp(dir.path / "p" / "n.pua"), "from elsewhere\r\n");
    EXPECT_EQ(Inode(dir.path / "p" / "p.xml"), project);
    // A new module changes what the project file lists: it is written.
    dialogs.answers = {"c.pua"};
    Run([&] { mainWindow.Run("module.create"); });
    Save();
    EXPECT_TRUE(Asked().empty());
    EXPECT_NE(Slurp(dir.path / "p" / "p.xml").find("c.pua"), std::string::npos);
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
        fs::remove_all(dir.path / "p");
        const TProject& p = Opened();
        TEditorWindow* n = Window(p, "n.pua");
        n->editor->setText("typed n");
        Window(p, "m.pua")->editor->setText("typed m");
        OtherProgramWrites(dir.path / "p" / "n.pua", "theirs\r\n", c.inPlace);
        dialogs.answers = {c.answer};
        Save();
        EXPECT_EQ(Asked(), std::vector<std::string>{"confirm: " +
                                                    Cp("Файл \"n.pua\" изменён другой программой. Заменить его?"_cp)})
            << c.answer;
        EXPECT_EQ(Slurp(dir.path / "p" / "m.pua"), c.mainAfter) << c.answer;
        EXPECT_EQ(Slurp(dir.path / "p" / "n.pua"), c.nAfter) << c.answer;
        EXPECT_EQ(n->edited, c.modified) << c.answer;  // its text is still unsaved
        EXPECT_EQ(Text(n), "typed n") << c.answer;
        for (TEditorWindow* w : mainWindow.Editors().Windows()) w->edited = false;
        Ws().SetModified(p.number, false);
        Run([&] { mainWindow.Run("tree.closeProject"); });
        Asked();
    }
}

// When the program comes back to the front, a module that another program
// wrote is read again, its window too, with the caret where it was; one
// with unsaved text is left for its save to ask about.
TEST_F(OtherWriters, AnotherProgramsVersionIsReadAgainUnlessTextIsUnsaved) {
    const TProject& p = Opened();
    TEditorWindow* m = Window(p, "m.pua");
    TEditorWindow* n = Window(p, "n.pua");
    n->editor->setText("typed n");
    m->editor->setCursorPosition(0, 1);
    OtherProgramWrites(dir.path / "p" / "m.pua", "mine\r\nand more\r\n", false);
    OtherProgramWrites(dir.path / "p" / "n.pua", "theirs\r\n", true);
    Run([&] { mainWindow.CheckFilesOnDisk(); });
    EXPECT_EQ(Text(m), "mine\nand more");
    EXPECT_FALSE(m->edited);
    EXPECT_EQ(Module(p, "m.pua")->lines, (TStringList{"mine", "and more"}));
    int line = -1, index = -1;
    m->editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Text(n), "typed n");
    EXPECT_TRUE(n->edited);
    // The read text counts as the file's: a save neither writes nor asks
    // about it, and asks about the unsaved one.
    dialogs.answers = {"no"};
    Save();
    EXPECT_EQ(Asked(),
              std::vector<std::string>{"confirm: " + Cp("Файл \"n.pua\" изменён другой программой. Заменить его?"_cp)});
    EXPECT_EQ(Slurp(dir.path / "p" / "m.pua"), "mine\r\nand more\r\n");
    EXPECT_EQ(Slurp(dir.path / "p" / "n.pua"), "theirs\r\n");
}

// A new module's name that an unlisted file has already: Yes replaces it at
// the save, No asks for another name, Cancel stops. The same for a rename in
// place and for a file added from another folder.
TEST_F(OtherWriters, AnUnlistedFileInTheWayIsAskedAbout) {
    const TProject& p = Opened();
    const fs::path notes = dir.path / "p" / "notes.pua";
    Spit(notes, "my notes\r\n");
    const std::string question = "confirm: " + Cp("Файл \"notes.pua\" уже существует. Заменить его?"_cp);

    dialogs.answers = {"notes.pua", "cancel"};
    Asked();
    Run([&] { mainWindow.Run("module.create"); });
    EXPECT_EQ(Module(p, "notes.pua"), nullptr);
    dialogs.answers = {"notes.pua", "no", "other.pua"};
    Run([&] { mainWindow.Run("module.create"); });
    EXPECT_EQ(Module(p, "notes.pua"), nullptr);
    ASSERT_NE(Module(p, "other.pua"), nullptr);
    EXPECT_EQ(std::count(dialogs.asked.begin(), dialogs.asked.end(), question), 2);

    // A rename onto it: No keeps the old name.
    std::string label = "notes.pua";
    dialogs.answers = {"no"};
    Run([&] { mainWindow.TreeLabelEdited(FileNode(p, "other.pua"), "other.pua", label); });
    EXPECT_EQ(label, "other.pua");
    EXPECT_NE(Module(p, "other.pua"), nullptr);

    // Deleted from the project, created again: the file is the user's.
    Save();
    EXPECT_EQ(Slurp(notes), "my notes\r\n");
    mainWindow.ProjectTreeWidget()->clearSelection();
    FileNode(p, "n.pua")->setSelected(true);
    Run([&] { mainWindow.TreeKeyReleased(Qt::Key_Delete); });
    ASSERT_EQ(Module(p, "n.pua"), nullptr);
    dialogs.answers = {"n.pua", "cancel"};
    Asked();
    Run([&] { mainWindow.Run("module.create"); });
    EXPECT_EQ(Asked().size(), 2u);
    EXPECT_EQ(Module(p, "n.pua"), nullptr);

    // Yes: the save replaces it without a second question.
    dialogs.answers = {"notes.pua", "yes"};
    Run([&] { mainWindow.Run("module.create"); });
    ASSERT_NE(Module(p, "notes.pua"), nullptr);
    Save();
    EXPECT_EQ(Asked(), std::vector<std::string>{});
    EXPECT_EQ(Slurp(notes), "");
    EXPECT_EQ(Slurp(dir.path / "p" / "n.pua"), "n\r\n");

    // Added from another folder over a file of that name: No names the copy.
    Spit(dir.path / "elsewhere" / "n.pua", "another n\r\n");
    dialogs.answers = {(dir.path / "elsewhere" / "n.pua").string(), "no", "n2.pua"};
    Asked();
    Run([&] { mainWindow.Run("module.add"); });
    EXPECT_EQ(Slurp(dir.path / "p" / "n.pua"), "n\r\n");
    EXPECT_EQ(Slurp(dir.path / "p" / "n2.pua"), "another n\r\n");
    ASSERT_NE(Module(p, "n2.pua"), nullptr);
    // A file of the project's folder is added as it is.
    Spit(dir.path / "p" / "here.pua", "here\r\n");
    dialogs.answers = {(dir.path / "p" / "here.pua").string()};
    Asked();
    Run([&] { mainWindow.Run("module.add"); });
    EXPECT_EQ(Asked().size(), 1u);  // the file dialog alone
    ASSERT_NE(Module(p, "here.pua"), nullptr);
    EXPECT_EQ(Module(p, "here.pua")->lines, TStringList{"here"});
}

// Save As and a new project's first save never replace another project's
// files unasked.
TEST_F(OtherWriters, SaveAsOntoAnotherProjectsFiles) {
    Opened();
    const TProject& second = New("p");  // the same folder, never saved
    mainWindow.FindEditorWindow(kNew, second.number, false)->editor->setText("new");
    Spit(dir.path / "p" / kNew, "old new\r\n");
    // The open project's file is refused outright.
    dialogs.answers = {(dir.path / "p" / "p.xml").string()};
    Asked();
    Run([&] { mainWindow.Run("project.saveAs"); });
    auto asked = Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].rfind("error: ", 0), 0u) << asked[1];
    EXPECT_NE(asked[1].find(Cp("файл открытого проекта \"T\""_cp)), std::string::npos) << asked[1];
    EXPECT_EQ(Slurp(dir.path / "p" / "m.pua"), "m\r\n");
    EXPECT_EQ(Slurp(dir.path / "p" / kNew), "old new\r\n");
    // A closed project's files are asked about, each of them.
    Spit(dir.path / "p" / "q.xml", "<project title=\"Q\"><file flag=\"main\">новый.pua</file></project>");
    dialogs.answers = {(dir.path / "p" / "q.xml").string(), "no", "cancel"};
    Run([&] { mainWindow.Run("project.saveAs"); });
    asked = Asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1], "confirm: " + FillIn("Файл \"%s\" уже существует. Заменить его?"_cp, kNew));
    EXPECT_EQ(asked[2], "confirm: " + Cp("Файл \"q.xml\" уже существует. Заменить его?"_cp));
    EXPECT_EQ(Slurp(dir.path / "p" / kNew), "old new\r\n");
    EXPECT_NE(Slurp(dir.path / "p" / "q.xml").find("title=\"Q\""), std::string::npos);
    EXPECT_TRUE(second.modified || mainWindow.FindEditorWindow(kNew, second.number, false)->edited);
}

// A module that is a link inside the project is written through it; a
// write-protected module, or a project whose folder went away, is reported
// as not saved and nothing is made again.
TEST_F(OtherWriters, LinksProtectedFilesAndAVanishedFolder) {
    Spit(dir.path / "p" / "real" / "r.pua", "r\r\n");
    fs::create_symlink("real/r.pua", dir.path / "p" / "l.pua");
    Spit(dir.path / "p" / "m.pua", "m\r\n");
    Spit(dir.path / "p" / "ro.pua", "ro\r\n");
    WriteProjectXml(dir.path / "p" / "p.xml",
                    "<file flag=\"main\">m.pua</file><file flag=\"module\">l.pua</file>"
                    "<file flag=\"module\">ro.pua</file>");
    const TProject& p = Open(dir.path / "p" / "p.xml");
    fs::permissions(dir.path / "p" / "ro.pua", fs::perms::owner_read | fs::perms::group_read);
    Window(p, "l.pua")->editor->setText("through");
    Window(p, "ro.pua")->editor->setText("not allowed");
    Save();
    auto asked = Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind(Cp("error: Не удается создать файл"_cp), 0), 0u) << asked[0];
    EXPECT_NE(asked[0].find("ro.pua"), std::string::npos) << asked[0];
    EXPECT_TRUE(fs::is_symlink(dir.path / "p" / "l.pua"));
    EXPECT_EQ(Slurp(dir.path / "p" / "real" / "r.pua"), "through\r\n");
    EXPECT_EQ(Slurp(dir.path / "p" / "ro.pua"), "ro\r\n");
    EXPECT_TRUE(Window(p, "ro.pua")->edited);

    fs::rename(dir.path / "p", dir.path / "moved");
    Window(p, "m.pua")->editor->setText("typed");
    Save();
    asked = Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(Cp("не найдена"_cp)), std::string::npos) << asked[0];
    EXPECT_FALSE(fs::exists(dir.path / "p"));
    EXPECT_TRUE(Window(p, "m.pua")->edited);
    fs::permissions(dir.path / "moved" / "ro.pua", fs::perms::owner_all);
}

// One file listed under two spellings, or listed again and again, is one
// entry; the message names the repeats once.
TEST_F(OtherWriters, OneFileListedTwiceIsOneEntry) {
    Spit(dir.path / "p" / "main.pua", "main\r\n");
    Spit(dir.path / "p" / "a.pua", "a\r\n");
    std::string files = "<file flag=\"main\">main.pua</file><file flag=\"module\">MAIN.PUA</file>";
    for (int i = 0; i < 1000; ++i) files += "<file flag=\"module\">a.pua</file>";
    files += "<file flag=\"module\">.\\a.pua</file>";
    WriteProjectXml(dir.path / "p" / "p.xml", files);
    Asked();
    const TProject& p = Open(dir.path / "p" / "p.xml");
    EXPECT_EQ(p.groups[std::size_t(TGroup::Main)].size(), 1u);
    ASSERT_EQ(p.groups[std::size_t(TGroup::Modules)].size(), 1u);
    EXPECT_EQ(p.groups[std::size_t(TGroup::Modules)][0]->name, "a.pua");
    const auto asked = Asked();
    ASSERT_EQ(asked.size(), 2u);  // the file dialog and one message, each name once
    EXPECT_EQ(asked[1], Cp("message: В файле проекта \"p.xml\" одни и те же файлы названы несколько раз. Каждый "
                           "открыт один раз:\nMAIN.PUA\na.pua\n.\\a.pua"_cp));
    // Typed text reaches the one file, whatever spelling was read.
    Window(p, "main.pua")->editor->setText("typed");
    Save();
    EXPECT_EQ(Slurp(dir.path / "p" / "main.pua"), "typed\r\n");
}

// A module that is missing or cannot be read leaves the rest of the project
// open: greyed in the tree with the reason, kept in the project file, read
// once it is back.
TEST_F(OtherWriters, AMissingModuleIsShownAndKept) {
    Spit(dir.path / "p" / "m.pua", "m\r\n");
    fs::create_directories(dir.path / "p" / "folder.pua");
    WriteProjectXml(dir.path / "p" / "p.xml",
                    "<file flag=\"main\">m.pua</file><file flag=\"module\">gone.pua</file>"
                    "<file flag=\"module\">folder.pua</file>");
    Asked();
    const TProject& p = Open(dir.path / "p" / "p.xml");
    ASSERT_EQ(ProjectCount(), 1u);
    auto asked = Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].rfind(Cp("message: Не все модули проекта \"T\" удалось прочитать."_cp), 0), 0u) << asked[1];
    EXPECT_NE(asked[1].find("gone.pua"), std::string::npos);
    EXPECT_NE(asked[1].find("folder.pua"), std::string::npos);
    ASSERT_NE(Module(p, "gone.pua"), nullptr);
    EXPECT_FALSE(Module(p, "gone.pua")->missing.empty());
    EXPECT_FALSE(FileNode(p, "gone.pua")->toolTip(0).isEmpty());
    EXPECT_NE(FileNode(p, "gone.pua")->foreground(0), FileNode(p, "m.pua")->foreground(0));
    EXPECT_NE(mainWindow.FindEditorWindow("m.pua", p.number, false), nullptr);  // the main module opened

    // The save keeps both entries and makes no file of them.
    Ws().SetTitle(p.number, "T2");
    Ws().SetModified(p.number, true);
    Save();
    EXPECT_EQ(Asked(), std::vector<std::string>{});
    const std::string xml = Slurp(dir.path / "p" / "p.xml");
    EXPECT_NE(xml.find("gone.pua"), std::string::npos);
    EXPECT_NE(xml.find("folder.pua"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path / "p" / "gone.pua"));
    EXPECT_TRUE(fs::is_directory(dir.path / "p" / "folder.pua"));

    // A double click says why again, and reads it once it is back.
    auto open = [&] {
        mainWindow.ProjectTreeWidget()->clearSelection();
        FileNode(p, "gone.pua")->setSelected(true);
        mainWindow.ProjectTreeWidget()->setCurrentItem(FileNode(p, "gone.pua"));
        Run([&] { mainWindow.TreeDoubleClicked(); });
    };
    open();
    asked = Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("error: ", 0), 0u);
    EXPECT_EQ(mainWindow.FindEditorWindow("gone.pua", p.number, false), nullptr);
    Spit(dir.path / "p" / "gone.pua", "back\r\n");
    open();
    EXPECT_EQ(Asked(), std::vector<std::string>{});
    EXPECT_TRUE(Module(p, "gone.pua")->missing.empty());
    EXPECT_TRUE(FileNode(p, "gone.pua")->toolTip(0).isEmpty());
    TEditorWindow* w = mainWindow.FindEditorWindow("gone.pua", p.number, false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Text(w), "back");
}
