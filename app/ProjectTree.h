#pragma once
// TProjectTree: the project tree, a view of the workspace. Each open project
// is a root with its three group nodes and a node per file; the view follows
// the workspace's notifications and shows its order, and tells the workspace
// which branches the user expands. Nothing reads project data back out of a
// node: a node stands for a TNode of the workspace.

#include <QIcon>
#include <QObject>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workspace/Commands.h"
#include "workspace/Workspace.h"

class QTreeWidget;
class QTreeWidgetItem;

// Pictures of the tree's image list.
enum TNodeImage { kImageProject = 0, kImageUnused = 1, kImageGroup = 2, kImageFile = 3 };

// The four 16x16 pictures of the tree, drawn by the program.
std::vector<QIcon> MakeTreeImages();

class TProjectTree : public QObject, public TWorkspaceListener {
public:
    // `images` may be empty (tests that do not look at them).
    TProjectTree(TWorkspace& workspace, QTreeWidget* tree, std::vector<QIcon> images = {});
    ~TProjectTree() override;

    QTreeWidget* Widget() const { return tree_; }

    // What a node stands for; a kind of None for nullptr or a foreign node.
    TNode NodeOf(const QTreeWidgetItem* node) const;
    // The nodes of a project's branch and of a file; nullptr when none.
    QTreeWidgetItem* RootNode(std::int32_t number) const;
    QTreeWidgetItem* GroupNode(std::int32_t number, TGroup group) const;
    QTreeWidgetItem* FileNode(const TProjectItem* file) const;
    // A node's label, in the code page.
    static std::string Label(const QTreeWidgetItem* node);

    // TWorkspaceListener
    void ProjectAdded(const TProject& p) override;
    void ProjectRemoving(const TProject& p) override;
    void ProjectRetitled(const TProject& p) override;
    void FileAdded(const TProject& p, const TProjectItem& file) override;
    void FileRenamed(const TProject& p, const TProjectItem& file) override;
    void FileRemoving(const TProject& p, const TProjectItem& file) override;
    void FileMissingChanged(const TProject& p, const TProjectItem& file) override;
    void CurrentChanged(const TProject* before, const TProject* now) override;
    void ExpandedChanged(const TProject& p, TBranch branch) override;
    void Reordered() override;

private:
    struct TBranchNodes {
        QTreeWidgetItem* root = nullptr;
        std::array<QTreeWidgetItem*, 3> groups{};  // by TGroup
    };
    QTreeWidgetItem* MakeNode(QTreeWidgetItem* parent, std::string_view label, TNodeImage image);
    void Expansion(QTreeWidgetItem* node, bool expanded);

    TWorkspace& workspace_;
    QTreeWidget* tree_;                                        // the main window's tree, which owns the nodes
    std::vector<QIcon> images_;                                // the tree's pictures
    std::unordered_map<std::int32_t, TBranchNodes> branches_;  // by project number
    std::unordered_map<const TProjectItem*, QTreeWidgetItem*> files_;
    std::unordered_map<const QTreeWidgetItem*, TNode> nodes_;  // what each node stands for
};
