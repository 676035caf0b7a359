/*
 * Builds the project properties dialog as a modeless window of fixed size and place, with title
 * and author edits and a read-only creation date. ShowProject fills the three fields and shows it;
 * OK hands the edited title and author to onOk and hides it, while Cancel only hides it. Losing
 * activation while visible raises it again.
 */
#include "dialogs/PropertiesDialog.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/CodePageQt.h"
#include "platform/FontQt.h"

TPropertiesDialog::TPropertiesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Свойства проекта"));
    setModal(false);
    setFont(WindowFont());
    // Rows step by 40 pixels: a 16-high label at y and its 21-high edit 16 below, e.g. the title
    // label at 4, its edit at 20, the author label at 44.
    auto label = [this](const char* text, int y) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setGeometry(8, y, 295, 16);
        return l;
    };
    auto edit = [this](int y) {
        auto* e = new QLineEdit(this);
        e->setGeometry(8, y, 295, 21);
        return e;
    };
    titleLabel = label("Название", 4);
    titleEdit = edit(20);
    authorLabel = label("Автор", 44);
    authorEdit = edit(60);
    createdLabel = label("Дата создания", 84);
    createdEdit = edit(100);
    // Disabled, so the date is shown only; OkClicked reads just the title and author.
    createdEdit->setEnabled(false);
    okButton = new QPushButton(QStringLiteral("Ок"), this);
    okButton->setGeometry(148, 127, 75, 23);
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton->setGeometry(228, 127, 75, 23);
    setTabOrder(titleEdit, authorEdit);
    setTabOrder(authorEdit, createdEdit);
    setTabOrder(createdEdit, okButton);
    setTabOrder(okButton, cancelButton);
    connect(okButton, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { CancelClicked(); });
    setFixedSize(311, 155);
    move(458, 223);
}

void TPropertiesDialog::ShowProject(std::string_view title, std::string_view author, std::string_view created) {
    show();
    titleEdit->setText(ToQt(title));
    authorEdit->setText(ToQt(author));
    createdEdit->setText(ToQt(created));
}

void TPropertiesDialog::OkClicked() {
    // With no onOk set, OK just hides the dialog.
    if (onOk) onOk(FromQt(titleEdit->text()), FromQt(authorEdit->text()));
    hide();
}

void TPropertiesDialog::CancelClicked() { hide(); }

void TPropertiesDialog::Deactivated() {
    // Back in front of the program's other windows, without taking the
    // focus: the main window stays usable while the dialog is open.
    if (isVisible()) raise();
}

void TPropertiesDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) Deactivated();
}
