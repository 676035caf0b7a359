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

class TPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPropertiesDialog(QWidget* parent = nullptr);

    QLabel* titleLabel;
    QLineEdit* titleEdit;  // title
    QLabel* authorLabel;
    QLineEdit* authorEdit;  // author
    QLabel* createdLabel;
    QLineEdit* createdEdit;     // creation date, shown only
    QPushButton* okButton;      // "Ок"
    QPushButton* cancelButton;  // "Отмена"

    // Run by "Ок" with the title and author typed (code page), before the
    // dialog hides.
    std::function<void(const std::string& title, const std::string& author)> onOk;

    // Fills the three fields (code page) and shows the dialog, modeless.
    void ShowProject(std::string_view title, std::string_view author, std::string_view created);

    void OkClicked();
    void CancelClicked();
    void Deactivated();

protected:
    void changeEvent(QEvent* event) override;
};
