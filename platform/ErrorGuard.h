#pragma once
// The program's default error handler. Every event handler runs inside
// Guard: an exception ends the handler where it occurred, its message is shown
// through the dialogs, and the program goes on. Nothing may reach Qt's event
// loop.

#include <exception>
#include <string>
#include <utility>

#include "platform/Dialogs.h"

// The text shown for an exception: Exception's own message (in the code
// page), or the text of any other standard exception.
std::string ErrorMessage(std::exception_ptr error);

// Shows the current exception's message; call inside a catch block.
void ShowCurrentError(TDialogs& dialogs) noexcept;

// Runs f; an exception is shown and swallowed. Returns whether f ran through.
template <class F>
bool Guard(TDialogs& dialogs, F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        ShowCurrentError(dialogs);
        return false;
    }
}
