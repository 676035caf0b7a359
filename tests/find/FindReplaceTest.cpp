// The find and replace dialogs and their handlers on offscreen editor windows:
// scripted presses on Cyrillic modules, with the position, the selection, the
// text and the beeps after every press.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>

#include "editor/EditorWindows.h"
#include "find/FindReplace.h"
#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "platform/Dialogs.h"
#include "tests/support/EditorFixture.h"
#include "workspace/Workspace.h"

namespace {

using Sci = QsciScintillaBase;

TStringList Lines(const char* utf8) {
    TStringList lines;
    std::string text = codepage::FromUtf8(utf8);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

class FindReplace : public EditorFixture {
protected:
    QWidget mainWindow;
    std::unique_ptr<TFindReplace> find;

    void SetUp() override {
        EditorFixture::SetUp();
        find = std::make_unique<TFindReplace>(ws, *windows, dialogs, &mainWindow);
    }

    void TearDown() override {
        find.reset();
        EditorFixture::TearDown();
    }

    // A current project with one module open in its window.
    TEditorWindow* Open(const char* module, const char* text) {
        const int number = AddProject("");
        ws.AddFile(number, TGroup::Main, codepage::FromUtf8(module), Lines(text));
        windows->OpenModule(codepage::FromUtf8(module), number);
        return windows->FindEditorWindow(codepage::FromUtf8(module), number, false);
    }

    static long At(TEditorWindow* w, int line, int column) {
        long start = w->editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        return w->editor->SendScintilla(Sci::SCI_POSITIONRELATIVE, static_cast<unsigned long>(start), long(column));
    }

    // Selects characters from..to of a line; the caret at `from`.
    static void Select(TEditorWindow* w, int line, int from, int to) {
        w->editor->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(At(w, line, to)), At(w, line, from));
    }

    // "line:from-to" of the selection, in characters.
    static std::string Selection(TEditorWindow* w) {
        auto where = [w](long pos) {
            const TSynEdit* e = w->editor;
            long line = e->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
            long start = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
            return std::make_pair(line,
                                  e->SendScintilla(Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(start), pos));
        };
        const auto [l1, c1] = where(w->editor->SendScintilla(Sci::SCI_GETSELECTIONSTART));
        const auto [l2, c2] = where(w->editor->SendScintilla(Sci::SCI_GETSELECTIONEND));
        std::string s = std::to_string(l1) + ":" + std::to_string(c1) + "-";
        if (l2 != l1) s += std::to_string(l2) + ":";
        return s + std::to_string(c2);
    }

    static std::string Text(TEditorWindow* w) {
        std::string out;
        for (const auto& l : w->editor->Lines()) out += (out.empty() ? "" : "\n") + codepage::ToUtf8(l);
        return out;
    }

    void Type(TFindDialog* d, const char* findText, bool whole) {
        d->SetFindText(QString::fromUtf8(findText));
        d->SetWholeWord(whole);
    }
};

// One press: 'S' the menu item "Поиск", 'F' Find Next of the find dialog,
// 'R' Replace, 'A' Replace All; and what is expected afterwards.
struct Press {
    char button;
    const char* findText;  // typed into the dialog before the press
    bool wholeWord;
    const char* replaceText;  // for 'R' and 'A'
    int position;             // the find position afterwards
    int beeps;                // beeps so far
    const char* selection;    // "line:from-to" in characters
    const char* text;         // the module's text; nullptr: as it was
};

struct Scenario {
    const char* name;
    const char* text;
    int line, from, to;  // the selection before the first press
    std::vector<Press> presses;
};

const Scenario kScenarios[] = {
    {"a hit at the caret is found first, then the next, then from the start again",
     "абв абв",
     0,
     0,
     0,
     {{'S', "", false, "", 1, 0, "0:0-0", nullptr},
      {'F', "абв", false, "", 1, 0, "0:0-3", nullptr},
      {'F', "абв", false, "", 5, 0, "0:4-7", nullptr},
      {'F', "абв", false, "", 1, 0, "0:0-3", nullptr},
      {'F', "абв", false, "", 5, 0, "0:4-7", nullptr}}},
    {"positions count two characters per line break",
     "щука\nда щука щ",
     1,
     3,
     3,
     {{'S', "", false, "", 10, 0, "1:3-3", nullptr},
      {'F', "щука", false, "", 10, 0, "1:3-7", nullptr},
      {'F', "щука", false, "", 1, 0, "0:0-4", nullptr},
      {'F', "щ", false, "", 10, 0, "1:3-4", nullptr},
      {'F', "щ", false, "", 15, 0, "1:8-9", nullptr}}},
    {"the caret inside or past the only hit: found from the start",
     "где абв",
     0,
     6,
     6,
     {{'S', "", false, "", 7, 0, "0:6-6", nullptr}, {'F', "абв", false, "", 5, 0, "0:4-7", nullptr}}},
    {"characters of three UTF-8 bytes",
     "…№…№",
     0,
     0,
     0,
     {{'S', "", false, "", 1, 0, "0:0-0", nullptr},
      {'F', "№", false, "", 2, 0, "0:1-2", nullptr},
      {'F', "№", false, "", 4, 0, "0:3-4", nullptr}}},
    {"whole words: the blanks are selected and the text stays",
     "x аб аб аб y",
     0,
     0,
     0,
     {{'F', "аб", true, "", 2, 0, "0:1-5", nullptr},
      {'F', "аб", true, "", 8, 0, "0:7-11", nullptr},
      {'F', "аб", true, "", 2, 0, "0:1-5", nullptr}}},
    {"whole words: the blanks are replaced too",
     "x аб аб аб y",
     0,
     0,
     0,
     {{'R', "аб", true, "в", 2, 0, "0:2-2", "xваб аб y"},
      {'R', "аб", true, "в", 5, 0, "0:5-5", "xвабвy"},
      {'R', "аб", true, "в", 0, 1, "0:5-5", nullptr}}},
    {"a word at the start of a line has no blank before it",
     "аб x\nаб",
     0,
     0,
     0,
     {{'F', "аб", true, "", 0, 1, "0:0-0", nullptr}}},
    {"each Replace takes the first remaining hit from the start",
     "ааа",
     0,
     3,
     3,
     {{'R', "а", false, "б", 1, 0, "0:1-1", "баа"},
      {'R', "а", false, "б", 2, 0, "0:2-2", "бба"},
      {'R', "а", false, "б", 3, 0, "0:3-3", "ббб"},
      {'R', "а", false, "б", 0, 1, "0:3-3", nullptr}}},
    {"Replace All does not search the text it inserted",
     "аа",
     0,
     0,
     0,
     {{'A', "а", false, "ба", 0, 1, "0:4-4", "баба"}}},
    {"Replace All hits do not overlap", "аааа", 0, 0, 0, {{'A', "аа", false, "б", 0, 1, "0:2-2", "бб"}}},
    {"Replace All over several lines",
     "дом\nдом и дом\nсад",
     0,
     0,
     0,
     {{'A', "дом", false, "дверь", 0, 1, "1:13-13", "дверь\nдверь и дверь\nсад"}}},
    {"Replace All starts at a selection that is the find text",
     "а а а",
     0,
     2,
     3,
     {{'A', "а", false, "б", 0, 1, "0:5-5", "а б б"}}},
    {"Replace replaces a selection that is the find text",
     "а а а",
     0,
     4,
     5,
     {{'R', "а", false, "б", 0, 0, "0:5-5", "а а б"}}},
    {"a selection that is not the find text, a find text that is absent",
     "абв где",
     0,
     0,
     3,
     {{'R', "жз", false, "и", 0, 1, "0:0-3", nullptr}, {'A', "жз", false, "и", 0, 2, "0:0-3", nullptr}}},
    {"a search never spans two lines",
     "аб\nв",
     0,
     0,
     0,
     {{'F', "б\nв", false, "", 0, 1, "0:0-0", nullptr}, {'F', "бв", false, "", 0, 2, "0:0-0", nullptr}}},
    // "ŝ" has no place in the code page: as "?" it would find the question mark.
    {"a find text the code page cannot store is never found",
     "a?b",
     0,
     0,
     0,
     {{'F', "aŝb", false, "", 0, 1, "0:0-0", nullptr}, {'A', "?", false, "ŝ", 0, 2, "0:2-2", "a?b"}}},
};

TEST_F(FindReplace, Scenarios) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        TEditorWindow* w = Open(s.name, s.text);
        ASSERT_NE(w, nullptr);
        Select(w, s.line, s.from, s.to);
        find->position = 0;
        dialogs.beeps = 0;
        std::string text = s.text;
        bool replaced = false;
        for (std::size_t i = 0; i < s.presses.size(); ++i) {
            const Press& p = s.presses[i];
            SCOPED_TRACE("press " + std::to_string(i + 1));
            switch (p.button) {
                case 'S':
                    find->ShowFind();
                    break;
                case 'F':
                    Type(find->findDialog, p.findText, p.wholeWord);
                    find->findDialog->findNextButton->click();
                    break;
                default:
                    Type(find->replaceDialog, p.findText, p.wholeWord);
                    find->replaceDialog->SetReplaceText(QString::fromUtf8(p.replaceText));
                    (p.button == 'R' ? find->replaceDialog->replaceButton : find->replaceDialog->replaceAllButton)
                        ->click();
            }
            if (p.text) text = p.text;
            replaced = replaced || p.text;
            EXPECT_EQ(find->position, p.position);
            EXPECT_EQ(dialogs.beeps, p.beeps);
            EXPECT_EQ(Selection(w), p.selection);
            EXPECT_EQ(Text(w), text);
            EXPECT_EQ(w->Edited(), replaced);
        }
        // The whole-word option never changes the dialog's own text.
        if (s.presses.back().button == 'F') {
            EXPECT_EQ(find->findDialog->FindText(), QString::fromUtf8(s.presses.back().findText));
        }
        delete w;
    }
    for (const std::string& asked : dialogs.asked) EXPECT_EQ(asked, "beep");  // no error shown
}

