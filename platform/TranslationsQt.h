#pragma once
// The toolkit's own texts in Russian: the buttons of message boxes, the file
// and folder dialogs, the context menus of text fields and of the editor.

#include <QTranslator>

class QCoreApplication;

// Qt's Russian catalogue (package qt6-translations-l10n) and our texts for
// the editor component, which ships none, installed into the application;
// the default locale becomes Russian. False when Qt's catalogue is missing
// (the toolkit then speaks English; the program still runs).
bool InstallRussianTranslations(QCoreApplication& app);

// The editor component's context menu in Russian.
class TEditorMenuTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
