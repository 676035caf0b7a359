#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <string>

#include "highlight/SynGeneralLexer.h"

namespace {

using Sci = QsciScintillaBase;

// The class of each character of a line, one letter per character (so a
// Cyrillic letter, two UTF-8 bytes, is one letter too).
std::string StylesOfLine(QsciScintilla& ed, int line) {
    static const char letters[] = "_CIKENSYP";
    std::string out;
    long pos = ed.SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)line);
    const long end = ed.SendScintilla(Sci::SCI_GETLINEENDPOSITION, (unsigned long)line);
    while (pos < end) {
        const long next = ed.SendScintilla(Sci::SCI_POSITIONAFTER, (unsigned long)pos);
        const long style = ed.SendScintilla(Sci::SCI_GETSTYLEAT, (unsigned long)pos);
        for (long p = pos + 1; p < next; ++p)
            EXPECT_EQ(ed.SendScintilla(Sci::SCI_GETSTYLEAT, (unsigned long)p), style) << "split character at " << p;
        out.push_back(style >= 0 && style < 9 ? letters[style] : '?');
        pos = next;
    }
    return out;
}

// What Scintilla asks for before painting: the lines from its styled mark on.
void StyleRest(QsciScintilla& ed) {
    ed.SendScintilla(Sci::SCI_COLOURISE, (unsigned long)ed.SendScintilla(Sci::SCI_GETENDSTYLED), -1L);
}

class LexerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ed.setUtf8(true);
        lexer = new TSynGeneralLexer(syn, &ed);
        ed.setLexer(lexer);
    }
    void SetText(const char* utf8) {
        ed.setText(QString::fromUtf8(utf8));
        ed.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    }

    TSynGeneralSyn syn;
    QsciScintilla ed;
    TSynGeneralLexer* lexer = nullptr;  // owned by ed
};

TEST_F(LexerTest, BraceCommentSpansLinesAndClosingItRestylesTheLinesAfter) {
    SetText("x = {1,\r\nпривет мир\r\n} if\nёж «ok»");
    EXPECT_EQ(StylesOfLine(ed, 0), "I_Y_CCC");
    EXPECT_EQ(StylesOfLine(ed, 1), "CCCCCCCCCC");
    EXPECT_EQ(StylesOfLine(ed, 2), "C_EE");
    EXPECT_EQ(StylesOfLine(ed, 3), "YI_YIIY");

    ed.insertAt(QStringLiteral("}"), 0, 7);
    StyleRest(ed);
    EXPECT_EQ(StylesOfLine(ed, 0), "I_Y_CCCC");
    EXPECT_EQ(StylesOfLine(ed, 1), "IIIIII_III");
    EXPECT_EQ(StylesOfLine(ed, 2), "Y_EE");
    EXPECT_EQ(StylesOfLine(ed, 3), "YI_YIIY");

    // Opening a comment again in the middle of a Cyrillic line.
    ed.insertAt(QStringLiteral("{"), 1, 3);
    StyleRest(ed);
    EXPECT_EQ(StylesOfLine(ed, 1), "IIICCCCCCCC");
    EXPECT_EQ(StylesOfLine(ed, 2), "C_EE");
    EXPECT_EQ(StylesOfLine(ed, 3), "YI_YIIY");
}

TEST_F(LexerTest, AttributesGiveTheStylesTheirLook) {
    EXPECT_EQ(lexer->description(int(TtkTokenKind::Key)), QStringLiteral("Reserved word"));
    EXPECT_TRUE(lexer->font(int(TtkTokenKind::Key)).bold());
    EXPECT_TRUE(lexer->font(int(TtkTokenKind::Comment)).italic());
    EXPECT_EQ(lexer->font(int(TtkTokenKind::Identifier)).family(), QStringLiteral("Courier New"));
    EXPECT_DOUBLE_EQ(lexer->font(int(TtkTokenKind::Identifier)).pointSizeF(), 9.75);  // 13 pixels at 96 dots per inch
    EXPECT_EQ(lexer->color(int(TtkTokenKind::String)), QColor(0, 0, 128));
    EXPECT_EQ(lexer->color(int(TtkTokenKind::ElementName)), QColor(0, 0, 255));
}

TEST_F(LexerTest, ChangingTheKeywordListRecoloursShownAndLaterShownLines) {
    std::string text = "get x -- get\nкухня()";
    for (int i = 0; i < 300; ++i) text += "\nfoo get";
    ed.resize(400, 200);
    ed.show();
    SetText(text.c_str());
    QApplication::processEvents();
    EXPECT_EQ(StylesOfLine(ed, 0), "III_I_CCCCCC");

    syn.AddKeyword("GET");
    TSynGeneralLexer::RecolourEditors(syn);
    EXPECT_EQ(StylesOfLine(ed, 0), "KKK_I_CCCCCC");
    EXPECT_EQ(StylesOfLine(ed, 2), "III_KKK");

    // Lines that were out of view take the new list when they come into view.
    ed.setFirstVisibleLine(280);
    QApplication::processEvents();
    EXPECT_EQ(StylesOfLine(ed, 290), "III_KKK");

    // Without an explicit call: the change is applied from the event loop.
    syn.AssignKeywords({"FOO", "get", "\xEA\xF3\xF5\xED\xFF"});  // "кухня" in the code page
    QApplication::processEvents();
    EXPECT_EQ(StylesOfLine(ed, 290), "KKK_KKK");
    ed.setFirstVisibleLine(0);
    QApplication::processEvents();
    EXPECT_EQ(StylesOfLine(ed, 1), "KKKKKYY");
}

}  // namespace
