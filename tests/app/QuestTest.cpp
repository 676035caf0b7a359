// The quest panels in the main window: status bar, outline, go to
// declaration and find in project, driven by real key events offscreen.

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <tuple>

#include "AppFixture.h"
#include "workspace/ProjectFile.h"

namespace {

class Quest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        fs::copy(Kitchen(), dir.path / "k", fs::copy_options::recursive);
        mainWindow.resize(1000, 700);
        mainWindow.show();
        mainWindow.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
        QApplication::processEvents();
        Run([&] { ReadProjectFile(mainWindow.Host(), (dir.path / "k" / "квест.xml").string(), true); });
        QApplication::processEvents();
    }

    TEditorWindow* Front() { return qobject_cast<TEditorWindow*>(mainWindow.EditorArea()->currentSubWindow()); }

    // Types text into a widget as the user would, Enter included (QTest's
    // own typing knows ASCII only).
    static void TypeInto(QWidget* target, const QString& text) {
        for (QChar c : text) {
            if (c == QLatin1Char('\n')) {
                QTest::keyClick(target, Qt::Key_Return);
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
        QApplication::processEvents();
    }
    void Type(const QString& text) { TypeInto(Front()->editor, text); }
    // The outline follows an Enter once typing pauses.
    void WaitForTheOutline() {
        for (int i = 0; i < 500 && mainWindow.Outline().RefreshPending(); ++i) QTest::qWait(10);
        ASSERT_FALSE(mainWindow.Outline().RefreshPending());
    }

    // The outline's entries as "module/entry" lines.
    std::vector<std::string> OutlineEntries() {
        std::vector<std::string> out;
        QTreeWidget* t = mainWindow.Outline().entryTree;
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            for (int k = 0; k < t->topLevelItem(i)->childCount(); ++k)
                out.push_back(
                    (t->topLevelItem(i)->text(0) + "/" + t->topLevelItem(i)->child(k)->text(0)).toStdString());
        return out;
    }

    QTreeWidgetItem* OutlineItem(const QString& text) {
        auto found = mainWindow.Outline().entryTree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
};

TEST_F(Quest, StatusBarShowsCaretCodePageAndChange) {
    TEditorWindow* w = Front();
    ASSERT_TRUE(w);
    EXPECT_EQ(mainWindow.Status().codePageLabel->text(), QStringLiteral("Windows-1251"));
    EXPECT_EQ(mainWindow.Status().modifiedLabel->text(), QString());
    w->editor->SetCaretXY(4, 0);
    QApplication::processEvents();
    EXPECT_EQ(mainWindow.Status().positionLabel->text(), QStringLiteral("Строка 4, столбец 1"));
    QTest::keyClick(w->editor, Qt::Key_End);
    Type(QStringLiteral("ж"));
    EXPECT_EQ(mainWindow.Status().positionLabel->text(), QStringLiteral("Строка 4, столбец 9"));
    EXPECT_EQ(mainWindow.Status().modifiedLabel->text(), QStringLiteral("Изменён"));
    // Saving takes the text: the flag goes.
    mainWindow.Action("project.save")->trigger();
    EXPECT_FALSE(w->Edited());
    EXPECT_EQ(mainWindow.Status().modifiedLabel->text(), QString());
}

// The panels follow the text once typing pauses, without an Enter, after
// Replace All, and when a window with unsaved text closes.
TEST_F(Quest, PanelsFollowTheTextAtAPause) {
    TEditorWindow* w = Front();
    auto warnings = [&] {
        QTreeWidgetItem* list = OutlineItem(QStringLiteral("Предупреждения"));
        return list ? list->childCount() : 0;
    };
    QTest::keyClick(w->editor, Qt::Key_End, Qt::ControlModifier);
    Type(QStringLiteral("\nbtn(\"погребок\", \"x\")"));
    WaitForTheOutline();
    EXPECT_EQ(warnings(), 1);
    // Replace All mends it.
    mainWindow.Action("find.replace")->trigger();
    TReplaceDialog& replace = *mainWindow.FindAndReplace().replaceDialog;
    replace.SetFindText(QStringLiteral("погребок"));
    replace.SetReplaceText(QStringLiteral("кухня"));
    replace.replaceAllButton->click();
    replace.hide();
    WaitForTheOutline();
    EXPECT_EQ(warnings(), 0);
    // Broken again, and the window closed without keeping the text.
    Type(QStringLiteral("\nbtn(\"чердак\", \"x\")"));
    WaitForTheOutline();
    EXPECT_EQ(warnings(), 1);
    dialogs.answers = {"no"};
    w->close();
    QApplication::processEvents();
    WaitForTheOutline();
    EXPECT_EQ(warnings(), 0);
}

// Words typed in prose change nothing the outline shows: after the pause it
// stays as it was built, its items untouched; a room typed rebuilds it.
TEST_F(Quest, TypingThatDeclaresNothingKeepsTheOutline) {
    TEditorWindow* w = Front();
    w->editor->SetCaretXY(0, 3);  // in the first line's comment
    Type(QStringLiteral("x"));
    WaitForTheOutline();
    // A mark on an item: a rebuilt outline has new items without it.
    constexpr int kMark = Qt::UserRole + 99;
    auto marked = [&] {
        QTreeWidgetItem* item = OutlineItem(QStringLiteral(":начало"));
        return item && item->data(0, kMark).toBool();
    };
    ASSERT_TRUE(OutlineItem(QStringLiteral(":начало")));
    OutlineItem(QStringLiteral(":начало"))->setData(0, kMark, true);
    Type(QStringLiteral("слово "));
    WaitForTheOutline();
    EXPECT_TRUE(marked());
    QTest::keyClick(w->editor, Qt::Key_End, Qt::ControlModifier);
    Type(QStringLiteral("\n:чердак"));
    WaitForTheOutline();
    EXPECT_TRUE(OutlineItem(QStringLiteral(":чердак")));
    EXPECT_FALSE(marked());
}

TEST_F(Quest, OutlineFollowsTheEditorsTextAtEnterAndFilters) {
    const auto entries = OutlineEntries();
    // Rooms of modules without a window are there too.
    for (const char* e :
         {"главный.pua/:начало", "главный.pua/:улица", "комнаты.pua/:кухня", "комнаты.pua/:холодильник"})
        EXPECT_NE(std::find(entries.begin(), entries.end(), e), entries.end()) << e;
    EXPECT_FALSE(OutlineItem(QStringLiteral("Предупреждения")));

    // A new room and a misspelt location, typed and not saved.
    TEditorWindow* w = Front();
    QTest::keyClick(w->editor, Qt::Key_End, Qt::ControlModifier);
    Type(QStringLiteral("\n:погреб\nbtn(\"кухнЯ\", \"Наверх\")\n"));
    WaitForTheOutline();
    EXPECT_TRUE(OutlineItem(QStringLiteral(":погреб")));
    QTreeWidgetItem* warnings = OutlineItem(QStringLiteral("Предупреждения"));
    ASSERT_TRUE(warnings);
    ASSERT_EQ(warnings->childCount(), 1);
    const std::string warning = warnings->child(0)->text(0).toStdString();
    EXPECT_EQ(warning, "главный.pua:16: Нет комнаты \"кухнЯ\"");

    // A { comment opened above the call, with no Enter, turns the room and
    // the call below it into comment; taking the { back brings them back.
    w->editor->SetCaretXY(15, 0);
    Type(QStringLiteral("{"));
    WaitForTheOutline();
    EXPECT_FALSE(OutlineItem(QStringLiteral(":погреб")));
    EXPECT_FALSE(OutlineItem(QStringLiteral("Предупреждения")));
    QTest::keyClick(w->editor, Qt::Key_Backspace);
    WaitForTheOutline();
    EXPECT_TRUE(OutlineItem(QStringLiteral(":погреб")));
    ASSERT_TRUE(OutlineItem(QStringLiteral("Предупреждения")));
    warnings = OutlineItem(QStringLiteral("Предупреждения"));

    // The filter rebuilds the list.
    mainWindow.Outline().filterEdit->setText(QStringLiteral("ХОЛОД"));
    EXPECT_EQ(OutlineEntries(), (std::vector<std::string>{"комнаты.pua/:холодильник", "Предупреждения/" + warning}));

    // Activating an entry opens its module at its line, like a double click.
    mainWindow.Outline().ActivateItem(OutlineItem(QStringLiteral(":холодильник")));
    ASSERT_EQ(Front()->Caption(), Cp("комнаты.pua"_cp));
    int line = 0, column = 0;
    Front()->editor->CaretXY(line, column);
    EXPECT_EQ(line, 13);
    QApplication::processEvents();
    EXPECT_EQ(mainWindow.Status().positionLabel->text(), QStringLiteral("Строка 13, столбец 1"));

    // Closing the project empties the outline.
    dialogs.answers = {"no", "no"};
    mainWindow.Run("tree.closeProject");
    QApplication::processEvents();
    mainWindow.Outline().filterEdit->clear();
    EXPECT_TRUE(OutlineEntries().empty());
}

TEST_F(Quest, ALongOutlineShowsItsModulesFoldedUntilUnfolded) {
    const TProjectItem* module = Ws().FindModule(Ws().CurrentNumber(), Cp("комнаты.pua"_cp));
    ASSERT_NE(module, nullptr);
    TStringList more;
    for (std::size_t k = 0; k <= TOutlinePanel::kUnfoldedEntries; ++k) more.push_back(":r" + std::to_string(k));
    Ws().SpliceText(*module, module->lines.size(), 0, std::move(more));
    mainWindow.Outline().Refresh();
    QTreeWidget* t = mainWindow.Outline().entryTree;
    ASSERT_EQ(t->topLevelItemCount(), 3);  // the main module, lib\util.pua, комнаты.pua
    QTreeWidgetItem* rooms = t->topLevelItem(2);
    EXPECT_EQ(rooms->text(0), QStringLiteral("комнаты.pua"));
    EXPECT_FALSE(rooms->isExpanded());
    EXPECT_EQ(rooms->childCount(), 0);
    t->expandItem(rooms);
    EXPECT_EQ(rooms->childCount(), int(TOutlinePanel::kUnfoldedEntries) + 1 + 3);
    EXPECT_EQ(rooms->child(3)->text(0), QStringLiteral(":r0"));
    // A filter that leaves few entries unfolds them again.
    mainWindow.Outline().filterEdit->setText(QStringLiteral("r20"));
    ASSERT_EQ(t->topLevelItemCount(), 1);
    EXPECT_TRUE(t->topLevelItem(0)->isExpanded());
    EXPECT_EQ(t->topLevelItem(0)->childCount(), 12);  // r20, r200 … r209, r2000
}

TEST_F(Quest, F12AndCtrlClickGoToTheRoomWithoutASecondWindow) {
    TEditorWindow* main = Front();
    // On "кухня" of btn("кухня", "Войти на кухню").
    main->editor->SetCaretXY(8, 6);
    QTest::keyClick(main->editor, Qt::Key_F12);
    ASSERT_EQ(Front()->Caption(), Cp("комнаты.pua"_cp));
    int line = -1, column = -1;
    Front()->editor->CaretXY(line, column);
    EXPECT_EQ(line, 0);

    // proc("кухня") in the same module, with the mouse.
    TSynEdit* rooms = Front()->editor;
    const long pos = rooms->SendScintilla(QsciScintilla::SCI_FINDCOLUMN, 11, 7);
    const int x = int(rooms->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = int(rooms->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos));
    rooms->SetCaretXY(5, 0);
    QTest::mouseClick(rooms->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(x + 2, y + 5));
    rooms->CaretXY(line, column);
    EXPECT_EQ(line, 0);

    // Back to the main module's room "улица": the open window is reused.
    Front()->editor->SetCaretXY(8, 0);
    QTest::keyClick(Front()->editor, Qt::Key_End, Qt::ControlModifier);
    Type(QStringLiteral("\nbtn(\"улица\", \"x\")"));
    Front()->editor->SetCaretXY(Front()->editor->lines() - 1, 7);
    QTest::keyClick(Front()->editor, Qt::Key_F12);
    EXPECT_EQ(Front(), main);
    EXPECT_EQ(mainWindow.Editors().Windows().size(), 2u);
    Front()->editor->CaretXY(line, column);
    EXPECT_EQ(line, 11);

    // A name that declares nothing leaves everything as it was, and the
    // status bar says so.
    main->editor->SetCaretXY(5, 1);  // cls()
    QTest::keyClick(main->editor, Qt::Key_F12);
    EXPECT_EQ(Front(), main);
    main->editor->CaretXY(line, column);
    EXPECT_EQ(line, 5);
    EXPECT_EQ(mainWindow.statusBar()->currentMessage(), QStringLiteral("Объявление \"cls\" не найдено"));

    // Alt+Left goes back through the places the jumps left, Alt+Right
    // forward again.
    const std::vector<std::tuple<Qt::Key, std::string, int, int>> steps = {
        {Qt::Key_Left, Cp("комнаты.pua"_cp), 19, 7},  // where the last F12 was pressed
        {Qt::Key_Left, Cp("комнаты.pua"_cp), 11, 7},  // the Ctrl+click
        {Qt::Key_Left, Cp("главный.pua"_cp), 8, 6},   // the first F12
        {Qt::Key_Right, Cp("комнаты.pua"_cp), 11, 7},
    };
    for (const auto& [key, module, atLine, atColumn] : steps) {
        QTest::keyClick(Front()->editor, key, Qt::AltModifier);
        Front()->editor->CaretXY(line, column);
        EXPECT_EQ(Front()->Caption(), module) << atLine;
        EXPECT_EQ(line, atLine);
        EXPECT_EQ(column, atColumn);
    }
}

TEST_F(Quest, FindInProjectListsHitsOfEveryModuleAndJumps) {
    TEditorWindow* main = Front();
    // Unsaved text counts; a module without a window is read from its entry.
    QTest::keyClick(main->editor, Qt::Key_End, Qt::ControlModifier);
    Type(QStringLiteral("\n-- холодильник"));
    QTest::keyClick(main->editor, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    TProjectSearch& search = mainWindow.ProjectSearch();
    ASSERT_TRUE(search.isVisible());
    EXPECT_TRUE(search.findEdit->hasFocus());
    TypeInto(search.findEdit, QStringLiteral("холодильник"));
    QTest::keyClick(search.findEdit, Qt::Key_Return);
    for (int i = 0; i < 100 && search.Running(); ++i) QApplication::processEvents();
    ASSERT_FALSE(search.Running());
    QStringList results;
    for (int i = 0; i < search.ResultCount(); ++i) results << search.ResultText(i);
    // One numbering everywhere: the hit's number is what the gutter shows on
    // its line, and the switch renumbers the results, the gutter and the
    // status bar at once.
    auto gutter = [&](long line) {
        char text[32] = {};
        main->editor->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, line, text);
        return std::string(text);
    };
    EXPECT_EQ(gutter(15), "15");
    mainWindow.Action("view.linesFromOne")->trigger();
    EXPECT_EQ(search.ResultText(0), QStringLiteral("главный.pua:16:-- холодильник"));
    QApplication::processEvents();
    EXPECT_EQ(gutter(15), "16");
    EXPECT_TRUE(mainWindow.Status().positionLabel->text().startsWith(QStringLiteral("Строка 16,")));
    mainWindow.WriteStateFile(mainWindow.StateFilePath());
    EXPECT_NE(Slurp(mainWindow.StateFilePath()).find("firstline=\"1\""), std::string::npos);
    mainWindow.Action("view.linesFromOne")->trigger();
    results.clear();
    for (int i = 0; i < search.ResultCount(); ++i) results << search.ResultText(i);
    EXPECT_EQ(results, (QStringList{QStringLiteral("главный.pua:15:-- холодильник"),
                                    QStringLiteral("комнаты.pua:2:pln('На столе лежит нож, в углу — холодильник.')"),
                                    QStringLiteral("комнаты.pua:6:btn(\"холодильник\", \"Открыть холодильник\")"),
                                    QStringLiteral("комнаты.pua:13::холодильник"),
                                    QStringLiteral("комнаты.pua:15:{ холодильник пуст,")}))
        << results.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(search.summaryLabel->text(), QStringLiteral("Найдено строк: 5"));

    search.ActivateResult(3);
    ASSERT_EQ(Front()->Caption(), Cp("комнаты.pua"_cp));
    EXPECT_EQ(Front()->editor->selectedText(), QStringLiteral("холодильник"));
    EXPECT_EQ(mainWindow.Editors().Windows().size(), 2u);

    // The whole-word option looks for the text between blanks, as Find does.
    search.wholeWordBox->setChecked(true);
    search.findEdit->setText(QStringLiteral("холодильник"));
    search.Start();
    search.Cancel();  // cancelled at once: the first step's results stay
    EXPECT_FALSE(search.Running());
    EXPECT_TRUE(search.summaryLabel->text().startsWith(QStringLiteral("Поиск")) ||
                search.summaryLabel->text().startsWith(QStringLiteral("Найдено")));
    search.findEdit->clear();
    search.Start();
    EXPECT_EQ(search.ResultCount(), 0);
    EXPECT_EQ(search.summaryLabel->text(), QStringLiteral("Нечего искать"));
}

TEST_F(Quest, RoomMapDrawsBrokenLocationsRedAndOpensRooms) {
    if (QStandardPaths::findExecutable(QStringLiteral("dot")).isEmpty())
        GTEST_SKIP() << "Graphviz's dot is not installed";
    TRoomMapPanel& map = mainWindow.RoomMap();
    QTest::keyClick(Front()->editor, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(map.isVisible());
    map.setFloating(true);
    map.view->setMinimumSize(600, 400);
    map.adjustSize();
    auto waitLayout = [&] {
        for (int i = 0; i < 500 && map.Laying(); ++i) QTest::qWait(10);
        QApplication::processEvents();
    };
    waitLayout();
    auto redPixels = [&] {
        const QImage shot = map.view->grab().toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
            }
        return red;
    };
    EXPECT_EQ(redPixels(), 0);
    EXPECT_EQ(map.warningList->count(), 0);

    QTest::keyClick(Front()->editor, Qt::Key_End, Qt::ControlModifier);
    Type(QStringLiteral("\nbtn(\"подвал\", \"Вниз\")\n"));
    WaitForTheOutline();
    waitLayout();
    map.view->fitInView(map.view->sceneRect(), Qt::KeepAspectRatio);
    EXPECT_GT(redPixels(), 20);
    ASSERT_EQ(map.warningList->count(), 1);
    EXPECT_EQ(map.warningList->item(0)->text(), QStringLiteral("главный.pua:15: Нет комнаты \"подвал\""));

    // Clicking a room's box opens it.
    QGraphicsItem* box = nullptr;
    for (QGraphicsItem* item : map.view->scene()->items())
        if (item->toolTip() == QStringLiteral("холодильник")) box = item;
    ASSERT_TRUE(box);
    const QPoint at = map.view->mapFromScene(box->sceneBoundingRect().center());
    QTest::mouseClick(map.view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(Front()->Caption(), Cp("комнаты.pua"_cp));
    int line = 0, column = 0;
    Front()->editor->CaretXY(line, column);
    EXPECT_EQ(line, 13);
}

}  // namespace

// Every command from the keyboard: F3 and Shift+F3 without the dialog,
// Ctrl+G, Enter in the tree, F6 between the panes, F10 to the menu bar.
TEST_F(Quest, KeysWithoutTheMouse) {
    TEditorWindow* w = Front();
    const int last = w->editor->lines() - 1;
    int line = -1, column = -1;

    // F3 with no find text yet opens the dialog; then it finds again.
    w->editor->SetCaretXY(0, 0);
    QTest::keyClick(w->editor, Qt::Key_F3);
    EXPECT_TRUE(mainWindow.FindAndReplace().findDialog->isVisible());
    mainWindow.FindAndReplace().findDialog->SetFindText(QStringLiteral("cls"));
    mainWindow.FindAndReplace().findDialog->hide();
    QTest::keyClick(w->editor, Qt::Key_F3);
    w->editor->CaretXY(line, column);
    EXPECT_EQ(line, 5);
    QTest::keyClick(w->editor, Qt::Key_F3);
    w->editor->CaretXY(line, column);
    EXPECT_EQ(line, 12);
    QTest::keyClick(w->editor, Qt::Key_F3, Qt::ShiftModifier);
    w->editor->CaretXY(line, column);
    EXPECT_EQ(line, 5);

    // Ctrl+G counts as the gutter does; a number past the end is refused.
    dialogs.answers = {"3"};
    QTest::keyClick(w->editor, Qt::Key_G, Qt::ControlModifier);
    w->editor->CaretXY(line, column);
    EXPECT_EQ(line, 3);
    dialogs.answers = {std::to_string(last + 1)};
    QTest::keyClick(w->editor, Qt::Key_G, Qt::ControlModifier);
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked.back().rfind("error: ", 0), 0u);
    dialogs.asked.clear();

    // F6 goes from the editor to the next pane and round again.
    w->editor->setFocus();
    QTest::keyClick(w->editor, Qt::Key_F6);
    EXPECT_FALSE(w->editor->hasFocus());
    QWidget* away = QApplication::focusWidget();
    ASSERT_NE(away, nullptr);
    for (int i = 0; i < 6 && !w->editor->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(w->editor->hasFocus());

    // Enter on a module in the tree opens it.
    QTreeWidget* tree = mainWindow.ProjectTreeWidget();
    const TProject& p = *mainWindow.Workspace().Projects().front();
    QTreeWidgetItem* rooms = mainWindow.Tree().FileNode(p.Module(Cp("комнаты.pua"_cp)));
    ASSERT_TRUE(rooms);
    tree->setFocus();
    tree->setCurrentItem(rooms);
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(Front()->Caption(), Cp("комнаты.pua"_cp));

    // F10 takes the keyboard to the menu bar.
    QTest::keyClick(Front()->editor, Qt::Key_F10);
    EXPECT_EQ(mainWindow.menuBar()->activeAction(), mainWindow.Menu("project")->menuAction());
    QTest::keyClick(mainWindow.menuBar(), Qt::Key_Escape);
}

// No two commands, and no command and the editor's key table, answer one key;
// the key list names every key the program answers to.
TEST_F(Quest, EveryKeyHasOneOwnerAndIsListed) {
    const auto normalize = [](std::string_view key) {
        return QKeySequence(QString::fromUtf8(key.data(), qsizetype(key.size())), QKeySequence::PortableText)
            .toString(QKeySequence::PortableText)
            .toStdString();
    };
    const std::vector<TKeyClash> clashes = KeyClashes(mainWindow.Actions(), TSynEdit::KeyTable(), normalize);
    for (const TKeyClash& c : clashes) ADD_FAILURE() << c.key << ": " << c.first << " and " << c.second;

    std::string listed;
    for (const TKeyRow& row : KeyRows(mainWindow.Actions(), TSynEdit::KeyTable())) listed += row.keys + "\n";
    for (const char* key : {"Ctrl+S", "F3", "Shift+F3", "Ctrl+G", "Alt+Left", "Alt+Right", "F6", "F2", "Ctrl+W", "F12",
                            "F7", "Ctrl+Space", "Ctrl+0…9", "Ctrl+Y", "Ctrl+Alt+0", "Ctrl+Shift+M"})
        EXPECT_NE(listed.find(key), std::string::npos) << key;
    // Every key a menu item shows is in the list as well.
    for (const auto& a : mainWindow.Actions().Actions())
        for (const std::string& key : a->keys) EXPECT_NE(listed.find(key), std::string::npos) << a->id;
}

// Ctrl+0 is the editor's: with bookmark 0 set it goes there, and the zoom
// stays as it is; the normal size has its own key.
TEST_F(Quest, CtrlZeroGoesToBookmarkZeroNotToTheNormalSize) {
    TEditorWindow* w = Front();
    mainWindow.Run("view.zoomIn");
    const long zoomed = w->editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM);
    ASSERT_NE(zoomed, 0);
    w->editor->SetCaretXY(5, 0);
    QTest::keyClick(w->editor, Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(w->editor->BookmarkLine(0), 5);
    w->editor->SetCaretXY(1, 0);
    QTest::keyClick(w->editor, Qt::Key_0, Qt::ControlModifier);
    int line = -1, column = -1;
    w->editor->CaretXY(line, column);
    EXPECT_EQ(line, 5);
    EXPECT_EQ(w->editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM), zoomed);
    QTest::keyClick(w->editor, Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w->editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM), 0);
}

