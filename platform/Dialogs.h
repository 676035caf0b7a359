#pragma once
// Every modal question the program asks (message boxes, input boxes, file
// and folder dialogs, the beep) goes through TDialogs. The program uses the Qt
// implementation (DialogsQt.h); tests use TScriptedDialogs, which answers from
// a queue and records what was asked, so a handler's behaviour can be read as
// the sequence of its questions (tests/support/ScriptedDialogs.h, kept out of
// the program). Texts are in the code page; paths are host paths.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TAnswer { Yes, No, Cancel, Ok };

// A file-open or file-save dialog as the main window keeps it: its settings
// persist between uses, as the chosen file and folder do.
struct TFileDialog {
    bool save = false;       // a save dialog rather than an open dialog
    std::string filter;      // "Описание|*.xml|Другие|*.*", in the code page
    int filterIndex = 0;     // the filter chosen when the dialog opens (0: the first)
    std::string initialDir;  // host path the dialog starts in; empty: its last folder
    std::string fileName;    // host path chosen at the last Execute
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
