// The proofreader in the main window: the "Проверка орфографии" switch and
// its memory, the spelling of a whole project in the find-in-project panel,
// and the quest checks in the outline and under the text.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include "AppFixture.h"
#include "spelling/EditorProofreader.h"
#include "workspace/ProjectFile.h"

namespace {

using Sci = QsciScintillaBase;

class Proofreader : public AppTest {
protected:
    void SetUp() override {
        // The user dictionary lives under the test's own directory, and it is set before the
        // project is read, so whatever the proofreader adds to it stays with this test.
        AppTest::SetUp();
        mainWindow.Proofreader().UseUserDictionary(dir.path / "dictionary.txt");
        fs::copy(Kitchen(), dir.path / "k", fs::copy_options::recursive);
        // A misspelling made twice in two modules, a room declared twice, a
        // picture that is not in the project, a Latin "о" in a location.
        Append("главный.pua", "pln(\"Тут стаит стол.\")\r\ncfile(\"картинки\\\\стол.png\")\r\n");
        Append("комнаты.pua", ":кухня\r\np(\"Никто не стаит.\")\r\nbtn(\"хoлодильник\", \"Ещё раз\")\r\n");
        mainWindow.resize(1000, 700);
        mainWindow.show();
        QApplication::processEvents();
        // Reading the project comes after the window is shown and the modules are extended, so the
        // first check sees the appended text.
        Run([&] { ReadProjectFile(mainWindow.Host(), (dir.path / "k" / "квест.xml").string(), true); });
        QApplication::processEvents();
        // The outline is refreshed directly here instead of waiting for its own timer, so tests
        // can read its warnings at once.
        mainWindow.Outline().Refresh();
    }
    void Append(const char* module, const std::string& utf8) {
        std::ofstream(dir.path / "k" / module, std::ios::binary | std::ios::app) << codepage::FromUtf8(utf8);
    }
    TEditorWindow* Front() { return qobject_cast<TEditorWindow*>(mainWindow.EditorArea()->currentSubWindow()); }
    // The words under an indicator in the front editor, UTF-8.
    std::vector<std::string> Underlined(int indicator) {
        TSynEdit* e = Front()->editor;
        TEditorProofreader* marks = TEditorProofreader::Of(e);
        std::vector<std::string> out;
        const long length = e->SendScintilla(Sci::SCI_GETLENGTH);
        for (long at = 0; at < length;) {
            const long end = e->SendScintilla(Sci::SCI_INDICATOREND, indicator, at);
            if (e->SendScintilla(Sci::SCI_INDICATORVALUEAT, indicator, at))
                out.push_back(codepage::ToUtf8(marks->TextOf(at, end)));
            // At the end of the text the run end can stop moving, and without this check the loop
            // would never finish.
            if (end <= at) break;
            at = end;
        }
        return out;
    }
    // Each row is read as shown: a heading such as "стаит (2)", followed by "module:line:text"
    // places.
    std::vector<std::string> Results() {
        std::vector<std::string> out;
        for (int i = 0; i < mainWindow.ProjectSearch().ResultCount(); ++i)
            out.push_back(mainWindow.ProjectSearch().ResultText(i).toStdString());
        return out;
    }
};

TEST_F(Proofreader, TheSwitchIsOnWhereADictionaryIsAndRemembered) {
    ASSERT_TRUE(mainWindow.Proofreader().Available()) << "the tests need Debian's hunspell-ru";
    QAction* item = mainWindow.Action("view.spelling");
    ASSERT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(mainWindow.Menu("view")->actions().contains(item));
    // Forces a check now so the marks do not depend on the editor's timer.
    TEditorProofreader::Of(Front()->editor)->CheckNow();
    // "квест" counts as misspelt here because it is not in the dictionary used.
    EXPECT_EQ(Underlined(TEditorProofreader::kMisspeltIndicator), (std::vector<std::string>{"квест", "стаит"}));

    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(Underlined(TEditorProofreader::kMisspeltIndicator).empty());
    mainWindow.WriteStateFile(mainWindow.StateFilePath());
    EXPECT_NE(Slurp(mainWindow.StateFilePath()).find("spelling=\"0\""), std::string::npos);

    // The next start finds it off.
    TScriptedDialogs otherDialogs;
    TMainWindow next(&otherDialogs);
    // A fresh window starts with the switch on; only the state file read next turns it off.
    EXPECT_TRUE(next.Action("view.spelling")->isChecked());
    next.ReadStateFile(mainWindow.StateFilePath());
    EXPECT_FALSE(next.Action("view.spelling")->isChecked());
    EXPECT_FALSE(next.Proofreader().Enabled());
}

TEST_F(Proofreader, TheWholeProjectGroupedByWord) {
    mainWindow.Action("spelling.checkProject")->trigger();
    TProjectSearch& panel = mainWindow.ProjectSearch();
    // Polls for up to 500 × 10 ms while the project check runs in the background.
    for (int i = 0; i < 500 && mainWindow.Proofreader().CheckingProject(); ++i) QTest::qWait(10);
    ASSERT_FALSE(mainWindow.Proofreader().CheckingProject());
    EXPECT_TRUE(panel.isVisible());
    const std::vector<std::string> results = Results();
    ASSERT_GE(results.size(), 5u);
    // Results are grouped by word: the heading carries the count, and its places follow in module
    // order.
    EXPECT_EQ(results[0], "стаит (2)");
    EXPECT_EQ(results[1], "главный.pua:15:pln(\"Тут стаит стол.\")");
    EXPECT_EQ(results[2], "комнаты.pua:20:p(\"Никто не стаит.\")");
    EXPECT_NE(std::find(results.begin(), results.end(), "хoлодильник (1) — смешанные алфавиты"), results.end());
    EXPECT_EQ(panel.summaryLabel->text().toStdString().rfind("Слов с ошибками: ", 0), 0u);

    // A place opens its module with the word selected; a heading does nothing.
    panel.ActivateResult(0);
    panel.ActivateResult(2);
    QApplication::processEvents();
    ASSERT_TRUE(Front());
    EXPECT_EQ(codepage::ToUtf8(Front()->Caption()), "комнаты.pua");
    EXPECT_EQ(Front()->editor->selectedText(), QStringLiteral("стаит"));
}

TEST_F(Proofreader, QuestChecksInTheOutlineAndUnderTheText) {
    QTreeWidgetItem* list =
        mainWindow.Outline().entryTree->findItems(QStringLiteral("Предупреждения"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(list);
    std::vector<std::string> warnings;
    for (int i = 0; i < list->childCount(); ++i) warnings.push_back(list->child(i)->text(0).toStdString());
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "главный.pua:16: Нет файла \"картинки\\стол.png\" в проекте",
                            "комнаты.pua:19: Комната \"кухня\" объявлена дважды (также комнаты.pua:0)",
                            "комнаты.pua:21: Нет комнаты \"хoлодильник\"",
                            "комнаты.pua:21: Смешанные алфавиты: \"хoлодильник\"",
                        }));
    // Only the front editor's text is marked, and the front window shows главный.pua, so the
    // picture path is the one underline.
    EXPECT_EQ(Underlined(TEditorProofreader::kWarningIndicator), std::vector<std::string>{"\"картинки\\\\стол.png\""});
    // A warning goes to its line in its module, underlined there too.
    mainWindow.Outline().ActivateItem(list->child(1));
    QApplication::processEvents();
    EXPECT_EQ(codepage::ToUtf8(Front()->Caption()), "комнаты.pua");
    // After the jump opens комнаты.pua, a refresh marks its warnings in the newly opened editor.
    mainWindow.Outline().Refresh();
    EXPECT_EQ(Underlined(TEditorProofreader::kWarningIndicator),
              (std::vector<std::string>{":кухня", "\"хoлодильник\""}));
}

}  // namespace
