// Positions over the text with two-character line breaks, the searched text,
// and the passes of Replace All, on code-page text.

#include <gtest/gtest.h>

#include "find/FindText.h"
#include "platform/CodePage.h"

namespace {

// "щука\nда щука щ\n\nЯ": T is "щука\r\nда щука щ\r\n\r\nЯ\r\n".
const std::string kText = Cp("щука\nда щука щ\n\nЯ"_cp);

TEST(FindText, PositionsCountTwoCharactersPerLineBreak) {
    const TModuleText t(kText);
    EXPECT_EQ(t.LineCount(), 4);
    EXPECT_EQ(t.Length(), 4 + 2 + 9 + 2 + 0 + 2 + 1 + 2);
    struct Case {
        int line;
        long column;
        long position;
    };
    const Case cases[] = {
        {0, 0, 1},   // the first character
        {0, 4, 5},   // just after the line's last character
        {0, 9, 5},   // the blank space after it counts as just after it
        {1, 0, 7},   // after "щука" and its two-character break
        {1, 3, 10},  // the second "щука"
        {2, 0, 18},  // an empty line
        {2, 5, 18}, {3, 0, 20}, {3, 1, 21},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.Position(c.line, c.column), c.position) << c.line << ":" << c.column;
        int line;
        long column;
        t.Locate(c.position, line, column);
        EXPECT_EQ(line, c.line) << c.position;
        EXPECT_EQ(column, std::min<long>(c.column, long(t.LineLength(c.line)))) << c.position;
    }
}

TEST(FindText, FindsTheFirstHitFromAPosition) {
    const TModuleText t(kText);
    const std::string pike = Cp("щука"_cp);
    struct Case {
        std::string find;
        long from;
        long hit;
    };
    const Case cases[] = {
        {pike, 1, 1},
        {pike, -5, 1},  // before the text: from its start
        {pike, 2, 10},
        {pike, 10, 10},  // a hit right at the start counts
        {pike, 11, 0},
        {Cp("щ"_cp), 5, 10},  // from the first line's break
        {Cp("щ"_cp), 6, 10},  // from between CR and LF
        {Cp("щ"_cp), 11, 15},
        {Cp("Я"_cp), 18, 20},   // from an empty line
        {Cp("Я"_cp), 21, 0},    // from the last line's break
        {Cp("Я"_cp), 23, 0},    // past the end
        {Cp("ЩУКА"_cp), 1, 0},  // letter case counts
        {"", 1, 0},             // an empty text is never found
    };
    for (const Case& c : cases) EXPECT_EQ(t.Find(c.find, c.from), c.hit) << c.from;
}

TEST(FindText, SearchText) {
    EXPECT_EQ(SearchText("ab", false), "ab");
    EXPECT_EQ(SearchText("ab", true), " ab ");
    EXPECT_EQ(SearchText("", false), std::nullopt);
    EXPECT_EQ(SearchText("", true), std::nullopt);  // not two blanks: an empty text is never found
    // A hit may not span two lines, even though the text joins them with LF.
    EXPECT_EQ(SearchText("a\nb", false), std::nullopt);
    EXPECT_EQ(SearchText("a\r\nb", true), std::nullopt);
    const TModuleText t("a\nb");
    EXPECT_EQ(t.Find("a\nb", 1), 0);  // and the search itself never crosses a line end
}

TEST(FindText, ReplaceAllPassesResumeAfterTheInsertedText) {
    struct Case {
        std::string text;
        std::size_t first;
        std::string find, replace, result;
        std::size_t hits;
    };
    const Case cases[] = {
        {"aa", 0, "a", "ba", "baba", 2},             // the inserted "a" is not searched again
        {"aaaa", 0, "aa", "b", "bb", 2},             // hits do not overlap
        {"aaa", 1, "a", "b", "abb", 2},              // from a first hit further on (the selection)
        {"aXa", 0, "a", "bbb", "bbbXbbb", 2},        // a much longer replacement
        {"x ab ab y", 1, " ab ", "-", "x-ab y", 1},  // the blanks of whole words are used up
        {"ab", 0, "ab", "", "", 1},
        {Cp("дом и дом\nдом"_cp), 0, Cp("дом"_cp), Cp("дверь"_cp), Cp("дверь и дверь\nдверь"_cp), 3},
    };
    for (const Case& c : cases) {
        const TReplaceAll r = ReplaceAllFrom(c.text, c.first, c.find, c.replace);
        const std::string result = c.text.substr(0, r.begin) + r.replacement + c.text.substr(r.end);
        EXPECT_EQ(result, c.result) << c.text;
        EXPECT_EQ(r.hits, c.hits) << c.text;
        EXPECT_EQ(r.begin, c.first);
    }
}

}  // namespace
