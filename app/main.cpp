// KESTRUNIDE: start-up.
#include <QApplication>

#include "app/MainWindow.h"
#include "dialogs/PropertiesDialog.h"
#include "platform/ErrorGuard.h"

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
    TMainWindow mainWindow;
    app.dialogs = &mainWindow.Dialogs();
    TPropertiesDialog propertiesDialog;
    mainWindow.AttachPropertiesDialog(&propertiesDialog);
    mainWindow.show();
    return app.exec();
}
