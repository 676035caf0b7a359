// The editor's key table, driven through key events as the keyboard sends
// them: every row is a text with the caret, a few keys, and the text, caret
// and selection they leave.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>

#include "editor/SynEdit.h"

namespace {

using Sci = QsciScintillaBase;

// A key as the keyboard reports it.
struct TKeyPress {
    // Qt key code, or 0 when the press only carries typed text (the "=text" form).
    int key;
    Qt::KeyboardModifiers mods;
    // The characters the press carries, empty for movement keys.
    QString text;
};

// The keys a keyboard sends for "Ctrl+Shift+Left", "Alt+Q" ...; "=text"
// types the text, one key per character.
std::vector<TKeyPress> Events(const QString& keys) {
    // For "=XY" this holds two presses carrying "X" and "Y", each with key 0 and no modifiers.
    std::vector<TKeyPress> out;
    if (keys.startsWith(QLatin1Char('='))) {
        for (QChar c : keys.mid(1)) out.push_back({0, Qt::NoModifier, QString(c)});
        return out;
    }
    // Only the first chord of the parsed sequence is used, so one call makes one press;
    // PortableText reads the English modifier names whatever the locale.
    const QKeyCombination combination = QKeySequence::fromString(keys, QKeySequence::PortableText)[0];
    int key = combination.key();
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    // Shift stays in the modifiers, so the editor sees Backtab together with Shift.
    if (key == Qt::Key_Tab && (mods & Qt::ShiftModifier)) key = Qt::Key_Backtab;  // as Qt reports Shift+Tab
    QString text;
    // Under Ctrl a letter carries its control character, as a keyboard sends it: Ctrl+M gives
    // Key_M - Key_A + 1 = 13, the same "\r" that Return carries. Ctrl with any other key carries
    // no text.
    if (mods & Qt::ControlModifier) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) text = QChar(key - Qt::Key_A + 1);
    } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Qt's letter codes are the uppercase ASCII letters, so Shift keeps the code and otherwise
        // it is moved to lowercase: Key_Q - Key_A + 'a' gives 'q'. Only Ctrl clears the text, so
        // Alt+Q still carries "q", and the Alt rows check that the editor inserts nothing anyway.
        text = QChar(mods & Qt::ShiftModifier ? key : key - Qt::Key_A + 'a');
    } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // The digit key codes equal the ASCII digits, so Key_1 carries "1".
        text = QChar(key);
    } else if (key == Qt::Key_Tab) {
        // Tab, Return and Backspace carry their control characters. Arrows, Home, End, PgDown,
        // Delete, Insert and F1 fall through with empty text.
        text = QStringLiteral("\t");
    } else if (key == Qt::Key_Return) {
        text = QStringLiteral("\r");
    } else if (key == Qt::Key_Backspace) {
        text = QStringLiteral("\b");
    }
    // A chord is a single press. Only the "=text" form yields several.
    out.push_back({key, mods, text});
    return out;
}

// gtest builds a new fixture for each test, so every test starts with a fresh editor that is shown
// and focused.
class EditorKeys : public ::testing::Test {
protected:
    TSynEdit editor;

    void SetUp() override {
        // The height decides SCI_LINESONSCREEN, which ScrollingAndPagesInALongText uses as its
        // page and requires to exceed 3.
        editor.resize(400, 160);  // a page of a few lines
        editor.show();
        editor.setFocus();
        // Delivers the pending show, resize and focus events, so the editor has its geometry and
        // focus before the first key is sent.
        QApplication::processEvents();
    }

