/*
 * Implements TDialogs with Qt's standard boxes: each box is built on the stack, run modally with
 * exec() against parent_, and destroyed on return. Texts enter Qt through ToQt and come back
 * through FromQt. Paths in TFileDialog go through QString::fromStdString and toStdString instead,
 * not through the code page. QtFilters turns the pipe-separated filter into the name-filter list
 * that Execute shows. The two rich-text boxes stand outside TDialogs and take Qt strings directly.
 */
#include "platform/DialogsQt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/CodePageQt.h"

namespace {
const QString kTitle = QStringLiteral("KESTRUNIDE");
}

// Reads the filter as description and pattern pairs: "Описание|*.xml|Другие|*.*" gives "Описание
// (*.xml)" and "Другие (*)". A trailing description with no pattern is dropped, because the loop
// needs i + 1 in range.
QStringList QtFilters(std::string_view filter) {
    QStringList parts = ToQt(filter).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // Qt separates several patterns with spaces where the filter string uses ';', so
        // "*.xml;*.txt" becomes "*.xml *.txt".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" means every file on Windows; here names need not have a dot.
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

TAnswer TQtDialogs::Confirm(std::string_view text) {
    QMessageBox box(QMessageBox::Question, kTitle, ToQt(text), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    parent_);
    box.setDefaultButton(QMessageBox::Yes);
    // Any result other than Yes or No, the Cancel button included, maps to Cancel.
    switch (box.exec()) {
        case QMessageBox::Yes:
            return TAnswer::Yes;
        case QMessageBox::No:
            return TAnswer::No;
        default:
            return TAnswer::Cancel;
    }
}

void TQtDialogs::ShowMessage(std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, kTitle, ToQt(text), QMessageBox::Ok, parent_);
    box.exec();
}

void TQtDialogs::ShowError(std::string_view text) {
    QMessageBox box(QMessageBox::Critical, kTitle, ToQt(text), QMessageBox::Ok, parent_);
    box.exec();
}

bool TQtDialogs::InputQuery(std::string_view caption, std::string_view prompt, std::string& value) {
    QInputDialog box(parent_);
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(ToQt(caption));
    box.setLabelText(ToQt(prompt));
    box.setTextValue(ToQt(value));
    // Wide enough for its caption in the title bar (with the frame's
    // buttons) and for a long module name.
    // (The dialog's layout fixes its own size from its fields: the field is
    // what is made wider.)
    const QFontMetrics metrics(box.font());
    // With a title 200 px wide and an average character of 7 px, the field gets max(360, 392) =
    // 392 px. If no line edit is found, the width stays as Qt chose it.
    if (auto* field = box.findChild<QLineEdit*>())
        field->setMinimumWidth(
            std::max(metrics.horizontalAdvance(box.windowTitle()) + 160, metrics.averageCharWidth() * 56));
    if (box.exec() != QDialog::Accepted) return false;
    value = FromQt(box.textValue());
    return true;
}

bool TQtDialogs::Execute(TFileDialog& dialog) {
    QFileDialog fd(parent_);
    fd.setWindowTitle(dialog.save ? QStringLiteral("Сохранить как") : QStringLiteral("Открыть"));
    const QStringList filters = QtFilters(dialog.filter);
    fd.setNameFilters(filters);
    // Index 0 is left to Qt's default, the first filter, and an index past the list is ignored.
    if (dialog.filterIndex > 0 && dialog.filterIndex < filters.size()) fd.selectNameFilter(filters[dialog.filterIndex]);
    fd.setAcceptMode(dialog.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    fd.setFileMode(dialog.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.save) {
        // Qt asks no overwrite question here, and a name typed without a suffix gets ".xml".
        fd.setOption(QFileDialog::DontConfirmOverwrite, true);
        fd.setDefaultSuffix(QStringLiteral("xml"));
    }
    // The dialog starts in initialDir if it is set, else in the folder of the last chosen file,
    // else in Qt's own default.
    QString start = QString::fromStdString(dialog.initialDir);
    if (start.isEmpty() && !dialog.fileName.empty())
        start = QFileInfo(QString::fromStdString(dialog.fileName)).absolutePath();
    if (!start.isEmpty()) fd.setDirectory(start);
    // On cancel, dialog.fileName keeps its previous value.
    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return false;
    dialog.fileName = fd.selectedFiles().first().toStdString();
    return true;
}

std::optional<std::string> TQtDialogs::BrowseFolder() {
    // Starts in the user's home folder, where projects usually live.
    QFileDialog fd(parent_, QStringLiteral("Обзор папок"), QDir::homePath());
    fd.setFileMode(QFileDialog::Directory);
    fd.setOption(QFileDialog::ShowDirsOnly, true);
    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return std::nullopt;
    return fd.selectedFiles().first().toStdString();
}

void TQtDialogs::Beep() { QApplication::beep(); }

void ShowLongRichText(QWidget* parent, const QString& title, const QString& html) {
    QDialog box(parent);
    box.setWindowTitle(title);
    auto* text = new QTextBrowser(&box);
    text->setHtml(html);
    text->setFrameShape(QFrame::NoFrame);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // As tall as the text, but never taller than the screen it opens on.
    const QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    text->document()->adjustSize();  // its natural width: the table unwrapped
    const QSizeF natural = text->document()->size();
    // A natural width of 1000 px on a 1920 px screen gives min(1040, 1728) = 1040, and the text
    // then wraps at 1000 px.
    const int width = std::min(int(natural.width()) + 40, room.width() * 9 / 10);
    text->document()->setTextWidth(width - 40);
    // The height is capped at 80% of the screen, less the button row and margins, and a longer
    // text scrolls.
    const int height = std::min(int(text->document()->size().height()) + 16,
                                room.height() * 8 / 10 - buttons->sizeHint().height() - 40);
    // The text is at least 120 px tall, even when the cap works out smaller.
    text->setMinimumSize(width, std::max(120, height));
    box.exec();
}

void ShowRichTextBox(QWidget* parent, const QString& title, const QString& html) {
    QMessageBox box(QMessageBox::NoIcon, title, html, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::RichText);
    box.setIconPixmap(QApplication::windowIcon().pixmap(48));
    box.exec();
}
