// The project tree as a view of the workspace: what it shows follows the
// model's notifications, and what the user expands goes back to the model.

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <array>
#include <ostream>

#include "app/ProjectTree.h"
#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "workspace/Workspace.h"

namespace {

using Lines = std::vector<std::string>;

class ProjectTree : public ::testing::Test {
protected:
    TWorkspace ws;
    QTreeWidget widget;
    TProjectTree tree{ws, &widget};

    std::int32_t Add(std::string_view title) {
        TProjectInfo info;
        info.title = std::string(title);
        return ws.AddProject(info).number;
    }

    static Lines Labels(const QTreeWidgetItem* parent) {
        Lines out;
        for (int i = 0; i < parent->childCount(); ++i) out.push_back(TProjectTree::Label(parent->child(i)));
        return out;
    }
    Lines Roots() const { return Labels(widget.invisibleRootItem()); }

    // The titles of the projects whose root is bold.
    std::string Bold() const {
        std::string out;
        for (const QTreeWidgetItem* root : RootItems())
            if (root->font(0).bold()) out += TProjectTree::Label(root);
        return out;
    }
    std::vector<const QTreeWidgetItem*> RootItems() const {
        std::vector<const QTreeWidgetItem*> out;
        for (int i = 0; i < widget.topLevelItemCount(); ++i) out.push_back(widget.topLevelItem(i));
        return out;
    }
};

}  // namespace

// What a node stands for, field by field (a root has no group).
static bool operator==(const TNode& a, const TNode& b) {
    return a.kind == b.kind && a.project == b.project &&
           (a.kind == TNode::Root || a.kind == TNode::None || a.group == b.group) && a.file == b.file;
}

static void PrintTo(const TNode& n, std::ostream* os) {
    *os << "{kind " << int(n.kind) << ", project " << n.project << ", group " << int(n.group) << ", file "
        << (n.file ? n.file->name : "-") << "}";
}

TEST_F(ProjectTree, CurrentRootAloneIsBold) {
    Add("A");
    Add("B");
    Add("C");
    ws.SetCurrent(1);
    EXPECT_EQ(Bold(), "A");
    ws.SetCurrent(3);
    EXPECT_EQ(Bold(), "C");
    ws.SetCurrent(7);  // no such project: nothing bold
    EXPECT_EQ(Bold(), "");

    // The current project was closed: its root is gone, nothing to draw normal.
    ws.SetCurrent(2);
    EXPECT_EQ(Bold(), "B");
    ws.RemoveProject(2);
    EXPECT_EQ(Roots(), (Lines{"A", "C"}));
    ws.SetCurrent(1);
    EXPECT_EQ(Bold(), "A");

    // A tree made over a workspace that has projects shows them, the current
    // one bold.
    QTreeWidget other;
    TProjectTree late(ws, &other);
    ASSERT_EQ(other.topLevelItemCount(), 2);
    EXPECT_TRUE(other.topLevelItem(0)->font(0).bold());
    EXPECT_FALSE(other.topLevelItem(1)->font(0).bold());
}

