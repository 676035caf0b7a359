/*
 * Tests TProjectList, which keeps its projects in a vector beside their branches in a QTreeWidget.
 * The tests cover numbering new projects, exact lookups by title, number and module name, bolding
 * the current root, sorting the tree, finding the project that holds a node, and putting sorts off
 * while a TSortAtEnd lives. The helpers build a branch the way New does (a root with three group
 * children), close a project by deleting its root item before removing its entry, and read a
 * node's child labels in tree order. Each test makes its own tree and list.
 */
#include <gtest/gtest.h>

#include <climits>

#include <QTreeWidget>

#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "workspace/ProjectList.h"

namespace {

// A project branch as New builds it, without the editor window.
int AddProject(TProjectList& list, std::string_view title) {
    int i = list.AppendProject();
    project& p = list.projects[std::size_t(i)];
    p.number = list.NextProjectNumber();
    p.title = std::string(title);
    p.projectnode = list.AddRootNode(title);
    p.mainnode = list.AddChildNode(p.projectnode, MainGroupLabel(), kImageGroup);
    p.modulesnode = list.AddChildNode(p.projectnode, ModulesGroupLabel(), kImageGroup);
    p.contentnode = list.AddChildNode(p.projectnode, ContentGroupLabel(), kImageGroup);
    return i;
}

// The index is read while the entry still exists, because RemoveProject drops it; deleting the
// root item takes its group children with it.
void Close(TProjectList& list, std::int32_t number) {
    int i = list.ProjectIndex(number);
    delete list.projects[std::size_t(i)].projectnode;
    list.RemoveProject(number);
}

std::vector<std::string> Labels(QTreeWidgetItem* parent) {
    std::vector<std::string> out;
    // Reads the children in the tree's present order, so the sorts below are checked by what the
    // view shows.
    for (int i = 0; i < parent->childCount(); ++i) out.push_back(TProjectList::NodeLabel(parent->child(i)));
    return out;
}

}  // namespace

TEST(ProjectList, Numbering) {
    // closeAfterTwo holds the numbers closed after A got 1 and B got 2, and third is the number C
    // must get. Closing 2 leaves {1}, so C gets 2; closing only 1 leaves {2}, so C gets 3; closing
    // both gives 1.
    struct Case { const char* name; std::vector<int> closeAfterTwo; std::int32_t third; };
    const Case cases[] = {
        {"nothing closed", {}, 3},
        {"largest closed", {2}, 2},
        {"smaller closed", {1}, 3},
        {"both closed", {1, 2}, 1},
    };
    for (const auto& c : cases) {
        QTreeWidget tree;
        TProjectList list(&tree);
        EXPECT_EQ(list.projects[std::size_t(AddProject(list, "A"))].number, 1) << c.name;
        EXPECT_EQ(list.projects[std::size_t(AddProject(list, "B"))].number, 2) << c.name;
        for (int n : c.closeAfterTwo) Close(list, n);
        EXPECT_EQ(list.projects[std::size_t(AddProject(list, "C"))].number, c.third) << c.name;
    }
}

TEST(ProjectList, NumbersNeverOverflow) {
    struct Case { std::vector<std::int32_t> numbers; std::int32_t next; };
    // When INT32_MAX is taken, the expected next number is the smallest free one from 1: {1, MAX,
    // 2} gives 3 and {2, MAX} gives 1. Otherwise it is one past the largest: MAX-1 gives MAX.
    const Case cases[] = {
        {{INT32_MAX}, 1},
        {{1, INT32_MAX, 2}, 3},
        {{2, INT32_MAX}, 1},
        {{INT32_MAX - 1}, INT32_MAX},
    };
    for (const auto& c : cases) {
        QTreeWidget tree;
        TProjectList list(&tree);
        for (std::int32_t n : c.numbers) list.projects[std::size_t(list.AppendProject())].number = n;
        list.AppendProject();
        EXPECT_EQ(list.NextProjectNumber(), c.next) << c.numbers.size();
    }
}

