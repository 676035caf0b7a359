/*
 * Shows the current project's declarations as a tree grouped by module, under a filter box, with a
 * red group of warnings after them. Refresh collects the texts, builds the index from them and
 * redraws, while RefreshSoon merges requests made before the event loop runs into one Refresh.
 * ShowEntries redraws from the stored index alone, so typing in the filter scans nothing.
 * Activating an entry opens its module at its line.
 */
#include "editor/OutlinePanel.h"

#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/CodePageQt.h"
#include "workspace/ProjectList.h"

namespace {
// Item data: which module and line an entry stands for.
constexpr int kModuleRole = Qt::UserRole;
// A line of -1 marks a heading row (a module's group or the warnings), which ActivateItem ignores.
constexpr int kLineRole = Qt::UserRole + 1;
}  // namespace

TOutlinePanel::TOutlinePanel(TProjectList& list, TEditorWindows& windows, QWidget* parent)
    : QDockWidget(QStringLiteral("Структура"), parent),
      filterEdit(new QLineEdit()),
      entryTree(new QTreeWidget()),
      list_(list),
      windows_(windows) {
    setObjectName(QStringLiteral("outlinePanel"));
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
}

void TOutlinePanel::RefreshSoon() {
    // A Refresh is already queued: ten calls in one pass of the event loop give one Refresh.
    if (refreshDue_) return;
    refreshDue_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshDue_ = false;
        Refresh();
    });
}

void TOutlinePanel::Refresh() {
    // While busy reports true, this tries again every 50 ms through RefreshSoon.
    if (busy && busy()) {
        // The texts are being scanned; look again once the scan has let go.
        QTimer::singleShot(50, this, [this] { RefreshSoon(); });
        return;
    }
    CollectProjectTexts(list_, windows_, list_.current, texts_);
    index_ = BuildQuestIndex(texts_.modules);
    ShowEntries();
    if (refreshed) refreshed();
}

void TOutlinePanel::ShowEntries() {
    const std::string filter = FromQt(filterEdit->text());
    entryTree->setUpdatesEnabled(false);
    entryTree->clear();
    QList<QTreeWidgetItem*> top;
    // A new group starts whenever the module differs from the previous declaration's, so a module
    // whose declarations are not adjacent in the index shows as two groups.
    QTreeWidgetItem* group = nullptr;
    int groupModule = -1;
    for (const TDeclaration& d : index_.declarations) {
        if (!MatchesFilter(d.name, filter)) continue;
        if (d.module != groupModule) {
            groupModule = d.module;
            // d.module is an index into index_.modules; the group row carries it too.
            group = new QTreeWidgetItem(QStringList(ToQt(index_.modules[std::size_t(d.module)])));
            group->setData(0, kModuleRole, d.module);
            group->setData(0, kLineRole, -1);
            top.push_back(group);
        }
        auto* item = new QTreeWidgetItem(group, QStringList(ToQt(d.display)));
        item->setData(0, kModuleRole, d.module);
        item->setData(0, kLineRole, d.line);
    }
    if (!index_.warnings.empty()) {
        auto* warnings = new QTreeWidgetItem(QStringList(QStringLiteral("Предупреждения")));
        // The warnings heading has no module role; its line of -1 alone makes activation skip it.
        warnings->setData(0, kLineRole, -1);
        warnings->setForeground(0, Qt::red);
        for (const TQuestWarning& w : index_.warnings) {
            auto* item = new QTreeWidgetItem(warnings, QStringList(ToQt(index_.WarningLine(w))));
            item->setData(0, kModuleRole, w.module);
            item->setData(0, kLineRole, w.line);
        }
        top.push_back(warnings);
    }
    entryTree->addTopLevelItems(top);
    entryTree->expandAll();
    entryTree->setUpdatesEnabled(true);
}

void TOutlinePanel::ActivateItem(QTreeWidgetItem* item) {
    if (!item || item->data(0, kLineRole).toInt() < 0) return;
    const int module = item->data(0, kModuleRole).toInt();
    // An index built from other texts may have fewer modules than an older item refers to.
    if (module < 0 || std::size_t(module) >= index_.modules.size()) return;
    // The module's name, copied: opening it may refresh the index.
    const std::string name = index_.modules[std::size_t(module)];
    OpenModuleAt(list_, windows_, texts_.number, name, item->data(0, kLineRole).toInt());
}