// Every menu item of the registry is in a menu, and every menu of the menu
// bar has its letter.
TEST_F(Quest, TheMenusAreMadeFromTheCommands) {
    for (const auto& a : mainWindow.Actions().Actions()) {
        if (a->text.empty()) continue;
        QMenu* menu = mainWindow.Menu(a->place);
        ASSERT_NE(menu, nullptr) << a->id;
        EXPECT_TRUE(menu->actions().contains(mainWindow.Action(a->id))) << a->id;
    }
    for (QAction* top : mainWindow.menuBar()->actions()) EXPECT_TRUE(top->text().contains(QLatin1Char('&')));
    // The editor's right-click menu too, with the keys of the key table
    // shown; its commands work on that editor.
    TEditorWindow* w = Front();
    std::unique_ptr<QMenu> menu(w->editor->CreateContextMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().contains(mainWindow.Action("editor.undo")));
    EXPECT_TRUE(mainWindow.Action("editor.copy")->text().endsWith(QStringLiteral("\tCtrl+C")));
    EXPECT_FALSE(mainWindow.Action("editor.copy")->isEnabled());  // nothing selected
    w->editor->selectAll();
    EXPECT_TRUE(mainWindow.Run("editor.cut"));
    EXPECT_EQ(w->editor->length(), 0);
    EXPECT_TRUE(mainWindow.Run("editor.undo"));
    EXPECT_GT(w->editor->length(), 0);
    // A command whose needs are not met is greyed and does not run.
    mainWindow.Actions().busy = [] { return true; };
    EXPECT_FALSE(mainWindow.Run("find.find"));
    mainWindow.Actions().busy = nullptr;
}
