/*
 * Unit tests for the streaming XML reader. Tokens feeds a string through a TMemoryStream into
 * TXmlReader and renders each token from Read as its kind, name and value, stopping at xtEof or at
 * the first EXmlReader, whose message becomes the last entry. Case tables check token sequences,
 * depth at end of input and each error message. Further tests cover reads that cross the reader's
 * block boundary, zero bytes, opening and closing with an owned stream, and the pushback and match
 * operations of TXmlReaderStream.
 */
#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "xml/XXml.h"

namespace {

// Short labels used in the expected lists; "?" covers any value outside the enumerators.
const char* KindName(TXmlTokenKind Kind) {
    switch (Kind) {
        case xtProcessingInstruction:
            return "PI";
        case xtDocumentType:
            return "DOCTYPE";
        case xtComment:
            return "COMMENT";
        case xtCData:
            return "CDATA";
        case xtStartTag:
            return "START";
        case xtEndTag:
            return "END";
        case xtAttribute:
            return "ATTR";
        case xtText:
            return "TEXT";
        case xtEof:
            return "EOF";
    }
    return "?";
}

// The token sequence of Input, one "KIND name|value" per token, up to EOF or
// an error, whose message ends the list as "ERROR message".
std::vector<std::string> Tokens(const std::string& Input, int32_t* Depth = nullptr) {
    TMemoryStream stream(Input);
    TXmlReader reader;
    // false: the stream is a local, so the reader must not destroy it.
    reader.Open(&stream, false);
    std::vector<std::string> out;
    try {
        for (;;) {
            TXmlTokenKind kind = reader.Read();
            if (kind == xtEof) break;
            // Name and Value are read right after Read, before the next call replaces them.
            out.push_back(std::string(KindName(kind)) + " " + reader.Name() + "|" + reader.Value());
        }
    } catch (const EXmlReader& e) {
        out.push_back("ERROR " + e.Message());
    }
    // Depth is taken after the loop, also after an error, so callers see how many elements were
    // left open.
    if (Depth) *Depth = reader.Depth();
    return out;
}

using V = std::vector<std::string>;

// Values come back raw: entity references stay as written, quotes of the other kind stay inside a
// value, line breaks are kept, and whitespace between top-level constructs gives no token. Spaces
// around a tag name, an empty or unquoted value and a missing blank between attributes are
// accepted. Comment, CDATA and PI bodies end only at their exact closing sequence, so "--" in a
// comment, "]] >" in CDATA and "? >" in a PI are content. A doctype value keeps the internal
// subset with its brackets.
TEST(XmlReader, TokenSequences) {
    struct Case {
        std::string input;
        V tokens;
    };
    const Case cases[] = {
        {"", {}},
        {" \r\n\t ", {}},
        {"<a/>", {"START a|", "END a|"}},
        {"<a></a>", {"START a|", "END a|"}},
        {"<a x='1' y=2 z = '3'/>", {"START a|", "ATTR x|1", "ATTR y|2", "ATTR z|3", "END a|"}},
        {"<a x='1'y='2'>", {"START a|", "ATTR x|1", "ATTR y|2"}},
        {"< a ></ a >", {"START a|", "END a|"}},
        {"<a<b>", {"START a<b|"}},
        {"<a x=>", {"START a|", "ATTR x|"}},
        {"<a x=1/>", {"START a|", "ATTR x|1", "END a|"}},
        {"<a x=\"it's <b> \r\n\">", {"START a|", "ATTR x|it's <b> \r\n"}},
        {"<a x='&amp;&#65;'/>", {"START a|", "ATTR x|&amp;&#65;", "END a|"}},
        {"<a>x &amp; y</a>", {"START a|", "TEXT |x &amp; y", "END a|"}},
        {"<a>\r\n  <b/></a>\r\n  ", {"START a|", "TEXT |\r\n  ", "START b|", "END b|", "END a|"}},
        {"<!-- a -- b -->", {"COMMENT | a -- b "}},
        {"<!---->", {"COMMENT |"}},
        {"<!-->-->", {"COMMENT |>"}},
        {"<!-- x --->", {"COMMENT | x -"}},
        {"<![CDATA[x]] >", {"CDATA |x"}},
        {"<![CDATA[<a>&amp;] ]]>", {"CDATA |<a>&amp;] "}},
        {"<!DOCTYPE html>", {"DOCTYPE html|"}},
        {"<!DOCTYPE r [<!ENTITY e 'v'>]>", {"DOCTYPE r|[<!ENTITY e 'v'>]"}},
        {"<!DOCTYPE  r  x >", {"DOCTYPE r|x "}},
        {"<?xml version='1.0'?>", {"PI xml|version='1.0'"}},
        {"<?xml version='1.0' ?>", {"PI xml|version='1.0' "}},
        {"<?a?>", {"PI a|"}},
        {"<?a>b? >?>", {"PI a|>b? >"}},
        {"<?xml?><!--c--><r/><r/>", {"PI xml|", "COMMENT |c", "START r|", "END r|", "START r|", "END r|"}},
        {std::string("<корень имя='значение'>текст</корень>"_cp),
         {std::string("START корень|"_cp), std::string("ATTR имя|значение"_cp), std::string("TEXT |текст"_cp),
          std::string("END корень|"_cp)}},
    };
    for (const auto& c : cases) EXPECT_EQ(Tokens(c.input), c.tokens) << c.input;
}

// Input that ends with elements still open just yields EOF; Depth reports how many stay open, 1
// and 2 here.
TEST(XmlReader, EndOfInputInsideElementsIsNoError) {
    int32_t depth = -1;
    EXPECT_EQ(Tokens("<a>text", &depth), (V{"START a|", "TEXT |text"}));
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(Tokens("<a><b>", &depth), (V{"START a|", "START b|"}));
    EXPECT_EQ(depth, 2);
}

// Each malformed input must end in an error whose message is the common prefix plus the listed
// text; tokens before the error are allowed. The cases pin which message wins where input is cut
// short: "<a x" and "<a x " differ only in a trailing blank yet give different messages.
TEST(XmlReader, ErrorMessages) {
    const std::string_view p = "Ошибка в XML-документе: "_cp;
    struct Case {
        std::string input;
        std::string_view message;
    };
    const Case cases[] = {
        {"<", "неожидаемое завершение текста"_cp},
        {"<a><", "неожидаемое завершение текста"_cp},
        {"<!doctype html>", "неизвестная специальная инструкция"_cp},
        {"<!-x-->", "неизвестная специальная инструкция"_cp},
        {"<!", "неизвестная специальная инструкция"_cp},
        {"x", "текст вне элемента"_cp},
        {"\xEF\xBB\xBF<a/>", "текст вне элемента"_cp},
        {"<a/>x", "текст вне элемента"_cp},
        {"<?>", "не задано имя в обрабатывающей инструкции"_cp},
        {"<? ?>", "не задано имя в обрабатывающей инструкции"_cp},
        {"<?xml", "не задано имя в обрабатывающей инструкции"_cp},
        {"<?xml version", "ожидается \"?>\""_cp},
        {"<?xml ?", "ожидается \"?>\""_cp},
        {"<!DOCTYPE>", "не задано имя в типе документа"_cp},
        {"<!DOCTYPE html", "не задано имя в типе документа"_cp},
        {"<!DOCTYPE r [<x>]", "ожидается \">\" для типа документа"_cp},
        {"<!-- x --", "ожидается \"-->\""_cp},
        {"<!-->", "ожидается \"-->\""_cp},
        {"<![CDATA[x]", "ожидается \"]]\""_cp},
        {"<![CDATA[x]]y]]>", "ожидается \"]]>\""_cp},
        {"<![CDATA[x]]", "ожидается \"]]>\""_cp},
        {"<a", "ожидается \">\" для открывающего тэга элемента"_cp},
        {"<a  ", "ожидается \">\" для открывающего тэга элемента"_cp},
        {"<>", "не задано имя открывающего тэга элемента"_cp},
        {"< />", "не задано имя открывающего тэга элемента"_cp},
        {"<a / >", "ожидается \"/>\""_cp},
        {"<a/", "ожидается \"/>\""_cp},
        {"<a x>", "ожидается \"=\" для атрибута элемента"_cp},
        {"<a x y='1'>", "ожидается \"=\" для атрибута элемента"_cp},
        {"<a x='1'='2'>", "не задано имя атрибута элемента"_cp},
        {"<a x", "не задано имя атрибута элемента"_cp},
        {"<a x ", "не задано значение атрибута элемента"_cp},
        {"<a x=", "не задано значение атрибута элемента"_cp},
        {"<a x= ", "не задано значение атрибута элемента"_cp},
        {"<a x='1", "ожидается атрибут элемента"_cp},
        {"<a x='1'", "ожидается атрибут элемента"_cp},
        {"<a x='1' ", "ожидается атрибут элемента"_cp},
        {"<a x=1", "ожидается атрибут элемента"_cp},
        {"<a></a", "ожидается \">\" для закрывающего тэга элемента"_cp},
        {"<a></a b>", "ожидается \">\" для закрывающего тэга элемента"_cp},
        {"<a></", "ожидается \">\" для закрывающего тэга элемента"_cp},
        {"<A></a>", "несоответствие имени закрывающего тэга имени открывающему"_cp},
        {"<a></b>", "несоответствие имени закрывающего тэга имени открывающему"_cp},
        {"</a>", "несоответствие имени закрывающего тэга имени открывающему"_cp},
        {"<a></>", "несоответствие имени закрывающего тэга имени открывающему"_cp},
    };
    for (const auto& c : cases) {
        V got = Tokens(c.input);
        // ASSERT stops at a case with no entries at all, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(got.empty()) << c.input;
        EXPECT_EQ(got.back(), "ERROR " + std::string(p) + std::string(c.message)) << c.input;
    }
}

TEST(XmlReader, EmptyEndTagNameAfterAFailedStartTag) {
    // A start tag that fails on its empty name is already open; reading on
    // past that error reaches the last message of the reader.
    TMemoryStream stream("<></>");
    TXmlReader reader;
    reader.Open(&stream, false);
    EXPECT_THROW(reader.Read(), EXmlReader);
    // Depth 1 after the failure shows the start tag was counted as open before its name was
    // checked.
    EXPECT_EQ(reader.Depth(), 1);
    try {
        // The second read parses "</>"; with an element open, the empty end-tag name gives its own
        // message rather than the mismatch message that "<a></>" gives.
        reader.Read();
        FAIL();
    } catch (const EXmlReader& e) {
        EXPECT_EQ(e.Message(), "Ошибка в XML-документе: не задано имя закрывающего тэга элемента"_cp);
    }
}

TEST(XmlReader, LongRunsAcrossBlocksAndScratch) {
    // Names, values and texts longer than a block and than the scratch area,
    // with constructs straddling block ends, come back whole.
    std::string name(5000, 'n'), value(9000, 'v'), text(20000, 't');
    // A newline every 97 bytes puts line breaks at many offsets relative to the block ends.
    for (std::size_t i = 0; i < text.size(); i += 97) text[i] = '\n';
    // As with "<!-- x --->", the dashes before the final "-->" are content, so the comment comes
    // back with all 8191.
    std::string comment(8191, '-');
    std::string input = "<" + name + " " + name + "='" + value + "'>" + text + "<!--" + comment + "-->" + "<![CDATA[" +
                        value + "]]></" + name + ">";
    EXPECT_EQ(Tokens(input), (V{"START " + name + "|", "ATTR " + name + "|" + value, "TEXT |" + text,
                                "COMMENT |" + comment, "CDATA |" + value, "END " + name + "|"}));
    // Every byte of these constructs in turn falls on the end of the first
    // block (32 KB for an input larger than that).
    const std::string tail = "<a b='1' c = \"2\"  ><!----><![CDATA[]]><d e='3'/></a ><f g='4'>";
    const V expected{"START a|", "ATTR b|1", "ATTR c|2", "COMMENT |", "CDATA |", "START d|",
                     "ATTR e|3", "END d|",   "END a|",   "START f|",  "ATTR g|4"};
    // pad runs from 32767 minus the tail's size up to 32768, so each byte of tail falls on the
    // block's last offset in one run, plus runs where the tail ends just before it or starts just
    // after it.
    for (std::size_t pad = 32768 - tail.size() - 1; pad <= 32768; ++pad)
        EXPECT_EQ(Tokens(std::string(pad, ' ') + tail), expected) << pad;
}

TEST(XmlReader, ZeroBytesInValuesAndText) {
    // A zero byte counts as a blank between constructs, and is kept as it
    // stands inside values and text; it is never taken for the end.
    const char raw[] = "<a x='\0'>\0y</a>\0";
    std::string z(1, '\0');
    // sizeof raw - 1 keeps the embedded zeros and drops only the literal's terminator; the zero
    // after the end tag gives no token.
    EXPECT_EQ(Tokens(std::string(raw, sizeof raw - 1)), (V{"START a|", "ATTR x|" + z, "TEXT |" + z + "y", "END a|"}));
}

TEST(XmlReader, OpenCloseAndOwnedStream) {
    TXmlReader reader;
    EXPECT_TRUE(reader.AtEnd());
    // Read on a reader with no stream returns xtEof, and AtEnd is true until there is input.
    EXPECT_EQ(reader.Read(), xtEof);              // before any Open
    reader.Open(new TMemoryStream("<a>"), true);  // the reader destroys it
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.Read(), xtStartTag);
    EXPECT_EQ(reader.Depth(), 1);
    // The unclosed "<a>" ends with xtEof, and further reads keep returning it.
    EXPECT_EQ(reader.Read(), xtEof);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.Read(), xtEof);

    TMemoryStream empty;
    // Reopening with an empty stream gives AtEnd at once and resets Depth from 1 to 0.
    reader.Open(&empty, false);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.Depth(), 0);
    // Close can be called twice in a row.
    reader.Close();
    reader.Close();
    EXPECT_EQ(reader.Read(), xtEof);
}

// ReadChar(false) peeks and ReadChar(true) consumes; Match consumes only on a full match,
// UnreadText puts text in front of the remaining input, and at the end ReadChar returns 0 with Eof
// true.
TEST(XmlReaderStream, PushbackAndMatch) {
    TMemoryStream stream("abcdef");
    TXmlReaderStream source(&stream, false);
    EXPECT_EQ(source.ReadChar(false), 'a');
    EXPECT_EQ(source.ReadChar(true), 'a');
    EXPECT_FALSE(source.Match("bcx"));  // all given back
    EXPECT_TRUE(source.Match("bc"));
    source.UnreadText("XY");
    EXPECT_EQ(source.ReadChar(true), 'X');
    EXPECT_EQ(source.ReadChar(true), 'Y');
    // "defg" runs past the end and fails, still giving "def" back.
    EXPECT_FALSE(source.Match("defg"));
    EXPECT_TRUE(source.Match("def"));
    EXPECT_TRUE(source.Eof());
    EXPECT_EQ(source.ReadChar(true), 0);
}

}  // namespace