TEST_F(FindReplace, ReplaceTextOutsideTheCodePageEntersAsQuestionMarks) {
    TEditorWindow* w = Open("м.pua", "ab");
    Type(find->replaceDialog, "a", false);
    find->replaceDialog->SetReplaceText(QString::fromUtf8("ŝ\r\n"));
    find->replaceDialog->replaceButton->click();
    EXPECT_EQ(Text(w), "?\nb");  // and a line break as the editor's own
}

TEST_F(FindReplace, ReplaceAllIsOneUndoStep) {
    TEditorWindow* w = Open("м.pua", "дом и дом\nдом");
    Type(find->replaceDialog, "дом", false);
    find->replaceDialog->SetReplaceText(QString::fromUtf8("кот"));
    find->replaceDialog->replaceAllButton->click();
    EXPECT_EQ(Text(w), "кот и кот\nкот");
    EXPECT_TRUE(w->Edited());
    w->editor->undo();
    EXPECT_EQ(Text(w), "дом и дом\nдом");
    w->editor->redo();
    EXPECT_EQ(Text(w), "кот и кот\nкот");
}

// A read-only window (a module shown cut) replaces nothing and says so,
// with Replace and with Replace All.
TEST_F(FindReplace, AReadOnlyWindowReplacesNothing) {
    QString said;
    find->status = [&](const QString& text) { said = text; };
    TEditorWindow* w = Open("м.pua", "дом и дом");
    w->editor->setReadOnly(true);
    Type(find->replaceDialog, "дом", false);
    find->replaceDialog->SetReplaceText(QString::fromUtf8("кот"));
    for (QPushButton* button : {find->replaceDialog->replaceAllButton, find->replaceDialog->replaceButton}) {
        said.clear();
        button->click();
        EXPECT_EQ(Text(w), "дом и дом");
        EXPECT_FALSE(w->Edited());
        EXPECT_TRUE(said.contains(QStringLiteral("только для чтения"))) << said.toStdString();
    }
}

