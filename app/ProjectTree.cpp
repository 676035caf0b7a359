/*
 * Mirrors the workspace's projects in a QTreeWidget: one root node per project, one node per group
 * in the project's group order and one node per file. TProjectTree listens to the workspace, and
 * each notification edits only the nodes it concerns. Three maps tie the widget to the model:
 * nodes_ from widget item to TNode, branches_ from project number to its root and group items, and
 * files_ from project item to its node. Each add and removal updates them together, and erases
 * from them before any item is deleted. Sibling order comes from ranks that Reordered takes from
 * the workspace, and the user's expanding and collapsing is written back to the workspace.
 */
#include "app/ProjectTree.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>

#include "platform/CodePageQt.h"

namespace {

// A node keeps its label in the code page, so reading labels converts
// nothing, and its place in the workspace's order, which is what sorting the
// widget goes by: the view shows the model's order, it does not make one.
class TTreeNode : public QTreeWidgetItem {
public:
    TTreeNode() : QTreeWidgetItem(UserType) {}
    explicit TTreeNode(QTreeWidgetItem* parent) : QTreeWidgetItem(parent, UserType) {}

    const std::string& Label() const { return label_; }
    std::size_t rank = 0;  // place among its siblings in the workspace's order

    // Keeps label_ equal to column 0's text, whether SetLabel or an in-place edit set it, so the
    // code-page conversion happens once here and not at every read.
    void setData(int column, int role, const QVariant& value) override {
        QTreeWidgetItem::setData(column, role, value);
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) label_ = FromQt(text(0));
    }
    // Compares ranks only, so sorting reproduces the workspace's order; against an item that is
    // not a TTreeNode it never reports less.
    bool operator<(const QTreeWidgetItem& other) const override {
        if (const auto* node = dynamic_cast<const TTreeNode*>(&other)) return rank < node->rank;
        return false;
    }

private:
    std::string label_;  // text(0) in the code page
};

// setText goes through setData, so the node's label_ follows.
void SetLabel(QTreeWidgetItem* node, std::string_view label) { node->setText(0, ToQt(label)); }

// Takes nullptr because RootNode returns it for a project number without a branch.
void SetBold(QTreeWidgetItem* node, bool bold) {
    if (!node) return;
    QFont f = node->font(0);
    f.setBold(bold);
    node->setFont(0, f);
}

// Whether every level below `node` is in the order of the ranks.
bool InOrder(const QTreeWidgetItem* node) {
    for (int i = 0; i < node->childCount(); ++i) {
        if (i > 0 && *node->child(i) < *node->child(i - 1)) return false;
        if (!InOrder(node->child(i))) return false;
    }
    return true;
}

// Items that are not TTreeNodes, and nullptr from a failed FileNode lookup, are left alone.
void SetRank(QTreeWidgetItem* node, std::size_t rank) {
    if (auto* n = dynamic_cast<TTreeNode*>(node)) n->rank = rank;
}

// Antialiasing stays off so the one-pixel lines of the 16×16 pictures stay sharp; an unknown kind
// gives a fully transparent icon.
QIcon Draw(int kind) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (kind) {
        case kImageProject:  // a closed book
            p.setPen(QColor(0, 0, 96));
            p.setBrush(QColor(40, 90, 200));
            p.drawRect(2, 1, 11, 13);
            p.setPen(QColor(255, 255, 255));
            p.drawLine(4, 3, 4, 12);
            p.drawLine(6, 4, 11, 4);
            p.drawLine(6, 6, 11, 6);
            break;
        case kImageGroup:  // a folder
            p.setPen(QColor(128, 96, 0));
            p.setBrush(QColor(250, 210, 90));
            p.drawRect(1, 4, 14, 10);
            p.drawRect(1, 2, 6, 2);
            break;
        case kImageFile:  // a page with lines of text
            p.setPen(QColor(80, 80, 80));
            p.setBrush(QColor(255, 255, 255));
            p.drawRect(3, 1, 10, 14);
            p.setPen(QColor(0, 0, 160));
            for (int y = 4; y <= 12; y += 2) p.drawLine(5, y, 11, y);
            break;
        default:  // never shown
            break;
    }
    return QIcon(pm);
}

