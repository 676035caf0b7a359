/*
 * Shows the local history in two dialogs over a shared THistory. The file dialog lists the
 * versions of one file, newest first. It reads the selected version and compares it with the text
 * the caller passed in, either as one marked listing or as two aligned panes. Its Restore takes
 * the shown bytes into restored_ and accepts. The project dialog lists each file as it stood at a
 * chosen time and refills whenever that time changes. Its Restore reads every text through
 * TextsAt, all or nothing, and keeps them in restored_.
 */
#include "history/HistoryDialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/CodePage.h"
#include "platform/CodePageQt.h"

namespace {

QString TimeText(THistoryTime t) {
    // fromSecsSinceEpoch gives local time, so the seconds kept in UTC are shown in the user's
    // zone.
    return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString SizeText(std::uint64_t size) {
    // Below 10240 bytes the size is shown exactly; above that it is rounded to the nearest
    // kilobyte: 15000 gives (15000+512)/1024 = 15 КБ.
    return size < 10 * 1024 ? QStringLiteral("%1 Б").arg(size) : QStringLiteral("%1 КБ").arg((size + 512) / 1024);
}

// The lines shown and how each is marked.
struct TShown {
    QStringList lines;
    // marks[i] belongs to lines[i]; both vectors are filled together, one entry per shown row.
    std::vector<char> marks;  // ' ', '-', '+', or 0 for a filler line
};

// Joining with '\n' makes each entry one text block, so marks are matched to blocks by position.
// The loop stops at whichever runs out first. ' ' rows get no background, and the new extra
// selections replace any left from the previous version.
void ShowLines(QPlainTextEdit* view, const TShown& shown) {
    view->setPlainText(shown.lines.join(QLatin1Char('\n')));
    QList<QTextEdit::ExtraSelection> marks;
    QTextBlock block = view->document()->begin();
    for (std::size_t i = 0; i < shown.marks.size() && block.isValid(); ++i, block = block.next()) {
        QColor color;
        switch (shown.marks[i]) {
            case '-':
                color = QColor(255, 220, 220);
                break;
            case '+':
                color = QColor(215, 245, 215);
                break;
            case 0:
                color = QColor(235, 235, 235);
                break;
            default:
                continue;
        }
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(block);
        s.format.setBackground(color);
        // Without FullWidthSelection only the characters would be coloured, and an empty filler
        // row would show nothing.
        s.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.push_back(s);
    }
    view->setExtraSelections(marks);
}

QPlainTextEdit* MakeView(QWidget* parent) {
    auto* view = new QPlainTextEdit(parent);
    view->setReadOnly(true);
    // Without wrapping, each line stays one visual row, so rows in the two panes stay level with
    // each other.
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::TypeWriter);
    view->setFont(font);
    return view;
}

}  // namespace

std::string EventCaption(THistoryEvent event) {
    switch (event) {
        case THistoryEvent::Save:
            return std::string("Сохранение"_cp);
        case THistoryEvent::Replace:
            return std::string("Замена версии другой программы"_cp);
        case THistoryEvent::Reload:
            return std::string("Перечитывание с диска"_cp);
        case THistoryEvent::Delete:
            return std::string("Удаление из проекта"_cp);
        case THistoryEvent::Create:
            return std::string("Создание"_cp);
    }
    // Reached only for a value outside the enumeration, and gives an empty caption.
    return {};
}