TEST_F(ProjectTree, LabelsAndOrderFollowTheModel) {
    const std::int32_t n = Add(Cp("Яблоко"_cp));
    const std::int32_t m = Add("apple");
    for (const char* name : {"юг.pua", "b.pua", "Ёж.pua", "ель.pua", "A.pua"})
        ws.AddFile(n, TGroup::Modules, codepage::FromUtf8(name));
    QTreeWidgetItem* root = tree.RootNode(n);
    QTreeWidgetItem* modules = tree.GroupNode(n, TGroup::Modules);
    EXPECT_EQ(Roots(), (Lines{Cp("Яблоко"_cp), "apple"}));
    EXPECT_EQ(Labels(root),
              (Lines{GroupLabel(TGroup::Main), GroupLabel(TGroup::Modules), GroupLabel(TGroup::Content)}));
    EXPECT_EQ(Labels(modules), (Lines{Cp("юг.pua"_cp), "b.pua", Cp("Ёж.pua"_cp), Cp("ель.pua"_cp), "A.pua"}));

    ws.SortTree();
    EXPECT_EQ(Roots(), (Lines{"apple", Cp("Яблоко"_cp)}));
    EXPECT_EQ(Labels(root),
              (Lines{GroupLabel(TGroup::Main), GroupLabel(TGroup::Content), GroupLabel(TGroup::Modules)}));
    EXPECT_EQ(Labels(modules), (Lines{"A.pua", "b.pua", Cp("ель.pua"_cp), Cp("Ёж.pua"_cp), Cp("юг.pua"_cp)}));

    // A retitled project moves among the projects only.
    ws.SetTitle(n, "0");
    EXPECT_EQ(Roots(), (Lines{"apple", "0"}));
    ws.SortProjects();
    EXPECT_EQ(Roots(), (Lines{"0", "apple"}));
    EXPECT_EQ(Labels(modules).front(), "A.pua");

    // A file added goes last until the model sorts its group; a removed one goes.
    const TProjectItem* added = ws.AddFile(n, TGroup::Modules, "0.pua");
    EXPECT_EQ(Labels(modules).back(), "0.pua");
    ws.SortGroup(n, TGroup::Modules);
    EXPECT_EQ(Labels(modules).front(), "0.pua");
    EXPECT_EQ(tree.FileNode(added), modules->child(0));
    ws.RemoveFile(n, *ws.FindModule(n, "b.pua"));
    EXPECT_EQ(Labels(modules), (Lines{"0.pua", "A.pua", Cp("ель.pua"_cp), Cp("Ёж.pua"_cp), Cp("юг.pua"_cp)}));
    ws.RenameFile(n, *added, Cp("яма.pua"_cp));
    EXPECT_EQ(TProjectTree::Label(modules->child(0)), Cp("яма.pua"_cp));
    ws.SortTree();
    EXPECT_EQ(Labels(modules).back(), Cp("яма.pua"_cp));
    EXPECT_EQ(tree.FileNode(added), modules->child(4));

    // A project removed takes its branch along; the other's stays.
    ws.RemoveProject(n);
    EXPECT_EQ(Roots(), Lines{"apple"});
    EXPECT_EQ(tree.RootNode(n), nullptr);
    EXPECT_EQ(tree.GroupNode(n, TGroup::Modules), nullptr);
    EXPECT_EQ(tree.RootNode(m), widget.topLevelItem(0));
}

