/*
 * The project search panel: Start collects the current project's module names and the search text,
 * then Step searches modules for about 20 ms at a time, adds that slice's hits to the list model
 * in one insertion, and queues itself again with a zero-delay timer until every module is done.
 * Cancel and Finish raise a generation counter, so a step still queued from an ended search does
 * nothing. ShowList fills the same model with lists made elsewhere; their headings are rows with
 * an empty module, drawn in bold. Activating a hit row opens its module at the hit.
 */
#include "find/ProjectSearch.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "editor/EditorWindows.h"
#include "find/FindText.h"
#include "platform/CodePageQt.h"
#include "platform/LineNumbers.h"
#include "quest/QuestIndex.h"
#include "quest/QuestNavigation.h"
#include "workspace/Workspace.h"

namespace {
// How long one step may keep the event loop waiting.
constexpr qint64 kStepMilliseconds = 20;
}  // namespace

// The results as plain rows: appending is linear in the hits (a list
// widget looks every new item up among the others), and the line numbers
// are made as the rows are drawn, so a change of numbering costs nothing.
class TSearchResultModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A flat list: any valid parent has no rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || std::size_t(index.row()) >= rows_.size()) return {};
        if (role == Qt::DisplayRole) return Text(index.row());
        // Only heading rows, those with an empty module, get the bold font.
        if (role == Qt::FontRole && rows_[std::size_t(index.row())].module.isEmpty()) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    QString Text(int row) const {
        const TSearchResult& r = rows_[std::size_t(row)];
        if (r.module.isEmpty()) return r.text;
        return QStringLiteral("%1:%2:%3").arg(r.module).arg(r.line + FirstLineNumber()).arg(r.text);
    }
    const TSearchResult* Row(int row) const {
        return row >= 0 && std::size_t(row) < rows_.size() ? &rows_[std::size_t(row)] : nullptr;
    }
    // An empty batch returns at once, because beginInsertRows with a last row before the first is
    // invalid; after the move, `more` is cleared so the caller can fill it again.
    void Append(std::vector<TSearchResult>& more) {
        if (more.empty()) return;
        const int first = int(rows_.size());
        beginInsertRows({}, first, first + int(more.size()) - 1);
        rows_.insert(rows_.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        endInsertRows();
        more.clear();
    }
    void Clear() {
        beginResetModel();
        rows_.clear();
        endResetModel();
    }
    // Only the shown text depends on the numbering, so one dataChanged over every row is enough to
    // redraw it.
    void Renumber() {
        if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::DisplayRole});
    }

private:
    std::vector<TSearchResult> rows_;
};

