#pragma once
// Kept out of the program: only tests, benchmarks and tools link it.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dialogs.h"

// The dialogs for tests. Every call appends one line to `asked`, e.g.
// "confirm: Сохранить проект \"А\"?" (texts as given, in the code page);
// answers come from `answers` in order (a missing answer fails the test by
// throwing std::logic_error). Input boxes and file dialogs take their answer
// as text: a value, or "<cancel>".
class TScriptedDialogs : public TDialogs {
public:
    std::deque<std::string> answers;  // "yes", "no", "cancel", or a value
    TFileDialog lastDialog;           // the file dialog as it was shown last
    std::vector<std::string> asked;   // what was asked, in order
    int beeps = 0;                    // beeps sounded
    // Runs while a confirmation is open, before its answer is taken: what
    // another program does meanwhile. Given the confirmation's text.
    std::function<void(std::string_view)> whileAsking;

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