TEST_F(FindReplace, ReplaceAllEditsOnlyTheLinesOfItsHits) {
    // Lines between two hits keep their trailing blanks; a line the user had
    // edited before still loses them. Bookmarks stay with their lines.
    struct Case {
        const char* replace;
        const char* after;
        long touchedLine, hitLine, tailLine;
    };
    const Case cases[] = {
        {"кошка", "кошка\nпусто   \nтронуто\nкошка\nхвост  ", 2, 3, 4},
        {"", "\nпусто   \nтронуто\n\nхвост  ", 2, 3, 4},
        {"ко\nшка", "ко\nшка\nпусто   \nтронуто\nко\nшка\nхвост  ", 3, 4, 6},
    };
    for (const auto& c : cases) {
        TEditorWindow* w = Open("м.pua", "кот  \nпусто   \nтронуто\nкот  \nхвост  ");
        for (int line : {2, 3, 4}) {
            w->editor->setCursorPosition(line, 0);
            w->editor->SetBookmark(line);
        }
        // The user adds blanks to line 2, then moves back to the top.
        w->editor->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(At(w, 2, 7)));
        w->editor->SendScintilla(Sci::SCI_ADDTEXT, 2ul, "  ");
        w->editor->SendScintilla(Sci::SCI_GOTOPOS, 0ul);
        Type(find->replaceDialog, "кот", false);
        find->replaceDialog->SetReplaceText(QString::fromUtf8(c.replace));
        find->replaceDialog->replaceAllButton->click();
        EXPECT_EQ(w->editor->Lines(), Lines(c.after)) << c.replace;
        EXPECT_EQ(w->editor->BookmarkLine(2), c.touchedLine) << c.replace;
        EXPECT_EQ(w->editor->BookmarkLine(3), c.hitLine) << c.replace;
        EXPECT_EQ(w->editor->BookmarkLine(4), c.tailLine) << c.replace;
        w->MarkKept();
        const int number = w->Tag();
        w->close();
        QApplication::processEvents();
        ws.RemoveProject(number);
    }
}