// Branch values put Root before the groups, so group 0 is branch 1; ExpandedChanged undoes this
// with int(branch) - 1.
TBranch BranchOf(TGroup group) { return TBranch(int(group) + 1); }

}  // namespace

// MakeNode indexes this vector by the TNodeImage value, so the entries must stand in that order;
// kImageUnused gets the blank icon.
std::vector<QIcon> MakeTreeImages() {
    return {Draw(kImageProject), Draw(kImageUnused), Draw(kImageGroup), Draw(kImageFile)};
}

// After registering, the constructor replays the workspace's present contents through the same
// handlers the notifications use, then sorts by rank and bolds the current project's root.
TProjectTree::TProjectTree(TWorkspace& workspace, QTreeWidget* tree, std::vector<QIcon> images)
    : workspace_(workspace), tree_(tree), images_(std::move(images)) {
    workspace_.AddListener(this);
    // The user's expanding and collapsing is part of the workspace (the
    // state file records it).
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) { Expansion(n, true); });
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* n) { Expansion(n, false); });
    for (const TProject* p : workspace_.TreeOrder()) {
        ProjectAdded(*p);
        for (const auto& group : p->groups)
            for (const auto& file : group) FileAdded(*p, *file);
        for (TBranch branch : {TBranch::Root, TBranch::Main, TBranch::Modules, TBranch::Content})
            ExpandedChanged(*p, branch);
    }
    Reordered();
    CurrentChanged(nullptr, workspace_.Current());
}

// Unregisters so the workspace stops notifying this view once it is gone.
TProjectTree::~TProjectTree() { workspace_.RemoveListener(this); }

// Items that are not TTreeNodes have their text converted on each call.
std::string TProjectTree::Label(const QTreeWidgetItem* node) {
    if (const auto* known = dynamic_cast<const TTreeNode*>(node)) return known->Label();
    return FromQt(node->text(0));
}

// nullptr and items the maps do not know give an empty TNode.
TNode TProjectTree::NodeOf(const QTreeWidgetItem* node) const {
    if (!node) return {};
    auto it = nodes_.find(node);
    return it == nodes_.end() ? TNode{} : it->second;
}

QTreeWidgetItem* TProjectTree::RootNode(std::int32_t number) const {
    auto it = branches_.find(number);
    return it == branches_.end() ? nullptr : it->second.root;
}

QTreeWidgetItem* TProjectTree::GroupNode(std::int32_t number, TGroup group) const {
    auto it = branches_.find(number);
    return it == branches_.end() ? nullptr : it->second.groups[std::size_t(group)];
}

QTreeWidgetItem* TProjectTree::FileNode(const TProjectItem* file) const {
    auto it = files_.find(file);
    return it == files_.end() ? nullptr : it->second;
}

// The parented constructor appends the node, so childCount already counts it and the third child
// gets rank 2; a top-level node is added only afterwards, so the count before adding is its index.
// An image index beyond the vector leaves the node without an icon.
QTreeWidgetItem* TProjectTree::MakeNode(QTreeWidgetItem* parent, std::string_view label, TNodeImage image) {
    TTreeNode* node = parent ? new TTreeNode(parent) : new TTreeNode();
    SetLabel(node, label);
    if (images_.size() > std::size_t(image)) node->setIcon(0, images_[std::size_t(image)]);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->rank = parent ? std::size_t(parent->childCount() - 1) : std::size_t(tree_->topLevelItemCount());
    if (!parent) tree_->addTopLevelItem(node);
    return node;
}

// File nodes carry no expansion state, so only root and group nodes reach the workspace.
void TProjectTree::Expansion(QTreeWidgetItem* node, bool expanded) {
    const TNode n = NodeOf(node);
    if (n.kind == TNode::Root)
        workspace_.SetExpanded(n.project, TBranch::Root, expanded);
    else if (n.kind == TNode::Group)
        workspace_.SetExpanded(n.project, BranchOf(n.group), expanded);
}

// Group nodes are made in groupOrder, so their first ranks already match it.
void TProjectTree::ProjectAdded(const TProject& p) {
    TBranchNodes& b = branches_[p.number];
    b.root = MakeNode(nullptr, p.title, kImageProject);
    nodes_[b.root] = {TNode::Root, p.number};
    for (TGroup g : p.groupOrder) {
        QTreeWidgetItem* group = MakeNode(b.root, GroupLabel(g), kImageGroup);
        b.groups[std::size_t(g)] = group;
        nodes_[group] = {TNode::Group, p.number, g};
    }
}

