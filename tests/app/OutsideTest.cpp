// The program as the desktop reaches it: files given on the command line or
// by a later start, one program per session, dialogs that start on the
// command's files.

#include <sys/socket.h>
#include <sys/un.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocalServer>
#include <QSignalSpy>
#include <functional>

#include "app/SingleInstance.h"
#include "editor/EditorStatus.h"
#include "platform/Files.h"
#include "tests/app/AppFixture.h"

namespace {

class Outside : public AppTest {
protected:
    // p/p.xml listing main module m.pua and module N.pua (the file is n.pua).
    void MakeProject() {
        Spit(dir.path / "p" / "m.pua", "m\r\n");
        Spit(dir.path / "p" / "n.pua", "n\r\n");
        Spit(dir.path / "p" / "alone.pua", "a\r\n");
        Spit(dir.path / "p" / "p.xml",
             "<project title=\"T\"><file flag=\"main\">m.pua</file>"
             "<file flag=\"module\">N.pua</file></project>");
    }
};

}  // namespace

TEST_F(Outside, FilesFromOutsideOpenTheirProjects) {
    MakeProject();
    // Given before the workspace is back: opened after it.
    ASSERT_TRUE(mainWindow.RestorePending());
    mainWindow.OpenFiles({(dir.path / "p" / "n.pua").string()});
    EXPECT_EQ(ProjectCount(), 0u);
    Run([&] { mainWindow.WindowActivated(); });
    Asked();  // the missing state file
    ASSERT_EQ(ProjectCount(), 1u);
    EXPECT_NE(mainWindow.FindEditorWindow("N.pua", Project(0).number, false), nullptr);

    // A project file already open comes forward; a module no project lists,
    // and a file that is not there, are reported, and the rest still opens.
    mainWindow.OpenFiles({(dir.path / "p" / "alone.pua").string(), (dir.path / "none.xml").string(),
                          (dir.path / "p" / "p.xml").string()});
    const auto asked = Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].rfind(Cp("message: Модуль \""_cp), 0), 0u) << asked[0];
    EXPECT_NE(asked[0].find(Cp("не входит ни в один проект"_cp)), std::string::npos) << asked[0];
    EXPECT_EQ(asked[1].rfind(Cp("error: Не удается открыть файл"_cp), 0), 0u) << asked[1];
    EXPECT_EQ(ProjectCount(), 1u);
}

TEST_F(Outside, ALaterStartHandsItsFilesOver) {
    const QString name = QString::fromStdString((dir.path / "s.socket").string());
    TSingleInstance first(name);
    // Nobody runs yet: nothing is handed over.
    EXPECT_FALSE(first.HandOver({}, 200));
    ASSERT_TRUE(first.Listen());
    QSignalSpy received(&first, &TSingleInstance::filesReceived);
    TSingleInstance second(name);
    const QStringList files{QStringLiteral("/a/проект.xml"), QStringLiteral("/b/c.pua")};
    ASSERT_TRUE(second.HandOver(files));
    ASSERT_TRUE(received.wait(3000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), files);
    // With no files: the running program only comes to the front.
    ASSERT_TRUE(second.HandOver({}));
    ASSERT_TRUE(received.wait(3000));
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());
}

TEST_F(Outside, ASocketLeftByACrashIsTakenOver) {
    const std::string path = (dir.path / "s.socket").string();
    // A bound socket whose program is gone: the file stays, nobody answers.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(path));
    TSingleInstance instance(QString::fromStdString(path));
    EXPECT_FALSE(instance.HandOver({}, 200));
    EXPECT_TRUE(instance.Listen());
    TSingleInstance later(QString::fromStdString(path));
    EXPECT_TRUE(later.HandOver({}));
}

