// The main window as a desktop program: where it comes back, its caption and
// icon, the properties dialog ending with it, which editor window comes to the
// front, and the date a new project is named after.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>

#include "AppFixture.h"
#include "app/WindowPlacement.h"

namespace {

using Desktop = AppTest;

TEST(WindowPlacement, AStoredPlaceOffEveryScreenComesOntoTheNearest) {
    const QList<QRect> two = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 984)};
    struct Case {
        const char* name;
        QRect stored;
        QRect expected;
    };
    const Case cases[] = {
        {"on the first", QRect(192, 125, 870, 640), QRect(192, 125, 870, 640)},
        {"across both", QRect(1500, 100, 870, 640), QRect(1500, 100, 870, 640)},
        {"top edge just on", QRect(-800, 1000, 870, 640), QRect(-800, 1000, 870, 640)},
        {"right of the second", QRect(4000, 200, 870, 640), QRect(3200 - 870, 200, 870, 640)},
        {"above", QRect(100, -700, 870, 640), QRect(100, 0, 870, 640)},
        {"title bar above the screen", QRect(100, -5, 870, 640), QRect(100, 0, 870, 640)},
        {"below the second", QRect(2000, 990, 870, 640), QRect(2000, 984 - 640, 870, 640)},
        {"left and larger than any", QRect(-5000, 10, 3000, 2000), QRect(0, 0, 1920, 1040)},
        {"only a sliver on screen", QRect(1900, 1035, 870, 640), QRect(1920 - 870, 1040 - 640, 870, 640)},
        {"title bar on screen, larger than both", QRect(1, 0, 32767, 32767), QRect(0, 0, 1920, 1040)},
    };
    for (const auto& c : cases) EXPECT_EQ(FitOntoScreens(c.stored, two), c.expected) << c.name;
    EXPECT_EQ(FitOntoScreens(QRect(-9000, 5, 10, 10), {}), QRect(-9000, 5, 10, 10));
}

// What the state file stores of the main window is what it restores: no
// creeping from one start to the next.
TEST_F(Desktop, TheMainWindowComesBackWhereItWas) {
    mainWindow.show();
    QApplication::processEvents();
    const QRect placed(150, 120, 700, 500);
    mainWindow.setGeometry(placed);
    mainWindow.Splitter()->setSizes({150, 550});
    mainWindow.WriteStateFile(mainWindow.StateFilePath());
    for (int start = 0; start < 3; ++start) {
        TScriptedDialogs d;
        TMainWindow again(&d);
        again.SetStateFilePath(mainWindow.StateFilePath());
        again.show();
        Guard(d, [&] { again.ReadStateFile(again.StateFilePath()); });
        EXPECT_TRUE(d.asked.empty());
        EXPECT_EQ(again.geometry(), placed) << start;
        EXPECT_EQ(again.Splitter()->sizes().value(0), 150);
        again.WriteStateFile(again.StateFilePath());
    }
    Spit(mainWindow.StateFilePath(),
         "<state><mainwindow left=\"-7000\" top=\"-3000\" width=\"700\" height=\"500\"/></state>");
    TMainWindow lost(&dialogs);
    lost.show();
    lost.ReadStateFile(mainWindow.StateFilePath());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(lost.geometry().topLeft())) << lost.geometry().x() << "," << lost.geometry().y();
}

// A state file's numbers may be any integers: the window still comes up on
// the screen, whole, and no sum of them overflows.
TEST_F(Desktop, ExtremeNumbersInTheStateFileLeaveTheWindowOnScreen) {
    const char* places[] = {
        "width=\"2147483647\" left=\"1\"",
        "width=\"2147483647\" height=\"2147483647\" left=\"2147483647\" top=\"2147483647\" leftside=\"2147483647\"",
        "width=\"-2147483648\" height=\"0\" left=\"-2147483648\" top=\"-2147483648\" leftside=\"-2147483648\" "
        "state=\"-1\"",
        "width=\"700\" height=\"500\" state=\"2147483647\"",
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const char* place : places) {
        Spit(mainWindow.StateFilePath(), std::string("<state><mainwindow ") + place + "/></state>");
        TScriptedDialogs d;
        TMainWindow restored(&d);
        restored.SetStateFilePath(mainWindow.StateFilePath());
        restored.show();
        Guard(d, [&] { restored.ReadStateFile(mainWindow.StateFilePath()); });
        QApplication::processEvents();
        EXPECT_TRUE(d.asked.empty()) << place << ": " << (d.asked.empty() ? "" : d.asked[0]);
        EXPECT_TRUE(screen.contains(restored.geometry())) << place;
        EXPECT_FALSE(restored.isMinimized() || restored.isMaximized()) << place;
        for (int size : restored.Splitter()->sizes()) EXPECT_GE(size, 0) << place;
    }
}

