// A close, a save and a Delete act on the project and module the user
// pointed at, whatever window is in front or project is current; questions
// run the event loop, as real modal dialogs do.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "app/MainWindow.h"
#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "platform/ErrorGuard.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "tests/support/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

// Scripted answers given from inside the event loop: what was queued before
// the question (a window coming to the front after another closed) runs
// before the answer, as under a real message box.
class TModalDialogs : public TScriptedDialogs {
public:
    TAnswer Confirm(std::string_view text) override {
        QCoreApplication::processEvents();
        return TScriptedDialogs::Confirm(text);
    }
    void ShowMessage(std::string_view text) override {
        QCoreApplication::processEvents();
        TScriptedDialogs::ShowMessage(text);
    }
};

class ProjectClose : public ::testing::Test {
protected:
    fs::path dir;
    TModalDialogs dialogs;
    std::unique_ptr<TMainWindow> owned;
    const std::string kNew = Cp("новый.pua"_cp);

    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "kestrun-close-XXXXXX").string();
        dir = ::mkdtemp(t.data());
        owned = std::make_unique<TMainWindow>(&dialogs);
        owned->Host().today = [] { return std::string("14.12.2026"); };
        owned->SetStateFilePath((dir / "last.xml").string());
    }
    void TearDown() override {
        for (TEditorWindow* w : owned->Editors().Windows()) w->MarkKept();
        owned.reset();
        fs::remove_all(dir);
    }
    TMainWindow& Main() { return *owned; }
    TWorkspace& Ws() { return owned->Workspace(); }

    // A new project in `sub` titled `title`, its file set to sub/p.xml, its
    // main module's window holding `text`.
    std::int32_t Project(const std::string& sub, const std::string& title, const char* text) {
        fs::create_directories(dir / sub);
        dialogs.answers.push_back((dir / sub).string());
        Guard(dialogs, [&] { Main().Run("project.new"); });
        const std::int32_t number = Ws().Projects().back()->number;
        Ws().SetTitle(number, title);
        Ws().SetFileName(number, (dir / sub / "p.xml").string());
        TEditorWindow* w = Main().FindEditorWindow(kNew, number, false);
        w->editor->setText(QString::fromUtf8(text));
        return number;
    }
    void Select(QTreeWidgetItem* node) {
        Main().ProjectTreeWidget()->clearSelection();
        node->setSelected(true);
    }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

}  // namespace

TEST_F(ProjectClose, ActsOnTheClickedProjectWhateverWindowIsInFront) {
    for (bool clickedInFront : {true, false}) {
        SCOPED_TRACE(clickedInFront ? "its window in front" : "its window behind");
        const std::int32_t one = Project("p1", Cp("Один"_cp), "p(\"один\")");
        const std::int32_t two = Project("p2", Cp("Два"_cp), "p(\"два\")");
        Main().FindEditorWindow(kNew, clickedInFront ? one : two, false);  // brought to the front
        Select(Main().Tree().RootNode(one));
        dialogs.answers = {"yes", "yes"};  // keep the text, save the project
        Guard(dialogs, [&] { Main().Run("tree.closeProject"); });
        QCoreApplication::processEvents();

        EXPECT_FALSE(Ws().Exists(one));
        EXPECT_EQ(Slurp(dir / "p1" / codepage::ToUtf8(kNew)),
                  "p(\"\xEE\xE4\xE8\xED\")\r\n");  // "один" in the code page
        EXPECT_NE(Slurp(dir / "p1" / "p.xml").find(Cp("title=\"Один\""_cp)), std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "p2" / codepage::ToUtf8(kNew)));  // the other project was not written
        EXPECT_FALSE(fs::exists(dir / "p2" / "p.xml"));
        ASSERT_TRUE(Ws().Exists(two));
        EXPECT_EQ(Ws().Find(two)->filename, (dir / "p2" / "p.xml").string());
        TEditorWindow* w = Main().FindEditorWindow(kNew, two, false);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->editor->text(), QStringLiteral("p(\"два\")"));
        EXPECT_EQ(Ws().CurrentNumber(), two);

        // The next round starts from nothing.
        w->MarkKept();
        Guard(dialogs, [&] { Main().CloseAllEditors(); });
        QCoreApplication::processEvents();
        Ws().RemoveProject(two);
        fs::remove_all(dir / "p1");
        fs::remove_all(dir / "p2");
        dialogs.asked.clear();
    }
}

// The window in front names the current project, also when it came to the
// front without a click in the tree (a restore, a close of another window):
// Ctrl+S saves what the user is looking at.
TEST_F(ProjectClose, TheCurrentProjectFollowsTheFrontWindow) {
    const std::int32_t one = Project("p1", Cp("Один"_cp), "p(1)");
    const std::int32_t two = Project("p2", Cp("Два"_cp), "p(2)");
    EXPECT_EQ(Ws().CurrentNumber(), two);
    TEditorWindow* w1 = Main().FindEditorWindow(kNew, one, false);
    EXPECT_EQ(Ws().CurrentNumber(), one);
    Main().EditorArea()->setActiveSubWindow(Main().FindEditorWindow(kNew, two, false));
    EXPECT_EQ(Ws().CurrentNumber(), two);
    Main().EditorArea()->setActiveSubWindow(w1);
    EXPECT_EQ(Ws().CurrentNumber(), one);
    Guard(dialogs, [&] { Main().Run("project.save"); });
    EXPECT_TRUE(fs::exists(dir / "p1" / codepage::ToUtf8(kNew)));
    EXPECT_FALSE(fs::exists(dir / "p2" / codepage::ToUtf8(kNew)));
}

