#pragma once
// The project properties dialog: created hidden at start-up, shown modeless
// by the Properties command. While shown it keeps itself in front; its fields
// are filled when it is shown and not refreshed afterwards.

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Edit1;  // title
    QLabel* Label2;
    QLineEdit* Edit2;  // author
    QLabel* Label3;
    QLineEdit* Edit3;  // creation date, shown only
    QPushButton* Button1;  // "Ок"
    QPushButton* Button2;  // "Отмена"

    // Run by "Ок" with the title and author typed (code page), before the
    // dialog hides.
    std::function<void(const std::string& title, const std::string& author)> onOk;

    // Fills the three fields (code page) and shows the dialog, modeless.
    void ShowProject(std::string_view title, std::string_view author, std::string_view created);

    void Button1Click();
    void Button2Click();
    void FormDeactivate();

protected:
    void changeEvent(QEvent* event) override;
};
