// KESTRUNIDE: start-up.
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#endif

#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "platform/ErrorGuard.h"
#include "platform/TranslationsQt.h"

namespace {

#ifdef __GLIBC__
// A big module is copied whole now and then (the journal's copy, the
// editor's buffers): megabytes that live for a moment. glibc raises its
// threshold for mapping such blocks after the first is freed, and from then
// on keeps every later one in the heap, so memory grew by tens of megabytes
// per 10 MB module and stayed after its window closed. A fixed threshold
// gives each back to the system when it is freed; but then every copy is
// fresh memory, and its page faults cost more than the copy (twice the CPU
// of an Enter in a 10 MB module). With transparent huge pages a copy takes
// a few faults instead of thousands. glibc asks for them only when its
// tunable says so at start, so the program starts itself once more with it
// set, unless the user set it, the system has no such pages, or a tool that
// follows the program (valgrind) has loaded itself into it.
void UseBigBlocksWell(char** argv) {
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    const char* set = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = set ? set : "";
    if (tunables.find("glibc.malloc.hugetlb") != std::string::npos) return;
    if (const char* preload = std::getenv("LD_PRELOAD"); preload && std::strstr(preload, "vgpreload")) return;
    std::string mode;
    std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), mode);
    if (mode.find("[madvise]") == std::string::npos && mode.find("[always]") == std::string::npos) return;
    const std::string value = tunables.empty() ? "glibc.malloc.hugetlb=1" : tunables + ":glibc.malloc.hugetlb=1";
    if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
    ::execv("/proc/self/exe", argv);
    // It did not start: run as we are.
    if (set)
        ::setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
}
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
#ifdef __GLIBC__
    UseBigBlocksWell(argv);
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
    TSingleInstance instance(TSingleInstance::SocketPath());
    if (instance.HandOver(files)) return 0;
    instance.Listen();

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