// Delete on a module whose window holds unsaved text asks first: Да removes
// the module and drops the text with its window, Нет and Отмена keep both.
TEST_F(ProjectClose, DeleteOfAModuleWithUnsavedTextAsks) {
    struct Case {
        const char* answer;
        bool removed;
    };
    const Case cases[] = {{"no", false}, {"cancel", false}, {"yes", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::int32_t one = Project("p1", Cp("Один"_cp), "p(1)");
        const TProjectItem* m = Ws().AddFile(one, TGroup::Modules, "m.pua", {"x"});
        Main().OpenModule("m.pua", one);
        TEditorWindow* w = Main().FindEditorWindow("m.pua", one, false);
        ASSERT_NE(w, nullptr);
        w->editor->setText(QStringLiteral("typed"));
        Select(Main().Tree().FileNode(m));
        dialogs.asked.clear();
        dialogs.answers = {c.answer};
        Guard(dialogs, [&] { Main().TreeKeyReleased(Qt::Key_Delete); });
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0],
                  "confirm: " + Cp("Текст \"m.pua\" изменен. Удалить модуль вместе с изменениями?"_cp));
        EXPECT_EQ(Ws().FindModule(one, "m.pua") == nullptr, c.removed);
        TEditorWindow* still = nullptr;
        for (TEditorWindow* x : Main().Editors().Windows())
            if (x->Caption() == "m.pua") still = x;
        EXPECT_EQ(still == nullptr, c.removed);
        if (still) EXPECT_EQ(still->editor->text(), QStringLiteral("typed"));

        for (TEditorWindow* x : Main().Editors().Windows()) x->MarkKept();
        Guard(dialogs, [&] { Main().CloseAllEditors(); });
        QCoreApplication::processEvents();
        Ws().RemoveProject(one);
    }
    // A module with nothing unsaved, in its window or not, goes with its
    // window unasked; text the module alone holds (never written) is asked
    // about once, by the command, and not again by its untouched window.
    const struct {
        TStringList text;
        bool asked;
    } alone[] = {{{}, false}, {{"x"}, true}};
    for (const auto& c : alone) {
        const std::int32_t one = Project("p1", Cp("Один"_cp), "p(1)");
        const TProjectItem* m = Ws().AddFile(one, TGroup::Modules, "m.pua", c.text);
        Main().OpenModule("m.pua", one);
        Select(Main().Tree().FileNode(m));
        dialogs.asked.clear();
        dialogs.answers = {"yes"};
        Guard(dialogs, [&] { Main().TreeKeyReleased(Qt::Key_Delete); });
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.asked.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(Ws().FindModule(one, "m.pua"), nullptr);
        for (TEditorWindow* x : Main().Editors().Windows()) EXPECT_NE(x->Caption(), "m.pua");
        Ws().RemoveProject(one);
    }
}

using ProjectOpen = ProjectClose;

// The same project file opened again brings the open project to the front:
// its window, and its root in the tree (that a link is the same file, and
// that no second copy is made, is tested in tests/workspace).
TEST_F(ProjectOpen, TheSameProjectFileComesToTheFront) {
    const std::int32_t one = Project("p1", Cp("Один"_cp), "p(1)");
    Guard(dialogs, [&] { Main().Run("project.save"); });  // p1/p.xml on disk
    const std::int32_t two = Project("p2", Cp("Два"_cp), "p(2)");
    Main().FindEditorWindow(kNew, two, false);
    dialogs.answers = {(dir / "p1" / "p.xml").string()};
    Guard(dialogs, [&] { Main().Run("project.open"); });
    EXPECT_EQ(Ws().Projects().size(), 2u);
    EXPECT_EQ(Ws().CurrentNumber(), one);
    ASSERT_FALSE(Main().Editors().Windows().empty());
    EXPECT_EQ(Main().Editors().Windows().front()->Tag(), one);
    EXPECT_EQ(Main().ProjectTreeWidget()->currentItem(), Main().Tree().RootNode(one));
}

// A close whose save fails (disk full at the rename) keeps the clicked
// project open, modified and its window's text unsaved, and writes nothing
// of the other project.
TEST_F(ProjectClose, AFailedSaveKeepsTheClickedProjectOpenAndTheOtherUntouched) {
    const std::int32_t one = Project("p1", Cp("Один"_cp), "p(\"один\")");
    const std::int32_t two = Project("p2", Cp("Два"_cp), "p(\"два\")");
    Main().FindEditorWindow(kNew, one, false);
    Select(Main().Tree().RootNode(one));
    dialogs.answers = {"yes", "yes"};
    SetWriteFaultHook([](const char* step) {
        if (std::string(step) == "rename") throw Exception(Cp("Нет места на диске."_cp));
    });
    Guard(dialogs, [&] { Main().Run("tree.closeProject"); });
    SetWriteFaultHook(nullptr);
    QCoreApplication::processEvents();

    ASSERT_TRUE(Ws().Exists(one));
    EXPECT_TRUE(Ws().Find(one)->modified);
    EXPECT_FALSE(fs::exists(dir / "p1" / "p.xml"));
    EXPECT_FALSE(fs::exists(dir / "p2" / "p.xml"));
    EXPECT_FALSE(fs::exists(dir / "p2" / codepage::ToUtf8(kNew)));
    ASSERT_TRUE(Ws().Exists(two));
    EXPECT_FALSE(Ws().Find(two)->modified);
    TEditorWindow* w2 = Main().FindEditorWindow(kNew, two, false);
    ASSERT_NE(w2, nullptr);
    EXPECT_TRUE(w2->Edited());
    EXPECT_EQ(w2->editor->text(), QStringLiteral("p(\"два\")"));
    EXPECT_EQ(Ws().FindModule(one, kNew)->lines, TStringList{Cp("p(\"один\")"_cp)});
}