TEST(ProjectList, LookupsAreExact) {
    QTreeWidget tree;
    TProjectList list(&tree);
    // The titles differ only in case, and the third repeats the first, so index 0 shows that the
    // first match wins, case counts, and a trailing space is not ignored.
    AddProject(list, Cp("Квест"_cp));
    AddProject(list, Cp("квест"_cp));
    AddProject(list, Cp("Квест"_cp));
    EXPECT_EQ(list.FindProjectByTitle(Cp("Квест"_cp)), 0);
    EXPECT_EQ(list.FindProjectByTitle(Cp("квест"_cp)), 1);
    EXPECT_EQ(list.FindProjectByTitle(Cp("Квест "_cp)), -1);
    // Numbers were handed out 1, 2, 3 in order, so number 3 sits at index 2.
    EXPECT_EQ(list.ProjectIndex(3), 2);
    EXPECT_EQ(list.ProjectIndex(4), -1);
    EXPECT_TRUE(list.ProjectExists(2));

    // Each module text needs both its name and its project number to match: "Модуль.pua" with 2
    // finds index 2, not the lower-case entry at 1.
    list.memtexts.push_back({{}, Cp("Модуль.pua"_cp), 1});
    list.memtexts.push_back({{}, Cp("модуль.pua"_cp), 2});
    list.memtexts.push_back({{}, Cp("Модуль.pua"_cp), 2});
    struct Case { std::string name; std::int32_t number; int found; };
    const Case cases[] = {
        {Cp("Модуль.pua"_cp), -1, -1},  // no number stands for every project
        {Cp("Модуль.pua"_cp), 1, 0},
        {Cp("Модуль.pua"_cp), 2, 2},
        {Cp("модуль.pua"_cp), 2, 1},
        {Cp("модуль.pua"_cp), INT32_MIN, -1},
        {Cp("модуль.pua"_cp), 1, -1},
        {Cp("Модуль.pu"_cp), 1, -1},
        {Cp("Модуль.pua"_cp), 0, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(list.FindModuleText(c.name, c.number), c.found) << c.number;
}

TEST(ProjectList, CurrentRootAloneIsBold) {
    QTreeWidget tree;
    TProjectList list(&tree);
    AddProject(list, "A");
    AddProject(list, "B");
    AddProject(list, "C");
    // Joins the titles of every bold root, so one string shows exactly which roots are bold.
    auto bold = [&] {
        std::string out;
        for (const auto& p : list.projects) out += p.projectnode->font(0).bold() ? p.title : "";
        return out;
    };
    list.SetCurrentProject(1);
    EXPECT_EQ(bold(), "A");
    list.SetCurrentProject(3);
    EXPECT_EQ(bold(), "C");
    list.SetCurrentProject(7);  // no such project: nothing bold, current still follows
    EXPECT_EQ(bold(), "");
    EXPECT_EQ(list.current, 7);
    EXPECT_EQ(list.Current(), nullptr);

    // The current project was closed: its node is gone, nothing to draw normal.
    list.SetCurrentProject(2);
    Close(list, 2);
    list.SetCurrentProject(1);
    EXPECT_EQ(bold(), "A");
}

TEST(ProjectList, SortingAndHoldingProject) {
    QTreeWidget tree;
    TProjectList list(&tree);
    AddProject(list, Cp("Яблоко"_cp));
    AddProject(list, "apple");
    project& p = list.projects[0];
    list.AddChildNode(p.modulesnode, Cp("юг.pua"_cp), kImageFile);
    list.AddChildNode(p.modulesnode, "b.pua", kImageFile);
    list.AddChildNode(p.modulesnode, Cp("Ёж.pua"_cp), kImageFile);
    list.AddChildNode(p.modulesnode, Cp("ель.pua"_cp), kImageFile);
    list.AddChildNode(p.modulesnode, "A.pua", kImageFile);
    // Before any sort, the groups keep their creation order and the files keep their insertion
    // order.
    EXPECT_EQ(Labels(p.projectnode), (std::vector<std::string>{MainGroupLabel(), ModulesGroupLabel(), ContentGroupLabel()}));

    // Expected order: Latin before Cyrillic, letters compared without case and case only breaking
    // ties (A before b), and ё right after е.
    list.SortTree();
    EXPECT_EQ(Labels(tree.invisibleRootItem()), (std::vector<std::string>{"apple", Cp("Яблоко"_cp)}));
    EXPECT_EQ(Labels(p.projectnode), (std::vector<std::string>{MainGroupLabel(), ContentGroupLabel(), ModulesGroupLabel()}));
    EXPECT_EQ(Labels(p.modulesnode), (std::vector<std::string>{"A.pua", "b.pua", Cp("ель.pua"_cp), Cp("Ёж.pua"_cp), Cp("юг.pua"_cp)}));

    // A renamed root moves among its siblings only.
    TProjectList::SetNodeLabel(p.projectnode, "0");
    // Only the renamed root moves: "0" now sorts ahead of "apple", and nothing inside the branches
    // is touched.
    list.SortSiblings(p.projectnode);
    EXPECT_EQ(Labels(tree.invisibleRootItem()), (std::vector<std::string>{"0", "apple"}));

    // After the sort, child 2 of the modules is "ель.pua". Any node of a branch, the root
    // included, maps to its project's index, and null gives -1.
    EXPECT_EQ(list.HoldingProject(p.modulesnode->child(2)), 0);
    EXPECT_EQ(list.HoldingProject(list.projects[1].contentnode), 1);
    EXPECT_EQ(list.HoldingProject(list.projects[1].projectnode), 1);
    EXPECT_EQ(list.HoldingProject(nullptr), -1);
}

// Sorts asked for while a TSortAtEnd is alive wait for the last one to go;
// a sort after a change (a rename in place by the tree, too) sees the change.
TEST(ProjectList, SortHeldToTheEndAndRenamesInPlace) {
    QTreeWidget tree;
    TProjectList list(&tree);
    AddProject(list, "b");
    // Adding a project may move the list: the pointer is taken anew after each.
    project* p = &list.projects[0];
    {
        // Sorts asked for under either guard run once, when the outer guard ends, so the check at
        // the end of this block still sees "b" before "a".
        TProjectList::TSortAtEnd outer(list);
        {
            TProjectList::TSortAtEnd inner(list);
            AddProject(list, "a");
            p = &list.projects[0];
            list.SortTree();
        }
        list.AddChildNode(p->modulesnode, "z.pua", kImageFile);
        list.AddChildNode(p->modulesnode, "c.pua", kImageFile);
        list.SortTree();
        EXPECT_EQ(Labels(tree.invisibleRootItem()), (std::vector<std::string>{"b", "a"}));
    }
    EXPECT_EQ(Labels(tree.invisibleRootItem()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Labels(p->modulesnode), (std::vector<std::string>{"c.pua", "z.pua"}));

    // What the view writes when the user renames a node in place.
    p->modulesnode->child(0)->setData(0, Qt::EditRole, ToQt(Cp("я.pua"_cp)));
    // The label written through EditRole is what NodeLabel reads back, so the next sort sees the
    // new name.
    EXPECT_EQ(TProjectList::NodeLabel(p->modulesnode->child(0)), Cp("я.pua"_cp));
    list.SortTree();
    // "z.pua" is Latin, so it now sorts before the Cyrillic "я.pua".
    EXPECT_EQ(Labels(p->modulesnode), (std::vector<std::string>{"z.pua", Cp("я.pua"_cp)}));
    list.SortTree();  // in order already: nothing moves
    EXPECT_EQ(Labels(p->modulesnode), (std::vector<std::string>{"z.pua", Cp("я.pua"_cp)}));
}
