/*
 * Supplies Russian texts for the editor's context menu through a translator of its own, and loads
 * Qt's Russian catalogue. Both translators are children of the application, which owns them.
 */
#include "platform/TranslationsQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <cstring>

QString TEditorMenuTranslator::translate(const char* context, const char* sourceText, const char*, int) const {
    // An empty result means no translation, so Qt asks the other installed translators and
    // otherwise keeps the source text.
    if (!context || !sourceText || std::strcmp(context, "QsciScintilla") != 0) return {};
    static const struct {
        const char* source;
        const char* russian;
    } kTexts[] = {
        {"&Undo", "&Отменить"},  {"&Redo", "&Повторить"}, {"Cu&t", "&Вырезать"},          {"&Copy", "&Копировать"},
        {"&Paste", "Вст&авить"}, {"Delete", "Удалить"},   {"Select All", "Выделить все"},
    };
    for (const auto& t : kTexts)
        if (std::strcmp(sourceText, t.source) == 0) return QString::fromUtf8(t.russian);
    return {};
}

bool InstallRussianTranslations(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    app.installTranslator(new TEditorMenuTranslator(&app));
    auto* qt = new QTranslator(&app);
    // When the catalogue is missing, its translator is deleted at once instead of being left
    // installed empty; the editor translator stays installed.
    if (!qt->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    app.installTranslator(qt);
    return true;
}
