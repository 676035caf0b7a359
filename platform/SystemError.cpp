/*
 * Maps errno values to fixed Russian sentences. Several related codes share one sentence, and any
 * code not listed falls back to a sentence with its number.
 */
#include "platform/SystemError.h"

#include <cerrno>

#include "platform/CodePage.h"

std::string SystemErrorText(int err) {
    switch (err) {
        // No error gives no text, so appending the result to a message adds nothing.
        case 0:
            return {};
        case ENOENT:
            return Cp("Файл или папка не найдены."_cp);
        // Both permission refusals read the same to the user.
        case EACCES:
        case EPERM:
            return Cp("Доступ запрещен."_cp);
        case ENOSPC:
            return Cp("Нет места на диске."_cp);
        case EDQUOT:
            return Cp("Превышена дисковая квота."_cp);
        case EISDIR:
            return Cp("Это папка, а не файл."_cp);
        case ENOTDIR:
            return Cp("Часть пути не является папкой."_cp);
        case EROFS:
            return Cp("Диск защищен от записи."_cp);
        case ENAMETOOLONG:
            return Cp("Слишком длинное имя файла."_cp);
        case EEXIST:
            return Cp("Файл уже существует."_cp);
        case ENOTEMPTY:
            return Cp("Папка не пуста."_cp);
        case ELOOP:
            return Cp("Слишком много символических ссылок в пути."_cp);
        // The per-process and the system-wide limits on open files share one sentence.
        case EMFILE:
        case ENFILE:
            return Cp("Открыто слишком много файлов."_cp);
        case EIO:
            return Cp("Ошибка ввода-вывода."_cp);
        // ETXTBSY, a running program's file opened for writing, is reported like any file held by
        // another program.
        case EBUSY:
        case ETXTBSY:
            return Cp("Файл занят другой программой."_cp);
        case EFBIG:
            return Cp("Файл слишком велик."_cp);
        case EXDEV:
            return Cp("Файлы находятся на разных дисках."_cp);
        case EINVAL:
            return Cp("Недопустимое имя или параметр."_cp);
        case EILSEQ:
            return Cp("Недопустимые символы в имени файла."_cp);
        case ENOMEM:
            return Cp("Недостаточно памяти."_cp);
        case EAGAIN:
            return Cp("Ресурс временно недоступен."_cp);
        case EINTR:
            return Cp("Операция прервана."_cp);
        // A device that is missing and a device or address not present give one sentence.
        case ENODEV:
        case ENXIO:
            return Cp("Устройство не найдено."_cp);
        case EOPNOTSUPP:
            return Cp("Операция не поддерживается."_cp);
        case ETIMEDOUT:
            return Cp("Истекло время ожидания."_cp);
        case ESTALE:
            return Cp("Сетевой файл больше не доступен."_cp);
        case EMLINK:
            return Cp("Слишком много ссылок на файл."_cp);
        case EBADF:
            return Cp("Неверный дескриптор файла."_cp);
        default:
            // An unlisted value of 1234 gives "Системная ошибка 1234.".
            return Cp("Системная ошибка "_cp) + std::to_string(err) + ".";
    }
}
