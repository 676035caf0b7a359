/*
 * Builds a modeless project properties dialog of fixed size and place, with a title edit, an
 * author edit and a disabled creation-date edit. ShowProject shows it and fills the fields;
 * Button1 passes title and author to onOk and hides it, Button2 only hides it, and losing
 * activation while visible raises it again.
 */
#include "dialogs/Unit3.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/CodePageQt.h"

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Свойства проекта"));
    setModal(false);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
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
    Label1 = label("Название", 4);
    Edit1 = edit(20);
    Label2 = label("Автор", 44);
    Edit2 = edit(60);
    Label3 = label("Дата создания", 84);
    Edit3 = edit(100);
    // Disabled: the creation date is shown only, and Button1Click does not read it.
    Edit3->setEnabled(false);
    Button1 = new QPushButton(QStringLiteral("Ок"), this);
    Button1->setGeometry(148, 127, 75, 23);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setGeometry(228, 127, 75, 23);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Button1);
    setTabOrder(Button1, Button2);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    setFixedSize(311, 155);
    move(458, 223);
}

void TForm3::ShowProject(std::string_view title, std::string_view author, std::string_view created) {
    // Each call overwrites all three fields, so text left from an earlier showing closed without
    // Button1 is replaced.
    show();
    Edit1->setText(ToQt(title));
    Edit2->setText(ToQt(author));
    Edit3->setText(ToQt(created));
}

void TForm3::Button1Click() {
    if (onOk) onOk(FromQt(Edit1->text()), FromQt(Edit2->text()));
    hide();
}

void TForm3::Button2Click() { hide(); }

void TForm3::FormDeactivate() {
    // Back in front of the program's other windows, without taking the
    // focus: the main window stays usable while the dialog is open.
    if (isVisible()) raise();
}

void TForm3::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The base handler runs first; only a loss of activation leads to FormDeactivate.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) FormDeactivate();
}
