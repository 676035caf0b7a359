/*
 * Turns any exception into the code-page text the user sees, and shows the current one through
 * TDialogs without letting a second failure escape. The handlers run from most specific to least.
 * Exception derives from std::exception, so it must be caught first. filesystem_error derives from
 * system_error, so it too must come before that handler.
 */
#include "platform/ErrorGuard.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/SystemError.h"

std::string ErrorMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::bad_alloc&) {
        return Cp("Недостаточно памяти."_cp);
    } catch (const std::filesystem::filesystem_error& e) {
        // The library's own text is English; the path and the reason are not.
        std::string message = Cp("Ошибка при работе с файлом"_cp);
        if (!e.path1().empty()) message += " \"" + codepage::FromUtf8(e.path1().string()) + "\"";
        message += ".";
        if (const std::string reason = SystemErrorText(e.code().value()); !reason.empty()) message += " " + reason;
        return message;
    } catch (const std::system_error& e) {
        // Only the generic and system categories go through SystemErrorText. Other categories keep
        // the library's UTF-8 text, converted to the code page.
        if (e.code().category() == std::generic_category() || e.code().category() == std::system_category())
            return SystemErrorText(e.code().value());
        return codepage::FromUtf8(e.what());
    } catch (const std::exception& e) {
        return codepage::FromUtf8(e.what());
    } catch (...) {
        return Cp("Неизвестная ошибка."_cp);
    }
}

void ShowCurrentError(TDialogs& dialogs) noexcept {
    try {
        dialogs.ShowError(ErrorMessage(std::current_exception()));
    } catch (...) {
        // Showing the message failed too; the program still goes on.
        std::fputs("kestrunide: an error could not be shown\n", stderr);
    }
}
