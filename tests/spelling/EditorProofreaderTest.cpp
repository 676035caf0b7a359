// The proofreader in an editor: underlines once typing pauses, the lines in
// view first, the context menu's suggestions and commands, the switch, and
// the quest warnings' underlines.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "editor/EditorWindows.h"
#include "editor/SynEdit.h"
#include "highlight/SynGeneralLexer.h"
#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "quest/QuestIndex.h"
#include "spelling/EditorProofreader.h"
#include "spelling/Proofreader.h"
#include "workspace/Workspace.h"

namespace fs = std::filesystem;
using Sci = QsciScintillaBase;

namespace {

// One shown editor with the proofreader attached and enabled, a user dictionary in a fresh
// temporary folder, and every failure message collected in UTF-8.
class Proofreading : public ::testing::Test {
protected:
    TSynGeneralSyn syn;
    // Owned by the fixture and deleted in TearDown, before the folder is removed.
    TSynEdit* editor = new TSynEdit();
    TProofreader proofreader{syn, DefaultDictionaryFolders()};
    fs::path folder;
    std::vector<std::string> failures;

    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "kestrun-proof-XXXXXX").string();
        // mkdtemp fills the trailing XXXXXX in place, so each run gets its own folder.
        folder = ::mkdtemp(t.data());
        proofreader.failed = [this](const std::string& m) { failures.push_back(codepage::ToUtf8(m)); };
        proofreader.UseUserDictionary(folder / "dictionary.txt");
        editor->setLexer(new TSynGeneralLexer(syn, editor));
        editor->resize(600, 300);
        editor->show();
        // Attach comes before SetEnabled, and WaitUntilLoaded starts each test with the dictionary
        // loaded; a machine without the Russian dictionary fails the assertion here.
        proofreader.Attach(editor);
        ASSERT_TRUE(proofreader.Available()) << "the tests need Debian's hunspell-ru";
        proofreader.SetEnabled(true);
        proofreader.WaitUntilLoaded();
    }
    void TearDown() override {
        delete editor;
        fs::remove_all(folder);
    }
    // The marks object that Attach gave this editor.
    TEditorProofreader& Marks() { return *TEditorProofreader::Of(editor); }

    // Test texts are written in UTF-8 and converted to the editor's code page line by line.
    void Fill(const std::vector<std::string>& utf8Lines) {
        TStringList lines;
        for (const std::string& l : utf8Lines) lines.push_back(codepage::FromUtf8(l));
        editor->SetLines(lines);
    }
    // The words under an indicator, in UTF-8.
    std::vector<std::string> Underlined(int indicator) {
        std::vector<std::string> out;
        const long length = editor->SendScintilla(Sci::SCI_GETLENGTH);
        // Walks the document run by run. SCI_INDICATOREND gives the end of the run that holds
        // `at`, and a nonzero value marks that run as underlined; the break ends the loop if a run
        // would not advance.
        for (long at = 0; at < length;) {
            const long end = editor->SendScintilla(Sci::SCI_INDICATOREND, indicator, at);
            if (editor->SendScintilla(Sci::SCI_INDICATORVALUEAT, indicator, at))
                out.push_back(codepage::ToUtf8(Marks().TextOf(at, end)));
            if (end <= at) break;
            at = end;
        }
        return out;
    }
    std::vector<std::string> Misspelt() { return Underlined(TEditorProofreader::kMisspeltIndicator); }
    // Where a UTF-8 text first stands in the document.
    long Position(const std::string& utf8) {
        // An offset in the UTF-8 form of the whole text, used as a document position; indexOf
        // gives -1 when the text is absent.
        const QByteArray all = editor->text().toUtf8();
        return all.indexOf(QByteArray::fromStdString(utf8));
    }
    void WaitUntilChecked() {
        // Waits up to 1000 steps of 5 ms for the background check to finish.
        for (int i = 0; i < 1000 && !Marks().Done(); ++i) QTest::qWait(5);
        ASSERT_TRUE(Marks().Done());
    }
    std::vector<std::string> Texts(const QList<QAction*>& actions) {
        std::vector<std::string> out;
        for (QAction* a : actions) out.push_back(a->text().toStdString());
        return out;
    }
};