// Two programs meet when they would write one workspace file, whatever
// runtime folder each was given; a folder of another user is never used, and
// a file that is no socket is never deleted.
TEST_F(Outside, TheSocketIsTheUsersAndTheWorkspaceFiles) {
    const QString root = QString::fromStdString(dir.path.string());
    const QString state = QString::fromStdString((dir.path / "cfg" / "last.xml").string());
    qputenv("XDG_RUNTIME_DIR", QByteArray((dir.path / "run1").string().c_str()));
    const QString first = TSingleInstance::SocketPath(state, root);
    qunsetenv("XDG_RUNTIME_DIR");
    const QString second = TSingleInstance::SocketPath(state, root);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);
    EXPECT_NE(TSingleInstance::SocketPath(state + QStringLiteral(".other"), root), first);
    EXPECT_EQ(QFileInfo(first).dir().path(), root + QStringLiteral("/kestrunide-") + QString::number(::getuid()));
    EXPECT_EQ(fs::status(QFileInfo(first).dir().path().toStdString()).permissions() & fs::perms::all,
              fs::perms::owner_all);

    // A regular file where the socket should be stays, and nobody listens.
    Spit(first.toStdString(), "mine");
    TSingleInstance instance(first);
    EXPECT_FALSE(instance.Listen());
    EXPECT_EQ(Slurp(first.toStdString()), "mine");

    // A folder that is a link to somewhere else is not ours.
    const fs::path other = dir.path / "other";
    fs::create_directories(other / "elsewhere");
    fs::create_directory_symlink(other / "elsewhere", other / ("kestrunide-" + std::to_string(::getuid())));
    EXPECT_TRUE(TSingleInstance::SocketPath(state, QString::fromStdString(other.string())).isEmpty());
    // Nor one of another user (only root can make one to try).
    if (::getuid() == 0) {
        const fs::path foreign = dir.path / "foreign";
        fs::create_directories(foreign / "kestrunide-0");
        ASSERT_EQ(::chown((foreign / "kestrunide-0").c_str(), 65534, 65534), 0);
        EXPECT_TRUE(TSingleInstance::SocketPath(state, QString::fromStdString(foreign.string())).isEmpty());
    }
}

// Open project, Add module and Add content each start on their own files,
// in the current project's folder.
TEST_F(Outside, EachDialogStartsOnItsFiles) {
    const TProject& p = New("p");
    Spit(dir.path / "x" / "m.pua", "m\r\n");
    Spit(dir.path / "x" / "pic.png", "png");
    const struct {
        std::function<void()> command;
        const char* answer;
        int filter;
    } cases[] = {
        {[&] { mainWindow.Run("module.add"); }, "m.pua", 1},
        {[&] { mainWindow.Run("content.add"); }, "pic.png", 2},
        {[&] { mainWindow.Run("project.open"); }, "<cancel>", 0},
    };
    for (const auto& c : cases) {
        dialogs.answers = {c.answer == std::string("<cancel>") ? c.answer : (dir.path / "x" / c.answer).string()};
        Run(c.command);
        EXPECT_EQ(dialogs.lastDialog.filterIndex, c.filter) << c.answer;
        EXPECT_EQ(dialogs.lastDialog.initialDir, p.dir) << c.answer;
    }
    EXPECT_NE(Module(p, "m.pua"), nullptr);
    EXPECT_NE(p.File("pic.png"), nullptr);
    EXPECT_EQ(mainWindow.OpenDialog().filter.rfind(Cp("KESTRUN Проект|"_cp), 0), 0u);
}

// The code page is shown while there is a text to have one.
TEST_F(Outside, TheCodePageShowsWithAText) {
    mainWindow.show();
    EXPECT_FALSE(mainWindow.Status().codePageLabel->isVisible());
    New("p");
    QApplication::processEvents();
    EXPECT_TRUE(mainWindow.Status().codePageLabel->isVisible());
    mainWindow.CloseAllEditors();
    QApplication::processEvents();
    EXPECT_FALSE(mainWindow.Status().codePageLabel->isVisible());
}
