#include <QTreeWidget>

#include "AppFixture.h"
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

// What a save and an open do to the workspace and the files is tested in
// tests/workspace over a scripted host; here, the editor windows' part.

// The text typed into a window is written, the window counts as saved, and
// the project read back opens its main module maximised.
TEST_F(ProjectFile, TypedTextIsSavedAndReadBackIntoAMaximisedWindow) {
    MakeProject();
    TEditorWindow* window = mainWindow.Editors().Windows()[0];
    ASSERT_TRUE(window->Edited());
    dialogs.answers = {(dir.path / "p" / "квест").string()};
    Run([&] { mainWindow.Run("project.save"); });
    const fs::path file = dir.path / "p" / "квест.xml";
    EXPECT_EQ(Slurp(file), JoinLines(kLines));
    EXPECT_EQ(Slurp(dir.path / "p" / "новый.pua"), Cp("p(\"Привет\")\r\n\r\n"_cp));
    EXPECT_FALSE(window->Edited());
    EXPECT_FALSE(Project(0).modified);

    Run([&] { ReadProjectFile(mainWindow.Host(), file.string(), true); });
    ASSERT_EQ(ProjectCount(), 2u);
    EXPECT_EQ(
        Labels(RootNode(Project(1))),
        (std::vector<std::string>{GroupLabel(TGroup::Main), GroupLabel(TGroup::Content), GroupLabel(TGroup::Modules)}));
    EXPECT_EQ(Windows().front(), kNew + "/2");
    EXPECT_TRUE(mainWindow.Editors().Windows()[0]->isMaximized());
    EXPECT_EQ(mainWindow.Editors().Windows()[0]->editor->Lines(), (TStringList{Cp("p(\"Привет\")"_cp), ""}));
}

// "Проект → Открыть": the project of the chosen file, its main module's window.
TEST_F(ProjectFile, OpenFromTheMenuShowsTheMainModule) {
    fs::copy(Kitchen(), dir.path / "kitchen", fs::copy_options::recursive);
    dialogs.answers = {(dir.path / "kitchen" / "квест.xml").string()};
    Run([&] { mainWindow.Run("project.open"); });
    EXPECT_TRUE(Asked().size() == 1);  // only the open dialog
    ASSERT_EQ(ProjectCount(), 1u);
    EXPECT_EQ(Labels(GroupNode(Project(0), TGroup::Modules)),
              (std::vector<std::string>{"lib\\util.pua", Cp("комнаты.pua"_cp)}));
    EXPECT_EQ(Windows(), std::vector<std::string>{Cp("главный.pua/1"_cp)});
}