TEST_F(Proofreading, UnderlinesOnceTypingPausesNeverDuringAKey) {
    // Three misspellings sit in a string and a location. мoлоко carries a Latin o and gets the
    // mixed underline instead. малако stands in code, where nothing is checked.
    Fill({"-- Кухня", "p(\"Вы стаите на пароге\") btn(\"кухнька\", \"мoлоко\")", "local малако = 1"});
    WaitUntilChecked();
    EXPECT_EQ(Misspelt(), (std::vector<std::string>{"стаите", "пароге", "кухнька"}));
    EXPECT_EQ(Underlined(TEditorProofreader::kMixedIndicator), std::vector<std::string>{"мoлоко"});

    // A key: nothing is checked while it is handled, only once typing pauses.
    editor->setCursorPosition(0, 8);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral(" ашибка"));
    QApplication::sendEvent(editor, &press);
    editor->FinishChange();
    // Right after the key the check is still pending, and the three old underlines stay as they
    // were.
    EXPECT_FALSE(Marks().Done());
    EXPECT_EQ(Misspelt().size(), 3u);
    WaitUntilChecked();
    // The new word comes first, in document order.
    EXPECT_EQ(Misspelt(), (std::vector<std::string>{"ашибка", "стаите", "пароге", "кухнька"}));

    // A brace comment opened above makes the lines below it prose.
    editor->setCursorPosition(2, 0);
    QKeyEvent brace(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("{ "));
    QApplication::sendEvent(editor, &brace);
    WaitUntilChecked();
    EXPECT_EQ(Misspelt().back(), "малако");

    // The project's names are never flagged.
    QMdiArea area;
    TEditorContext context;
    TEditorWindows windows(&area, context);
    TQuestIndex index;
    index.modules = {"m.pua"};
    // A room named кухнька in the followed index makes the word a project name, so its underline
    // goes.
    index.declarations.push_back({TDeclarationKind::Room, codepage::FromUtf8("кухнька"), ":", 0, 0});
    proofreader.FollowIndex(index, 1, windows, syn.KeywordsFingerprint());
    WaitUntilChecked();
    EXPECT_EQ(Misspelt(), (std::vector<std::string>{"ашибка", "стаите", "пароге", "малако"}));
}

TEST_F(Proofreading, TheLinesInViewFirst) {
    // 30000 lines, each a misspelt word; the last word is different, so its mark shows which lines
    // were checked first.
    std::vector<std::string> lines(30000, "p(\"карова\")");
    lines.back() = "p(\"малако\")";
    Fill(lines);
    editor->setFirstVisibleLine(int(lines.size()) - 5);
    // Waits past the typing pause, so the first slice has begun.
    QTest::qWait(TEditorProofreader::kPauseMs + 10);
    // The first slice has checked the lines in view, not yet all above them.
    for (int i = 0; i < 200 && Misspelt().empty(); ++i) QTest::qWait(5);
    ASSERT_FALSE(Misspelt().empty());
    EXPECT_EQ(Misspelt().back(), "малако");
    // Fewer marks than lines shows that the check is still running while the last line is already
    // done.
    EXPECT_LT(Misspelt().size(), lines.size());
    WaitUntilChecked();
    EXPECT_EQ(Misspelt().size(), lines.size());
}

TEST_F(Proofreading, TheContextMenuReplacesAddsAndIgnores) {
    Fill({"p(\"Вы стаите у превет и превет\") -- мoлоко"});
    // CheckNow checks at once, without waiting for a pause.
    Marks().CheckNow();
    QMenu menu;
    // Nothing to offer on a word spelt right.
    EXPECT_TRUE(proofreader.MenuActions(Marks(), Position("Вы"), &menu).isEmpty());

    // Two bytes into the word still opens its menu. Suggestions come first, then the two commands,
    // at most 10 entries in all.
    QList<QAction*> actions = proofreader.MenuActions(Marks(), Position("стаите") + 2, &menu);
    const auto texts = Texts(actions);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_LE(texts.size(), 10u);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "стоите"), texts.end());
    EXPECT_EQ(texts[texts.size() - 2], "Добавить в словарь");
    EXPECT_EQ(texts.back(), "Пропустить все");
    // A suggestion replaces the word, as one step the user can undo.
    for (QAction* a : actions)
        if (a->text() == QStringLiteral("стоите")) a->trigger();
    // Triggering a suggestion rewrites the word, and one undo brings it back.
    EXPECT_EQ(editor->text().toStdString(), "p(\"Вы стоите у превет и превет\") -- мoлоко");
    editor->undo();
    EXPECT_EQ(editor->text().toStdString(), "p(\"Вы стаите у превет и превет\") -- мoлоко");
    // The undo changed the text, so the text is checked again.
    Marks().CheckNow();

    // A mixed word is offered in one alphabet.
    EXPECT_EQ(Texts(proofreader.MenuActions(Marks(), Position("мoлоко"), &menu)),
              (std::vector<std::string>{"Смешанные алфавиты", "молоко", "Пропустить все"}));

    // Added to the user's dictionary: no longer flagged anywhere, and kept.
    actions = proofreader.MenuActions(Marks(), Position("превет"), &menu);
    // The second-last entry adds превет to the user dictionary. Both of its copies lose their
    // marks, and the file holds the word as one UTF-8 line.
    actions[actions.size() - 2]->trigger();
    Marks().CheckNow();
    EXPECT_EQ(Misspelt(), std::vector<std::string>{"стаите"});
    std::ifstream list(folder / "dictionary.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(list), {}), "превет\n");
    actions = proofreader.MenuActions(Marks(), Position("стаите"), &menu);
    actions.back()->trigger();  // "Пропустить все": for this run only
    Marks().CheckNow();
    // After "Пропустить все" no misspelling remains, and no failure was reported.
    EXPECT_TRUE(Misspelt().empty());
    EXPECT_TRUE(failures.empty());

    // A list that cannot be written: the user is told, the word still passes.
    if (::geteuid() != 0) {
        // The folder is made read-only so the dictionary file cannot be written; root ignores
        // these permission bits, hence the guard above.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        actions = proofreader.MenuActions(Marks(), Position("мoлоко"), &menu);
        proofreader.AddToDictionary(codepage::FromUtf8("зелье"));
        fs::permissions(folder, fs::perms::owner_all);
        // The failure is reported once, and its message names the file.
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find("dictionary.txt"), std::string::npos);
    }
}

