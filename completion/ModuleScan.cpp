/*
 * Builds the completion vocabulary as parallel item and insert lists, from a fixed table of
 * display texts and from module lines that declare a function or a ':' room, and hands item words
 * to keywords_. A byte-class table drives a tokenizer that reads a line one token at a time, so
 * most lines are rejected after their first token. EachDeclaration walks the lines under a
 * TScanGuard and calls Pace, which now and then runs processMessages during a long scan. ScanLines
 * adds each find to the lists, while CollectDeclarations only records it. Every change to the
 * lists increments revision_.
 */
#include "completion/ModuleScan.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/CodePage.h"

namespace {

// Bit flags combined per byte in kClass; one byte can carry several, for example '1' has kIdPart,
// kDigit, kHex and kNumberRun.
enum : std::uint8_t { kIdStart = 1, kIdPart = 2, kDigit = 4, kHex = 8, kNumberRun = 16, kNumberSuffix = 32 };

// Names are written in Russian as often as in English, so the code page's
// Cyrillic letters are letters of a name; every other byte of 128 and above
// is a token of its own.
constexpr std::array<std::uint8_t, 256> kClass = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kIdStart | kIdPart;
    for (int c = 'a'; c <= 'z'; ++c) t[c] |= kIdStart | kIdPart;
    for (int c = 0x80; c <= 0xFF; ++c) {
        // A high byte is a name byte when its Unicode value falls in the Cyrillic block U+0400 to
        // U+04FF.
        const char32_t u = codepage::ToUnicode(static_cast<unsigned char>(c));
        if (u >= 0x400 && u <= 0x4FF) t[c] |= kIdStart | kIdPart;
    }
    t['_'] |= kIdStart | kIdPart;
    for (int c = '0'; c <= '9'; ++c) t[c] |= kIdPart | kDigit | kHex | kNumberRun;
    for (int c = 'A'; c <= 'F'; ++c) t[c] |= kHex;
    for (int c = 'a'; c <= 'f'; ++c) t[c] |= kHex;
    // E, e and the signs join number runs, so 1.5E-3 stays one token.
    for (char c : {'+', '-', '.', 'E', 'e'}) t[static_cast<unsigned char>(c)] |= kNumberRun;
    // One c, d or s right after a number run is taken into the number's token.
    for (char c : {'c', 'C', 'd', 'D', 's', 'S'}) t[static_cast<unsigned char>(c)] |= kNumberSuffix;
    return t;
}();

inline bool Is(unsigned char c, std::uint8_t cls) { return (kClass[c] & cls) != 0; }
inline bool Blank(unsigned char c) { return c <= 32; }

// Reads a line's tokens one at a time, so that a caller can stop after the
// first one.
class TTokenCursor {
public:
    // kFault comes only from quoted text that the line ends inside.
    enum TStep { kToken, kEnd, kFault };

    explicit TTokenCursor(std::string_view line) : s_(line) {}

    // Skips blanks; true when a token starts here.
    bool AtToken() {
        while (i_ < s_.size() && Blank(Byte(i_))) ++i_;
        return i_ < s_.size();
    }
    // The identifier starting here, or an empty view when none does.
    std::string_view PeekIdentifier() const {
        // Looks ahead without moving the cursor, so the caller can still call Next afterwards.
        if (i_ >= s_.size() || !Is(Byte(i_), kIdStart)) return {};
        std::size_t j = i_ + 1;
        while (j < s_.size() && Is(Byte(j), kIdPart)) ++j;
        return s_.substr(i_, j - i_);
    }

    // The first byte chooses the token kind: identifier, number (a leading '-' counts), '$' with
    // hex digits, or quoted text; any other byte is a token of its own. For -1.5e3d, the run stops
    // at d, which is then taken as a suffix, giving the token -1.5e3d.
    TStep Next(std::string& token) {
        if (!AtToken()) return kEnd;
        const std::size_t start = i_;
        const unsigned char c = Byte(i_);
        std::size_t j = i_ + 1;
        if (Is(c, kIdStart)) {
            while (j < s_.size() && Is(Byte(j), kIdPart)) ++j;
        } else if (c == '-' || Is(c, kDigit)) {
            while (j < s_.size() && Is(Byte(j), kNumberRun)) ++j;
            if (j < s_.size() && Is(Byte(j), kNumberSuffix)) ++j;
        } else if (c == '$') {
            while (j < s_.size() && Is(Byte(j), kHex)) ++j;
        } else if (c == '\'' || c == '#') {
            return Quoted(token);
        }
        // Tokens other than quoted ones are copied exactly as written.
        token.assign(s_.data() + start, j - start);
        i_ = j;
        return kToken;
    }

private:
    unsigned char Byte(std::size_t k) const { return static_cast<unsigned char>(s_[k]); }

