/*
 * Checks with GoogleTest how TSynGeneralSyn cuts one line into classified tokens, how it carries a
 * brace-comment state from one line to the next, how its attribute table names and styles each
 * kind, and how its keyword list sorts, dedups and signals changes. Every tokenizer case goes
 * through Cut. Cut calls TokenizeLine with a start state, checks that the spans tile the line, and
 * turns them into text-and-kind pairs. The parameterised suite shares one highlighter built once
 * with three keywords, while the other tests build their own. The multi-line tests feed each
 * line's end state into the next call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "highlight/SynHighlighterGeneral.h"
#include "platform/CodePage.h"

namespace {

using K = TtkTokenKind;
using S = TRangeState;

// A token as the tests write it: its text and its class.
struct Tok {
    std::string text;
    K kind;
    // Defaulted equality lets EXPECT_EQ compare whole token vectors at once, and PrintTo below
    // supplies the text shown when they differ.
    bool operator==(const Tok&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a Tok in
// failure messages. The name is picked by the kind's numeric value, so the array has to list the
// nine kinds in the order of TtkTokenKind's enumerators.
void PrintTo(const Tok& t, std::ostream* os) {
    static const char* names[] = {"Space",  "Comment", "Identifier", "Key",         "ElementName",
                                  "Number", "String",  "Symbol",     "Preprocessor"};
    *os << "{\"" << t.text << "\", " << names[int(t.kind)] << "}";
}

// Result of one tokenized line: its tokens as text, and the state the following line must start
// from.
struct LineResult {
    std::vector<Tok> tokens;
    S end;
};

// Tokenizes the line from `start` and checks along the way that the spans tile it. Each span must
// start where the last one ended and none may be empty. The last one must end at the line's size,
// so an empty line has to yield no tokens at all. EXPECT rather than ASSERT lets one case report
// every broken span, and the spans are still converted so the caller's comparison shows the whole
// result.
LineResult Cut(const TSynGeneralSyn& syn, std::string_view line, S start = S::Normal) {
    std::vector<TSynToken> raw;
    LineResult r;
    r.end = syn.TokenizeLine(line, start, raw);
    // Running end of the spans seen so far. For "x{a}y" it goes 0, then 1 after "x", 4 after "{a}"
    // and 5 after "y", which equals the line's size.
    std::size_t covered = 0;
    for (const TSynToken& t : raw) {
        EXPECT_EQ(t.start, covered) << "gap or overlap in \"" << line << "\"";
        EXPECT_GT(t.length, 0u);
        covered = t.start + t.length;
        r.tokens.push_back({std::string(line.substr(t.start, t.length)), t.kind});
    }
    EXPECT_EQ(covered, line.size());
    return r;
}

// One table row: the line, its expected tokens, and the states it starts and ends in. Both states
// default to Normal, so a row that gives neither is a single line outside any brace comment.
struct Case {
    std::string line;
    std::vector<Tok> tokens;
    S start = S::Normal;
    S end = S::Normal;
};

class Tokenizer : public ::testing::TestWithParam<Case> {
protected:
    // Runs once before the first case, so every parameterised case shares one highlighter with
    // GET, EXIT and one Cyrillic word as keywords. A case that needs other keywords must build its
    // own highlighter, as the later tests do.
    static void SetUpTestSuite() {
        syn = new TSynGeneralSyn;
        syn->AssignKeywords({"GET", "EXIT", std::string("Кухня"_cp)});
    }
    static void TearDownTestSuite() { delete syn; }
    static TSynGeneralSyn* syn;
};
// Out-of-class definition of the static member; it stays null until SetUpTestSuite runs.
TSynGeneralSyn* Tokenizer::syn = nullptr;

// One run per table row: tokenize from the row's start state, then compare both the token list and
// the end state.
TEST_P(Tokenizer, CutsLineIntoClassifiedTokens) {
    const Case& c = GetParam();
    const LineResult r = Cut(*syn, c.line, c.start);
    EXPECT_EQ(r.tokens, c.tokens);
    EXPECT_EQ(r.end, c.end);
}

// Turns a _cp literal, taken as a string_view, into the std::string that the Case and Tok fields
// hold.
std::string cp(std::string_view s) { return std::string(s); }

// A brace comment runs from "{" to the next "}" on the line, or stays open to the next line. Any
// two adjacent characters from "-" and "/" start a line comment to the end of the line. A spaced
// pair such as "- -" stays two symbols, and a lone "/" or "-" is a Symbol, as "a/b-" shows.
INSTANTIATE_TEST_SUITE_P(
    Comments, Tokenizer,
    ::testing::Values(
        Case{"x = {1, 2}",
             {{"x", K::Identifier}, {" ", K::Space}, {"=", K::Symbol}, {" ", K::Space}, {"{1, 2}", K::Comment}}},
        Case{"x{a}y", {{"x", K::Identifier}, {"{a}", K::Comment}, {"y", K::Identifier}}},
        Case{"x = {1, 2",
             {{"x", K::Identifier}, {" ", K::Space}, {"=", K::Symbol}, {" ", K::Space}, {"{1, 2", K::Comment}},
             S::Normal,
             S::BraceComment},
        // Inside a brace comment: up to the first "}", or the whole line.
        Case{"still } y", {{"still }", K::Comment}, {" ", K::Space}, {"y", K::Identifier}}, S::BraceComment, S::Normal},
        Case{"no end -- here", {{"no end -- here", K::Comment}}, S::BraceComment, S::BraceComment},
        Case{"", {}, S::BraceComment, S::BraceComment}, Case{"}", {{"}", K::Comment}}, S::BraceComment, S::Normal},
        Case{"} {", {{"}", K::Comment}, {" ", K::Space}, {"{", K::Comment}}, S::BraceComment, S::BraceComment},
        // A "{" in a line comment or a string opens nothing.
        Case{"-- {", {{"-- {", K::Comment}}}, Case{"\"{\"", {{"\"{\"", K::String}}},
        Case{"a--b", {{"a", K::Identifier}, {"--b", K::Comment}}},
        Case{"a - -b",
             {{"a", K::Identifier},
              {" ", K::Space},
              {"-", K::Symbol},
              {" ", K::Space},
              {"-", K::Symbol},
              {"b", K::Identifier}}},
        Case{"a//b", {{"a", K::Identifier}, {"//b", K::Comment}}},
        Case{"a-/b", {{"a", K::Identifier}, {"-/b", K::Comment}}},
        Case{"a/-b", {{"a", K::Identifier}, {"/-b", K::Comment}}},
        Case{"a/b-", {{"a", K::Identifier}, {"/", K::Symbol}, {"b", K::Identifier}, {"-", K::Symbol}}}));

// Some words are ElementName in any case ("IF", "If", "if", "elseif", "function", "endl"), while
// "local", "repeat", "until" and "FUNCTIONS" stay Identifier. A keyword match ignores Latin case
// ("gEt") but needs the whole word ("gets" is not one). Cyrillic case counts, so "кухня" does not
// match the keyword "Кухня". A digit cannot start a word ("9a" splits). Bytes outside the
// word-start set, such as the guillemets and 0x7F, come out as one-byte Symbol tokens.
INSTANTIATE_TEST_SUITE_P(
    Words, Tokenizer,
    ::testing::Values(
        Case{
            "IF If if",
            {{"IF", K::ElementName}, {" ", K::Space}, {"If", K::ElementName}, {" ", K::Space}, {"if", K::ElementName}}},
        Case{"local repeat until",
             {{"local", K::Identifier},
              {" ", K::Space},
              {"repeat", K::Identifier},
              {" ", K::Space},
              {"until", K::Identifier}}},
        Case{"endl elseif function FUNCTIONS",
             {{"endl", K::ElementName},
              {" ", K::Space},
              {"elseif", K::ElementName},
              {" ", K::Space},
              {"function", K::ElementName},
              {" ", K::Space},
              {"FUNCTIONS", K::Identifier}}},
        Case{"GET get gEt gets",
             {{"GET", K::Key},
              {" ", K::Space},
              {"get", K::Key},
              {" ", K::Space},
              {"gEt", K::Key},
              {" ", K::Space},
              {"gets", K::Identifier}}},
        // In the keyword list and a Lua word: the list wins.
        Case{"exit", {{"exit", K::Key}}},
        Case{"_a9 x_1(", {{"_a9", K::Identifier}, {" ", K::Space}, {"x_1", K::Identifier}, {"(", K::Symbol}}},
        Case{"9a", {{"9", K::Number}, {"a", K::Identifier}}},
        Case{cp("привет, мир"_cp),
             {{cp("привет"_cp), K::Identifier}, {",", K::Symbol}, {" ", K::Space}, {cp("мир"_cp), K::Identifier}}},
        Case{cp("x=Кухня кухня"_cp),
             {{"x", K::Identifier},
              {"=", K::Symbol},
              {cp("Кухня"_cp), K::Key},
              {" ", K::Space},
              {cp("кухня"_cp), K::Identifier}}},
        // Ё (0xA8) and ё (0xB8) lie outside the letters 192-255.
        Case{cp("ёлка"_cp), {{cp("ё"_cp), K::Symbol}, {cp("лка"_cp), K::Identifier}}},
        Case{cp("ежЁё_я"_cp),
             {{cp("еж"_cp), K::Identifier},
              {cp("Ё"_cp), K::Symbol},
              {cp("ё"_cp), K::Symbol},
              {cp("_я"_cp), K::Identifier}}},
        Case{cp("a«b»\x7F"_cp),
             {{"a", K::Identifier},
              {cp("«"_cp), K::Symbol},
              {"b", K::Identifier},
              {cp("»"_cp), K::Symbol},
              {"\x7F", K::Symbol}}}));

// A number takes one "." and stops at a second, so "1..10" reads as number, two dots, number. A
// trailing "E" or "." still belongs to the number. Only a lowercase "x" counts inside a number:
// "0X1" splits into "0" and the identifier "X1". "$" starts a number even with no digits after it.
// "#" with or without digits is a String token of its own. A string left open runs to the end of
// the line without carrying over, so the end state stays Normal.
INSTANTIATE_TEST_SUITE_P(
    NumbersAndStrings, Tokenizer,
    ::testing::Values(
        Case{"1..10", {{"1", K::Number}, {".", K::Symbol}, {".", K::Symbol}, {"10", K::Number}}},
        Case{"1.5e3 2E 3.",
             {{"1.5e3", K::Number}, {" ", K::Space}, {"2E", K::Number}, {" ", K::Space}, {"3.", K::Number}}},
        Case{"1.2..3", {{"1.2", K::Number}, {".", K::Symbol}, {".", K::Symbol}, {"3", K::Number}}},
        // "x" ends the run; hexadecimal digits right after it complete the number.
        Case{"0x1Fg", {{"0x1F", K::Number}, {"g", K::Identifier}}},
        Case{"1ex2e.5", {{"1ex2e", K::Number}, {".", K::Symbol}, {"5", K::Number}}},
        Case{"2xyz 0X1",
             {{"2x", K::Number}, {"yz", K::Identifier}, {" ", K::Space}, {"0", K::Number}, {"X1", K::Identifier}}},
        Case{"$FFg $ $x",
             {{"$FF", K::Number},
              {"g", K::Identifier},
              {" ", K::Space},
              {"$", K::Number},
              {" ", K::Space},
              {"$", K::Number},
              {"x", K::Identifier}}},
        Case{"#13#10#x", {{"#13", K::String}, {"#10", K::String}, {"#", K::String}, {"x", K::Identifier}}},
        // Whichever quote comes first closes the string.
        Case{"\"don't\" x", {{"\"don'", K::String}, {"t", K::Identifier}, {"\" x", K::String}}},
        Case{"'a\"b", {{"'a\"", K::String}, {"b", K::Identifier}}},
        Case{"'' x", {{"''", K::String}, {" ", K::Space}, {"x", K::Identifier}}},
        // A tripled quote: the closing one is searched after all three.
        Case{"'''a'b", {{"'''a'", K::String}, {"b", K::Identifier}}},
        Case{"\"\"\"x\"\"", {{"\"\"\"x\"", K::String}, {"\"", K::String}}}, Case{"'''", {{"'''", K::String}}},
        Case{"'\"\"x", {{"'\"", K::String}, {"\"x", K::String}}},
        Case{"s = 'open",
             {{"s", K::Identifier}, {" ", K::Space}, {"=", K::Symbol}, {" ", K::Space}, {"'open", K::String}}}));

// Control bytes below the space join a blank run ("\t \x01" is one token). Line ends are Space
// tokens of their own: "\r\n" as one, and each lone "\r" or "\n" as one. A NUL byte is a Symbol,
// and the length-taking std::string constructor keeps it inside the line.
INSTANTIATE_TEST_SUITE_P(
    BlanksAndLineEnds, Tokenizer,
    ::testing::Values(Case{"\t \x01x", {{"\t \x01", K::Space}, {"x", K::Identifier}}},
                      Case{"a\r\nb\rc\n\n",
                           {{"a", K::Identifier},
                            {"\r\n", K::Space},
                            {"b", K::Identifier},
                            {"\r", K::Space},
                            {"c", K::Identifier},
                            {"\n", K::Space},
                            {"\n", K::Space}}},
                      Case{" \r", {{" ", K::Space}, {"\r", K::Space}}},
                      Case{std::string("a\0b", 3),
                           {{"a", K::Identifier}, {std::string(1, '\0'), K::Symbol}, {"b", K::Identifier}}}));

// A brace opened on the first line stays open through a plain line and an empty one, closes at "}"
// on the fourth line and leaves the fifth line Normal. The two calls after the loop check the
// tokens of the closing line and of the line after it.
TEST(TokenizerLines, BraceCommentCarriesOverSeveralLines) {
    TSynGeneralSyn syn;
    const std::vector<std::string> lines = {"a = 1 { note", "still", "", "end } b", "c"};
    const std::vector<S> ends = {S::BraceComment, S::BraceComment, S::BraceComment, S::Normal, S::Normal};
    S state = S::Normal;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineResult r = Cut(syn, lines[i], state);
        EXPECT_EQ(r.end, ends[i]) << "line " << i;
        // Carrying the end state is what makes the next line start inside the comment; starting
        // each line from Normal would turn "still" into an identifier.
        state = r.end;
    }
    EXPECT_EQ(Cut(syn, "end } b", S::BraceComment).tokens,
              (std::vector<Tok>{{"end }", K::Comment}, {" ", K::Space}, {"b", K::Identifier}}));
    EXPECT_EQ(Cut(syn, "c", S::Normal).tokens, (std::vector<Tok>{{"c", K::Identifier}}));
}

// Every byte value, alone and after a letter, gives tokens that cover the
// line; the word-start bytes are exactly A-Z, a-z, "_" and 192-255.
TEST(TokenizerLines, EveryByteIsCoveredAndClassified) {
    TSynGeneralSyn syn;
    // Each byte goes after "q". A word-start byte or a digit (digits may continue a word, as "x_1"
    // shows) joins "q" into one token. Any other byte has to end the word and give a second token.
    // Cut checks full coverage in both cases.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, char(b));
        const LineResult r = Cut(syn, "q" + one);
        const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b >= 192;
        const bool digit = b >= '0' && b <= '9';
        if (letter || digit) {
            EXPECT_EQ(r.tokens.size(), 1u) << "byte " << b;
        } else {
            // ASSERT ends the test on a wrong count, so tokens[0] below is only read when two
            // tokens exist.
            ASSERT_EQ(r.tokens.size(), 2u) << "byte " << b;
            EXPECT_EQ(r.tokens[0].text, "q");
        }
    }
}

// Attributes is static and gives a display name and a look for each kind, for example "Reserved
// word" for Key. The colours are compared as raw numbers. Comment must be italic, Key bold but
// Identifier not, and Space uses the default look.
TEST(Attributes, NamesAndLooks) {
    const std::vector<std::pair<K, std::string_view>> names = {{K::Comment, "Comment"},
                                                               {K::Identifier, "Identifier"},
                                                               {K::Key, "Reserved word"},
                                                               {K::ElementName, "Element Name"},
                                                               {K::Number, "Number"},
                                                               {K::String, "String"},
                                                               {K::Symbol, "Symbol"},
                                                               {K::Space, "Space"},
                                                               {K::Preprocessor, "Preprocessor"}};
    for (const auto& [kind, name] : names) EXPECT_EQ(TSynGeneralSyn::Attributes(kind).name, name);
    const auto& comment = TSynGeneralSyn::Attributes(K::Comment);
    EXPECT_TRUE(comment.italic);
    EXPECT_EQ(comment.foreground, 0x008000u);
    EXPECT_TRUE(TSynGeneralSyn::Attributes(K::Key).bold);
    EXPECT_FALSE(TSynGeneralSyn::Attributes(K::Identifier).bold);
    EXPECT_EQ(TSynGeneralSyn::Attributes(K::String).foreground, 0x000080u);
    EXPECT_EQ(TSynGeneralSyn::Attributes(K::Symbol).foreground, 0x800000u);
    EXPECT_TRUE(TSynGeneralSyn::Attributes(K::Space).defaultLook);
}

// AddKeyword returns false, and fires no change, for a word equal to a held one but for Latin
// case, and the first spelling stays ("Get", not "GET"). The list sorts as if Latin letters were
// capitals. Cyrillic case is not folded, so both Cyrillic spellings are added.
TEST(KeywordList, SortedUniqueAndBlindToCaseOfLatinLetters) {
    TSynGeneralSyn syn;
    int changes = 0;
    syn.SetOnKeywordsChanged([&] { ++changes; });
    EXPECT_TRUE(syn.AddKeyword("set"));
    EXPECT_TRUE(syn.AddKeyword("ABS"));
    EXPECT_TRUE(syn.AddKeyword("Get"));
    EXPECT_FALSE(syn.AddKeyword("GET"));
    EXPECT_FALSE(syn.AddKeyword("sEt"));
    EXPECT_TRUE(syn.AddKeyword("_x"));  // "_" sorts after the letters, read as capitals
    EXPECT_TRUE(syn.AddKeyword(std::string("Кухня"_cp)));
    EXPECT_TRUE(syn.AddKeyword(std::string("кухня"_cp)));  // Cyrillic case counts
    // Six words were accepted (set, ABS, Get, _x and the two Cyrillic ones), and each acceptance
    // fired the callback once; the two refusals fired nothing.
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(syn.KeywordList(),
              (std::vector<std::string>{"ABS", "Get", "set", "_x", std::string("Кухня"_cp), std::string("кухня"_cp)}));
    EXPECT_TRUE(syn.IsKeyword("get"));
    EXPECT_TRUE(syn.IsKeyword("abs"));
    EXPECT_FALSE(syn.IsKeyword("ge"));
    EXPECT_FALSE(syn.IsKeyword("gets"));
    EXPECT_FALSE(syn.IsKeyword(""));
    EXPECT_FALSE(syn.IsKeyword(std::string("кУхня"_cp)));

    syn.ClearKeywords();
    EXPECT_TRUE(syn.Keywords().empty());
    EXPECT_FALSE(syn.IsKeyword("get"));
    EXPECT_EQ(changes, 7);
    // A second clear on an already empty list fires nothing, so the count stays at seven.
    syn.ClearKeywords();
    EXPECT_EQ(changes, 7);
}

// AssignKeywords keeps the first of words equal but for Latin case ("p" over "P", "PLN" over
// "pln"), sorts the result and fires one change for the whole batch. KeywordsFingerprint follows
// the set of words regardless of case and order.
TEST(KeywordList, AssignKeepsFirstOfEqualWordsAndFingerprintFollowsContent) {
    TSynGeneralSyn a, b;
    int changes = 0;
    a.SetOnKeywordsChanged([&] { ++changes; });
    a.AssignKeywords({"p", "PLN", "P", "btn", "pln"});
    EXPECT_EQ(a.KeywordList(), (std::vector<std::string>{"btn", "p", "PLN"}));
    EXPECT_EQ(changes, 1);

    b.AddKeyword("PLN");
    EXPECT_NE(a.KeywordsFingerprint(), b.KeywordsFingerprint());
    b.AddKeyword("BTN");
    b.AddKeyword("p");
    EXPECT_EQ(a.KeywordsFingerprint(), b.KeywordsFingerprint());  // same words, other case and order

    // A refresh that lands on the same list is no change.
    a.AssignKeywords({"btn", "p", "pln"});
    // No change: "pln" equals the held "PLN" once Latin case is ignored, so the new list is the
    // old one.
    EXPECT_EQ(changes, 1);
    a.AssignKeywords({"btn", "p"});
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(a.KeywordList().size(), 2u);
    a.AssignKeywords({});
    // An empty list brings the fingerprint back to that of a newly constructed highlighter.
    EXPECT_EQ(a.KeywordsFingerprint(), TSynGeneralSyn().KeywordsFingerprint());
}

}  // namespace