TEST_F(ProjectTree, NodeOfMapsNodesBack) {
    const std::int32_t a = Add("A");
    const std::int32_t b = Add("B");
    const TProjectItem* main = ws.AddFile(b, TGroup::Main, "main.pua");
    const TProjectItem* content = ws.AddFile(b, TGroup::Content, "c.png");
    ws.AddFile(a, TGroup::Modules, "m.pua");
    ws.SortTree();
    QTreeWidgetItem foreign;
    struct Case {
        const char* name;
        const QTreeWidgetItem* node;
        TNode is;
    };
    const Case cases[] = {
        {"root", tree.RootNode(b), {TNode::Root, b}},
        {"group", tree.GroupNode(b, TGroup::Content), {TNode::Group, b, TGroup::Content}},
        {"group of the other", tree.GroupNode(a, TGroup::Modules), {TNode::Group, a, TGroup::Modules}},
        {"main module", tree.FileNode(main), {TNode::File, b, TGroup::Main, main}},
        {"content", tree.FileNode(content), {TNode::File, b, TGroup::Content, content}},
        {"content by its place",
         tree.GroupNode(b, TGroup::Content)->child(0),
         {TNode::File, b, TGroup::Content, content}},
        {"no node", nullptr, {}},
        {"a node the tree did not make", &foreign, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(tree.NodeOf(c.node), c.is) << c.name;
    EXPECT_EQ(tree.FileNode(nullptr), nullptr);

    // A removed file's node stands for nothing any more.
    QTreeWidgetItem* group = tree.GroupNode(b, TGroup::Content);
    ws.RemoveFile(b, *content);
    EXPECT_EQ(group->childCount(), 0);
    EXPECT_EQ(tree.FileNode(content), nullptr);
    EXPECT_EQ(tree.NodeOf(tree.FileNode(main)), (TNode{TNode::File, b, TGroup::Main, main}));
}

// Sorts the model holds back are not seen in the tree either; a label the
// user types in place is read back before the model renames the file.
TEST_F(ProjectTree, SortHeldToTheEndAndRenameInPlace) {
    Add("b");
    std::int32_t a = 0;
    {
        TWorkspace::TSortAtEnd outer(ws);
        {
            TWorkspace::TSortAtEnd inner(ws);
            a = Add("a");
            ws.SortTree();
        }
        ws.AddFile(a, TGroup::Modules, "z.pua");
        ws.AddFile(a, TGroup::Modules, "c.pua");
        ws.SortTree();
        EXPECT_EQ(Roots(), (Lines{"b", "a"}));
    }
    QTreeWidgetItem* modules = tree.GroupNode(a, TGroup::Modules);
    EXPECT_EQ(Roots(), (Lines{"a", "b"}));
    EXPECT_EQ(Labels(modules), (Lines{"c.pua", "z.pua"}));

    // What the view writes when the user renames a node in place.
    QTreeWidgetItem* node = modules->child(0);
    node->setData(0, Qt::EditRole, ToQt(Cp("я.pua"_cp)));
    EXPECT_EQ(TProjectTree::Label(node), Cp("я.pua"_cp));
    const TNode n = tree.NodeOf(node);
    ASSERT_EQ(n.kind, TNode::File);
    EXPECT_EQ(n.file->name, "c.pua");  // the model has not renamed it yet
    ws.RenameFile(a, *n.file, TProjectTree::Label(node));
    ws.SortTree();
    EXPECT_EQ(Labels(modules), (Lines{"z.pua", Cp("я.pua"_cp)}));
    EXPECT_EQ(modules->child(1), node);
    ws.SortTree();  // in order already: nothing moves
    EXPECT_EQ(Labels(modules), (Lines{"z.pua", Cp("я.pua"_cp)}));

    // A refused rename: the label goes back to the model's name.
    node->setData(0, Qt::EditRole, QStringLiteral("a.pua"));
    ws.RenameFile(a, *n.file, Cp("я.pua"_cp));
    EXPECT_EQ(Labels(modules), (Lines{"z.pua", Cp("я.pua"_cp)}));
}

TEST_F(ProjectTree, ExpansionGoesBothWays) {
    const std::int32_t a = Add("A");
    ws.AddFile(a, TGroup::Modules, "m.pua");
    ws.AddFile(a, TGroup::Content, "c.png");
    widget.show();
    const TProject& p = *ws.Find(a);
    struct Case {
        TBranch branch;
        QTreeWidgetItem* node;
    };
    const Case cases[] = {
        {TBranch::Root, tree.RootNode(a)},
        {TBranch::Main, tree.GroupNode(a, TGroup::Main)},
        {TBranch::Modules, tree.GroupNode(a, TGroup::Modules)},
        {TBranch::Content, tree.GroupNode(a, TGroup::Content)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.branch));
        const std::array<bool, 4> before = p.expanded;
        // The user expands and collapses the node.
        c.node->setExpanded(true);
        EXPECT_TRUE(p.expanded[std::size_t(c.branch)]);
        c.node->setExpanded(false);
        EXPECT_FALSE(p.expanded[std::size_t(c.branch)]);
        EXPECT_EQ(p.expanded, before);  // the other branches are left alone
        // The model, as a restore does it.
        ws.SetExpanded(a, c.branch, true);
        EXPECT_TRUE(c.node->isExpanded());
        ws.SetExpanded(a, c.branch, false);
        EXPECT_FALSE(c.node->isExpanded());
    }
    // Files have no branch of their own to record.
    QTreeWidgetItem* file = tree.GroupNode(a, TGroup::Modules)->child(0);
    file->setExpanded(true);
    EXPECT_EQ(p.expanded, (std::array<bool, 4>{}));
}
