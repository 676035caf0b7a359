/*
 * Keeps the outline dock in step with the current project. Refresh gathers each module's facts,
 * rescanning only changed lines where a kept result allows, and takes the text from the editor
 * when a window's text is not the module's. It links those facts into a quest index and shows it.
 * ShowEntries groups the filtered declarations by module into tree items; large lists fill a
 * group's children only when it is expanded. ActivateItem opens the stored module and line.
 * Refreshes are requested through RefreshSoon, which runs one per event-loop turn, or
 * RefreshAfterTyping, whose pause grows with the last refresh's cost.
 */
#include "quest/OutlinePanel.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <deque>
#include <map>

#include "editor/ChangedLines.h"
#include "editor/EditorWindow.h"
#include "editor/EditorWindows.h"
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
    // Single-shot: start() restarts a running timer, so each Enter pushes the one refresh further
    // back.
    typingPause_->setSingleShot(true);
    typingPause_->setInterval(kTypingPauseMs);
    // The timeout passes afterTyping, which lets Refresh keep an index that nothing changed.
    connect(typingPause_, &QTimer::timeout, this, [this] { Refresh(true); });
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
    // Filtering only re-shows the current index; no module is rescanned.
    connect(filterEdit, &QLineEdit::textChanged, this, [this] { ShowEntries(); });
    connect(entryTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { ActivateItem(item); });
    // Folded groups get their children here. FillGroup returns at once for a group that already
    // has them.
    connect(entryTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { FillGroup(item); });
}

void TOutlinePanel::RefreshSoon() {
    // Any number of calls before the event loop runs fold into one Refresh. The flag is cleared
    // before Refresh runs, so a request made during it schedules another.
    if (refreshDue_) return;
    refreshDue_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshDue_ = false;
        Refresh();
    });
}

void TOutlinePanel::RefreshAfterTyping() {
    // Ten times the last refresh, clamped. A refresh of 10 ms gives 100, raised to 300 ms; 45 ms
    // gives 450 ms; 500 ms gives 5000, cut to 2000 ms.
    typingPause_->start(int(std::clamp<qint64>(10 * lastRefreshMs_, kTypingPauseMs, kLongestPauseMs)));
}

bool TOutlinePanel::RefreshPending() const { return refreshDue_ || typingPause_->isActive(); }

