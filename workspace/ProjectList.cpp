#include "workspace/ProjectList.h"

#include <QFont>
#include <algorithm>
#include <climits>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>

#include "platform/CodePage.h"
#include "platform/CodePageQt.h"

namespace {

// Alphabetical weight of a byte: letters of either case weigh the same,
// Latin before Cyrillic, Ё right after Е, everything else before letters.
int Weight(unsigned char b) {
    if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
    if (b >= 'A' && b <= 'Z') return 0x100 + (b - 'A');
    if (b == 0xA8 || b == 0xB8) return 0x200 + 2 * 5 + 1;  // Ё, ё
    if (b >= 0xE0) b = static_cast<unsigned char>(b - 0x20);
    if (b >= 0xC0) {
        int k = b - 0xC0;
        return 0x200 + 2 * k + (k > 5 ? 2 : 0);
    }
    return b;
}

// Tree items ordered alphabetically; case only breaks ties, so the order
// never depends on the system's locale. Each keeps its label in the code
// page too, so that sorting and reading labels convert nothing.
class TTreeNode : public QTreeWidgetItem {
public:
    TTreeNode() : QTreeWidgetItem(UserType) {}
    explicit TTreeNode(QTreeWidgetItem* parent) : QTreeWidgetItem(parent, UserType) {}

    const std::string& Label() const { return label_; }

    void setData(int column, int role, const QVariant& value) override {
        QTreeWidgetItem::setData(column, role, value);
        // Renamed in place by the user, too: the view sets the edit role.
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) label_ = FromQt(text(0));
    }
    bool operator<(const QTreeWidgetItem& other) const override {
        if (const auto* node = dynamic_cast<const TTreeNode*>(&other)) return CompareLabels(label_, node->label_) < 0;
        return CompareLabels(label_, FromQt(other.text(0))) < 0;
    }

private:
    std::string label_;  // text(0) in the code page
};

// Whether every level below `node` is in order already.
bool InOrder(const QTreeWidgetItem* node) {
    for (int i = 0; i < node->childCount(); ++i) {
        if (i > 0 && *node->child(i) < *node->child(i - 1)) return false;
        if (!InOrder(node->child(i))) return false;
    }
    return true;
}

}  // namespace

int CompareLabels(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int wa = Weight(static_cast<unsigned char>(a[i])), wb = Weight(static_cast<unsigned char>(b[i]));
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

namespace {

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

}  // namespace

std::vector<QIcon> MakeTreeImages() {
    return {Draw(kImageProject), Draw(kImageUnused), Draw(kImageGroup), Draw(kImageFile)};
}

std::string MainGroupLabel() { return Cp("Главный"_cp); }
std::string ModulesGroupLabel() { return Cp("Модули"_cp); }
std::string ContentGroupLabel() { return Cp("Контент"_cp); }

TProjectList::TProjectList(QTreeWidget* tree, std::vector<QIcon> images)
    : tree_(tree), images_(std::move(images)) {
    if (!tree_) return;
    // Any change of the nodes may put them out of order.
    watcher_ = std::make_unique<QObject>();
    QAbstractItemModel* model = tree_->model();
    auto changed = [this] { inOrder_ = false; };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, watcher_.get(), changed);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, watcher_.get(), changed);
    QObject::connect(model, &QAbstractItemModel::dataChanged, watcher_.get(), changed);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, watcher_.get(), changed);
    QObject::connect(model, &QAbstractItemModel::modelReset, watcher_.get(), changed);
}

TProjectList::~TProjectList() = default;

std::int32_t TProjectList::NextProjectNumber() const {
    std::int32_t largest = 0;
    for (const auto& p : projects)
        if (p.number > largest) largest = p.number;
    if (largest < INT32_MAX) return largest + 1;
    // A number restored from a state file may leave no room above it: the
    // smallest positive number no project has.
    std::vector<std::int32_t> taken;
    for (const auto& p : projects)
        if (p.number > 0) taken.push_back(p.number);
    std::sort(taken.begin(), taken.end());
    std::int32_t next = 1;
    for (std::int32_t n : taken) {
        if (n > next) break;
        if (n == next) ++next;
    }
    return next;
}

int TProjectList::AppendProject() {
    projects.emplace_back();
    return int(projects.size()) - 1;
}

