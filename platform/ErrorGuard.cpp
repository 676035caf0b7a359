#include "platform/ErrorGuard.h"

#include <cstdio>
#include <new>

#include "platform/CodePage.h"
#include "platform/Exception.h"

std::string ErrorMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::bad_alloc&) {
        return Cp("Недостаточно памяти."_cp);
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
