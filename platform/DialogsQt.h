#pragma once
// The dialogs of the running program, as Qt's standard dialogs.

#include <QStringList>

#include "platform/Dialogs.h"

class QWidget;

class TQtDialogs : public TDialogs {
public:
    // `parent` is the main window: dialogs are centred on it and modal to it.
    explicit TQtDialogs(QWidget* parent) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    TAnswer Confirm(std::string_view text) override;
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view text) override;
    bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) override;
    bool Execute(TFileDialog& dialog) override;
    std::optional<std::string> BrowseFolder() override;
    void Beep() override;

private:
    QWidget* parent_;  // owner of the modal dialogs
};

// A box of formatted text with one OK button ("Клавиши", "О программе"):
// nothing is asked, so it stays out of TDialogs, which tests script.
void ShowRichTextBox(QWidget* parent, const QString& title, const QString& html);
// The same for a text that may be longer than the screen (the key list):
// it scrolls, and the box stays within the screen.
void ShowLongRichText(QWidget* parent, const QString& title, const QString& html);

// "Описание|*.xml|Другие|*.*" as Qt's filter list "Описание (*.xml)", ...
QStringList QtFilters(std::string_view filter);