TEST_F(FindReplace, WithoutTargetWindowNothingHappens) {
    TEditorWindow* w = Open("м.pua", "абв абв");
    Type(find->findDialog, "абв", false);
    Type(find->replaceDialog, "абв", false);
    auto pressAll = [&] {
        find->position = 7;
        find->ShowFind();
        find->findDialog->findNextButton->click();
        find->replaceDialog->replaceButton->click();
        find->replaceDialog->replaceAllButton->click();
        EXPECT_EQ(find->position, 7);
        EXPECT_EQ(dialogs.beeps, 0);
        EXPECT_TRUE(dialogs.asked.empty());
    };
    ws.SetCurrent(0);  // no current project
    pressAll();
    ws.SetCurrent(w->Tag());
    ws.SetCurrentNode(w->Tag(), "");  // no current module
    pressAll();
    const std::string caption = w->Caption();
    w->close();  // its window closed
    QApplication::processEvents();
    ws.SetCurrentNode(ws.CurrentNumber(), caption);
    pressAll();
}

TEST_F(FindReplace, TheTargetFollowsTheCurrentModule) {
    TEditorWindow* a = Open("а.pua", "кот кот");
    const int number = a->Tag();
    ws.AddFile(number, TGroup::Modules, codepage::FromUtf8("б.pua"), Lines("ёж кот"));
    windows->OpenModule(codepage::FromUtf8("б.pua"), number);
    TEditorWindow* b = windows->FindEditorWindow(codepage::FromUtf8("б.pua"), number, false);
    Type(find->findDialog, "кот", false);

    windows->FindEditorWindow(a->Caption(), number, false);  // the user activates a
    find->findDialog->findNextButton->click();
    EXPECT_EQ(find->position, 1);
    EXPECT_EQ(Selection(a), "0:0-3");
    windows->FindEditorWindow(b->Caption(), number, false);  // then b: its position counts on
    find->findDialog->findNextButton->click();
    EXPECT_EQ(find->position, 4);
    EXPECT_EQ(Selection(b), "0:3-6");
}

