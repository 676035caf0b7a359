#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTreeWidget>

#include "app/Unit1.h"
#include "platform/CodePage.h"

namespace {

class MainWindow : public ::testing::Test {
protected:
    TScriptedDialogs dialogs;
    TForm1 form{&dialogs};

    // A project branch as New builds it, without its editor window.
    int AddProject(std::string_view title, bool modified = false) {
        int i = form.list.AppendProject();
        project& p = form.projects[std::size_t(i)];
        p.number = form.list.NextProjectNumber();
        p.title = std::string(title);
        p.modified = modified;
        p.projectnode = form.list.AddRootNode(title);
        p.mainnode = form.list.AddChildNode(p.projectnode, MainGroupLabel(), kImageGroup);
        form.list.AddChildNode(p.mainnode, Cp("новый.pua"_cp), kImageFile);
        p.modulesnode = form.list.AddChildNode(p.projectnode, ModulesGroupLabel(), kImageGroup);
        form.list.AddChildNode(p.modulesnode, "m.pua", kImageFile);
        p.contentnode = form.list.AddChildNode(p.projectnode, ContentGroupLabel(), kImageGroup);
        form.list.AddChildNode(p.contentnode, "c.png", kImageFile);
        form.SetCurrentProject(p.number);
        return i;
    }

    std::string Popup() {
        form.PopupMenu1Popup();
        std::string shown;
        for (QAction* a : {form.N1, form.N11, form.N12, form.N15}) shown += a->isVisible() ? '1' : '0';
        return shown;
    }

    void Select(QTreeWidgetItem* node) {
        form.RzTreeView1->clearSelection();
        if (node) node->setSelected(true);
    }
};

}  // namespace

TEST_F(MainWindow, StartsAsDesigned) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("KESTRUNIDE"));
    EXPECT_EQ(form.geometry(), QRect(192, 125, 870, 640));
    EXPECT_TRUE(form.firstactivate);
    EXPECT_EQ(form.current, 0);
    EXPECT_EQ(form.RzTreeView1->indentation(), 19);
    EXPECT_EQ(form.ImageList1.size(), 4u);
    EXPECT_EQ(form.N10->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(form.N2->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(form.N3->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(form.N13->text(), QStringLiteral("С&охранить как"));
    EXPECT_EQ(form.OpenDialog1.filter, Cp("TAVELIN Проект|*.xml|Модуль|*.pua|Другие|*.*"_cp));
    EXPECT_EQ(form.SaveDialog1.filter, Cp("KESTRUN Проект|*.xml"_cp));
    // All four pop-up items are visible before the first pop-up.
    for (QAction* a : {form.N1, form.N11, form.N12, form.N15}) EXPECT_TRUE(a->isVisible());
}

TEST_F(MainWindow, MenuEnablingFollowsTheTree) {
    auto enabled = [&] {
        std::string out;
        for (QAction* a : {form.N7, form.N6, form.N3, form.N13, form.N14, form.N10, form.N2, form.N20})
            out += a->isEnabled() ? '1' : '0';
        return out;
    };
    form.MainMenu1Change();
    EXPECT_EQ(enabled(), "00000111");
    AddProject("A");
    form.MainMenu1Change();
    EXPECT_EQ(enabled(), "11111111");
    delete form.projects[0].projectnode;
    form.list.RemoveProject(1);
    QApplication::processEvents();  // the tree's change notification comes queued
    EXPECT_EQ(enabled(), "00000111");
}

TEST_F(MainWindow, PopupRulesCarryOverTheLastVisibility) {
    EXPECT_EQ(Popup(), "0000");  // nothing selected, empty tree
    AddProject("A");
    AddProject("B");  // current
    project& a = form.projects[0];
    project& b = form.projects[1];
    QTreeWidgetItem* other = a.modulesnode->child(0);  // a node of a project that is not current

    struct Step { QTreeWidgetItem* node; const char* shown; const char* what; };
    const Step steps[] = {
        {other, "0000", "another project's node keeps the first visibility"},
        {b.modulesnode, "0110", "modules group"},
        {other, "0110", "carried over from the modules group"},
        {b.modulesnode->child(0), "0110", "module file"},
        {b.contentnode, "1000", "content group"},
        {b.contentnode->child(0), "1000", "content file"},
        {a.contentnode, "1000", "another project's content keeps it"},
        {b.mainnode->child(0), "0000", "main module"},
        {a.projectnode, "0001", "root of another project: close only"},
        {b.projectnode, "0001", "root of the current project"},
        {nullptr, "0000", "no selection"},
    };
    // Before the first pop-up all four are visible; reset to that state.
    for (QAction* x : {form.N1, form.N11, form.N12, form.N15}) x->setVisible(true);
    Select(other);
    EXPECT_EQ(Popup(), "1111") << steps[0].what;
    for (std::size_t i = 1; i < std::size(steps); ++i) {
        Select(steps[i].node);
        EXPECT_EQ(Popup(), steps[i].shown) << steps[i].what;
    }
}

TEST_F(MainWindow, RightClickSelectsTheNodeUnderThePointer) {
    AddProject("A");
    AddProject("B");
    project& a = form.projects[0];
    form.show();
    form.RzTreeView1->expandAll();
    QApplication::processEvents();
    QRect r = form.RzTreeView1->visualItemRect(a.contentnode);
    form.ShowTreePopup(r.center());
    EXPECT_EQ(form.SelectedNode(), a.contentnode);
    form.PopupMenu1->hide();
}

TEST_F(MainWindow, CloseAsksModifiedProjectsInOrderAndCancelKeepsTheWindow) {
    AddProject(Cp("Первый"_cp), true);
    AddProject(Cp("Чистый"_cp), false);
    AddProject(Cp("Второй"_cp), true);
    dialogs.answers = {"cancel"};
    bool canClose = true;
    form.FormClose(canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"confirm: " + Cp("Сохранить проект \"Первый\"?"_cp)}));
    EXPECT_EQ(form.current, 1);  // the project whose question was cancelled
    EXPECT_TRUE(form.projects[0].projectnode->font(0).bold());

    dialogs.asked.clear();
    dialogs.answers = {"no", "no"};
    form.FormClose(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"confirm: " + Cp("Сохранить проект \"Первый\"?"_cp),
                                                      "confirm: " + Cp("Сохранить проект \"Второй\"?"_cp)}));
    EXPECT_EQ(form.current, 3);
}

TEST_F(MainWindow, CloseWithoutProjectsAsksNothing) {
    form.show();
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(MainWindow, FirstActivationRunsOnceWithoutAWindowManager) {
    form.show();
    QApplication::processEvents();
    EXPECT_FALSE(form.firstactivate);
    form.FormActivate();
    EXPECT_FALSE(form.firstactivate);
}