int TProjectList::ProjectIndex(std::int32_t number) const {
    // Numbers are unique among the open projects, and the ones asked for are
    // most often the newest (reading a project, restoring thousands): from
    // the end. A new record's 0 alone may repeat; the first of those counts.
    if (number != 0) {
        for (std::size_t i = projects.size(); i-- > 0;)
            if (projects[i].number == number) return int(i);
        return -1;
    }
    for (std::size_t i = 0; i < projects.size(); ++i)
        if (projects[i].number == number) return int(i);
    return -1;
}

bool TProjectList::ProjectExists(std::int32_t number) const { return ProjectIndex(number) >= 0; }

int TProjectList::FindProjectByTitle(std::string_view title) const {
    for (std::size_t i = 0; i < projects.size(); ++i)
        if (projects[i].title == title) return int(i);
    return -1;
}

void TProjectList::RemoveProject(std::int32_t number) {
    parray kept;
    kept.reserve(projects.size());
    for (auto& p : projects)
        if (p.number != number) kept.push_back(std::move(p));
    projects = std::move(kept);
}

void TProjectList::SetCurrentProject(std::int32_t number) {
    int old = ProjectIndex(current);
    if (old >= 0) SetNodeBold(projects[std::size_t(old)].projectnode, false);
    current = number;
    int now = ProjectIndex(number);
    if (now >= 0) SetNodeBold(projects[std::size_t(now)].projectnode, true);
}

void TProjectList::SetNodeBold(QTreeWidgetItem* node, bool bold) {
    if (!node) return;
    QFont f = node->font(0);
    f.setBold(bold);
    node->setFont(0, f);
}

int TProjectList::FindModuleText(std::string_view name, std::int32_t number) const {
    for (std::size_t i = 0; i < memtexts.size(); ++i) {
        const auto& m = memtexts[i];
        if (m.name == name && m.number == number) return int(i);
    }
    return -1;
}

project* TProjectList::Current() {
    int i = ProjectIndex(current);
    return i < 0 ? nullptr : &projects[std::size_t(i)];
}

QTreeWidgetItem* TProjectList::AddRootNode(std::string_view label) {
    auto* node = new TTreeNode();
    SetNodeLabel(node, label);
    if (images_.size() > kImageProject) node->setIcon(0, images_[kImageProject]);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    tree_->addTopLevelItem(node);
    return node;
}

QTreeWidgetItem* TProjectList::AddChildNode(QTreeWidgetItem* parent, std::string_view label, TNodeImage image) {
    auto* node = new TTreeNode(parent);
    SetNodeLabel(node, label);
    if (images_.size() > std::size_t(image)) node->setIcon(0, images_[std::size_t(image)]);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

std::string TProjectList::NodeLabel(const QTreeWidgetItem* node) {
    if (const auto* known = dynamic_cast<const TTreeNode*>(node)) return known->Label();
    return FromQt(node->text(0));
}

void TProjectList::SetNodeLabel(QTreeWidgetItem* node, std::string_view label) { node->setText(0, ToQt(label)); }

int TProjectList::HoldingProject(const QTreeWidgetItem* node) const {
    if (!node) return -1;
    while (node->parent()) node = node->parent();
    for (std::size_t i = 0; i < projects.size(); ++i)
        if (projects[i].projectnode == node) return int(i);
    return -1;
}

void TProjectList::SortTree() {
    if (sortHeld_ > 0) {
        sortDue_ = true;
        return;
    }
    if (inOrder_) return;
    // Sorting what is in order already changes nothing but costs a layout.
    if (!InOrder(tree_->invisibleRootItem())) tree_->sortItems(0, Qt::AscendingOrder);
    inOrder_ = true;
}

TProjectList::TSortAtEnd::TSortAtEnd(TProjectList& list) : list_(list) { ++list_.sortHeld_; }

TProjectList::TSortAtEnd::~TSortAtEnd() {
    if (--list_.sortHeld_ > 0 || !list_.sortDue_) return;
    list_.sortDue_ = false;
    list_.SortTree();
}

void TProjectList::SortSiblings(QTreeWidgetItem* node) {
    if (!node) return;
    QTreeWidgetItem* parent = node->parent() ? node->parent() : tree_->invisibleRootItem();
    parent->sortChildren(0, Qt::AscendingOrder);
}
