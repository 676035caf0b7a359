/*
 * Checks the quest index that BuildQuestIndex makes from module texts: room and function
 * declarations, btn and proc calls to literal locations, warnings for locations no room has, rooms
 * nothing reaches, lookups, the name under a caret, filtering and search. One test edits a text at
 * random and requires UpdateModuleFacts, given only the touched lines, to keep the same facts as
 * ScanModuleFacts over the whole text. It also requires LinkQuestIndex over those kept facts to
 * match a fresh build. Further tests cover the room graph's DOT text, reading a plain layout, and
 * the quest checks for rooms declared twice, files missing from the project and mixed alphabets.
 * The helpers flatten an index into strings, so each table row compares whole vectors.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "quest/QuestChecks.h"
#include "quest/QuestIndex.h"

namespace {

// A module's name and its lines, held by value; Build points each TQuestModule at these lines, so
// the texts must stay alive while the index is built.
struct TModuleText {
    std::string name;
    TStringList lines;
};

// The order of `texts` is the module order: module 0 is the main module, and its first room is the
// start room, as the start-room row shows.
TQuestIndex Build(const std::vector<TModuleText>& texts) {
    std::vector<TQuestModule> modules;
    for (const auto& t : texts) modules.push_back({t.name, &t.lines});
    return BuildQuestIndex(modules);
}

std::vector<std::string> Outline(const TQuestIndex& index) {
    std::vector<std::string> out;
    for (const auto& d : index.declarations)
        out.push_back(index.modules[std::size_t(d.module)] + ":" + std::to_string(d.line + 1) + " " + d.display);
    return out;
}

std::vector<std::string> Warnings(const TQuestIndex& index) {
    std::vector<std::string> out;
    for (const auto& w : index.warnings) out.push_back(index.WarningLine(w));
    return out;
}

std::vector<std::string> Unreached(const TQuestIndex& index) {
    std::vector<std::string> out;
    for (std::size_t r = 0; r < index.rooms.size(); ++r)
        if (!index.reached[r]) out.push_back(index.declarations[std::size_t(index.rooms[r])].name);
    return out;
}

// Copies the view that a _cp literal yields into a std::string, so module names and lines can be
// built from it.
std::string C(std::string_view utf8cp) { return std::string(utf8cp); }

TEST(QuestIndex, RoomsFunctionsCallsAndBrokenLocations) {
    const std::string main = C("главный.pua"_cp), kitchen = C("кухня.pua"_cp);
    // One table row: a description printed on failure, the module texts, and the expected outline,
    // warnings and unreached rooms.
    struct Case {
        const char* what;
        std::vector<TModuleText> modules;
        std::vector<std::string> outline, warnings, unreached;
    } cases[] = {
        {"rooms and calls across modules, Cyrillic names",
         {{main, {C(":начало"_cp), C("btn(\"кухня\", \"На кухню\")"_cp), "function f(a, b)"}},
          {kitchen, {C("  :кухня  "_cp), C("proc('начало') btnl(\"кухня\",'x')"_cp)}}},
         {main + C(":1 :начало"_cp), main + ":3 f(a,b)", kitchen + C(":1 :кухня"_cp)},
         {},
         {}},
        {"a misspelt location is a warning; a room nothing names is grey",
         {{main, {":start", "btn('kitchn', 'go')", ":hall"}}, {kitchen, {":kitchen", "p('btn(\"x\")') -- btn('y')"}}},
         {main + ":1 :start", main + ":3 :hall", kitchen + ":1 :kitchen"},
         {main + C(":1: Нет комнаты \"kitchn\""_cp)},
         {"hall", "kitchen"}},
        {"calls that are no calls of a literal location",
         {{main, {":a", "btn(loc, 'x')", "obj.btn('zz')", "mybtn('zz')", "btn ( 'a' )", "proc(\"b\\\"c\")"}}},
         {main + ":1 :a"},
         {main + C(":5: Нет комнаты \"b\"c\""_cp)},
         {}},
        {"calls inside a { } comment, also over several lines, are no calls",
         {{main, {":a", "{ btn('x1')", "btn('x2') } btn('x3') {btn('x4')}", "btn('a')"}}},
         {main + ":1 :a"},
         {main + C(":2: Нет комнаты \"x3\""_cp)},
         {}},
        {"the start room is the main module's first; a room of another module is not",
         {{main, {"function go()", "end"}}, {kitchen, {":only"}}},
         {main + ":1 go()", kitchen + ":1 :only"},
         {},
         {"only"}},
        {"the scan's rules for declarations",
         {{main, {"local function f()", "Function g()", "function", "function obj:m(x) -- set", ":", ": hall"}}},
         {main + ":4 obj:m(x)", main + ":5 :", main + ":6 : hall"},
         {},
         {" hall"}},
        {"an empty module and a module without a text",
         {{main, {}}, {kitchen, {"btn('nowhere','x')"}}},
         {},
         {kitchen + C(":0: Нет комнаты \"nowhere\""_cp)},
         {}},
    };
    for (const auto& c : cases) {
        const TQuestIndex index = Build(c.modules);
        EXPECT_EQ(Outline(index), c.outline) << c.what;
        EXPECT_EQ(Warnings(index), c.warnings) << c.what;
        EXPECT_EQ(Unreached(index), c.unreached) << c.what;
    }
    // A module the caller could not read has no lines: it only has a name.
    std::vector<TQuestModule> modules = {{"x.pua", nullptr}};
    // A module given with a null line pointer still appears in `modules` under its name.
    EXPECT_EQ(BuildQuestIndex(modules).modules, std::vector<std::string>{"x.pua"});
}

// The outline rescans only the lines an edit touched: after any series of
// edits its facts must be what a scan of the whole text finds, also when an
// edit opens or closes a { } comment that changes the calls far below it.
TEST(QuestIndex, FactsUpdatedLineByLineEqualAWholeScan) {
    // Line kinds chosen to strain the incremental scan: lines that open, close, or open and close
    // a { } comment, a brace inside a string, a call after --, blank and space-only lines, rooms,
    // a function and plain code.
    const std::vector<std::string> kinds = {":кухня",
                                            "btn(\"кухня\", \"Войти\")",
                                            "{ комментарий",
                                            "конец }",
                                            "{ весь }",
                                            "function f(a)",
                                            "proc('сад')",
                                            "",
                                            "  ",
                                            "p(\"{\") btn(\"сад\", 1)",
                                            "-- btn(\"нет\", 1)",
                                            ":сад",
                                            "x = 1"};
    // A fixed seed repeats the same 3000 edits on every run, so the round number in a failure
    // names one reproducible state.
    std::srand(11);
    TStringList lines;
    // The facts start from the scan of an empty text, the state UpdateModuleFacts must grow from.
    TModuleFacts facts = ScanModuleFacts(lines);
    // Compares only the brace state, each declaration's line and name, and each call's line and
    // location, all in order.
    auto same = [](const TModuleFacts& a, const TModuleFacts& b) {
        if (a.brace != b.brace || a.declarations.size() != b.declarations.size() || a.calls.size() != b.calls.size())
            return false;
        for (std::size_t k = 0; k < a.declarations.size(); ++k)
            if (a.declarations[k].line != b.declarations[k].line || a.declarations[k].name != b.declarations[k].name)
                return false;
        for (std::size_t k = 0; k < a.calls.size(); ++k)
            if (a.calls[k].line != b.calls[k].line || a.calls[k].location != b.calls[k].location) return false;
        return true;
    };
    for (int round = 0; round < 3000; ++round) {
        // Lines [at, at + gone) replaced by `added` new ones.
        const std::size_t at = lines.empty() ? 0 : std::size_t(std::rand()) % (lines.size() + 1);
        // At most two lines go, and never past the end, because `at` is never above the size.
        const std::size_t gone = std::min<std::size_t>(std::size_t(std::rand()) % 3, lines.size() - at);
        // Below 40 lines up to three lines are added; from 40 on only up to one, against up to two
        // removed, so the text keeps hovering around 40 lines.
        const std::size_t added = std::size_t(std::rand()) % (lines.size() < 40 ? 4 : 2);
        const std::size_t oldCount = lines.size();
        TStringList fresh;
        // The kinds are written in UTF-8 and pass through Cp before they enter the text.
        for (std::size_t k = 0; k < added; ++k) fresh.push_back(Cp(kinds[std::size_t(std::rand()) % kinds.size()]));
        lines.erase(lines.begin() + std::ptrdiff_t(at), lines.begin() + std::ptrdiff_t(at + gone));
        lines.insert(lines.begin() + std::ptrdiff_t(at), fresh.begin(), fresh.end());
        UpdateModuleFacts(facts, at, oldCount - at - gone, lines.size(),
                          [&](std::size_t n) { return std::string_view(lines[n]); });
        // ASSERT stops at the first round whose facts differ, because later rounds would only
        // build on the wrong state.
        ASSERT_TRUE(same(facts, ScanModuleFacts(lines))) << "round " << round;
    }
    // The index linked from kept facts is the one built from the texts.
    const TStringList other = {":сад", "btn(\"кухня\", 1)"};
    const TModuleFacts otherFacts = ScanModuleFacts(other);
    // LinkQuestIndex works from the kept facts alone and rescans no text; the second module's btn
    // names кухня, so calls cross modules.
    const TQuestIndex linked = LinkQuestIndex({"a.pua", "b.pua"}, {&facts, &otherFacts});
    const TQuestIndex built = Build({{"a.pua", lines}, {"b.pua", other}});
    EXPECT_EQ(Outline(linked), Outline(built));
    // Calls are compared only by caller and target, and warnings only by their count.
    ASSERT_EQ(linked.calls.size(), built.calls.size());
    for (std::size_t k = 0; k < built.calls.size(); ++k) {
        EXPECT_EQ(linked.calls[k].from, built.calls[k].from);
        EXPECT_EQ(linked.calls[k].target, built.calls[k].target);
    }
    EXPECT_EQ(linked.warnings.size(), built.warnings.size());
}

TEST(QuestIndex, FindsRoomsBeforeFunctions) {
    // Each name is a function in one module and a room in the other. kitchen is a function in
    // a.pua and a room in b.pua, and the lookup answers module 1, so the room wins. hall is the
    // reverse case and answers module 0.
    const auto index = Build({{"a.pua", {"function kitchen()", ":hall"}}, {"b.pua", {":kitchen", "function hall()"}}});
    ASSERT_TRUE(index.FindDeclaration("kitchen"));
    EXPECT_EQ(index.FindDeclaration("kitchen")->module, 1);
    EXPECT_EQ(index.FindDeclaration("hall")->module, 0);
    EXPECT_EQ(index.FindDeclaration("nothing"), nullptr);
    EXPECT_EQ(index.FindDeclaration(""), nullptr);

    // A function's name is read as the vocabulary's scan reads it: Cyrillic
    // letters belong to it.
    const auto russian = Build({{"a.pua", {C("function осмотреть(где)"_cp)}}});
    ASSERT_TRUE(russian.FindDeclaration(C("осмотреть"_cp)));
    EXPECT_EQ(russian.FindDeclaration(C("осмотреть"_cp))->line, 0);
    // Only whole names match: "о", a prefix of осмотреть, finds nothing.
    EXPECT_EQ(russian.FindDeclaration(C("о"_cp)), nullptr);
}

TEST(QuestIndex, NameUnderTheCaret) {
    // In this text each letter takes one column: the quote before кухня is column 4, кухня spans 5
    // to 9, go_to1 starts at 25 and жук at 32.
    const std::string line = C("btn(\"кухня\", 'На кухню') go_to1 жук"_cp);
    struct Case {
        std::size_t column;
        std::string name;
    } cases[] = {
        {0, "btn"},         {3, "btn"},          {4, ""},           {5, C("кухня"_cp)},
        {9, C("кухня"_cp)}, {10, C("кухня"_cp)}, {11, ""},          {14, C("На кухню"_cp)},
        {26, "go_to1"},     {31, "go_to1"},      {32, C("жук"_cp)}, {35, C("жук"_cp)},
        {100, C("жук"_cp)},
    };
    // A caret just after a word still reads that word (3, 10, 31, 35). Inside a quoted literal it
    // reads the whole literal, spaces included (14). On a quote or comma it reads nothing, and
    // past the end it reads the last word (100).
    for (const auto& c : cases) EXPECT_EQ(NameAt(line, c.column), c.name) << c.column;
    EXPECT_EQ(NameAt("", 0), "");
    // After -- the quote opens no literal, so column 8 reads only the word y, not "x y".
    EXPECT_EQ(NameAt("a -- 'x y'", 8), "y");  // in a comment quotes make no literal
}

// The filter is a substring test that ignores letter case, ё and Ё included; an empty filter
// matches any name.
TEST(QuestIndex, FilterIgnoresCaseOfLatinAndCyrillicLetters) {
    EXPECT_TRUE(MatchesFilter(C("Кухня"_cp), C("КУХ"_cp)));
    EXPECT_TRUE(MatchesFilter(C("ёлка"_cp), C("ЁЛ"_cp)));
    EXPECT_TRUE(MatchesFilter("Hall", "all"));
    EXPECT_TRUE(MatchesFilter("x", ""));
    // кухни differs from кухня in its last letter, so no part of кухня equals it.
    EXPECT_FALSE(MatchesFilter(C("кухня"_cp), C("кухни"_cp)));
    EXPECT_FALSE(MatchesFilter("ab", "abc"));
}

// Only the first hit in each line counts, so "abc abc" yields column 0 once. The Cyrillic аб does
// not match the Latin ab, and an empty search finds nothing.
TEST(QuestIndex, FindInLinesGivesOneHitPerLine) {
    const TStringList lines = {"abc abc", "", "xab", C("аб"_cp)};
    const auto hits = FindInLines(lines, "ab");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].line, 0);
    EXPECT_EQ(hits[0].column, 0u);
    EXPECT_EQ(hits[1].line, 2);
    EXPECT_EQ(hits[1].column, 1u);
    EXPECT_TRUE(FindInLines(lines, "").empty());
}

}  // namespace

#include "quest/RoomGraph.h"

namespace {

// Nodes are the three rooms in declaration order, then one node for each location no room has, in
// order of first call: чердак is node 3 and missing is node 4.
TEST(RoomGraph, BoxesArrowsRedAndGrey) {
    const auto index = Build({{C("главный.pua"_cp),
                               {C(":начало"_cp), C("btn(\"кухня\", 'x') btn('чердак', 'y')"_cp), C(":кухня"_cp),
                                C(":с \"кавычками\" \\ n"_cp), "proc('missing')"}}});
    const TRoomGraph g = MakeRoomGraph(index);
    ASSERT_EQ(g.nodes.size(), 5u);  // three rooms, two locations that name none
    // The three arrows run from начало to кухня, from начало to чердак, and from the room with
    // quotes to missing. Arrows to absent locations, and those locations' nodes, are red.
    EXPECT_EQ(g.arrows, 3u);
    EXPECT_EQ(g.nodes[3].room, -1);
    EXPECT_EQ(g.nodes[3].location, C("чердак"_cp));
    const std::string& d = g.dot;
    EXPECT_NE(d.find("n0 [label=\"начало\"];"), std::string::npos) << d;
    // The room named with quotes and a backslash gets a backslash before each quote and backslash
    // in its DOT label, and it is filled because no call names it.
    EXPECT_NE(d.find("n2 [label=\"с \\\"кавычками\\\" \\\\ n\", style=filled"), std::string::npos) << d;
    EXPECT_NE(d.find("n0 -> n1;"), std::string::npos) << d;
    EXPECT_NE(d.find("n0 -> n3 [color=red];"), std::string::npos) << d;
    EXPECT_NE(d.find("n2 -> n4 [color=red];"), std::string::npos) << d;
    EXPECT_NE(d.find("n3 [label=\"чердак\", color=red"), std::string::npos) << d;
}

// Besides the good text, refuses an empty text, a node before any graph line, an edge promising 9
// points with one pair given, a non-number, and a text with no stop line.
TEST(RoomGraph, ReadsPlainLayout) {
    TPlainLayout layout;
    ASSERT_TRUE(
        ParsePlainLayout("graph 1 2 3\n"
                         "node n0 1 2.5 0.75 0.5 \"a b\" solid box black lightgrey\n"
                         "edge n0 n1 4 1 2 1 1.5 1 1 1 0.5 solid red\n"
                         "stop\n",
                         layout));
    // Plain-layout numbers are multiplied by 72 here: width 2 gives 144, height 3 gives 216, the
    // node's x of 1 gives 72, and its y of 2.5 gives 180, flipped against the height to 216 - 180
    // = 36.
    EXPECT_EQ(layout.width, 144);
    EXPECT_EQ(layout.height, 216);
    ASSERT_EQ(layout.nodes.size(), 1u);
    EXPECT_EQ(layout.nodes[0].name, "n0");
    EXPECT_EQ(layout.nodes[0].x, 72);
    EXPECT_EQ(layout.nodes[0].y, 216 - 180);  // y grows downwards
    ASSERT_EQ(layout.edges.size(), 1u);
    // The 4 after the edge's two node names is its point count, followed by four x y pairs.
    EXPECT_EQ(layout.edges[0].points.size(), 4u);
    EXPECT_EQ(layout.edges[0].head, "n1");
    for (const char* bad :
         {"", "node n0 1 2 3 4\nstop\n", "graph 1 2 3\nedge a b 9 1 2\nstop\n", "graph x 2 3\nstop\n", "graph 1 2 3\n"})
        EXPECT_FALSE(ParsePlainLayout(bad, layout)) << bad;
}

// Numbers no layout holds are refused before any arithmetic or count is made
// of them.
TEST(RoomGraph, RefusesNumbersBeyondAnyLayout) {
    TPlainLayout layout;
    // Each text puts one number past what a layout can hold. These are point counts that are nan,
    // huge, fractional or negative infinity; a graph line whose first number is nan or zero, or
    // whose second is huge, infinite or negative; and node or point coordinates that are huge or
    // nan.
    const char* bad[] = {
        "graph 1 1 1\nedge a b nan\nstop\n",
        "graph 1 1 1\nedge a b 1e30 1 2\nstop\n",
        "graph 1 1 1\nedge a b 1.5 1 2 3 4\nstop\n",
        "graph 1 1 1\nedge a b -inf\nstop\n",
        "graph nan 1 1\nstop\n",
        "graph 0 1 1\nstop\n",
        "graph 1 1e30 1\nstop\n",
        "graph 1 inf 1\nstop\n",
        "graph 1 -1 1\nstop\n",
        "graph 1 1 1\nnode n0 1e30 1 1 1\nstop\n",
        "graph 1 1 1\nnode n0 1 nan 1 1\nstop\n",
        "graph 1 1 1\nedge a b 1 1e300 2\nstop\n",
    };
    for (const char* text : bad) EXPECT_FALSE(ParsePlainLayout(text, layout)) << text;
    // The limits are not a sign test: an edge with zero points and a node at x -0.5, y 1e4 are
    // still read.
    ASSERT_TRUE(ParsePlainLayout("graph 1 1 1\nedge a b 0\nnode n0 -0.5 1e4 1 1\nstop\n", layout));
    EXPECT_EQ(layout.edges.size(), 1u);
}

// A name with a NUL byte or longer than any box: cleaned and cut on the map
// only; the index keeps it whole. Graphviz, where installed, lays it out.
TEST(RoomGraph, OddNamesAreCleanedForTheMapOnly) {
    // A room name with a NUL byte, a room name of 20000 letters, and a location that combines
    // both.
    const std::string nul = std::string(":a") + '\0' + "b";
    const std::string huge = ":" + std::string(20000, 'x');
    const std::string location = std::string("c") + '\0' + std::string(20000, 'y');
    const auto index = Build({{"m.pua", {nul, "btn(\"" + location + "\", 'x')", huge}}});
    ASSERT_EQ(index.rooms.size(), 2u);
    // The index keeps both names byte for byte, minus the leading colon.
    EXPECT_EQ(index.declarations[std::size_t(index.rooms[0])].name, nul.substr(1));
    EXPECT_EQ(index.declarations[std::size_t(index.rooms[1])].name, huge.substr(1));
    const TRoomGraph g = MakeRoomGraph(index);
    // On the map the NUL becomes a space and the long name is cut to kMapLabelLength letters plus
    // "...", so the whole DOT text stays under 2000 bytes.
    EXPECT_EQ(g.dot.find('\0'), std::string::npos);
    EXPECT_NE(g.dot.find("n0 [label=\"a b\"]"), std::string::npos) << g.dot.substr(0, 300);
    EXPECT_NE(g.dot.find("[label=\"" + std::string(kMapLabelLength, 'x') + "...\""), std::string::npos);
    EXPECT_LT(g.dot.size(), 2000u);
    ASSERT_EQ(g.nodes.size(), 3u);
    // The node for the location still carries it whole; only its label is cleaned.
    EXPECT_EQ(g.nodes[2].location, location);
    // Without a dot program on the PATH, the rest of the test is skipped.
    if (std::system("command -v dot >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Graphviz";
    const std::string file = ::testing::TempDir() + "odd-names.dot";
    {
        // Written in binary mode, so the DOT text reaches dot unchanged.
        std::ofstream out(file, std::ios::binary);
        out << g.dot;
    }
    // dot must lay the cleaned text out without an error; its output is thrown away.
    EXPECT_EQ(std::system(("dot -Tplain " + file + " >/dev/null 2>&1").c_str()), 0);
    std::remove(file.c_str());
}

}  // namespace

namespace {

// Like Warnings, but each line also gets the underline's column and length; `files`, when not
// null, is the project's file list that include and file names are checked against.
std::vector<std::string> WarningsOf(const std::vector<TModuleText>& texts, const std::vector<std::string>* files) {
    std::vector<TQuestModule> modules;
    for (const auto& t : texts) modules.push_back({t.name, &t.lines});
    const TQuestIndex index = BuildQuestIndex(modules, files);
    std::vector<std::string> out;
    for (const auto& w : index.warnings)
        out.push_back(index.WarningLine(w) + " @" + std::to_string(w.column) + "+" + std::to_string(w.length));
    return out;
}

TEST(QuestChecks, ARoomDeclaredTwice) {
    const std::string main = C("главный.pua"_cp), rooms = C("комнаты.pua"_cp);
    EXPECT_EQ(
        WarningsOf(
            {{main, {C(":кухня"_cp), "btn('x1', 'a')", C("  :кухня"_cp), ":hall"}}, {rooms, {":hall", C(":Кухня"_cp)}}},
            nullptr),
        (std::vector<std::string>{main + C(":1: Нет комнаты \"x1\" @4+4"_cp),
                                  main + C(":2: Комната \"кухня\" объявлена дважды (также "_cp) + main + ":0) @2+6",
                                  rooms + C(":0: Комната \"hall\" объявлена дважды (также "_cp) + main + ":3) @0+5"}));
}

TEST(QuestChecks, FilesThatAreNotInTheProject) {
    const std::string main = C("главный.pua"_cp);
    // The project's files are listed with backslashes and mixed case.
    const std::vector<std::string> files = {main, C("lib\\util.pua"_cp), C("картинки\\Фон.png"_cp)};
    const std::vector<TModuleText> texts = {
        {main,
         {C("include(\"lib\\\\util.pua\") include('lib/UTIL.pua') include(\"./lib/util.pua\")"_cp),
          C("cfile(\"картинки/фон.PNG\") dfile('картинки/фон.jpg') include(name) -- include('нет.pua')"_cp),
          C("include(\"утилиты.pua\") p(\"include('x.pua')\") obj.include('x.pua')"_cp)}}};
    // All three forms of lib/util.pua match, and фон.PNG matches Фон.png, because case, slash
    // direction and a leading ./ are ignored. A non-literal include, one after --, one inside a
    // string and obj.include are not checked. Each underline spans the quoted name: 16 letters
    // plus 2 quotes give 18.
    EXPECT_EQ(WarningsOf(texts, &files),
              (std::vector<std::string>{main + C(":1: Нет файла \"картинки/фон.jpg\" в проекте @32+18"_cp),
                                        main + C(":2: Нет файла \"утилиты.pua\" в проекте @8+13"_cp)}));
    // Without the project's files there is nothing to compare with.
    EXPECT_EQ(WarningsOf(texts, nullptr), std::vector<std::string>{});
    EXPECT_TRUE(SameFileName(C("Папка\\Файл.PUA"_cp), C("./папка/файл.pua"_cp)));
    EXPECT_FALSE(SameFileName("a.pua", "a.pu"));
}

TEST(QuestChecks, MixedAlphabetsInRoomNamesAndLocations) {
    // A Latin "o" and "a" among Cyrillic letters; "hall_зал" mixes no word.
    const std::string main = "m.pua";
    // The room :кухнa is mixed at column 0 over 6 columns. The btn naming it is mixed but not
    // missing, because the room exists. proc('дoм') names no room and is also mixed, so both of
    // its warnings sit at column 27 over 5 columns. hall_зал keeps each word to one alphabet, so
    // it is not mixed.
    EXPECT_EQ(
        WarningsOf({{main, {C(":кухнa"_cp), C(":hall_зал"_cp), C("btn(\"кухнa\", 'Кухня') proc('дoм')"_cp)}}}, nullptr),
        (std::vector<std::string>{main + C(":0: Смешанные алфавиты: \"кухнa\" @0+6"_cp),
                                  main + C(":2: Смешанные алфавиты: \"кухнa\" @4+7"_cp),
                                  main + C(":2: Нет комнаты \"дoм\" @27+5"_cp),
                                  main + C(":2: Смешанные алфавиты: \"дoм\" @27+5"_cp)}));
    EXPECT_TRUE(MixesAlphabets(C("дoм"_cp)));
    EXPECT_FALSE(MixesAlphabets(C("hall_зал 2"_cp)));
}

}  // namespace