TProjectSearch::TProjectSearch(TWorkspace& workspace, TEditorWindows& windows, QWidget* parent)
    : QDockWidget(QStringLiteral("Поиск в проекте"), parent),
      findEdit(new QLineEdit()),
      wholeWordBox(new QCheckBox(QStringLiteral("Только слово целиком"))),
      findButton(new QPushButton(QStringLiteral("Найти"))),
      cancelButton(new QPushButton(QStringLiteral("Отменить"))),
      resultList(new QListView()),
      summaryLabel(new QLabel()),
      workspace_(workspace),
      windows_(windows),
      results_(new TSearchResultModel(this)) {
    setObjectName(QStringLiteral("projectSearchPanel"));
    auto* body = new QWidget();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout();
    findEdit->setMaxLength(255);
    row->addWidget(findEdit, 1);
    row->addWidget(wholeWordBox);
    row->addWidget(findButton);
    row->addWidget(cancelButton);
    layout->addLayout(row);
    layout->addWidget(resultList, 1);
    layout->addWidget(summaryLabel);
    setWidget(body);
    resultList->setModel(results_);
    // Every row is one line of text: the view need not measure each.
    resultList->setUniformItemSizes(true);
    resultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Enabled only while a search runs, from Start until Finish.
    cancelButton->setEnabled(false);
    connect(findButton, &QPushButton::clicked, this, [this] { Start(); });
    connect(findEdit, &QLineEdit::returnPressed, this, [this] { Start(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(resultList, &QListView::activated, this, [this](const QModelIndex& index) { ActivateResult(index.row()); });
}

void TProjectSearch::Prompt(const QString& text) {
    show();
    raise();
    if (!text.isEmpty()) findEdit->setText(text);
    findEdit->setFocus();
    findEdit->selectAll();
}

void TProjectSearch::Start() {
    // Ends a running search first, which also raises the generation, so its queued steps stop.
    Cancel();
    results_->Clear();
    found_ = 0;
    summaryLabel->clear();
    // None when the text is empty or holds a line break; whole words get a blank on each side.
    const auto find = SearchText(FromQt(findEdit->text()), wholeWordBox->isChecked());
    const TProject* p = workspace_.Current();
    if (!find || !p) {
        summaryLabel->setText(p ? QStringLiteral("Нечего искать") : QStringLiteral("Нет текущего проекта"));
        return;
    }
    find_ = *find;
    // The project is kept by number and the modules by name, because each step looks them up
    // again.
    number_ = p->number;
    modules_.clear();
    for (const TProjectItem* module : p->Modules()) modules_.push_back(module->name);
    next_ = 0;
    running_ = true;
    cancelButton->setEnabled(true);
    Step();
}

void TProjectSearch::Cancel() {
    // With no search running, this does nothing, and the last summary stays.
    if (!running_) return;
    Finish(QStringLiteral("Поиск прерван: найдено строк: %1").arg(found_));
}

void TProjectSearch::Finish(const QString& summary) {
    running_ = false;
    // Queued steps compare their captured generation with this one, so a step from an ended search
    // never runs.
    ++generation_;
    cancelButton->setEnabled(false);
    summaryLabel->setText(summary);
}

void TProjectSearch::Step() {
    if (!running_) return;
    // Captured before any wait, so the check after the timer tells whether this search is still
    // the one running.
    const unsigned generation = generation_;
    // While busy, no text is read; the step tries again every 10 ms.
    if (busy && busy()) {
        // A scan lets timers run; the texts are read once it is over.
        QTimer::singleShot(10, this, [this, generation] {
            if (generation == generation_) Step();
        });
        return;
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<TSearchResult> found;  // this step's, shown at its end in one insertion
    while (next_ < modules_.size()) {
        const std::string& name = modules_[next_++];
        // Looked up at every step: texts and windows change while the search
        // waits for the event loop.
        const TProjectItem* item = workspace_.FindModule(number_, name);
        if (!item) continue;
        TStringList held;
        // `held` lasts the whole loop body, so `lines` stays readable for every hit of this
        // module.
        const TStringList* lines = &windows_.TextAsSeen(*item, held);
        const QString module = ToQt(name);
        for (const TLineHit& hit : FindInLines(*lines, find_)) {
            found.push_back(
                {module, hit.line, long(hit.column), int(find_.size()), ToQt((*lines)[std::size_t(hit.line)])});
            ++found_;
        }
        // The clock is checked only after a whole module, so each step searches at least one
        // module, and a large one can go past 20 ms.
        if (clock.elapsed() >= kStepMilliseconds) break;
    }
    // Also run on the last step, so the final hits are shown before the summary.
    results_->Append(found);
    if (next_ >= modules_.size()) {
        Finish(found_ ? QStringLiteral("Найдено строк: %1").arg(found_) : QStringLiteral("Ничего не найдено"));
        return;
    }
    // A zero delay still returns to the event loop, so a Cancel click or typing is handled between
    // steps.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == generation_) Step();
    });
}

void TProjectSearch::ActivateResult(int row) {
    const TSearchResult* r = results_->Row(row);
    // Headings and rows out of range open nothing.
    if (!r || r->module.isEmpty()) return;
    OpenModuleAt(workspace_, windows_, number_, FromQt(r->module), r->line, int(r->column), r->length);
}

int TProjectSearch::ResultCount() const { return results_->rowCount(); }

QString TProjectSearch::ResultText(int row) const { return results_->Text(row); }

// Ends any running search; number_ becomes the listed project, so activating a place opens its
// module in that project.
void TProjectSearch::ShowList(int number, const std::vector<TListedGroup>& groups, const QString& summary) {
    Cancel();
    results_->Clear();
    found_ = 0;
    number_ = number;
    std::vector<TSearchResult> rows;
    for (const TListedGroup& group : groups) {
        // A heading row: the empty module makes it bold, and it cannot be activated.
        rows.push_back({QString(), 0, 0, 0, group.heading});
        for (const TListedPlace& place : group.places)
            rows.push_back({ToQt(place.module), place.line, long(place.column), int(place.length), ToQt(place.text)});
    }
    results_->Append(rows);
    summaryLabel->setText(summary);
    show();
    raise();
}

void TProjectSearch::Renumber() { results_->Renumber(); }