    // Fills the editor; "|" marks the caret.
    void Load(QString text) {
        // The index counts QString characters and is -1 when there is no "|", in which case the
        // caret goes to the start.
        const qsizetype caret = text.indexOf(QLatin1Char('|'));
        text.remove(QLatin1Char('|'));
        editor.SetLines({});
        editor.setText(text);
        // Loading is not an undo step, so Ctrl+Z in a row undoes only what its keys did, and undo
        // in a freshly loaded text has nothing to take back.
        editor.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
        // Scintilla positions count UTF-8 bytes, so the character index is converted. For "один|"
        // the caret is 4 characters in but at byte 8, since each Cyrillic letter takes two bytes.
        const long pos = editor.SendScintilla(Sci::SCI_POSITIONRELATIVE, 0UL, long(caret < 0 ? 0 : caret));
        // Moving the caret this way also drops any selection left from the previous row.
        editor.SendScintilla(Sci::SCI_GOTOPOS, pos);
        // Stores the caret's present x as the column that Up, Down and the page keys try to keep;
        // otherwise they would aim at a column left over from an earlier row.
        editor.SendScintilla(Sci::SCI_CHOOSECARETX);
        // An earlier row may have scrolled the view, so each row starts with the first line on
        // top.
        editor.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, 0UL);
    }

    // The text with "|" at the caret; a caret beyond the end of its line
    // stands after one "_" per column of virtual space.
    QString Shown() const {
        QString text = editor.text();
        const long pos = editor.SendScintilla(Sci::SCI_GETCURRENTPOS);
        // The inverse of Load: the byte position is turned back into a character index, so "|"
        // lands between characters and not inside a UTF-8 sequence.
        const long at = editor.SendScintilla(Sci::SCI_COUNTCHARACTERS, 0UL, pos);
        // The number of columns the main caret stands beyond its line's end. After Down from
        // "один|" onto "x", the caret keeps column 4, which is 3 columns past the end, and is
        // shown as "x___|".
        const long virtualSpace = editor.SendScintilla(Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE,
                                                       editor.SendScintilla(Sci::SCI_GETMAINSELECTION));
        text.insert(at, QString(virtualSpace, QLatin1Char('_')) + QLatin1Char('|'));
        return text;
    }

    // Each press is followed by its release. sendEvent delivers both synchronously, so the editor
    // has handled every key before Press returns.
    void Press(const QString& keys) {
        for (const TKeyPress& k : Events(keys)) {
            QKeyEvent press(QEvent::KeyPress, k.key, k.mods, k.text);
            QApplication::sendEvent(&editor, &press);
            QKeyEvent release(QEvent::KeyRelease, k.key, k.mods, k.text);
            QApplication::sendEvent(&editor, &release);
        }
    }

    // The selection's shape: "" none, "stream", "lines" or "column".
    QString Shape() const {
        // No selection gives "", which matches KeyCase's default shape.
        if (editor.SendScintilla(Sci::SCI_GETSELECTIONEMPTY)) return {};
        switch (editor.SendScintilla(Sci::SCI_GETSELECTIONMODE)) {
            // Rectangular and thin selections both count as column blocks. Every other mode is
            // reported as a stream.
            case Sci::SC_SEL_RECTANGLE:
            case Sci::SC_SEL_THIN:
                return QStringLiteral("column");
            case Sci::SC_SEL_LINES:
                return QStringLiteral("lines");
            default:
                return QStringLiteral("stream");
        }
    }
};

// One row of the key table. selected and shape default to "", meaning the keys must leave nothing
// selected.
struct KeyCase {
    const char* row;                // the row of the key table
    const char* before;             // text, "|" at the caret
    std::vector<const char*> keys;  // pressed in turn
    const char* after;              // text and caret afterwards
    const char* selected = "";      // the selected text
    const char* shape = "";         // its shape (see Shape)
};

}  // namespace