    // A run of 'quoted' parts and #codes, as the text they stand for.
    TStep Quoted(std::string& token) {
        // Joins adjacent parts into one token, so 'it''s'#33 gives it's!. A doubled quote stands
        // for one quote. If any #code is 128 or more, the token becomes the source text as written
        // instead.
        const std::size_t start = i_;
        std::size_t j = i_;
        bool high = false;  // a #code of 128 or more: the token is the text as written
        token.clear();
        for (;;) {
            if (j < s_.size() && s_[j] == '\'') {
                ++j;
                for (;;) {
                    // A line that ends inside quotes is a fault, and the whole split fails.
                    if (j >= s_.size()) return kFault;
                    if (s_[j] == '\'') {
                        if (j + 1 < s_.size() && s_[j + 1] == '\'') {
                            token.push_back('\'');
                            j += 2;
                            continue;
                        }
                        ++j;
                        break;
                    }
                    token.push_back(s_[j++]);
                }
            } else if (j < s_.size() && s_[j] == '#') {
                ++j;
                unsigned code = 0;  // held below 1000: anything that big is "128 or more" anyway
                while (j < s_.size() && Is(Byte(j), kDigit)) {
                    code = std::min(code * 10 + unsigned(s_[j] - '0'), 1000u);
                    ++j;
                }
                if (code >= 128)
                    high = true;
                else
                    token.push_back(static_cast<char>(code));
            } else {
                break;
            }
        }
        // The raw text replaces the decoded one, quotes and # signs included.
        if (high) token.assign(s_.data() + start, j - start);
        i_ = j;
        return kToken;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// Removes bytes of code 32 and below from both ends.
std::string_view Trim(std::string_view s) {
    // Walks in from both ends; an all-blank string gives an empty view.
    std::size_t b = 0, e = s.size();
    while (b < e && Blank(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && Blank(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

constexpr std::string_view kFunction = "function";

// The row a line's tokens declare: false when they declare none.
bool DeclarationOf(const TTokens& tokens, std::string& item, std::string& insert) {
    // Needs "function" followed by at least one token. The item is the second token, and the
    // insert joins the tokens from there through the first ')' with no spaces. The tokens
    // function, foo, (, a, ",", b, ) give item foo and insert foo(a,b).
    if (tokens.size() < 2 || tokens[0] != kFunction) return false;
    insert.clear();
    for (std::size_t k = 1; k < tokens.size(); ++k) {
        insert += tokens[k];
        // Without a ')', the insert takes every token to the end of the line.
        if (tokens[k] == ")") break;
    }
    item = tokens[1];
    return true;
}

}  // namespace

bool TrySplitTokens(std::string_view line, TTokens& tokens) {
    // On failure, tokens is left empty.
    tokens.clear();
    // A line of kMaxSplitLine bytes or more fails before any of it is read.
    if (line.size() >= kMaxSplitLine) return false;
    TTokenCursor cursor(line);
    std::string token;
    for (;;) {
        switch (cursor.Next(token)) {
            case TTokenCursor::kEnd:
                // Only a quoted text can be empty; one at the very start is dropped.
                if (!tokens.empty() && tokens.front().empty()) tokens.erase(tokens.begin());
                return true;
            case TTokenCursor::kFault:
                tokens.clear();
                return false;
            case TTokenCursor::kToken:
                tokens.push_back(token);
                break;
        }
    }
}

TTokens SplitTokens(std::string_view line) {
    TTokens tokens;
    // The throwing form of TrySplitTokens, for callers that treat a bad line as an error.
    if (!TrySplitTokens(line, tokens)) throw EParserError("Unterminated string or line too long");
    return tokens;
}

const std::vector<std::string_view>& FixedDisplayTexts() {
    // Built on the first call and kept for the life of the program; item texts are cut from these
    // at '('.
    static const std::vector<std::string_view> texts = {
        // KESTRUN functions
        "p(arg1, ...)",
        "pln(arg1, ...)",
        "btn(location, caption)",
        "btnl(location, caption)",
        "proc(location)",
        "input(caption, text, default)",
        "get(var)",
        "set(var, value)",
        "cls()",
        "cfile(filename)",
        "dfile(filename)",
        "include(filename)",
        "lowercaseR(string)",
        "uppercaseR(string)",
        "contact(strings)",
        // basic functions
        "assert(v [, message])",
        "collectgarbage([limit])",
        "dofile(filename)",
        "error(message [, level])",
        "getfenv(f)",
        "getmetatable(object)",
        "gcinfo()",
        "ipairs(t)",
        "loadfile(filename)",
        "loadlib(libname, funcname)",
        "loadstring(string [, chunkname])",
        "next(table [,index])",
        "pairs(t)",
        "pcall(f, arg1, arg2, ...)",
        "rawequal(v1, v2)",
        "rawget(table, index)",
        "rawset(table, index, value)",
        "require(packagename)",
        "setfenv(f, table)",
        "setmetatable(table, metatable)",
        "tonumber(e [, base])",
        "tostring(a)",
        "type(v)",
        "unpack(list)",
        "xpcall(f, err)",
        // coroutine
        "coroutine.create(f)",
        "coroutine.resume(co, val1, ...)",
        "coroutine.status(co)",
        "coroutine.wrap(f)",
        "coroutine.yield(val1, ...)",
        // string
        "string.byte(s [, i])",
        "string.char(i1, i2, ...)",
        "string.dump(function)",
        "string.find(s, pattern [, init [, plain]])",
        "string.len(s)",
        "string.lower(s)",
        "string.rep(s, n)",
        "string.sub(s, i [, j])",
        "string.upper(a)",
        "string.format(formatstring, e1, e2, ...)",
        "string.gfind(s, pat)",
        "string.gsub(s, pat, repl [, n])",
        // table ("table.getn" twice, as the vocabulary has always had it)
        "table.contact(table [, sep [, i [, j]]])",
        "table.foreach(table, f)",
        "table.foreachi(table, f)",
        "table.getn(table)",
        "table.sort(table [, comp])",
        "table.insert(table, [pos,] value)",
        "table.remove(table [, pos])",
        "table.setn(table, n)",
        "table.getn(table)",
        // math
        "math.abs",
        "math.acos",
        "math.asin",
        "math.atan",
        "math.atan2",
        "math.ceil",
        "math.cos",
        "math.deg",
        "math.exp",
        "math.floor",
        "math.log",
        "math.log10",
        "math.max",
        "math.min",
        "math.mod",
        "math.pow",
        "math.rad",
        "math.sin",
        "math.sqrt",
        "math.tan",
        "math.frexp",
        "math.ldexp",
        "math.random",
        "math.randomseed",
        // io
        "io.close([file])",
        "io.flush()",
        "io.input(file)",
        "io.lines([filename])",
        "io.open(filename [, mode])",
        "io.output([file])",
        "io.read(format1, ...)",
        "io.tmpfile()",
        "io.type(obj)",
        "io.write(value1, ...)",
        // file handles
        "file:close()",
        "file:flush()",
        "file:lines()",
        "file:read(format1, ...)",
        "file:seek([whence] [, offset])",
        "file:write(value1, ...)",
        // os
        "os.clock()",
        "os.date([format [, time]])",
        "os.difftime(t1, t2)",
        "os.execute(command)",
        "os.exit([code])",
        "os.getenv(varname)",
        "os.remove(filename)",
        "os.rename(oldname, newname)",
        "os.setlocale(locale [, category])",
        "os.time([table])",
        "os.tmpname()",
    };
    return texts;
}

// The text before the first '(', or the whole text when there is none. io.read(format1, ...) gives
// io.read, and math.abs stays math.abs.
std::string ItemText(std::string_view display) { return std::string(display.substr(0, display.find('('))); }

// Built with an explicit length of 4 because the bytes include NULs, where a C string would end.
// It starts with code 15, so PaintItemRuns sets a colour from the next three bytes and draws none
// of the four.
std::string RoomDisplayPrefix() { return std::string("\x0f\x00\x00\x80", 4); }

// Room entries are recognised by this prefix on their insert; Refilter uses it to offer only rooms
// after an opening quote.
bool IsRoomDisplay(std::string_view display) { return display.starts_with(RoomDisplayPrefix()); }

TModuleScan::TModuleScan(TSynGeneralSyn& keywords) : keywords_(keywords) {}

TModuleScan::TScanGuard::TScanGuard(TModuleScan& scan) : scan_(scan) {
    // Only the outermost guard resets the pacing clock and budget; nested scans share them.
    if (scan_.scanning_++ == 0) {
        scan_.lastPaced_ = std::chrono::steady_clock::now();
        scan_.paceBudget_ = kPaceBytes;
    }
}

TModuleScan::TScanGuard::~TScanGuard() { --scan_.scanning_; }

void TModuleScan::LoadFixedVocabulary() {
    // Replaces both lists with the fixed table. Every part of each item, split at '.' and ':' and
    // in capitals, becomes a keyword. coroutine.create(f) adds the item coroutine.create and the
    // keywords COROUTINE and CREATE.
    ++revision_;
    items_.clear();
    inserts_.clear();
    // Every part of every item text, split at "." and ":", in capitals.
    std::vector<std::string> words;
    for (std::string_view display : FixedDisplayTexts()) {
        std::string item = ItemText(display);
        std::size_t from = 0;
        for (;;) {
            std::size_t cut = item.find_first_of(".:", from);
            std::string word = item.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
            for (char& c : word)
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            words.push_back(std::move(word));
            if (cut == std::string::npos) break;
            from = cut + 1;
        }
        items_.push_back(std::move(item));
        inserts_.emplace_back(display);
    }
    keywords_.AssignKeywords(words);
}

void TModuleScan::Assign(const TStringList& items, const TStringList& inserts, const TStringList& keywords) {
    ++revision_;
    // Only as many rows as the shorter list has are kept, so the lists stay parallel: 5 items and
    // 3 inserts keep 3 of each.
    const std::size_t rows = std::min(items.size(), inserts.size());
    items_.assign(items.begin(), items.begin() + std::ptrdiff_t(rows));
    inserts_.assign(inserts.begin(), inserts.begin() + std::ptrdiff_t(rows));
    keywords_.AssignKeywords(keywords);
}

void TModuleScan::AddEntry(std::string item, std::string insert) {
    ++revision_;
    // The whole item text becomes one keyword, without the split that LoadFixedVocabulary does.
    keywords_.AddKeyword(item);
    items_.push_back(std::move(item));
    inserts_.push_back(std::move(insert));
}

void TModuleScan::AddDeclaration(const TTokens& tokens) {
    std::string item, insert;
    // Tokens that declare nothing add nothing.
    if (DeclarationOf(tokens, item, insert)) AddEntry(std::move(item), std::move(insert));
}

void TModuleScan::Pace(std::size_t bytes) {
    // Each line costs its size plus one, so 99-byte lines use up 100 each. When the budget runs
    // out it is refilled, and processMessages runs only if messageInterval has passed since the
    // last time.
    paceBudget_ -= std::ptrdiff_t(bytes) + 1;
    if (paceBudget_ > 0) return;
    paceBudget_ = kPaceBytes;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPaced_ < messageInterval) return;
    if (processMessages) processMessages();
    // The clock is read again after processMessages, so the time that call took does not count
    // toward the next interval.
    lastPaced_ = std::chrono::steady_clock::now();
}

template <class Found>
void TModuleScan::EachDeclaration(const TStringList& lines, std::size_t from, std::size_t to, Found&& found) {
    // Pacing starts fresh here unless this scan runs inside another one.
    TScanGuard guard(*this);
    TTokens tokens;
    for (std::size_t n = from; n < to && n < lines.size(); ++n) {
        std::string_view trimmed = Trim(lines[n]);
        if (trimmed.empty()) continue;
        // A trimmed line starting with ':' is a room: the rest is the item, and the insert is the
        // room prefix plus that name. "  :kitchen" gives the item kitchen.
        if (trimmed.front() == ':') {
            std::string name(trimmed.substr(1));
            std::string insert = RoomDisplayPrefix() + name;
            found(n, std::move(name), std::move(insert));
            Pace(lines[n].size());
            continue;
        }
        // Pace may run processMessages here, before the line is split.
        Pace(lines[n].size());
        if (n >= lines.size()) break;  // the messages are not to touch the lines, but never read past them
        // The line and its trimmed form are read again after Pace.
        const std::string_view line = lines[n];
        trimmed = Trim(line);
        // Over-long lines are skipped quietly here, where SplitTokens would throw.
        if (trimmed.empty() || line.size() >= kMaxSplitLine) continue;
        // Only a line whose first token is "function" can declare anything, so
        // most lines are done with after their first token; whether the rest
        // would split makes no difference to them.
        TTokenCursor cursor(line);
        if (!cursor.AtToken()) continue;
        const std::string_view word = cursor.PeekIdentifier();
        if (!word.empty()) {
            if (word != kFunction) continue;
        } else if (trimmed.front() != '\'' && trimmed.front() != '#') {
            continue;  // numbers, "$" and single characters are never "function"
        }
        std::string item, insert;
        // A line that fails to split is skipped like one that declares nothing.
        if (TrySplitTokens(line, tokens) && DeclarationOf(tokens, item, insert))
            found(n, std::move(item), std::move(insert));
    }
}

void TModuleScan::ScanLines(const TStringList& lines) {
    // Adds every find to the lists in line order, together with its keyword.
    EachDeclaration(lines, 0, lines.size(), [this](std::size_t, std::string item, std::string insert) {
        AddEntry(std::move(item), std::move(insert));
    });
}

void TModuleScan::CollectDeclarations(const TStringList& lines, std::size_t from, std::size_t to, TDeclarations& out) {
    // Leaves the lists, keywords and revision_ untouched, and appends each find with its line
    // number to `out`.
    EachDeclaration(lines, from, to, [&out](std::size_t line, std::string item, std::string insert) {
        out.push_back({line, std::move(item), std::move(insert)});
    });
}

void TModuleScan::ParseModuleText(const TStringList& lines) {
    ScanLines(lines);
    // sortTree is optional and runs only after the whole scan.
    if (sortTree) sortTree();
}