// The caption names the front module and its project (module names repeat
// across projects), however the frame of a maximised window writes into it;
// the tree selects the front module.
TEST_F(Desktop, CaptionNamesTheFrontModuleAndIconStaysTheProgramsOwn) {
    mainWindow.show();
    EXPECT_EQ(mainWindow.windowTitle(), QStringLiteral("KESTRUNIDE"));
    New("p");
    Ws().SetTitle(1, Cp("Один"_cp));
    New("q");
    Ws().SetTitle(2, Cp("Два"_cp));
    TEditorWindow* w = mainWindow.FindEditorWindow(kNew, 1, false);
    ASSERT_NE(w, nullptr);
    mainWindow.EditorArea()->setActiveSubWindow(w);
    w->showMaximized();
    QApplication::processEvents();
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(mainWindow.windowTitle(), QStringLiteral("новый.pua — Один — KESTRUNIDE"));
    EXPECT_EQ(mainWindow.ProjectTreeWidget()->currentItem(), FileNode(Project(0), kNew));
    EXPECT_EQ(Ws().CurrentNumber(), 1);
    w->showNormal();
    w->showMaximized();
    mainWindow.EditorArea()->setActiveSubWindow(mainWindow.FindEditorWindow(kNew, 2, false));
    QApplication::processEvents();
    EXPECT_EQ(mainWindow.windowTitle(), QStringLiteral("новый.pua — Два — KESTRUNIDE"));
    EXPECT_EQ(mainWindow.ProjectTreeWidget()->currentItem(), FileNode(Project(1), kNew));
    mainWindow.CloseAllEditors();
    QApplication::processEvents();
    EXPECT_EQ(mainWindow.windowTitle(), QStringLiteral("KESTRUNIDE"));
    const QIcon icon = TMainWindow::ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes().size(), 6);
    EXPECT_EQ(mainWindow.windowIcon().pixmap(16).toImage(), icon.pixmap(16).toImage());
    EXPECT_EQ(w->windowIcon().pixmap(16).toImage(), icon.pixmap(16).toImage());
}