TEST_F(EditorKeys, KeyTable) {
    // The texts are mostly Cyrillic, so every row also checks that caret columns and moves count
    // characters and not UTF-8 bytes. An "_" in after stands for a column of virtual space, as
    // Shown writes it.
    const KeyCase cases[] = {
        {"Up", "один\nдва|", {"Up"}, "оди|н\nдва"},
        {"Down keeps the column in virtual space", "один|\nx", {"Down"}, "один\nx___|"},
        {"Left, Right", "а|бв", {"Right", "Right", "Left"}, "аб|в"},
        {"Shift+Right selects", "а|бв", {"Shift+Right", "Shift+Right"}, "абв|", "бв", "stream"},
        {"Shift+Down selects", "а|бв\nгде", {"Shift+Down"}, "абв\nг|де", "бв\nг", "stream"},
        {"Ctrl+Left, Ctrl+Right", "одно дру|гое", {"Ctrl+Left", "Ctrl+Left"}, "|одно другое"},
        {"Ctrl+Shift+Right selects a word", "|одно другое", {"Ctrl+Shift+Right"}, "одно |другое", "одно ", "stream"},
        {"Home, End", "  ab|c", {"Home"}, "|  abc"},
        {"End", "a|bc\nd", {"End"}, "abc|\nd"},
        {"Shift+Home selects", "ab|c", {"Shift+Home"}, "|abc", "ab", "stream"},
        {"Ctrl+Home, Ctrl+End", "a\nb|\nc", {"Ctrl+End"}, "a\nb\nc|"},
        {"Ctrl+Shift+Home selects", "a\nb|\nc", {"Ctrl+Shift+Home"}, "|a\nb\nc", "a\nb", "stream"},
        {"PgDn on a short text keeps the column", "абвгд|\nx\nxyzxyzxyz", {"PgDown"}, "абвгд\nx\nxyzxy|zxyz"},
        {"PgDn to a short last line", "абвгд|\nx", {"PgDown"}, "абвгд\nx____|"},
        {"Ctrl+PgDn on a short text keeps the column", "аб|в\nx\nxyz", {"Ctrl+PgDown"}, "абв\nx\nxy|z"},
        {"PgUp on a short text keeps the column", "abc\nxyzxyz|", {"PgUp"}, "abc___|\nxyzxyz"},
        {"Shift+PgDn selects", "a|b\ncd", {"Shift+PgDown"}, "ab\nc|d", "b\nc", "stream"},
        {"Insert toggles overwrite", "a|bc", {"Insert", "=X", "Insert", "=Y"}, "aXY|c"},
        {"Ctrl+C, Ctrl+V", "|ab", {"Shift+Right", "Ctrl+C", "End", "Ctrl+V"}, "aba|"},
        {"Ctrl+Insert, Shift+Insert", "|ab", {"Shift+Right", "Ctrl+Insert", "End", "Shift+Insert"}, "aba|"},
        {"Ctrl+X", "|abc", {"Shift+Right", "Ctrl+X", "End", "Ctrl+V"}, "bca|"},
        {"Shift+Delete", "|abc", {"Shift+Right", "Shift+Delete", "End", "Ctrl+V"}, "bca|"},
        {"Delete", "а|бв", {"Delete"}, "а|в"},
        {"Backspace", "аб|в", {"Backspace"}, "а|в"},
        {"Shift+Backspace", "аб|в", {"Shift+Backspace"}, "а|в"},
        {"Ctrl+Backspace deletes the word before", "одно другое|", {"Ctrl+Backspace"}, "одно |"},
        {"Ctrl+Z, Ctrl+Shift+Z", "a|", {"=bc", "Ctrl+Z"}, "a|"},
        {"Alt+Backspace, Alt+Shift+Backspace", "a|", {"=bc", "Alt+Backspace", "Alt+Shift+Backspace"}, "abc|"},
        {"Ctrl+Shift+Z redoes", "a|", {"=b", "Ctrl+Z", "Ctrl+Shift+Z"}, "ab|"},
        {"Enter keeps the indentation", "  ab|c", {"Return"}, "  ab\n  |c"},
        {"Shift+Enter", "ab|c", {"Shift+Return"}, "ab\n|c"},
        {"Ctrl+M", "ab|c", {"Ctrl+M"}, "ab\n|c"},
        {"Tab goes under the next word above", "один  два\n|", {"Tab"}, "один  два\n      |"},
        {"Tab without a line above", "|a", {"Tab"}, "        |a"},
        {"Tab indents a selected block",
         "|a\nb\n",
         {"Shift+Down", "Shift+Down", "Tab"},
         "        a\n        b\n|",
         "        a\n        b\n",
         "stream"},
        {"Shift+Tab unindents a selected block",
         "        |a\n        b",
         {"Shift+Down", "Shift+Tab"},
         "a\nb|",
         "a\nb",
         "stream"},
        {"Ctrl+A", "a|b\nc", {"Ctrl+A"}, "|ab\nc", "ab\nc", "stream"},
        {"Ctrl+Shift+I indents", "a|b", {"Ctrl+Shift+I"}, "        a|b"},
        {"Ctrl+Shift+U unindents", "          a|b", {"Ctrl+Shift+U"}, "  a|b"},
        {"Ctrl+Shift+I indents the lines of a selection",
         "a|b\ncd",
         {"Shift+Right", "Ctrl+Shift+I"},
         "        ab|\ncd",
         "b",
         "stream"},
        {"Ctrl+Shift+U unindents the lines of a selection",
         "  a|b\n          cd\ne",
         {"Shift+Down", "Shift+End", "Ctrl+Shift+U"},
         "ab\n  cd|\ne",
         "b\n  cd",
         "stream"},
        {"Ctrl+T deletes to the end of the word", "од|но два", {"Ctrl+T"}, "од| два"},
        {"Ctrl+Y deletes the line", "a\nb|c\nd", {"Ctrl+Y"}, "a\n|d"},
        {"Ctrl+Shift+Y deletes to the end of the line", "a|bc\nd", {"Ctrl+Shift+Y"}, "a|\nd"},
        {"bookmarks return to their line and column", "a\nб|в\nc", {"Ctrl+Shift+3", "Ctrl+End", "Ctrl+3"}, "a\nб|в\nc"},
        {"a bookmark follows its line", "a\nбв|г", {"Ctrl+Shift+1", "Ctrl+Home", "Return", "Ctrl+1"}, "\na\nбв|г"},
        {"a bookmark set again moves",
         "a|b\ncd",
         {"Ctrl+Shift+1", "Down", "Right", "Ctrl+Shift+1", "Ctrl+Home", "Ctrl+1"},
         "ab\ncd|"},
        {"a bookmark in virtual space", "абвгд|\nx", {"Down", "Ctrl+Shift+2", "Ctrl+Home", "Ctrl+2"}, "абвгд\nx____|"},
        {"a bookmark not set", "a\nb|\nc", {"Ctrl+4"}, "a\nb|\nc"},
        {"Ctrl+Shift+B goes onto the matching bracket", "f|(a, (b))", {"Ctrl+Shift+B"}, "f(a, (b)|)"},
        {"Ctrl+Shift+B back", "f(a, (b)|)", {"Ctrl+Shift+B"}, "f|(a, (b))"},
        {"Ctrl+Shift+B off a bracket", "f(a|, b)", {"Ctrl+Shift+B"}, "f(a|, b)"},
        {"Ctrl+F1 changes nothing", "a|b", {"Ctrl+F1"}, "a|b"},
        {"Alt+letter and Alt+digit insert nothing", "a|b", {"Alt+Q", "Alt+W", "Alt+1", "Alt+Shift+Q"}, "a|b"},
        // Smart deletion: back to the indentation of the nearest line above
        // that is indented less.
        {"Backspace in indentation", "a\n    b\n        c\n        |d", {"Backspace"}, "a\n    b\n        c\n    |d"},
        {"Backspace in indentation, twice",
         "a\n    b\n        c\n        |d",
         {"Backspace", "Backspace"},
         "a\n    b\n        c\n|d"},
        {"Backspace in indentation skips blank lines", "  a\n\n     |b", {"Backspace"}, "  a\n\n  |b"},
        {"Backspace in indentation with nothing above", "   |a", {"Backspace"}, "|a"},
        {"Backspace in the middle of blanks", "a\n    b\n      |  c", {"Backspace"}, "a\n    b\n    |  c"},
        {"Backspace after text deletes one blank", "a  |b", {"Backspace"}, "a |b"},
        // Selection modes shape only what Shift+movement selects.
        {"line mode: plain movement only moves",
         "|один\nдва\nтри",
         {"Ctrl+Shift+L", "Down", "Down", "=X"},
         "один\nдва\nX|три"},
        {"line mode: Ctrl+End, Enter", "|один\nдва", {"Ctrl+Shift+L", "Ctrl+End", "Return"}, "один\nдва\n|"},
        {"line mode: Shift+Down selects whole lines",
         "о|дин\nдва\nтри",
         {"Ctrl+Shift+L", "Shift+Down"},
         "один\nдва|\nтри",
         "один\nдва",
         "lines"},
        {"line mode: typing replaces the lines", "о|дин\nдва\nтри", {"Ctrl+Shift+L", "Shift+Down", "=XY"}, "XY|\nтри"},
        {"line mode: Shift+Up",
         "один\nдва\nт|ри",
         {"Ctrl+Shift+L", "Shift+Up"},
         "один\n|два\nтри",
         "два\nтри",
         "lines"},
        // Deleting selected lines takes them whole, line breaks and all.
        {"line mode: Delete removes the lines", "о|дин\nдва\nтри", {"Ctrl+Shift+L", "Shift+Down", "Delete"}, "|три"},
        {"line mode: Delete removes one line", "о|дин\nдва", {"Ctrl+Shift+L", "Shift+Right", "Delete"}, "|два"},
        {"line mode: Delete removes the last lines",
         "один\nдва\nт|ри",
         {"Ctrl+Shift+L", "Shift+Up", "Delete"},
         "один|"},
        {"line mode: Delete removes every line", "о|дин\nдва", {"Ctrl+Shift+L", "Shift+Down", "Delete"}, "|"},
        {"line mode: Backspace removes the lines",
         "один\nд|ва\nтри\n",
         {"Ctrl+Shift+L", "Shift+Down", "Backspace"},
         "один\n|"},
        {"line mode: a deletion is undone whole",
         "о|дин\nдва\nтри",
         {"Ctrl+Shift+L", "Shift+Down", "Delete", "Ctrl+Z", "Ctrl+Home"},
         "|один\nдва\nтри"},
        {"line mode: Ctrl+X cuts the lines whole",
         "о|дин\nдва\nтри",
         {"Ctrl+Shift+L", "Shift+Down", "Ctrl+X", "End", "Return", "Ctrl+V"},
         "три\nодин\nдва\n|"},
        {"line mode: copied lines are pasted whole",
         "о|дин\nдва",
         {"Ctrl+Shift+L", "Shift+Right", "Ctrl+C", "Down", "Home", "Ctrl+V"},
         "один\nодин\n|два"},
        {"column mode: plain movement only moves", "|абв\nгде", {"Ctrl+Shift+C", "Down", "Right", "=X"}, "абв\nгX|де"},
        {"column mode: Shift+arrows select a block",
         "а|бвг\nдежз\nийкл",
         {"Ctrl+Shift+C", "Shift+Down", "Shift+Down", "Shift+Right", "Shift+Right"},
         "абвг\nдежз\nийк|л",
         "бв\nеж\nйк\n",
         "column"},
        {"column mode: a block is typed into on every line",
         "а|бвг\nдежз\nийкл",
         {"Ctrl+Shift+C", "Shift+Down", "Shift+Down", "Shift+Right", "=X"},
         "аXвг\nдXжз\nиX|кл"},
        {"column mode: Delete deletes the block",
         "а|бвг\nдежз",
         {"Ctrl+Shift+C", "Shift+Down", "Shift+Right", "Delete"},
         "авг\nд|жз"},
        {"column mode: Ctrl+Shift+Right selects words as a block",
         "|ab cd\nef gh",
         {"Ctrl+Shift+C", "Shift+Down", "Ctrl+Shift+Right"},
         "ab cd\nef |gh",
         "ab \nef \n",
         "column"},
        {"column mode: a copied block is pasted as a block",
         "|ab\ncd\n\n",
         {"Ctrl+Shift+C", "Shift+Down", "Shift+Right", "Ctrl+C", "Ctrl+Shift+N", "Ctrl+End", "Up", "Ctrl+V"},
         "ab\ncd\n|a\nc"},
        {"column mode: a text is pasted on every line of the block",
         "|xb\ncd\nef",
         {"Shift+Right", "Ctrl+C", "Ctrl+Shift+C", "Shift+Down", "Shift+Down", "Ctrl+V"},
         "xb\nx|d\nxf"},
        {"normal mode again", "|ab\ncd", {"Ctrl+Shift+C", "Ctrl+Shift+N", "Shift+Down"}, "ab\n|cd", "ab\n", "stream"},
    };
    // All rows share one editor. Line and column rows switch the selection mode, so it is reset
    // first, and Load then resets the text, caret, undo history and scroll. The clipboard is not
    // reset, so rows that paste copy their own text first.
    for (const KeyCase& c : cases) {
        editor.SetSelectionMode(TSynEdit::TSelectionMode::Normal);
        Load(QString::fromUtf8(c.before));
        for (const char* key : c.keys) Press(QString::fromUtf8(key));
        // One line per row: text and caret, the selection, its shape.
        auto line = [](const QString& text, const QString& selected, const QString& shape) {
            return QString(text + QStringLiteral(" [") + selected + QStringLiteral("] ") + shape)
                .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
                .toStdString();
        };
        // The row's name is printed with a failure to tell which row broke.
        EXPECT_EQ(line(Shown(), editor.selectedText(), Shape()),
                  line(QString::fromUtf8(c.after), QString::fromUtf8(c.selected), QString::fromUtf8(c.shape)))
            << c.row;
    }
}