void TOutlinePanel::Refresh(bool afterTyping) {
    // A direct Refresh replaces any pending typing pause.
    typingPause_->stop();
    if (busy && busy()) {
        // The texts are being scanned; look again once the scan has let go.
        QTimer::singleShot(50, this, [this] { RefreshSoon(); });
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const TProject* p = workspace_.Current();
    // With no project the number is 0, and it is compared with number_ below.
    const int number = p ? p->number : 0;
    std::vector<std::string> names;
    std::vector<const TModuleFacts*> facts;
    std::vector<TSource> sources;
    bool changed = false;
    std::unordered_map<const TProjectItem*, TModuleFacts> edited;  // of the windows with text their modules do not hold
    std::unordered_map<const TProjectItem*, TKeptFacts> kept;
    if (p) {
        for (const TProjectItem* module : p->Modules()) {
            // This also creates a kept_ entry for every current module.
            const TModuleFacts* f = &FactsOf(*module, changed);
            TEditorWindow* window = windows_.WindowOf(module);
            // The window shows text its module does not hold. Its facts are a copy of the
            // module's, patched from the editor, and compared with those of the last refresh.
            const bool unkept = window && !window->ModuleHoldsText();
            if (unkept) {
                TModuleFacts& e = edited[module] = *f;
                FromEditor(*window, *module, e);
                auto last = lastEdited_.find(module);
                // A module with no entry in lastEdited_ counts as changed.
                changed = changed || last == lastEdited_.end() || !(last->second == e);
                // Pointers to unordered_map elements survive later insertions, so f stays valid as
                // edited grows.
                f = &e;
            }
            names.push_back(module->name);
            facts.push_back(f);
            sources.push_back({module, window, unkept});
        }
        // What modules gone from the project found is dropped.
        for (const TProjectItem* module : p->Modules())
            if (auto k = kept_.find(module); k != kept_.end()) kept.insert(kept_.extract(k));
    }
    // The new map took its nodes from kept_ by extract, so no facts were copied. What is left in
    // kept_ belongs to modules no longer in the project and is discarded here.
    kept_ = std::move(kept);
    // include, cfile and dfile are checked against every file of the project.
    std::vector<std::string> files;
    if (p)
        for (const auto& group : p->groups)
            for (const auto& file : group) files.push_back(file->name);
    // Typing that changed no room, function or call, nor a line they stand
    // on, leaves the index as it is: the outline of a big quest is not
    // rebuilt for every word typed in its prose.
    const bool same = afterTyping && !changed && number == number_ && sources == lastSources_ && files == lastFiles_;
    // The bookkeeping is stored even when the index is kept, so the next comparison is made
    // against this refresh.
    number_ = number;
    lastSources_ = std::move(sources);
    lastFiles_ = files;
    lastEdited_ = std::move(edited);
    // A kept index skips ShowEntries and refreshed, and lastRefreshMs_ keeps the cost of the last
    // real rebuild.
    if (same) return;
    index_ = LinkQuestIndex(std::move(names), facts, &files);
    ShowEntries();
    if (refreshed) refreshed();
    // This time includes ShowEntries and sets the next typing pause.
    lastRefreshMs_ = clock.elapsed();
}

const TModuleFacts& TOutlinePanel::FactsOf(const TProjectItem& module, bool& changed) {
    TKeptFacts& k = kept_[&module];
    // Revision 0 never counts as up to date, so a module at revision 0 is rescanned in full every
    // time.
    if (k.revision == module.revision && k.revision != 0) return k.facts;
    const TStringList& lines = module.lines;
    const TTextMark& mark = module.marks[kQuestReader];
    // The facts were found in the text the mark was made on: what changed
    // since is rescanned alone. (A module made at the same address since
    // has a revision of its own: revisions are never reused.)
    if (k.revision != 0 && mark.set && mark.revision == k.revision && mark.lineCount + 1 == k.facts.brace.size()) {
        // Only a change in declarations or calls sets changed; a shifted comment state alone does
        // not.
        if (UpdateModuleFacts(k.facts, mark.head, mark.tail, lines.size(),
                              [&](std::size_t n) { return std::string_view(lines[n]); }))
            changed = true;
    } else {
        k.facts = ScanModuleFacts(lines);
        changed = true;
    }
    k.revision = module.revision;
    // The mark is taken at the revision just stored, so the next call can check it against
    // k.revision.
    workspace_.MarkText(module, kQuestReader);
    return k.facts;
}

void TOutlinePanel::FromEditor(TEditorWindow& window, const TProjectItem& module, TModuleFacts& facts) {
    TSynEdit* editor = window.editor;
    const TStringList& lines = module.lines;
    const std::size_t count = std::size_t(editor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    // Patching requires an edited, non-empty editor and module, and unchanged head and tail runs
    // that fit both texts. Otherwise the editor's whole text is scanned.
    const bool partial = window.ChangedFromModule() && editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) > 0 &&
                         !lines.empty() &&
                         window.changes->Head() + window.changes->Tail() <= std::min(count, lines.size());
    if (!partial) {
        facts = ScanModuleFacts(editor->Lines());
        return;
    }
    // The editor's lines are the module's but for those between head and
    // tail: only they are converted.
    const std::size_t head = window.changes->Head(), tail = window.changes->Tail();
    const std::size_t end = count - tail, oldEnd = lines.size() - tail;
    const TStringList changed = editor->Lines(long(head), long(end - head));
    // facts starts as the module's facts, which UpdateModuleFacts patches in place.
    UpdateModuleFacts(facts, head, tail, count, [&](std::size_t n) {
        return std::string_view(n < head ? lines[n] : n < end ? changed[n - head] : lines[n - end + oldEnd]);
    });
}

void TOutlinePanel::ShowEntries() {
    const std::string filter = FromQt(filterEdit->text());
    shown_.clear();
    for (std::size_t d = 0; d < index_.declarations.size(); ++d)
        if (MatchesFilter(index_.declarations[d].name, filter)) shown_.push_back(int(d));
    // Up to 2000 shown entries are unfolded; 2001 are shown folded.
    const bool unfold = shown_.size() <= kUnfoldedEntries;
    // Repainting is held off until every item is in place.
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
        // A folded group has no children yet, so the indicator is forced for it to be expandable.
        group->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        if (unfold) FillGroup(group);
        top.push_back(group);
        k = end;
    }
    if (!index_.warnings.empty()) {
        auto* warnings = new QTreeWidgetItem(QStringList(QStringLiteral("Предупреждения")));
        // The warnings header has no First role, so FillGroup skips it; its line of -1 makes
        // activating it do nothing.
        warnings->setData(0, kLineRole, -1);
        warnings->setForeground(0, Qt::red);
        QList<QTreeWidgetItem*> items;
        for (const TQuestWarning& w : index_.warnings) {
            auto* item = new QTreeWidgetItem(QStringList(ToQt(index_.WarningLine(w))));
            item->setToolTip(0, item->text(0));  // the whole text, however narrow the panel
            item->setData(0, kModuleRole, w.module);
            item->setData(0, kLineRole, w.line);
            items.push_back(item);
        }
        warnings->addChildren(items);
        top.push_back(warnings);
    }
    entryTree->addTopLevelItems(top);
    // expandAll emits itemExpanded, and FillGroup returns for the groups already filled above.
    if (unfold) entryTree->expandAll();
    entryTree->setUpdatesEnabled(true);
}

void TOutlinePanel::FillGroup(QTreeWidgetItem* group) {
    // This skips a missing item, a filled group, and items that are not module groups, such as the
    // warnings and the entries.
    if (!group || group->childCount() > 0 || !group->data(0, kFirstRole).isValid()) return;
    const int first = group->data(0, kFirstRole).toInt(), end = group->data(0, kEndRole).toInt();
    // Guards against a range that no longer fits shown_.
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
    // Bounds check against the current index, which may have been rebuilt since the item was made.
    if (module < 0 || std::size_t(module) >= index_.modules.size()) return;
    // The module's name, copied: opening it may refresh the index.
    const std::string name = index_.modules[std::size_t(module)];
    // number_ names the project the index was built from, not necessarily the current one.
    OpenModuleAt(workspace_, windows_, number_, name, item->data(0, kLineRole).toInt());
}
