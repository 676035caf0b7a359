#pragma once
// The local history as the user sees it: a file's versions beside its text
// now, and the project's files as they stood at a time. Both only give text
// back to the caller, which puts it into the editor (as one undoable edit)
// or the project; neither writes a file.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "history/History.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// How an event is named in the list ("Сохранение", …), in the code page.
std::string EventCaption(THistoryEvent event);

class THistoryDialog : public QDialog {
    Q_OBJECT
public:
    // `current` is the file's text as the program holds it now (code page).
    THistoryDialog(THistory& history, std::string project, std::string name, std::string current,
                   QWidget* parent = nullptr);

    // The chosen version's text after «Восстановить»; nothing otherwise.
    const std::optional<std::string>& RestoredText() const { return restored_; }

    // For tests and the caller's own keys.
    QTreeWidget* VersionList() const { return list_; }
    QPlainTextEdit* OldView() const { return oldView_; }
    QPlainTextEdit* NewView() const { return newView_; }
    QCheckBox* SideBySide() const { return sideBySide_; }
    QPushButton* RestoreButton() const { return restore_; }
    QLabel* Note() const { return note_; }

private:
    void ShowSelected();
    void Restore();

    THistory& history_;
    std::string project_, name_, current_;
    std::vector<THistoryVersion> versions_;
    std::optional<std::string> shown_;  // the selected version's text, when it could be read
    std::optional<std::string> restored_;
    QTreeWidget* list_;
    QPlainTextEdit* oldView_;
    QPlainTextEdit* newView_;
    QCheckBox* sideBySide_;
    QPushButton* restore_;
    QLabel* note_;
};

// «История проекта»: the files as they stood at a chosen time.
class TProjectHistoryDialog : public QDialog {
    Q_OBJECT
public:
    TProjectHistoryDialog(THistory& history, std::string project, THistoryTime now, QWidget* parent = nullptr);

    // Every file's text at the chosen time after «Восстановить» (a file
    // without bytes keeps its present text); nothing otherwise.
    const std::optional<std::vector<THistory::TFileText>>& Restored() const { return restored_; }

    void SetTime(THistoryTime time);
    QTreeWidget* FileList() const { return list_; }
    QPushButton* RestoreButton() const { return restore_; }
    QLabel* Note() const { return note_; }

private:
    void Fill();
    void Restore();

    THistory& history_;
    std::string project_;
    QDateTimeEdit* when_;
    QTreeWidget* list_;
    QPushButton* restore_;
    QLabel* note_;
    std::optional<std::vector<THistory::TFileText>> restored_;
};