// What a copy puts on the clipboard, for other programs as much as for us:
// lines end with their line break, a column block's last row does not.
TEST_F(EditorKeys, ACopyTakesTheShapeOfTheMode) {
    // copied is the exact clipboard text the keys must leave, line breaks included.
    struct Case {
        const char* row;
        const char* before;
        std::vector<const char*> keys;
        const char* copied;
    } cases[] = {
        {"lines", "о|дин\nдва\nтри", {"Ctrl+Shift+L", "Shift+Down", "Ctrl+C"}, "один\nдва\n"},
        {"the last lines", "один\nдва\nт|ри", {"Ctrl+Shift+L", "Shift+Up", "Ctrl+Insert"}, "два\nтри\n"},
        {"cut lines", "о|дин\nдва", {"Ctrl+Shift+L", "Shift+Right", "Shift+Delete"}, "один\n"},
        {"a column block",
         "а|бвг\nдежз\nийкл",
         {"Ctrl+Shift+C", "Shift+Down", "Shift+Down", "Shift+Right", "Ctrl+C"},
         "б\nе\nй"},
        {"a stream", "о|дин\nдва", {"Shift+Down", "Ctrl+C"}, "дин\nд"},
        {"a stream to a line's start", "|один\nдва", {"Shift+Down", "Ctrl+C"}, "один\n"},
    };
    for (const auto& c : cases) {
        editor.SetSelectionMode(TSynEdit::TSelectionMode::Normal);
        Load(QString::fromUtf8(c.before));
        // Cleared first, so a row whose keys copy nothing shows "" and not the previous row's
        // text.
        QApplication::clipboard()->clear();
        for (const char* key : c.keys) Press(QString::fromUtf8(key));
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), std::string(c.copied)) << c.row;
    }
}