THistoryDialog::THistoryDialog(THistory& history, std::string project, std::string name, std::string current,
                               QWidget* parent)
    : QDialog(parent),
      history_(history),
      project_(std::move(project)),
      name_(std::move(name)),
      current_(std::move(current)) {
    setWindowTitle(QStringLiteral("История: ") + ToQt(name_));
    list_ = new QTreeWidget(this);
    list_->setHeaderLabels({QStringLiteral("Время"), QStringLiteral("Размер"), QStringLiteral("Событие")});
    list_->setRootIsDecorated(false);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    oldView_ = MakeView(this);
    newView_ = MakeView(this);
    sideBySide_ = new QCheckBox(QStringLiteral("Рядом"), this);
    note_ = new QLabel(this);
    note_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    restore_ = buttons->addButton(QStringLiteral("Восстановить"), QDialogButtonBox::AcceptRole);
    restore_->setEnabled(false);

    auto* views = new QSplitter(Qt::Horizontal, this);
    views->addWidget(oldView_);
    views->addWidget(newView_);
    auto* top = new QSplitter(Qt::Vertical, this);
    top->addWidget(list_);
    top->addWidget(views);
    top->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top, 1);
    layout->addWidget(note_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(sideBySide_);
    bottom->addWidget(buttons, 1);
    layout->addLayout(bottom);
    resize(900, 650);

    // Rows are added in the order Versions returns, so a row's index is its index in versions_;
    // ShowSelected relies on this.
    const THistoryVersions vs = history_.Versions(project_, name_);
    versions_ = vs.versions;
    for (const auto& v : versions_) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, TimeText(v.time));
        item->setText(1, v.exists ? SizeText(v.size) : QStringLiteral("—"));
        item->setText(2, ToQt(EventCaption(v.event)));
    }
    // A damaged chain still lists the versions that could be read, with the reason shown below
    // them.
    if (vs.damaged) note_->setText(ToQt(vs.message));
    if (versions_.empty() && !vs.damaged) note_->setText(QStringLiteral("У этого файла нет сохраненных версий."));

    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { ShowSelected(); });
    connect(sideBySide_, &QCheckBox::toggled, this, [this] { ShowSelected(); });
    connect(restore_, &QPushButton::clicked, this, [this] { Restore(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // This comes after the connects so that selecting the newest row emits currentItemChanged and
    // draws it right away.
    if (!versions_.empty()) list_->setCurrentItem(list_->topLevelItem(0));
}

void THistoryDialog::ShowSelected() {
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    // Reset first, so Restore does nothing unless this call read a version successfully.
    shown_.reset();
    // The second pane is shown only in side-by-side mode; otherwise the single listing takes all
    // the width.
    newView_->setVisible(sideBySide_->isChecked());
    if (row < 0 || row >= int(versions_.size())) {
        oldView_->clear();
        newView_->clear();
        restore_->setEnabled(false);
        return;
    }
    const THistoryVersion& v = versions_[row];
    if (!v.exists) {
        shown_.reset();
        // A Create mark has no bytes, so there is nothing to compare or restore.
        ShowLines(oldView_, {{QStringLiteral("(файла еще не было)")}, {' '}});
        newView_->clear();
        restore_->setEnabled(false);
        return;
    }
    THistoryText text = history_.Read(project_, v);
    if (!text.ok) {
        // A damaged version is said so, never shown as if it were text.
        oldView_->clear();
        newView_->clear();
        note_->setText(ToQt(text.message));
        restore_->setEnabled(false);
        return;
    }
    note_->clear();
    // The version is the old text and the caller's current text is the new one, and every line is
    // listed because CompareTexts gets no context.
    shown_ = std::move(text.bytes);
    TShown left, right;
    for (const TDiffLine& d : CompareTexts(*shown_, current_)) {
        const QString line = ToQt(d.text);
        if (!sideBySide_->isChecked()) {
            // In the single listing each row carries its origin as a prefix: a removed line b
            // shows as "- b".
            left.lines << QString(QLatin1Char(d.origin)) + QLatin1Char(' ') + line;
            left.marks.push_back(d.origin);
            continue;
        }
        // Side by side, a line missing from one text leaves a grey filler row there. For rows ' '
        // a, '-' b, '+' c the left pane shows a, b in red and a filler; the right pane shows a, a
        // filler and c in green.
        left.lines << (d.origin == '+' ? QString() : line);
        left.marks.push_back(d.origin == '+' ? 0 : d.origin);
        right.lines << (d.origin == '-' ? QString() : line);
        right.marks.push_back(d.origin == '-' ? 0 : d.origin);
    }
    ShowLines(oldView_, left);
    ShowLines(newView_, right);
    restore_->setEnabled(true);
}

void THistoryDialog::Restore() {
    if (!shown_) return;
    // The text is copied, so shown_ still holds it after the dialog accepts.
    restored_ = shown_;
    accept();
}

TProjectHistoryDialog::TProjectHistoryDialog(THistory& history, std::string project, THistoryTime now, QWidget* parent)
    : QDialog(parent), history_(history), project_(std::move(project)) {
    setWindowTitle(QStringLiteral("История проекта"));
    // The chosen time starts at `now`, so the first listing shows files as they stand now or as of
    // the newest kept versions.
    when_ = new QDateTimeEdit(QDateTime::fromSecsSinceEpoch(now), this);
    when_->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    when_->setCalendarPopup(true);
    list_ = new QTreeWidget(this);
    list_->setHeaderLabels({QStringLiteral("Файл"), QStringLiteral("Версия")});
    list_->setRootIsDecorated(false);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    note_ = new QLabel(this);
    note_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    restore_ = buttons->addButton(QStringLiteral("Восстановить"), QDialogButtonBox::AcceptRole);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Проект на момент:"), this));
    row->addWidget(when_, 1);
    layout->addLayout(row);
    layout->addWidget(list_, 1);
    layout->addWidget(note_);
    layout->addWidget(buttons);
    resize(600, 450);
    connect(when_, &QDateTimeEdit::dateTimeChanged, this, [this] { Fill(); });
    connect(restore_, &QPushButton::clicked, this, [this] { Restore(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Fill();
}

// setDateTime emits dateTimeChanged only when the value differs, and that signal refills the list.
void TProjectHistoryDialog::SetTime(THistoryTime time) { when_->setDateTime(QDateTime::fromSecsSinceEpoch(time)); }

void TProjectHistoryDialog::Fill() {
    list_->clear();
    note_->clear();
    // The edit's local date and time become UTC seconds for ProjectAt.
    const auto files = history_.ProjectAt(project_, when_->dateTime().toSecsSinceEpoch());
    for (const auto& f : files) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, ToQt(f.name));
        // "как сейчас" marks a file whose present text already held at that time; Restore leaves
        // such a file as it is.
        item->setText(1, f.version ? TimeText(f.version->time) + QStringLiteral(", ") + SizeText(f.version->size)
                                   : QStringLiteral("как сейчас"));
    }
    // Nothing can be brought back when no kept file is listed for that time.
    restore_->setEnabled(!files.empty());
}

void TProjectHistoryDialog::Restore() {
    // The texts are read again at the edit's current time, not taken from the listing. If one is
    // damaged, nothing is kept, the dialog stays open and the reason is shown.
    auto texts = history_.TextsAt(project_, when_->dateTime().toSecsSinceEpoch());
    if (!texts.ok) {
        note_->setText(ToQt(texts.message));
        return;
    }
    restored_ = std::move(texts.files);
    accept();
}