TEST_F(FindReplace, Dialogs) {
    TEditorWindow* w = Open("м.pua", "абв");
    TReplaceDialog* r = find->replaceDialog;
    // Nothing to press without a find text, and an empty text is never found.
    EXPECT_FALSE(find->findDialog->findNextButton->isEnabled());
    EXPECT_FALSE(r->replaceButton->isEnabled());
    EXPECT_FALSE(r->replaceAllButton->isEnabled());
    find->FindNext(*find->findDialog);
    r->replaceAll = true;
    find->ReplaceFromDialog(*r);
    EXPECT_EQ(dialogs.beeps, 2);
    EXPECT_EQ(Text(w), "абв");

    // The word at the caret, or the selection on one line, fills the find
    // text as the dialog opens.
    w->editor->SetCaretXY(0, 1);
    find->ShowReplace();
    EXPECT_EQ(r->FindText(), QStringLiteral("абв"));
    w->editor->setSelection(0, 1, 0, 3);
    find->ShowFind();
    EXPECT_EQ(find->findDialog->FindText(), QStringLiteral("бв"));
    find->findDialog->hide();

    // Texts are cut at 255 characters and kept while the dialog is away
    // (with no word at the caret to fill them).
    w->editor->setText(QString());
    r->SetFindText(QString(300, QChar(0x0431)));
    r->SetReplaceText(QStringLiteral("в"));
    r->SetWholeWord(true);
    r->matchCaseBox->setChecked(true);
    find->ShowReplace();
    r->cancelButton->click();
    EXPECT_FALSE(r->isVisible());
    find->ShowReplace();
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(r->FindText(), QString(255, QChar(0x0431)));
    EXPECT_EQ(r->ReplaceText(), QStringLiteral("в"));
    EXPECT_TRUE(r->WholeWord());

    // Match case is shown but searches as ever; Find Next of the replace
    // dialog runs nothing.
    w->editor->setText(QStringLiteral("абв"));
    r->SetFindText(QStringLiteral("Б"));
    r->SetWholeWord(false);
    r->findNextButton->click();
    EXPECT_EQ(dialogs.beeps, 2);
    r->replaceButton->click();
    EXPECT_EQ(dialogs.beeps, 3);
    r->matchCaseBox->setChecked(false);
    r->replaceButton->click();
    EXPECT_EQ(dialogs.beeps, 4);
    EXPECT_EQ(Text(w), "абв");
}

}  // namespace

// F3 and Shift+F3 go on from the other end of the module and say so in the
// status bar; a hit clears an old message, and only an absent text misses.
TEST_F(FindReplace, FindAgainWrapsAtEitherEndAndSaysSo) {
    TEditorWindow* w = Open("м.pua", "аб x\nаб");
    QString said = QStringLiteral("old");
    find->status = [&](const QString& text) { said = text; };
    w->editor->SetCaretXY(0, 0);
    find->findDialog->SetFindText(QStringLiteral("аб"));
    struct Step {
        bool backwards;
        const char* selection;
        const char* status;
    };
    const Step steps[] = {
        {false, "0:0-2", ""},
        {false, "1:0-2", ""},
        {false, "0:0-2", "Поиск продолжен с начала"},
        {true, "1:0-2", "Поиск продолжен с конца"},
        {true, "0:0-2", ""},
    };
    for (const Step& s : steps) {
        find->FindAgain(s.backwards);
        EXPECT_EQ(Selection(w), s.selection);
        EXPECT_EQ(said, QString::fromUtf8(s.status)) << s.selection;
    }
    find->findDialog->SetFindText(QStringLiteral("жж"));
    find->FindAgain(false);
    EXPECT_EQ(said, QStringLiteral("Не найдено: \"жж\""));
    EXPECT_EQ(dialogs.beeps, 1);
}
