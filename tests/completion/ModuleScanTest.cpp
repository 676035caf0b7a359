/*
 * Tests the completion layer: SplitTokens cuts a line into tokens, TModuleScan turns module lines
 * into paired item and insert rows and adds declared names to the keywords of a TSynGeneralSyn,
 * and the text helpers find the typed word, match it against items and split a display into
 * coloured runs. The Scan fixture binds one scanner to one syntax object and counts the sorts the
 * scanner asks for through sortTree. Tests that need an empty start for each case build a fresh
 * syntax and scanner inside their loop.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "completion/CompletionText.h"
#include "completion/ModuleScan.h"
#include "platform/CodePage.h"

// Readable failures for the drawing runs.
void PrintTo(const TPaintRun& run, std::ostream* os) {
    *os << '"' << run.text << "\" in ";
    // An empty colour stands for the list entry's own colour; the stream goes back to decimal so
    // later numbers on it are not printed in hex.
    if (run.colour)
        *os << std::hex << *run.colour << std::dec;
    else
        *os << "entry colour";
}

namespace {

// Expected room displays are built from this prefix, so the tests hold whatever the prefix is.
const std::string kRoom = RoomDisplayPrefix();

TEST(SplitTokens, CutsLinesByTheTokenRules) {
    // The cases pin these rules: \x01 separates tokens, and a number after an operator keeps its
    // sign and exponent. Doubled quotes inside a quoted string give one quote, and #codes join
    // neighbouring quoted text into one token. A code outside the code page, such as #200, leaves
    // the whole run as written. An empty quoted string that opens the line is dropped, but
    // elsewhere it stays as "".
    struct Case {
        std::string line;
        TTokens tokens;
    } cases[] = {
        {"function foo(a, b)", {"function", "foo", "(", "a", ",", "b", ")"}},
        {"_a1 b_2\tc\x01"
         "d",
         {"_a1", "b_2", "c", "d"}},
        {"x=-1.5e-3+2", {"x", "=", "-1.5e-3+2"}},
        {"a -- b", {"a", "--", "b"}},
        {"- x", {"-", "x"}},
        {"12d 3s 4x 5.0E+2C", {"12d", "3s", "4", "x", "5.0E+2C"}},
        {"$1Fz $ g", {"$1F", "z", "$", "g"}},
        {"'it''s' #65#66'c'", {"it's", "ABc"}},
        {"#13", {"\r"}},
        {"'a'#200'b' 'x'#99999", {"'a'#200'b'", "'x'#99999"}},
        {"'' x", {"x"}},
        {"x '' y", {"x", "", "y"}},
        {"'' '' y", {"", "y"}},
        {"@.:", {"@", ".", ":"}},
        {Cp("f кух"_cp), {"f", Cp("кух"_cp)}},
        // Cyrillic letters of the code page are letters of a name; its other
        // high bytes stay tokens of their own.
        {Cp("ёлка_2 Їжак №3«ґ»"_cp),
         {Cp("ёлка_2"_cp), Cp("Їжак"_cp), Cp("№"_cp), "3", Cp("«"_cp), Cp("ґ"_cp), Cp("»"_cp)}},
        {Cp("1д x1д"_cp), {"1", Cp("д"_cp), Cp("x1д"_cp)}},
        {Cp("'Кухня'"_cp), {Cp("Кухня"_cp)}},
        {"   ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitTokens(c.line), c.tokens) << c.line;
}

TEST(SplitTokens, RefusesUnclosedQuotesAndLongLines) {
    // A doubled quote at the end does not close the string, so "'it''" is as unclosed as "'abc".
    EXPECT_THROW(SplitTokens("function f('abc"), EParserError);
    EXPECT_THROW(SplitTokens("'it''"), EParserError);
    EXPECT_THROW(SplitTokens(std::string(5000, 'a')), EParserError);
    // Lines of kMaxSplitLine characters or more are refused, and one character fewer still splits.
    EXPECT_THROW(SplitTokens(std::string(kMaxSplitLine, ' ')), EParserError);
    EXPECT_EQ(SplitTokens(std::string(kMaxSplitLine - 1, 'a')).size(), 1u);
}

class Scan : public ::testing::Test {
protected:
    TSynGeneralSyn syn;
    TModuleScan scan{syn};
    int sorts = 0;
    void SetUp() override {
        // With the sort replaced by a counter, a test can check how many sorts one ParseModuleText
        // asks for.
        scan.sortTree = [this] { ++sorts; };
    }
};

TEST_F(Scan, DeclarationsOfOneLine) {
    struct Case {
        std::string line;
        std::vector<std::pair<std::string, std::string>> rows;  // item, display
    } cases[] = {
        {"function foo(a, b)", {{"foo", "foo(a,b)"}}},
        {"function obj:m(x) -- set", {{"obj", "obj:m(x)"}}},
        {"function f(s, 'x y')", {{"f", "f(s,x y)"}}},
        {"function f(a) g(b)", {{"f", "f(a)"}}},
        {"function g", {{"g", "g"}}},
        {"\t function t(x)\r", {{"t", "t(x)"}}},
        {"'' function h()", {{"h", "h()"}}},
        {"'function' q()", {{"q", "q()"}}},
        {"function f(#65)", {{"f", "f(A)"}}},
        {"function f(#200)", {{"f", "f(#200)"}}},
        {Cp("function кухня(а)"_cp), {{Cp("кухня"_cp), Cp("кухня(а)"_cp)}}},
        {Cp("function осмотреть(где, Ёж)"_cp), {{Cp("осмотреть"_cp), Cp("осмотреть(где,Ёж)"_cp)}}},
        {Cp("function Дом:войти_2()"_cp), {{Cp("Дом"_cp), Cp("Дом:войти_2()"_cp)}}},
        {Cp("function №1()"_cp), {{Cp("№"_cp), Cp("№1()"_cp)}}},
        {Cp("functionы f()"_cp), {}},
        {":kitchen", {{"kitchen", kRoom + "kitchen"}}},
        {"  :kitchen \t", {{"kitchen", kRoom + "kitchen"}}},
        {": hall", {{" hall", kRoom + " hall"}}},
        {":", {{"", kRoom}}},
        {Cp(":Кухня 2"_cp), {{Cp("Кухня 2"_cp), kRoom + Cp("Кухня 2"_cp)}}},
        {":function f()", {{"function f()", kRoom + "function f()"}}},
        {"local function f()", {}},
        {"Function f()", {}},
        {"function", {}},
        {"functions f()", {}},
        {"  -- function f()", {}},
        {"function f('open", {}},
        {"function long(" + std::string(5000, 'x') + ")", {}},
        {"", {}},
    };
    // A fresh scanner per case keeps rows from earlier cases out of the comparison.
    for (const auto& c : cases) {
        TSynGeneralSyn freshSyn;
        TModuleScan fresh(freshSyn);
        fresh.ParseModuleText({c.line});
        std::vector<std::pair<std::string, std::string>> rows;
        // Items and Inserts are parallel lists, so row i pairs an item with the display at the
        // same index.
        for (std::size_t i = 0; i < fresh.Items().size(); ++i) rows.emplace_back(fresh.Items()[i], fresh.Inserts()[i]);
        EXPECT_EQ(rows, c.rows) << c.line;
        EXPECT_EQ(fresh.Items().size(), fresh.Inserts().size());
    }
}

TEST_F(Scan, AFaultyLineDoesNotStopTheScan) {
    scan.ParseModuleText({"function a(x)", "function b('unclosed", std::string(5000, '-'), ":r1",
                          "function c(" + std::string(4100, ' ') + ")", "function d()"});
    // Lines with an unclosed quote or too many characters give no row, and the scan goes on to the
    // lines after them.
    EXPECT_EQ(scan.Items(), (TStringList{"a", "r1", "d"}));
    // One sort for the whole scan, not one per row added.
    EXPECT_EQ(sorts, 1);
}

TEST_F(Scan, DeclaredNamesBecomeKeywordsOnce) {
    scan.LoadFixedVocabulary();
    const std::size_t before = syn.Keywords().size();
    scan.ParseModuleText({"function Get(x)", ":hall", ":HALL"});
    // The fixed vocabulary holds 117 rows, so declared rows start at index 117. Both room lines
    // give a row, although they differ only in case.
    EXPECT_EQ(scan.Items().size(), 117u + 3);
    EXPECT_EQ(scan.Items()[117], "Get");
    EXPECT_EQ(scan.Inserts()[117], "Get(x)");
    EXPECT_EQ(syn.Keywords().size(), before + 1);  // "hall"; "GET" and "HALL" were there
    // Keyword lookup ignores case, which is why ":HALL" added no second keyword.
    EXPECT_TRUE(syn.IsKeyword("HaLL"));
}

TEST(FixedVocabulary, RowsAndKeywords) {
    TSynGeneralSyn syn;
    TModuleScan scan(syn);
    scan.LoadFixedVocabulary();
    const TStringList& items = scan.Items();
    const TStringList& inserts = scan.Inserts();
    ASSERT_EQ(items.size(), 117u);
    ASSERT_EQ(inserts.size(), 117u);
    EXPECT_EQ(items[0], "p");
    EXPECT_EQ(inserts[0], "p(arg1, ...)");
    EXPECT_EQ(items[14], "contact");
    EXPECT_EQ(items[15], "assert");
    EXPECT_EQ(items[48], "string.find");
    EXPECT_EQ(inserts[48], "string.find(s, pattern [, init [, plain]])");
    EXPECT_EQ(items[60], "table.getn");
    EXPECT_EQ(items[65], "table.getn");
    EXPECT_EQ(items[66], "math.abs");
    // A row with no argument list has an insert equal to its item.
    EXPECT_EQ(inserts[66], "math.abs");
    EXPECT_EQ(items[89], "math.randomseed");
    EXPECT_EQ(items[100], "file:close");
    EXPECT_EQ(items[116], "os.tmpname");

    const auto words = syn.KeywordList();
    // There are 114 keywords for 117 rows: "table.getn" fills two rows, and a dotted name is not a
    // keyword as a whole, while parts such as OS, IO and COROUTINE are.
    ASSERT_EQ(words.size(), 114u);
    EXPECT_EQ(words.front(), "ABS");
    EXPECT_EQ(words.back(), "YIELD");
    for (const char* w : {"FILE", "LOWERCASER", "LOG10", "P", "COROUTINE", "IO", "OS", "CONTACT"})
        EXPECT_TRUE(syn.IsKeyword(w)) << w;
    EXPECT_FALSE(syn.IsKeyword("TABLE.GETN"));
}

TEST_F(Scan, AssignKeepsRowsPaired) {
    scan.Assign({"a", "b", "c"}, {"a()", "b()"}, {"A"});
    // Three items against two inserts are cut to two rows, so the lists stay paired.
    EXPECT_EQ(scan.Items(), (TStringList{"a", "b"}));
    EXPECT_EQ(scan.Inserts(), (TStringList{"a()", "b()"}));
    EXPECT_EQ(syn.KeywordList(), (std::vector<std::string>{"A"}));
}

// Messages run while a long scan goes on, with the scan marked as running,
// far less often than once per line.
TEST_F(Scan, LetsMessagesRunDuringTheScan) {
    TStringList lines;
    for (int i = 0; i < 40000; ++i)
        lines.push_back(i % 100 ? "  x = x + 1 -- " + std::to_string(i) : ":r" + std::to_string(i));
    int calls = 0;
    bool alwaysScanning = true;
    // With a zero interval every check is due, yet fewer than 400 calls happen, so the scan looks
    // at the clock only after a batch of lines.
    scan.messageInterval = std::chrono::steady_clock::duration::zero();
    scan.processMessages = [&] {
        ++calls;
        // Scanning() must be true in every callback, not just the first.
        alwaysScanning = alwaysScanning && scan.Scanning();
    };
    scan.ParseModuleText(lines);
    EXPECT_GT(calls, 0);
    EXPECT_LT(calls, 40000 / 100);
    EXPECT_TRUE(alwaysScanning);
    EXPECT_FALSE(scan.Scanning());
    EXPECT_EQ(scan.Items().size(), 400u);

    // A short scan with the usual interval does not stop for messages.
    calls = 0;
    scan.messageInterval = std::chrono::milliseconds(10);
    // Two lines end well before 10 ms pass, so no check comes due.
    scan.ParseModuleText({"function a()", ":b"});
    EXPECT_EQ(calls, 0);
}

TEST(CompletionText, TypedWordAndMatching) {
    struct Case {
        std::string before;
        std::string word;
    } words[] = {
        {"x = string.f", "string.f"},
        {"p(abc", "abc"},
        {"a[b", "b"},
        {"a]b", "b"},
        {"f(x)", ""},
        {"\tfoo", "foo"},
        {"", ""},
        {"obj:m", "obj:m"},
        {Cp("p(кух"_cp), Cp("кух"_cp)},
        {"a\x01"
         "b",
         "b"},
    };
    // The word runs back over name characters, dots and colons, and it stops at brackets,
    // parentheses, a tab or \x01. "f(x)" ends on ")" and so gives an empty word.
    for (const auto& c : words) EXPECT_EQ(c.before.substr(TypedWordStart(c.before)), c.word) << c.before;

    // After an opening quote the word is a location, matched from after it.
    struct Quoted {
        std::string before;
        std::string word;
        bool location;
    } quoted[] = {
        {Cp("btn(\"к"_cp), Cp("к"_cp), true},
        {Cp("proc('кух"_cp), Cp("кух"_cp), true},
        {"btn(\"", "", true},
        {Cp("x = \"a\" .. \"к"_cp), Cp("к"_cp), true},
        {Cp("p(к"_cp), Cp("к"_cp), false},
        {Cp("a\"к"_cp), Cp("a\"к"_cp), false},
        {"btn(\"a\"", "a\"", true},
        {"", "", false},
    };
    for (const auto& c : quoted) {
        // A quote right after a name character, as in "a\"к", opens no location, and the word
        // takes the quote in.
        const TTypedWord typed = FindTypedWord(c.before);
        EXPECT_EQ(c.before.substr(typed.start), c.word) << c.before;
        EXPECT_EQ(typed.location, c.location) << c.before;
    }
    EXPECT_TRUE(IsRoomDisplay(kRoom + Cp("кухня"_cp)));
    EXPECT_FALSE(IsRoomDisplay(Cp("кухня(а)"_cp)));

    // Matching is a prefix test in which only A-Z ignore case. An empty word matches any item, and
    // a word longer than the item never does.
    EXPECT_TRUE(MatchesTypedWord("string.find", "STRING.F"));
    EXPECT_TRUE(MatchesTypedWord("string.find", ""));
    EXPECT_TRUE(MatchesTypedWord("Get", "g"));
    EXPECT_FALSE(MatchesTypedWord("string.find", "string.fo"));
    EXPECT_FALSE(MatchesTypedWord("ab", "abc"));
    EXPECT_TRUE(MatchesTypedWord(Cp("кухня"_cp), Cp("кух"_cp)));
    EXPECT_FALSE(MatchesTypedWord(Cp("Кухня"_cp), Cp("кух"_cp)));  // only A-Z ignore case
}

TEST(CompletionText, PaintRuns) {
    // An empty colour means the run keeps the entry colour, as PrintTo shows.
    const auto entry = std::nullopt;
    struct Case {
        std::string display;
        std::vector<TPaintRun> runs;
    } cases[] = {
        {"math.abs", {{"math.abs", entry}}},
        {"foo(a,b)", {{"foo", entry}, {"(a,b)", 0x0000FF}}},
        {"f(x) y", {{"f", entry}, {"(x)", 0x0000FF}, {" y", 0x000000}}},
        {"f((x)y)", {{"f", entry}, {"((x)", 0x0000FF}, {"y)", 0x000000}}},
        {kRoom + "kitchen", {{"kitchen", 0x000080}}},
        {std::string("a\x0f\x10\x20\x30"
                     "b",
                     6),
         {{"a", entry}, {"b", 0x102030}}},
        {std::string("a\x0f\x01", 3), {{"a", entry}}},
        {kRoom, {}},
    };
    // The name runs in the entry colour. The part from "(" to the first ")" is in 0x0000FF, and
    // the rest is in 0x000000. A room drops its prefix and runs in 0x000080. \x0f followed by
    // three bytes sets the colour of what follows (0x10 0x20 0x30 gives 0x102030). With fewer than
    // three bytes after \x0f, the rest is dropped. A bare prefix gives no runs.
    for (const auto& c : cases) EXPECT_EQ(PaintItemRuns(c.display), c.runs) << c.display;
}

}  // namespace