TEST_F(EditorKeys, ScrollingAndPagesInALongText) {
    QString text;
    // 100 lines plus the first one, which is longer than any page of this window.
    for (int i = 0; i < 100; ++i) text += QStringLiteral("строка %1\n").arg(i);
    Load(QStringLiteral("ab|c\n") + text);
    // The number of whole lines the 160-pixel window shows. The expected numbers below are built
    // from it.
    const long page = editor.SendScintilla(Sci::SCI_LINESONSCREEN);
    ASSERT_GT(page, 3);
    auto caretLine = [&] {
        return editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, editor.SendScintilla(Sci::SCI_GETCURRENTPOS));
    };
    auto top = [&] { return editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE); };

    Press(QStringLiteral("Ctrl+Down"));  // scrolls; the caret stays
    EXPECT_EQ(top(), 1);
    EXPECT_EQ(caretLine(), 1);  // kept in view
    Press(QStringLiteral("Ctrl+Up"));
    EXPECT_EQ(top(), 0);

    // A page is as many lines as the window shows, and the view turns by
    // as much; the column stays.
    editor.SetCaretXY(2, 2);
    Press(QStringLiteral("PgDown"));
    EXPECT_EQ(caretLine(), page + 2);
    EXPECT_EQ(top(), page);
    int line = 0, column = 0;
    editor.CaretXY(line, column);
    EXPECT_EQ(column, 2);
    Press(QStringLiteral("PgUp"));
    EXPECT_EQ(caretLine(), 2);
    EXPECT_EQ(top(), 0);
    // The last line of the page, and there it stays; the first likewise.
    for (int twice = 0; twice < 2; ++twice) {
        Press(QStringLiteral("Ctrl+PgDown"));
        EXPECT_EQ(caretLine(), page - 1);
        EXPECT_EQ(top(), 0);
    }
    for (int twice = 0; twice < 2; ++twice) {
        Press(QStringLiteral("Ctrl+PgUp"));
        EXPECT_EQ(caretLine(), 0);
        EXPECT_EQ(top(), 0);
    }
    Press(QStringLiteral("Shift+PgDown"));
    EXPECT_EQ(editor.selectedText().count(QLatin1Char('\n')), page);
    Press(QStringLiteral("Ctrl+Shift+PgUp"));
    Press(QStringLiteral("Ctrl+Shift+PgDown"));
    // After these moves the caret is on the last line the window shows, wherever the top now is,
    // and the selection has been extended rather than dropped.
    EXPECT_EQ(caretLine(), top() + page - 1);
    EXPECT_TRUE(editor.hasSelectedText());
}

