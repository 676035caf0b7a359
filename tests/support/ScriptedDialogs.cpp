/*
 * Plays every dialog from a script: each call first appends one line naming what was asked to
 * `asked`, and the calls that need an answer then take the next entry of `answers` through Next.
 * Confirm runs whileAsking before its answer is taken, and Execute keeps a copy of the dialog in
 * lastDialog.
 */
#include "tests/support/ScriptedDialogs.h"

#include <stdexcept>

// Throws when the script has run out, naming the question, so a test that asks more than it
// scripted fails.
std::string TScriptedDialogs::Next(std::string_view what) {
    if (answers.empty()) throw std::logic_error("no scripted answer for: " + std::string(what));
    std::string a = std::move(answers.front());
    answers.pop_front();
    return a;
}

TAnswer TScriptedDialogs::Confirm(std::string_view text) {
    asked.push_back("confirm: " + std::string(text));
    if (whileAsking) whileAsking(text);
    std::string a = Next(asked.back());
    if (a == "yes") return TAnswer::Yes;
    if (a == "no") return TAnswer::No;
    if (a == "cancel") return TAnswer::Cancel;
    // Any text but these three words throws, so a misspelt answer fails the test instead of
    // counting as No.
    throw std::logic_error("bad scripted answer to a confirmation: " + a);
}

void TScriptedDialogs::ShowMessage(std::string_view text) { asked.push_back("message: " + std::string(text)); }

void TScriptedDialogs::ShowError(std::string_view text) { asked.push_back("error: " + std::string(text)); }

bool TScriptedDialogs::InputQuery(std::string_view caption, std::string_view prompt, std::string& value) {
    asked.push_back("input: " + std::string(caption) + " / " + std::string(prompt) + " [" + value + "]");
    std::string a = Next(asked.back());
    // On "<cancel>" `value` keeps what it had; any other answer, the empty one included, replaces
    // it.
    if (a == "<cancel>") return false;
    value = a;
    return true;
}

bool TScriptedDialogs::Execute(TFileDialog& dialog) {
    asked.push_back(std::string(dialog.save ? "save: " : "open: ") + dialog.filter);
    // Copied before fileName is set, so lastDialog holds the file name the dialog was shown with.
    lastDialog = dialog;
    std::string a = Next(asked.back());
    if (a == "<cancel>") return false;
    dialog.fileName = a;
    return true;
}

std::optional<std::string> TScriptedDialogs::BrowseFolder() {
    asked.push_back("browse");
    std::string a = Next(asked.back());
    if (a == "<cancel>") return std::nullopt;
    return a;
}

void TScriptedDialogs::Beep() {
    ++beeps;
    asked.push_back("beep");
}
