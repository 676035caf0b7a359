// KESTRUNIDE: start-up.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <iostream>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "platform/ErrorGuard.h"
#include "platform/TranslationsQt.h"
#include "spelling/ProjectCheck.h"

namespace {

#ifdef __GLIBC__
// A big module is copied whole now and then (opening it, the editor's
// buffers, a whole recovery copy): megabytes that live for a moment. glibc
// raises its threshold for mapping such blocks after the first is freed, and
// from then on keeps every later one in the heap, so memory grew by tens of
// megabytes per 10 MB module and stayed after its window closed. A fixed
// threshold gives each back to the system when it is freed. (Each new one
// then costs page faults: the launcher, Launcher.cpp, asks for huge pages.)
void UseBigBlocksWell() { mallopt(M_MMAP_THRESHOLD, 256 * 1024); }
#endif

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
    // `kestrunide --check PROJECT.xml`: a report, without a window or a display.
    if (argc > 1 && std::string(argv[1]) == "--check")
        return RunCheckCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
#ifdef __GLIBC__
    UseBigBlocksWell();
#endif
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("KESTRUNIDE"));
    TApplication::setDesktopFileName(QStringLiteral("kestrunide"));
    TApplication::setWindowIcon(TMainWindow::ProgramIcon());
    // Without Qt's catalogue the toolkit's buttons stay English; the program
    // runs all the same.
    InstallRussianTranslations(app);

    // `kestrunide FILE...`: project files, or modules of a project.
    QStringList files;
    for (const QString& arg : TApplication::arguments().mid(1)) files << QFileInfo(arg).absoluteFilePath();
    // Two programs writing one workspace file would drop each other's
    // projects from it: the one socket is the workspace file's.
    const std::string stateFile =
        StateFilePath(QCoreApplication::applicationDirPath().toStdString(),
                      QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());
    const QString socket = TSingleInstance::SocketPath(QString::fromStdString(stateFile));
    TSingleInstance instance(socket);
    if (!socket.isEmpty() && instance.HandOver(files)) return 0;
    if (!socket.isEmpty()) instance.Listen();

    TMainWindow mainWindow;
    app.dialogs = &mainWindow.Dialogs();
    mainWindow.CreatePropertiesDialog();
    auto open = [&mainWindow](const QStringList& paths) {
        std::vector<std::string> list;
        for (const QString& p : paths) list.push_back(p.toStdString());
        mainWindow.OpenFiles(list);
    };
    QObject::connect(&instance, &TSingleInstance::filesReceived, &mainWindow, [&](const QStringList& paths) {
        // The running program comes to the front for the later start.
        if (mainWindow.isMinimized()) mainWindow.showNormal();
        mainWindow.raise();
        mainWindow.activateWindow();
        open(paths);
    });
    mainWindow.show();
    if (!files.isEmpty()) open(files);
    return app.exec();
}
