#pragma once
// Every modal question the program asks (message boxes, input boxes, file
// and folder dialogs, the beep) goes through TDialogs. The program uses the Qt
// implementation (DialogsQt.h); tests use TScriptedDialogs, which answers from
// a queue and records what was asked, so a handler's behaviour can be read as
// the sequence of its questions. Texts are in the code page; paths are host
// paths.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TAnswer { Yes, No, Cancel, Ok };

// A file-open or file-save dialog as the main window keeps it: its settings
// persist between uses, as the chosen file and folder do.
struct TFileDialog {
    bool save = false;          // a save dialog rather than an open dialog
    std::string filter;         // "Описание|*.xml|Другие|*.*", in the code page
    std::string initialDir;     // host path the dialog starts in; empty: its last folder
    std::string fileName;       // host path chosen at the last Execute
};

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // Confirmation box with Yes, No and Cancel.
    virtual TAnswer Confirm(std::string_view text) = 0;
    // Plain notice without icon and one OK button.
    virtual void ShowMessage(std::string_view text) = 0;
    // The default error handler's box.
    virtual void ShowError(std::string_view text) = 0;
    // One-line input box; false when cancelled, else `value` holds the text.
    virtual bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) = 0;
    // Shows the dialog; true with `dialog.fileName` set, false when cancelled.
    virtual bool Execute(TFileDialog& dialog) = 0;
    // The folder browser; the chosen folder, or nothing when cancelled.
    virtual std::optional<std::string> BrowseFolder() = 0;
    // The system's default beep.
    virtual void Beep() = 0;
};

// The dialogs for tests. Every call appends one line to `asked`, e.g.
// "confirm: Сохранить проект \"А\"?" (texts as given, in the code page);
// answers come from `answers` in order (a missing answer fails the test by
// throwing std::logic_error). Input boxes and file dialogs take their answer
// as text: a value, or "<cancel>".
class TScriptedDialogs : public TDialogs {
public:
    std::deque<std::string> answers;  // "yes", "no", "cancel", or a value
    std::vector<std::string> asked;   // what was asked, in order
    int beeps = 0;                    // beeps sounded

    TAnswer Confirm(std::string_view text) override;
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view text) override;
    bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) override;
    bool Execute(TFileDialog& dialog) override;
    std::optional<std::string> BrowseFolder() override;
    void Beep() override;

private:
    std::string Next(std::string_view what);
};
