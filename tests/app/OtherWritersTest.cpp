// Modules another program wrote, and modules that cannot be read, as the
// editor windows and the tree show them. What the commands do with such
// files (never replaced unasked, kept in the project) is tested in
// tests/workspace over a scripted host.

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
};

}  // namespace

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
    EXPECT_FALSE(m->Edited());
    EXPECT_EQ(Module(p, "m.pua")->lines, (TStringList{"mine", "and more"}));
    int line = -1, index = -1;
    m->editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Text(n), "typed n");
    EXPECT_TRUE(n->Edited());
    EXPECT_EQ(Module(p, "n.pua")->lines, TStringList{"n"});
}

// A module that is missing or cannot be read is greyed in the tree with the
// reason; a double click says why again, and opens it once it is back.
TEST_F(OtherWriters, AMissingModuleIsShownAndKept) {
    Spit(dir.path / "p" / "m.pua", "m\r\n");
    fs::create_directories(dir.path / "p" / "folder.pua");
    WriteProjectXml(dir.path / "p" / "p.xml",
                    "<file flag=\"main\">m.pua</file><file flag=\"module\">gone.pua</file>"
                    "<file flag=\"module\">folder.pua</file>");
    Asked();
    const TProject& p = Open(dir.path / "p" / "p.xml");
    ASSERT_EQ(ProjectCount(), 1u);
    EXPECT_EQ(Asked().size(), 2u);  // the file dialog and the message
    EXPECT_FALSE(FileNode(p, "gone.pua")->toolTip(0).isEmpty());
    EXPECT_NE(FileNode(p, "gone.pua")->foreground(0), FileNode(p, "m.pua")->foreground(0));
    EXPECT_NE(mainWindow.FindEditorWindow("m.pua", p.number, false), nullptr);  // the main module opened

    auto open = [&] {
        mainWindow.ProjectTreeWidget()->clearSelection();
        FileNode(p, "gone.pua")->setSelected(true);
        mainWindow.ProjectTreeWidget()->setCurrentItem(FileNode(p, "gone.pua"));
        Run([&] { mainWindow.TreeDoubleClicked(); });
    };
    open();
    auto asked = Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("error: ", 0), 0u);
    EXPECT_EQ(mainWindow.FindEditorWindow("gone.pua", p.number, false), nullptr);
    Spit(dir.path / "p" / "gone.pua", "back\r\n");
    open();
    EXPECT_EQ(Asked(), std::vector<std::string>{});
    EXPECT_TRUE(FileNode(p, "gone.pua")->toolTip(0).isEmpty());
    EXPECT_EQ(FileNode(p, "gone.pua")->foreground(0), FileNode(p, "m.pua")->foreground(0));
    TEditorWindow* w = mainWindow.FindEditorWindow("gone.pua", p.number, false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Text(w), "back");
}