TEST_F(Proofreading, NamesAndTheProjectsDictionary) {
    TWorkspace workspace;
    TProjectInfo info;
    info.dir = folder.string();
    info.filename = (folder / "квест.xml").string();
    // The current project's file is квест.xml in the temporary folder; its dictionary goes beside
    // that file.
    const int number = workspace.AddProject(info).number;
    workspace.SetCurrent(number);
    proofreader.UseWorkspace(&workspace);
    // Шнырбок opens the first sentence, then stands mid-sentence after Вчера on the next line; the
    // [[ ]] string spans the last two lines.
    Fill({"p(\"Шнырбок спит.\")", "p(\"Вчера Шнырбок пришёл, превет\")", "p([[долгая", "страка]])"});
    WaitUntilChecked();
    // A long string is prose over its lines; a name is no error, also where
    // it begins a sentence above the line that shows it is one.
    EXPECT_EQ(Misspelt(), (std::vector<std::string>{"превет", "страка"}));
    EXPECT_TRUE(Underlined(TEditorProofreader::kNameIndicator).empty());
    // "Проверять имена": a quiet underline of its own.
    proofreader.SetCheckNames(true);
    WaitUntilChecked();
    EXPECT_EQ(Underlined(TEditorProofreader::kNameIndicator), (std::vector<std::string>{"Шнырбок", "Шнырбок"}));
    EXPECT_EQ(Misspelt(), (std::vector<std::string>{"превет", "страка"}));

    QMenu menu;
    // A name's menu starts with "Имя", and its third-last entry adds the word to the project
    // dictionary.
    QList<QAction*> actions = proofreader.MenuActions(Marks(), Position("Шнырбок") + 2, &menu);
    const auto texts = Texts(actions);
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts.front(), "Имя");
    EXPECT_EQ(texts[texts.size() - 3], "Добавить в словарь проекта");
    actions[actions.size() - 3]->trigger();
    Marks().CheckNow();
    EXPECT_TRUE(Underlined(TEditorProofreader::kNameIndicator).empty());
    proofreader.AddToProjectDictionary(codepage::FromUtf8("превет"));
    Marks().CheckNow();
    EXPECT_EQ(Misspelt(), std::vector<std::string>{"страка"});
    // Beside the project file, sorted, UTF-8; the user's own list untouched.
    auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The .dic file takes the project file's stem. Шнырбок comes before превет because capital Ш
    // sorts before п.
    EXPECT_EQ(read(folder / "квест.dic"), "Шнырбок\nпревет\n");
    EXPECT_FALSE(fs::exists(folder / "dictionary.txt"));

    // The project file saved under another name: the words go with it.
    workspace.SetFileName(number, (folder / "новый.xml").string());
    QMdiArea area;
    TEditorWindows windows(&area, TEditorContext{});
    proofreader.FollowIndex(TQuestIndex{}, number, windows, syn.KeywordsFingerprint());
    EXPECT_EQ(read(folder / "новый.dic"), "Шнырбок\nпревет\n");
    EXPECT_EQ(proofreader.ProjectDictionaryFile(), folder / "новый.dic");
    // Another project has its own words.
    TProjectInfo other;
    other.dir = folder.string();
    other.filename = (folder / "другой.xml").string();
    // Another project in the same folder has no .dic of its own, so превет and both names are
    // underlined again.
    proofreader.FollowIndex(TQuestIndex{}, workspace.AddProject(other).number, windows, syn.KeywordsFingerprint());
    Marks().CheckNow();
    EXPECT_EQ(Misspelt(), (std::vector<std::string>{"превет", "страка"}));
    EXPECT_EQ(Underlined(TEditorProofreader::kNameIndicator), (std::vector<std::string>{"Шнырбок", "Шнырбок"}));
    EXPECT_TRUE(failures.empty());
}