TEST_F(EditorKeys, TheMouseSelectsInTheShapeOfTheMode) {
    Load(QStringLiteral("|абвг\nдежз\nийкл\nмноп"));
    auto point = [&](int line, int column) {
        // The position at that line and column, converted into viewport pixels. The 4 pixels down
        // put the point inside the line rather than on its top edge.
        const long pos = editor.SendScintilla(Sci::SCI_FINDCOLUMN, line, column);
        return QPointF(editor.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, pos),
                       editor.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos) + 4);
    };
    auto drag = [&](QPointF from, QPointF to) {
        // A press, one move with the left button held, and a release, all sent to the viewport,
        // where the mouse is handled.
        QMouseEvent press(QEvent::MouseButtonPress, from, editor.viewport()->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &press);
        QMouseEvent move(QEvent::MouseMove, to, editor.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, editor.viewport()->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &release);
    };
    struct Case {
        TSynEdit::TSelectionMode mode;
        int fromLine, fromColumn, toLine, toColumn;
        const char* selected;
        const char* shape;
    };
    const Case cases[] = {
        {TSynEdit::TSelectionMode::Normal, 0, 1, 1, 3, "бвг\nдеж", "stream"},
        {TSynEdit::TSelectionMode::Column, 0, 1, 2, 3, "бв\nеж\nйк\n", "column"},
        {TSynEdit::TSelectionMode::Line, 1, 2, 2, 1, "дежз\nийкл", "lines"},
        {TSynEdit::TSelectionMode::Line, 3, 2, 2, 1, "ийкл\nмноп", "lines"},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the expected selection, since the cases have no names.
        SCOPED_TRACE(c.selected);
        editor.SetSelectionMode(c.mode);
        // Clears the previous case's selection. The mode set just above is kept for the drag.
        editor.SendScintilla(Sci::SCI_GOTOPOS, 0UL);
        drag(point(c.fromLine, c.fromColumn), point(c.toLine, c.toColumn));
        EXPECT_EQ(editor.selectedText().toStdString(), std::string(c.selected));
        EXPECT_EQ(Shape().toStdString(), std::string(c.shape));
        // Plain movement afterwards only moves.
        Press(QStringLiteral("Down"));
        // This holds in line and column mode too.
        EXPECT_FALSE(editor.hasSelectedText());
    }
}

