#include "quest/OutlinePanel.h"

#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/CodePageQt.h"
#include "workspace/Workspace.h"

namespace {
// Item data: which module and line an entry stands for.
constexpr int kModuleRole = Qt::UserRole;
constexpr int kLineRole = Qt::UserRole + 1;
// Module groups: which of the shown declarations are theirs.
constexpr int kFirstRole = Qt::UserRole + 2;
constexpr int kEndRole = Qt::UserRole + 3;
}  // namespace

TOutlinePanel::TOutlinePanel(TWorkspace& workspace, TEditorWindows& windows, QWidget* parent)
    : QDockWidget(QStringLiteral("Структура"), parent),
      filterEdit(new QLineEdit()),
      entryTree(new QTreeWidget()),
      workspace_(workspace),
      windows_(windows),
      typingPause_(new QTimer(this)) {
    setObjectName(QStringLiteral("outlinePanel"));
    typingPause_->setSingleShot(true);
    typingPause_->setInterval(kTypingPauseMs);
    connect(typingPause_, &QTimer::timeout, this, [this] { Refresh(); });
    auto* body = new QWidget();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    filterEdit->setPlaceholderText(QStringLiteral("Фильтр"));
    filterEdit->setClearButtonEnabled(true);
    entryTree->setHeaderHidden(true);
    entryTree->setColumnCount(1);
    layout->addWidget(filterEdit);
    layout->addWidget(entryTree);
    setWidget(body);
    connect(filterEdit, &QLineEdit::textChanged, this, [this] { ShowEntries(); });
    connect(entryTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { ActivateItem(item); });
    connect(entryTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { FillGroup(item); });
}

void TOutlinePanel::RefreshSoon() {
    if (refreshDue_) return;
    refreshDue_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshDue_ = false;
        Refresh();
    });
}

void TOutlinePanel::RefreshAfterTyping() { typingPause_->start(); }

bool TOutlinePanel::RefreshPending() const { return refreshDue_ || typingPause_->isActive(); }

void TOutlinePanel::Refresh() {
    typingPause_->stop();
    if (busy && busy()) {
        // The texts are being scanned; look again once the scan has let go.
        QTimer::singleShot(50, this, [this] { RefreshSoon(); });
        return;
    }
    CollectProjectTexts(workspace_, windows_, workspace_.CurrentNumber(), texts_);
    // include, cfile and dfile are checked against every file of the project.
    std::vector<std::string> files;
    if (const TProject* p = workspace_.Find(texts_.number))
        for (const auto& group : p->groups)
            for (const auto& file : group) files.push_back(file->name);
    index_ = BuildQuestIndex(texts_.modules, &files);
    ShowEntries();
    if (refreshed) refreshed();
}

void TOutlinePanel::ShowEntries() {
    const std::string filter = FromQt(filterEdit->text());
    shown_.clear();
    for (std::size_t d = 0; d < index_.declarations.size(); ++d)
        if (MatchesFilter(index_.declarations[d].name, filter)) shown_.push_back(int(d));
    const bool unfold = shown_.size() <= kUnfoldedEntries;
    entryTree->setUpdatesEnabled(false);
    entryTree->clear();
    QList<QTreeWidgetItem*> top;
    for (std::size_t k = 0; k < shown_.size();) {
        const int module = index_.declarations[std::size_t(shown_[k])].module;
        std::size_t end = k;
        while (end < shown_.size() && index_.declarations[std::size_t(shown_[end])].module == module) ++end;
        auto* group = new QTreeWidgetItem(QStringList(ToQt(index_.modules[std::size_t(module)])));
        group->setData(0, kModuleRole, module);
        group->setData(0, kLineRole, -1);
        group->setData(0, kFirstRole, int(k));
        group->setData(0, kEndRole, int(end));
        group->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        if (unfold) FillGroup(group);
        top.push_back(group);
        k = end;
    }
    if (!index_.warnings.empty()) {
        auto* warnings = new QTreeWidgetItem(QStringList(QStringLiteral("Предупреждения")));
        warnings->setData(0, kLineRole, -1);
        warnings->setForeground(0, Qt::red);
        QList<QTreeWidgetItem*> items;
        for (const TQuestWarning& w : index_.warnings) {
            auto* item = new QTreeWidgetItem(QStringList(ToQt(index_.WarningLine(w))));
            item->setData(0, kModuleRole, w.module);
            item->setData(0, kLineRole, w.line);
            items.push_back(item);
        }
        warnings->addChildren(items);
        top.push_back(warnings);
    }
    entryTree->addTopLevelItems(top);
    if (unfold) entryTree->expandAll();
    entryTree->setUpdatesEnabled(true);
}

void TOutlinePanel::FillGroup(QTreeWidgetItem* group) {
    if (!group || group->childCount() > 0 || !group->data(0, kFirstRole).isValid()) return;
    const int first = group->data(0, kFirstRole).toInt(), end = group->data(0, kEndRole).toInt();
    if (first < 0 || end > int(shown_.size())) return;
    QList<QTreeWidgetItem*> items;
    for (int k = first; k < end; ++k) {
        const TQuestDeclaration& d = index_.declarations[std::size_t(shown_[std::size_t(k)])];
        auto* item = new QTreeWidgetItem(QStringList(ToQt(d.display)));
        item->setData(0, kModuleRole, d.module);
        item->setData(0, kLineRole, d.line);
        items.push_back(item);
    }
    group->addChildren(items);
}

void TOutlinePanel::ActivateItem(QTreeWidgetItem* item) {
    if (!item || item->data(0, kLineRole).toInt() < 0) return;
    const int module = item->data(0, kModuleRole).toInt();
    if (module < 0 || std::size_t(module) >= index_.modules.size()) return;
    // The module's name, copied: opening it may refresh the index.
    const std::string name = index_.modules[std::size_t(module)];
    OpenModuleAt(workspace_, windows_, texts_.number, name, item->data(0, kLineRole).toInt());
}
