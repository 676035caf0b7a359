#include "find/ProjectSearch.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include "editor/EditorWindows.h"
#include "find/FindText.h"
#include "platform/CodePageQt.h"
#include "platform/LineNumbers.h"
#include "quest/QuestIndex.h"
#include "quest/QuestNavigation.h"
#include "workspace/Workspace.h"

namespace {
constexpr int kModuleRole = Qt::UserRole;  // the module's name (code page)
constexpr int kLineRole = Qt::UserRole + 1;
constexpr int kColumnRole = Qt::UserRole + 2;
constexpr int kLengthRole = Qt::UserRole + 3;  // the hit's length
// How long one step may keep the event loop waiting.
constexpr qint64 kStepMilliseconds = 20;
}  // namespace

TProjectSearch::TProjectSearch(TWorkspace& workspace, TEditorWindows& windows, QWidget* parent)
    : QDockWidget(QStringLiteral("Поиск в проекте"), parent),
      findEdit(new QLineEdit()),
      wholeWordBox(new QCheckBox(QStringLiteral("Только слово целиком"))),
      findButton(new QPushButton(QStringLiteral("Найти"))),
      cancelButton(new QPushButton(QStringLiteral("Отменить"))),
      resultList(new QListWidget()),
      summaryLabel(new QLabel()),
      workspace_(workspace),
      windows_(windows) {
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
    cancelButton->setEnabled(false);
    connect(findButton, &QPushButton::clicked, this, [this] { Start(); });
    connect(findEdit, &QLineEdit::returnPressed, this, [this] { Start(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(resultList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { ActivateResult(item); });
}

void TProjectSearch::Prompt(const QString& text) {
    show();
    raise();
    if (!text.isEmpty()) findEdit->setText(text);
    findEdit->setFocus();
    findEdit->selectAll();
}

void TProjectSearch::Start() {
    Cancel();
    resultList->clear();
    found_ = 0;
    summaryLabel->clear();
    const auto find = SearchText(FromQt(findEdit->text()), wholeWordBox->isChecked());
    const TProject* p = workspace_.Current();
    if (!find || !p) {
        summaryLabel->setText(p ? QStringLiteral("Нечего искать") : QStringLiteral("Нет текущего проекта"));
        return;
    }
    find_ = *find;
    number_ = p->number;
    modules_.clear();
    for (const TProjectItem* module : p->Modules()) modules_.push_back(module->name);
    next_ = 0;
    running_ = true;
    cancelButton->setEnabled(true);
    Step();
}

void TProjectSearch::Cancel() {
    if (!running_) return;
    Finish(QStringLiteral("Поиск прерван: найдено строк: %1").arg(found_));
}

void TProjectSearch::Finish(const QString& summary) {
    running_ = false;
    ++generation_;
    cancelButton->setEnabled(false);
    summaryLabel->setText(summary);
}

void TProjectSearch::Step() {
    if (!running_) return;
    const unsigned generation = generation_;
    if (busy && busy()) {
        // A scan lets timers run; the texts are read once it is over.
        QTimer::singleShot(10, this, [this, generation] {
            if (generation == generation_) Step();
        });
        return;
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<TEditorWindow*> windows = windows_.Windows();
    while (next_ < modules_.size()) {
        const std::string& name = modules_[next_++];
        // Looked up at every step: texts and windows change while the search
        // waits for the event loop.
        TStringList held;
        const TStringList* lines = nullptr;
        for (TEditorWindow* w : windows)
            if (w->Tag() == number_ && w->Caption() == name) {
                held = w->editor->Lines();
                lines = &held;
                break;
            }
        if (!lines) {
            const TProjectItem* module = workspace_.FindModule(number_, name);
            if (!module) continue;
            lines = &module->lines;
        }
        const QString module = ToQt(name);
        for (const TLineHit& hit : FindInLines(*lines, find_)) {
            auto* item = new QListWidgetItem(QStringLiteral("%1:%2:%3")
                                                 .arg(module)
                                                 .arg(hit.line + FirstLineNumber())
                                                 .arg(ToQt((*lines)[std::size_t(hit.line)])),
                                             resultList);
            item->setData(kModuleRole, module);
            item->setData(kLineRole, hit.line);
            item->setData(kColumnRole, qlonglong(hit.column));
            item->setData(kLengthRole, int(find_.size()));
            ++found_;
        }
        if (clock.elapsed() >= kStepMilliseconds) break;
    }
    if (next_ >= modules_.size()) {
        Finish(found_ ? QStringLiteral("Найдено строк: %1").arg(found_) : QStringLiteral("Ничего не найдено"));
        return;
    }
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == generation_) Step();
    });
}

void TProjectSearch::ActivateResult(QListWidgetItem* item) {
    if (!item || !item->data(kModuleRole).isValid()) return;  // a heading
    OpenModuleAt(workspace_, windows_, number_, FromQt(item->data(kModuleRole).toString()),
                 item->data(kLineRole).toInt(), int(item->data(kColumnRole).toLongLong()),
                 item->data(kLengthRole).toInt());
}

void TProjectSearch::Renumber() {
    for (int i = 0; i < resultList->count(); ++i) {
        QListWidgetItem* item = resultList->item(i);
        const QString module = item->data(kModuleRole).toString();
        if (module.isEmpty()) continue;
        // "module:line:text": the text after the second colon stays.
        const QString text = item->text();
        const int second = text.indexOf(QLatin1Char(':'), module.size() + 1);
        if (second < 0) continue;
        item->setText(QStringLiteral("%1:%2:%3")
                          .arg(module)
                          .arg(item->data(kLineRole).toInt() + FirstLineNumber())
                          .arg(text.mid(second + 1)));
    }
}

void TProjectSearch::ShowList(int number, const std::vector<TListedGroup>& groups, const QString& summary) {
    Cancel();
    number_ = number;
    resultList->setUpdatesEnabled(false);
    resultList->clear();
    for (const TListedGroup& group : groups) {
        auto* heading = new QListWidgetItem(group.heading, resultList);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        for (const TListedPlace& place : group.places) {
            const QString module = ToQt(place.module);
            auto* item = new QListWidgetItem(
                QStringLiteral("%1:%2:%3").arg(module).arg(place.line + FirstLineNumber()).arg(ToQt(place.text)),
                resultList);
            item->setData(kModuleRole, module);
            item->setData(kLineRole, place.line);
            item->setData(kColumnRole, qlonglong(place.column));
            item->setData(kLengthRole, int(place.length));
        }
    }
    resultList->setUpdatesEnabled(true);
    summaryLabel->setText(summary);
    show();
    raise();
}