TEST_F(EditorKeys, AltKeysAreLeftToTheMenus) {
    Load(QStringLiteral("a|b"));
    for (const char* keys : {"Alt+Q", "Alt+1", "Alt+Shift+W"}) {
        for (const TKeyPress& k : Events(QString::fromLatin1(keys))) {
            QKeyEvent press(QEvent::KeyPress, k.key, k.mods, k.text);
            QApplication::sendEvent(&editor, &press);
            // The press is checked right after it is sent, and no release follows.
            EXPECT_FALSE(press.isAccepted()) << keys;  // passed on to the window and its menus
        }
    }
    // None of the Alt presses changed the text or moved the caret.
    EXPECT_EQ(Shown().toStdString(), "a|b");
    // The table uses Alt+Backspace as undo, so the editor accepts it although Alt is held. Nothing
    // is undone here because Load emptied the undo history.
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Backspace, Qt::AltModifier, QStringLiteral("\b"));  // a key of the table
    QApplication::sendEvent(&editor, &undo);
    EXPECT_TRUE(undo.isAccepted());
}

// QScintilla's own accessible counts the characters up to the caret on every
// caret move and repaint; with no assistive technology listening the editor
// has a plain one.
TEST_F(EditorKeys, TheTextIsNotCountedWithoutAScreenReader) {
    // The check would mean nothing with assistive technology active, since Qt would then set up
    // full accessibility.
    ASSERT_FALSE(QAccessible::isActive());
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(&editor);
    ASSERT_NE(plain, nullptr);
    // No text interface means nothing counts characters up to the caret, while the role still
    // reports an editable text.
    EXPECT_EQ(plain->textInterface(), nullptr);
    EXPECT_EQ(plain->role(), QAccessible::EditableText);
}