// The dialog belongs to the main window: closing the main window ends the
// program even while the dialog is open.
TEST_F(Desktop, ThePropertiesDialogEndsWithTheMainWindow) {
    TScriptedDialogs d;
    auto own = std::make_unique<TMainWindow>(&d);
    own->SetStateFilePath((dir.path / "own.xml").string());
    TPropertiesDialog* dialog = own->CreatePropertiesDialog();
    EXPECT_EQ(dialog->parentWidget(), own.get());
    own->show();
    TProjectInfo info;
    info.number = 1;
    info.title = "A";
    own->Workspace().AddProject(info);
    own->SetCurrentProject(1);
    own->ShowProperties();
    ASSERT_TRUE(dialog->isVisible());
    // The program's event loop ends when the main window closes, or never;
    // the watchdog tells the two apart.
    QTimer::singleShot(0, own.get(), [&] { own->close(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(own->isVisible());
    EXPECT_FALSE(dialog->isVisible());
}

// Closing the front editor window brings the most recently activated of the
// others to the front, and its project and module become current.
TEST_F(Desktop, ClosingTheFrontWindowBringsTheMostRecentOne) {
    mainWindow.show();
    New("a");  // project 1, window новый.pua/1
    New("b");  // project 2, window новый.pua/2
    dialogs.answers = {"m.pua"};
    Run([&] { mainWindow.Run("module.create"); });  // in project 2
    mainWindow.OpenModule("m.pua", 2);
    // Activated: b's новый, then a's новый, then b's m.pua (front).
    mainWindow.FindEditorWindow(kNew, 2, false);
    mainWindow.FindEditorWindow(kNew, 1, false);
    mainWindow.FindEditorWindow("m.pua", 2, false);
    QApplication::processEvents();
    EXPECT_EQ(Windows(), (std::vector<std::string>{"m.pua/2", kNew + "/1", kNew + "/2"}));
    mainWindow.FindEditorWindow("m.pua", 2, false)->close();
    QApplication::processEvents();
    ASSERT_EQ(Windows().size(), 2u);
    EXPECT_EQ(Windows().front(), kNew + "/1");
    EXPECT_EQ(mainWindow.EditorArea()->activeSubWindow(), mainWindow.FindEditorWindow(kNew, 1, false));
    EXPECT_EQ(Ws().CurrentNumber(), 1);
    EXPECT_EQ(Project(0).node, kNew);
    EXPECT_TRUE(RootNode(Project(0))->font(0).bold());
    EXPECT_FALSE(RootNode(Project(1))->font(0).bold());

    mainWindow.FindEditorWindow(kNew, 1, false)->close();
    QApplication::processEvents();
    EXPECT_EQ(Windows(), (std::vector<std::string>{kNew + "/2"}));
    EXPECT_EQ(Ws().CurrentNumber(), 2);
    EXPECT_EQ(Project(1).node, kNew);
}

// A double click opens the module of the project that was clicked, also when
// another project has the same title.
TEST_F(Desktop, DoubleClickOpensTheClickedProjectsModule) {
    New("a");
    New("b");
    dialogs.answers = {"m.pua"};
    Run([&] { mainWindow.Run("module.create"); });  // only project 2 has it
    Asked();
    mainWindow.Editors().CloseAllEditors();
    QApplication::processEvents();
    ASSERT_EQ(Project(0).title, Project(1).title);
    mainWindow.SetCurrentProject(1);
    mainWindow.ProjectTreeWidget()->clearSelection();
    FileNode(Project(1), kNew)->setSelected(true);  // новый.pua of project 2
    Run([&] { mainWindow.TreeDoubleClicked(); });
    EXPECT_EQ(Ws().CurrentNumber(), 2);
    EXPECT_EQ(Windows(), (std::vector<std::string>{kNew + "/2"}));
    mainWindow.ProjectTreeWidget()->clearSelection();
    FileNode(Project(1), "m.pua")->setSelected(true);
    Run([&] { mainWindow.TreeDoubleClicked(); });
    EXPECT_EQ(Windows().front(), "m.pua/2");
    EXPECT_TRUE(Asked().empty());
}

TEST(RussianDate, ShortDateIsTheRussianOneWhateverTheLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TMainWindow::RussianShortDate(QDate(2026, 12, 14)), QStringLiteral("14.12.2026"));
    EXPECT_EQ(TMainWindow::RussianShortDate(QDate(2027, 1, 5)), QStringLiteral("05.01.2027"));
    QLocale::setDefault(before);
}

}  // namespace

// "Окна" lists the open windows with their projects, the front one checked;
// "Вид" switches to tabs and zooms every editor; both switches are kept.
TEST_F(Desktop, WindowsAndViewMenus) {
    mainWindow.show();
    New("p");
    Ws().SetTitle(1, Cp("Один"_cp));
    New("q");
    Ws().SetTitle(2, Cp("Два"_cp));
    QApplication::processEvents();
    QMenu* windows = mainWindow.Menu("windows");
    emit windows->aboutToShow();
    QStringList listed;
    QString checked;
    for (QAction* a : windows->actions())
        if (a->text().contains(QStringLiteral(" — "))) {
            listed << a->text();
            if (a->isChecked()) checked = a->text();
        }
    // The front window first, as the windows lie.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("&1 новый.pua — Два"), QStringLiteral("&2 новый.pua — Один")}));
    EXPECT_EQ(checked, QStringLiteral("&1 новый.pua — Два"));
    windows->actions().back()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(mainWindow.EditorArea()->currentSubWindow(), mainWindow.FindEditorWindow(kNew, 1, false));

    mainWindow.Action("view.tabs")->trigger();
    EXPECT_EQ(mainWindow.EditorArea()->viewMode(), QMdiArea::TabbedView);
    mainWindow.Action("view.zoomIn")->trigger();
    mainWindow.Action("view.zoomIn")->trigger();
    for (TEditorWindow* w : mainWindow.Editors().Windows())
        EXPECT_EQ(w->editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM), 2);
    mainWindow.Action("view.zoomReset")->trigger();
    EXPECT_EQ(mainWindow.Editors().Windows()[0]->editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM), 0);
    mainWindow.WriteStateFile(mainWindow.StateFilePath());
    EXPECT_NE(Slurp(mainWindow.StateFilePath()).find("tabs=\"1\""), std::string::npos);
}

// In tabs, each tab names its module and project.
TEST_F(Desktop, TabsNameModuleAndProject) {
    mainWindow.show();
    New("p");
    Ws().SetTitle(1, Cp("Один"_cp));
    New("q");
    Ws().SetTitle(2, Cp("Два & Ко"_cp));
    mainWindow.Action("view.tabs")->trigger();
    QApplication::processEvents();
    auto* tabs = mainWindow.EditorArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    texts.sort();
    // An "&" of a title stays a letter.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("новый.pua — Два && Ко"), QStringLiteral("новый.pua — Один")}));
    EXPECT_TRUE(tabs->tabsClosable());
}