// Each file's entry in nodes_ is erased before its files_ entry, since FileNode needs files_ to
// find it. Deleting the root also deletes its group and file items, so none is deleted one by one.
void TProjectTree::ProjectRemoving(const TProject& p) {
    auto it = branches_.find(p.number);
    if (it == branches_.end()) return;
    for (const auto& group : p.groups)
        for (const auto& file : group) {
            nodes_.erase(FileNode(file.get()));
            files_.erase(file.get());
        }
    for (QTreeWidgetItem* group : it->second.groups) nodes_.erase(group);
    nodes_.erase(it->second.root);
    delete it->second.root;
    branches_.erase(it);
}

void TProjectTree::ProjectRetitled(const TProject& p) {
    if (QTreeWidgetItem* root = RootNode(p.number)) SetLabel(root, p.title);
}

// A file whose group has no node (a group not in groupOrder) gets no node.
void TProjectTree::FileAdded(const TProject& p, const TProjectItem& file) {
    QTreeWidgetItem* group = GroupNode(p.number, file.group);
    if (!group) return;
    QTreeWidgetItem* node = MakeNode(group, file.name, kImageFile);
    files_[&file] = node;
    nodes_[node] = {TNode::File, p.number, file.group, &file};
    if (!file.missing.empty()) FileMissingChanged(p, file);
}

// An empty missing string means the file is present; the default brush and an empty tooltip undo
// the greying.
void TProjectTree::FileMissingChanged(const TProject&, const TProjectItem& file) {
    QTreeWidgetItem* node = FileNode(&file);
    if (!node) return;
    // Greyed, with the reason at hand: the entry stays in the project file.
    const bool missing = !file.missing.empty();
    node->setForeground(0,
                        missing ? node->treeWidget()->palette().brush(QPalette::Disabled, QPalette::Text) : QBrush());
    node->setToolTip(0, missing ? ToQt(file.missing) : QString());
}

void TProjectTree::FileRenamed(const TProject&, const TProjectItem& file) {
    if (QTreeWidgetItem* node = FileNode(&file)) SetLabel(node, file.name);
}

// The map entries go first so no key is left pointing at the deleted item.
void TProjectTree::FileRemoving(const TProject&, const TProjectItem& file) {
    QTreeWidgetItem* node = FileNode(&file);
    if (!node) return;
    nodes_.erase(node);
    files_.erase(&file);
    delete node;
}

// Either project may be null; the constructor passes nullptr as before.
void TProjectTree::CurrentChanged(const TProject* before, const TProject* now) {
    if (before) SetBold(RootNode(before->number), false);
    if (now) SetBold(RootNode(now->number), true);
}

void TProjectTree::ExpandedChanged(const TProject& p, TBranch branch) {
    QTreeWidgetItem* node = branch == TBranch::Root ? RootNode(p.number) : GroupNode(p.number, TGroup(int(branch) - 1));
    const bool expanded = p.expanded[std::size_t(branch)];
    // A change here comes back through itemExpanded or itemCollapsed to Expansion and the
    // workspace, so the widget is touched only when it differs.
    if (node && node->isExpanded() != expanded) node->setExpanded(expanded);
}

// Roots take their index in TreeOrder, groups their index in groupOrder, files their index in
// their group's vector; projects without a branch are skipped.
void TProjectTree::Reordered() {
    const auto& order = workspace_.TreeOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const TProject& p = *order[i];
        auto it = branches_.find(p.number);
        if (it == branches_.end()) continue;
        SetRank(it->second.root, i);
        for (std::size_t g = 0; g < p.groupOrder.size(); ++g)
            SetRank(it->second.groups[std::size_t(p.groupOrder[g])], g);
        for (const auto& group : p.groups)
            for (std::size_t k = 0; k < group.size(); ++k) SetRank(FileNode(group[k].get()), k);
    }
    // Sorting what is in order already changes nothing but costs a layout.
    if (!InOrder(tree_->invisibleRootItem())) tree_->sortItems(0, Qt::AscendingOrder);
}
