// KESTRUNIDE: start-up.
#include <QApplication>

#include "app/MainWindow.h"
#include "platform/ErrorGuard.h"
#include "platform/TranslationsQt.h"

namespace {

// The last net under the program's own guards: whatever escapes a handler is
// shown like any other error instead of ending the program.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    TDialogs* dialogs = nullptr;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            if (dialogs) ShowCurrentError(*dialogs);
            return false;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("KESTRUNIDE"));
    TApplication::setDesktopFileName(QStringLiteral("kestrunide"));
    TApplication::setWindowIcon(TMainWindow::ProgramIcon());
    // Without Qt's catalogue the toolkit's buttons stay English; the program
    // runs all the same.
    InstallRussianTranslations(app);
    TMainWindow mainWindow;
    app.dialogs = &mainWindow.Dialogs();
    mainWindow.CreatePropertiesDialog();
    mainWindow.show();
    return app.exec();
}
