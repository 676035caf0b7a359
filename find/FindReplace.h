#pragma once
// Find and replace in the current module: the main window's two modeless
// dialogs and their handlers, and the position of the last hit; the search
// always goes to the editor window of the current project's
// current module, looked up again at every press, so the user may switch
// windows between two presses of Find Next.

#include <QDialog>
#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TDialogs;
class TEditorWindows;
class TEditorWindow;
class TWorkspace;

// The find dialog. Texts stay as typed (Qt strings) and are turned into the
// code page when a handler uses them. Closing it only hides it, so its texts
// and options persist between uses.
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);
    bool WholeWord() const;
    void SetWholeWord(bool on);

    // The report of the press being handled: Find Next sets it in the find
    // dialog; the replace dialog never does.
    bool findNext = false;
    // Run at Find Next, inside the error guard of whoever set it.
    std::function<void(TFindDialog&)> onFind;

    QLineEdit* findEdit;          // the find text, at most 255 characters
    QCheckBox* wholeWordBox;      // the whole-word option
    QCheckBox* matchCaseBox;      // shown and kept; the search always counts case
    QPushButton* findNextButton;  // Find Next
    QPushButton* cancelButton;    // hides the dialog

protected:
    // The replace dialog builds on the same controls.
    TFindDialog(QWidget* parent, bool replace);

private:
    void UpdateButtons();
};

// The replace dialog: the find dialog's controls plus a replace text and the
// Replace and Replace All buttons. Its Find Next runs nothing.
class TReplaceDialog : public TFindDialog {
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget* parent = nullptr);

    QString ReplaceText() const;
    void SetReplaceText(const QString& text);

    // The report of the press being handled.
    bool replaceAll = false;  // Replace All rather than Replace
    // Run at Replace and Replace All.
    std::function<void(TReplaceDialog&)> onReplace;

    QLineEdit* replaceEdit;         // the replace text, at most 255 characters
    QPushButton* replaceButton;     // Replace
    QPushButton* replaceAllButton;  // Replace All
};

class TFindReplace : public QObject {
    Q_OBJECT
public:
    // `parent` (the main window) owns the dialogs.
    TFindReplace(TWorkspace& workspace, TEditorWindows& windows, TDialogs& dialogs, QWidget* parent);

    int position = 0;  // the position of the last hit, or where the search starts; 0: none
    // Told what the user should read in the status bar: a miss, how many
    // Replace All replaced.
    std::function<void(const QString&)> status;

    TFindDialog* findDialog;        // "Поиск"
    TReplaceDialog* replaceDialog;  // "Замена"

    // Handlers.
    void ShowFind();     // menu "Поиск"
    void ShowReplace();  // menu "Замена"
    // The search, for the dialog that asks.
    void FindNext(TFindDialog& dialog);
    // Replace or Replace All, as the dialog reports.
    void ReplaceFromDialog(TReplaceDialog& dialog);
    // F3 and Shift+F3: the find dialog's text again, without the dialog,
    // after or before the last hit (or the caret).
    void FindAgain(bool backwards);

    // The editor window of the current project's current module, brought to
    // the front; nullptr when there is none.
    TEditorWindow* Target();

private:
    // The search text of a dialog: none when nothing can match it.
    static std::optional<std::string> SearchTextOf(const TFindDialog& dialog);
    // Searches the target from a position (1: the whole text), going on
    // from the start past the last hit (said in the status bar). A hit is
    // selected, the editor gets the focus, and its editor positions are
    // returned; a miss beeps.
    std::optional<std::pair<long, long>> Search(TEditorWindow* window, const std::optional<std::string>& find,
                                                long from);
    // Replace All, its first hit the selection at editor position
    // `selection`, or (when -1) the first in the text; texts in UTF-8 as the
    // editor holds them.
    void ReplaceAll(TEditorWindow* window, long selection, const std::string& find8, const std::string& replace8);

    TWorkspace& workspace_;       // for the current project and its current module
    TEditorWindows& windows_;     // where the target is looked up
    TDialogs& dialogs_;           // the beep, and errors of the handlers
    QString typed_;               // the find text as typed, for the status bar
    bool hitAtPosition_ = false;  // `position` is a hit (the next search starts after it), not the caret
};