// In overwrite mode a run of typed characters is one undo step, as in insert
// mode; a move ends the run.
TEST_F(EditorKeys, UndoTakesARunTypedInOverwriteModeAsOneStep) {
    Load(QStringLiteral("|abcdef"));
    // Overwrite mode is set directly, not through the Insert key.
    editor.setOverwriteMode(true);
    Press(QStringLiteral("=XYZ"));
    EXPECT_EQ(editor.text(), QStringLiteral("XYZdef"));
    // A single undo takes back all three typed characters.
    Press(QStringLiteral("Ctrl+Z"));
    EXPECT_EQ(editor.text(), QStringLiteral("abcdef"));
    Press(QStringLiteral("Ctrl+Shift+Z"));
    EXPECT_EQ(editor.text(), QStringLiteral("XYZdef"));
    // The redo leaves the caret after Z at position 3, so Right moves it past d and Q overwrites
    // e.
    Press(QStringLiteral("Right"));
    Press(QStringLiteral("=Q"));
    EXPECT_EQ(editor.text(), QStringLiteral("XYZdQf"));
    editor.undo();  // the menu's command ends the run as the key does
    EXPECT_EQ(editor.text(), QStringLiteral("XYZdef"));
    // The first undo removed only Q, and this one takes back the whole XYZ run.
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("abcdef"));
    editor.setOverwriteMode(false);
}
