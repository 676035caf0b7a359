#pragma once
// The open projects, the texts of their modules and the project tree.
// The main window holds one TProjectList for the whole run and hands it to
// the commands; lookups here never fail (absence is -1 or no node).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QIcon>

#include "platform/StringList.h"
#include "workspace/ProjectTypes.h"

class QObject;
class QTreeWidget;
class QTreeWidgetItem;

// One open project.
struct project {
    bool modified = false;                 // changes not yet written to the project file
    std::int32_t number = 0;               // unique among open projects; tag of its editor windows
    QTreeWidgetItem* mainnode = nullptr;   // "Главный" group node (owned by the tree)
    QTreeWidgetItem* modulesnode = nullptr;  // "Модули" group node
    QTreeWidgetItem* contentnode = nullptr;  // "Контент" group node
    QTreeWidgetItem* projectnode = nullptr;  // root node, bold while the project is current
    std::string dir;       // project folder (host path)
    std::string node;      // module whose editor window was last opened or activated; empty: none
    std::string filename;  // project file (host path); empty until the first save
    std::string title;     // title, also the root node's label
    std::string author;    // author's name
    std::string created;   // creation date in the short date format of its day
};
using parray = std::vector<project>;

// One module text.
struct memtext {
    TStringList lines;        // the module's text, one item per line
    std::string name;         // relative file name; the tree label and editor caption
    std::int32_t number = 0;  // number of the project it belongs to
};
using marray = std::vector<memtext>;


// Pictures of the tree's image list.
enum TNodeImage { kImageProject = 0, kImageUnused = 1, kImageGroup = 2, kImageFile = 3 };

// The four 16x16 pictures of the tree, drawn by the program.
std::vector<QIcon> MakeTreeImages();

// Alphabetical order of tree labels (code page): negative, 0 or positive.
int CompareLabels(std::string_view a, std::string_view b);

// The fixed labels of the group nodes, in the code page.
std::string MainGroupLabel();     // "Главный"
std::string ModulesGroupLabel();  // "Модули"
std::string ContentGroupLabel();  // "Контент"

class TProjectList {
public:
    parray projects;          // open projects, in the order they were created or opened
    marray memtexts;          // module texts of all open projects, in the order they were added
    std::int32_t current = 0; // number of the current project; 0: none

    // `tree` is the main window's project tree; `images` its pictures (may be
    // empty in tests that do not look at them).
    explicit TProjectList(QTreeWidget* tree, std::vector<QIcon> images = {});
    ~TProjectList();

    QTreeWidget* Tree() const { return tree_; }

    // One more than the largest number in `projects` (the caller has appended
    // the new record, whose number is still 0); when the largest leaves no
    // room for one more, the smallest positive number not in use.
    std::int32_t NextProjectNumber() const;
    // Appends a record of zeros and empty strings; its index.
    int AppendProject();
    int ProjectIndex(std::int32_t number) const;
    bool ProjectExists(std::int32_t number) const;
    // First project whose title equals the text exactly; -1 when none.
    int FindProjectByTitle(std::string_view title) const;
    // Drops the record with that number; its nodes are left to the caller.
    void RemoveProject(std::int32_t number);
    // Makes the project current and draws its root, alone, bold.
    void SetCurrentProject(std::int32_t number);
    static void SetNodeBold(QTreeWidgetItem* node, bool bold);
    // First entry with that name and that project number. No number stands
    // for every project: a window's tag finds its own project's module only.
    int FindModuleText(std::string_view name, std::int32_t number) const;

    // The current project's record, or nullptr when none is current.
    project* Current();

    // Tree building. Labels are in the code page.
    QTreeWidgetItem* AddRootNode(std::string_view label);
    QTreeWidgetItem* AddChildNode(QTreeWidgetItem* parent, std::string_view label, TNodeImage image);
    static std::string NodeLabel(const QTreeWidgetItem* node);
    static void SetNodeLabel(QTreeWidgetItem* node, std::string_view label);
    // The index of the project holding the node (its root's project); -1.
    int HoldingProject(const QTreeWidgetItem* node) const;
    // Sorts every level of the tree by label; nothing to do when no node was
    // added, moved or renamed since the tree was last found in order.
    void SortTree();
    // While one is alive SortTree only notes that a sort is due, and the last
    // to go sorts once: opening or restoring projects scans many modules,
    // each of which asks for a sort, and only the final order is seen.
    class TSortAtEnd {
    public:
        explicit TSortAtEnd(TProjectList& list);
        ~TSortAtEnd();
        TSortAtEnd(const TSortAtEnd&) = delete;
        TSortAtEnd& operator=(const TSortAtEnd&) = delete;

    private:
        TProjectList& list_;
    };
    // Sorts the node and its siblings by label.
    void SortSiblings(QTreeWidgetItem* node);

private:
    QTreeWidget* tree_;          // projectTree of the main window, which owns the nodes
    std::vector<QIcon> images_;  // treeImages
    int sortHeld_ = 0;           // TSortAtEnd objects alive
    bool sortDue_ = false;       // SortTree was asked for while held
    bool inOrder_ = false;       // the tree was in order and has not changed since
    std::unique_ptr<QObject> watcher_;  // receives the tree's changes while the list lives
};