TEST_F(Proofreading, TheSwitchTakesTheUnderlinesAwayAndBack) {
    Fill({"p(\"превет\") -- мoлоко"});
    Marks().CheckNow();
    EXPECT_EQ(Misspelt().size(), 1u);
    // Switching off removes both kinds of underline and empties the menu.
    proofreader.SetEnabled(false);
    EXPECT_TRUE(Misspelt().empty());
    EXPECT_TRUE(Underlined(TEditorProofreader::kMixedIndicator).empty());
    QMenu menu;
    EXPECT_TRUE(proofreader.MenuActions(Marks(), Position("превет"), &menu).isEmpty());
    proofreader.SetEnabled(true);
    // Switching back on starts a check by itself, so the test waits for it instead of calling
    // CheckNow.
    WaitUntilChecked();
    EXPECT_EQ(Misspelt().size(), 1u);
    // The text is never touched by checking.
    EXPECT_EQ(editor->text().toStdString(), "p(\"превет\") -- мoлоко");
}

TEST_F(Proofreading, WithoutADictionaryTheSwitchStaysOff) {
    // A dictionary folder with nothing in it: the proofreader is not available, says why, and
    // stays off when switched on.
    const fs::path empty = folder / "empty";
    fs::create_directories(empty);
    TProofreader none(syn, {empty});
    EXPECT_FALSE(none.Available());
    EXPECT_EQ(none.Problem(), QStringLiteral("Нет русского словаря (пакет hunspell-ru)"));
    none.SetEnabled(true);
    EXPECT_FALSE(none.Enabled());
    TSynEdit other;
    other.setLexer(new TSynGeneralLexer(syn, &other));
    none.Attach(&other);
    other.SetLines({codepage::FromUtf8("p(\"превет\")")});
    // Even a forced check of an attached editor leaves no mark.
    TEditorProofreader::Of(&other)->CheckNow();
    EXPECT_EQ(other.SendScintilla(Sci::SCI_INDICATORVALUEAT, TEditorProofreader::kMisspeltIndicator, 4L), 0);
    // A project's check says why it found nothing.
    bool told = false;
    // The project check reports the same problem through projectChecked; the test polls up to 100
    // steps of 5 ms for the call.
    none.projectChecked = [&](const TProjectSpelling& result) {
        told = true;
        EXPECT_EQ(codepage::ToUtf8(result.problem), "Нет русского словаря (пакет hunspell-ru)");
    };
    TWorkspace workspace;
    QMdiArea area;
    TEditorWindows windows(&area, TEditorContext{});
    none.CheckProject(workspace, windows, 1);
    for (int i = 0; i < 100 && !told; ++i) QTest::qWait(5);
    EXPECT_TRUE(told);
}

TEST_F(Proofreading, QuestWarningsAreUnderlined) {
    Fill({"  :кухня", "btn(\"чердак\", \"Наверх\")"});
    Marks().SetWarnings({{0, 0, 0, codepage::FromUtf8("Комната \"кухня\" объявлена дважды")},
                         {1, 4, 8, codepage::FromUtf8("Нет комнаты \"чердак\"")}});
    EXPECT_EQ(Underlined(TEditorProofreader::kWarningIndicator), (std::vector<std::string>{":кухня", "\"чердак\""}));
    // WarningAt returns the warning's text for a position inside its underline and an empty string
    // elsewhere.
    EXPECT_EQ(Marks().WarningAt(Position("чердак")), QStringLiteral("Нет комнаты \"чердак\""));
    EXPECT_TRUE(Marks().WarningAt(Position("Наверх")).isEmpty());
    // Warnings of lines that are gone are passed over.
    Marks().SetWarnings({{7, 0, 0, "x"}});
    EXPECT_TRUE(Underlined(TEditorProofreader::kWarningIndicator).empty());
}

}  // namespace

namespace {
TEST_F(Proofreading, ARightClickOnAFlaggedWordOpensItsMenu) {
    Fill({"p(\"Вы стаите тут\")"});
    Marks().CheckNow();
    const long at = Position("стаите") + 2;
    // The point is taken from the word's position and moved 4 pixels down, so it lands inside the
    // line rather than on its top edge.
    const QPoint point(int(editor->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, at)),
                       int(editor->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, at)) + 4);
    QContextMenuEvent click(QContextMenuEvent::Mouse, point, editor->viewport()->mapToGlobal(point));
    // The event goes to the viewport, as a real mouse click would.
    QApplication::sendEvent(editor->viewport(), &click);
    QMenu* menu = nullptr;
    // The menu is found as the visible top-level QMenu.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
    ASSERT_TRUE(menu);
    const auto texts = Texts(menu->actions());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "стоите"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Пропустить все"), texts.end());
    // Closed, so the menu does not outlive the test.
    menu->close();
}
}  // namespace
