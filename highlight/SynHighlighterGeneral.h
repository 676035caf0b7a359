#pragma once
// TSynGeneralSyn: the one highlighter every editor window shares. It cuts a
// line of code-page bytes into tokens, knows how each token class looks, and
// owns the keyword list (the completion vocabulary's names), which decides
// which identifiers are shown bold. Plain C++: the Qt adapter that colours a
// QScintilla editor with it lives in SynGeneralLexer.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The class of a token. The values double as the adapter's style numbers,
// so Space, the look of untouched text, comes first.
enum class TtkTokenKind : std::uint8_t {
    Space,
    Comment,
    Identifier,
    Key,          // a word of the keyword list
    ElementName,  // a Lua reserved word
    Number,
    String,
    Symbol,
    Preprocessor,  // has an attribute but is never produced
};
inline constexpr int kTokenKindCount = 9;

// Where a line starts and ends: in plain text or inside a "{" comment that
// has not been closed yet. Carried from one line to the next.
enum class TRangeState : std::uint8_t { Normal = 0, BraceComment = 1 };

// One token: its first byte in the line, its length in bytes, its class.
struct TSynToken {
    std::size_t start;
    std::size_t length;
    TtkTokenKind kind;
};

// How a token class is drawn. Colours are 0xRRGGBB.
struct TSynHighlighterAttributes {
    std::string_view name;  // the name the attribute carries ("Reserved word" ...)
    bool defaultLook;       // drawn in the editor's own colours; foreground unused
    std::uint32_t foreground;
    bool bold;
    bool italic;
};

// Orders words by their bytes with a-z read as A-Z, so that "get" and "GET"
// are one word. Other bytes (Cyrillic included) keep their case.
struct TKeywordLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

class TSynGeneralSyn {
public:
    using TKeywordSet = std::set<std::string, TKeywordLess>;

    TSynGeneralSyn() = default;
    TSynGeneralSyn(const TSynGeneralSyn&) = delete;
    TSynGeneralSyn& operator=(const TSynGeneralSyn&) = delete;

    // Cuts one line (without its line end) into tokens, starting in `state`,
    // and calls sink(TSynToken) for each in order; the tokens cover the line
    // without gaps. Returns the state the line ends in. Allocates nothing.
    template <class Sink>
    TRangeState Tokenize(std::string_view line, TRangeState state, Sink&& sink) const;

    // The same into a vector, for tests and callers that want the list;
    // `out` is cleared first and its capacity reused.
    TRangeState TokenizeLine(std::string_view line, TRangeState state, std::vector<TSynToken>& out) const;

    // The class of the word `word` (a run of identifier characters).
    TtkTokenKind ClassifyWord(std::string_view word) const;

    static bool IsLuaReservedWord(std::string_view word) noexcept;
    static const TSynHighlighterAttributes& Attributes(TtkTokenKind kind) noexcept;

    // --- the keyword list: sorted, each word once, case of A-Z not counted.
    bool IsKeyword(std::string_view word) const {
        return !word.empty() && (shapes_[ShapeRow(word)] & ShapeBit(word)) != 0 &&
               keywords_.find(word) != keywords_.end();
    }
    // Adds a word; false when it (in any case of A-Z) was there already.
    bool AddKeyword(std::string_view word);
    void ClearKeywords();
    // Replaces the list by these words (duplicates kept once, the first wins).
    void AssignKeywords(const std::vector<std::string>& words);
    const TKeywordSet& Keywords() const noexcept { return keywords_; }
    // The list's words in order, as the completion code copies them.
    std::vector<std::string> KeywordList() const { return {keywords_.begin(), keywords_.end()}; }

    // Identifies the list's content regardless of how it was reached: equal
    // lists give equal fingerprints, so a refresh that rebuilds the same list
    // need not recolour anything.
    std::uint64_t KeywordsFingerprint() const noexcept { return fingerprint_; }

    // Called after every change of the keyword list's content; the Qt
    // adapter uses it to schedule one recolouring of the open editors.
    void SetOnKeywordsChanged(std::function<void()> hook) { onKeywordsChanged_ = std::move(hook); }

private:
    static std::uint64_t WordHash(std::string_view word) noexcept;
    static std::size_t ShapeRow(std::string_view word) noexcept {
        const unsigned char c = static_cast<unsigned char>(word[0]);
        return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
    }
    static std::uint32_t ShapeBit(std::string_view word) noexcept {
        return std::uint32_t(1) << (word.size() < 31 ? word.size() : 31);
    }
    void Changed();

    TKeywordSet keywords_;           // the keyword list
    std::uint64_t fingerprint_ = 0;  // sum of WordHash over keywords_
    // Per first letter (A-Z folded), the lengths present in keywords_: most
    // words of a text are turned away here without a search of the set.
    std::array<std::uint32_t, 256> shapes_{};
    std::function<void()> onKeywordsChanged_;  // told after each change
};

// ---------------------------------------------------------------------------

namespace synclass {
// Character classes of the code page, one table lookup per byte.
enum : std::uint8_t { kWordStart = 1, kWordPart = 2, kDigit = 4, kHex = 8, kBlank = 16 };
inline constexpr std::array<std::uint8_t, 256> kTable = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kWordStart | kWordPart;
    for (int c = 'a'; c <= 'z'; ++c) t[c] |= kWordStart | kWordPart;
    for (int c = 192; c <= 255; ++c) t[c] |= kWordStart | kWordPart;
    t['_'] |= kWordStart | kWordPart;
    for (int c = '0'; c <= '9'; ++c) t[c] |= kWordPart | kDigit | kHex;
    for (int c = 'A'; c <= 'F'; ++c) t[c] |= kHex;
    for (int c = 'a'; c <= 'f'; ++c) t[c] |= kHex;
    for (int c = 1; c <= 32; ++c) t[c] |= kBlank;
    t['\r'] &= ~kBlank;  // line ends are tokens of their own
    t['\n'] &= ~kBlank;
    return t;
}();
inline bool Is(unsigned char c, std::uint8_t cls) { return (kTable[c] & cls) != 0; }
}  // namespace synclass

template <class Sink>
TRangeState TSynGeneralSyn::Tokenize(std::string_view line, TRangeState state, Sink&& sink) const {
    using namespace synclass;
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    std::size_t i = 0;
    auto put = [&](std::size_t end, TtkTokenKind kind) {
        sink(TSynToken{i, end - i, kind});
        i = end;
    };
    auto braceEnd = [&](std::size_t from) {
        const void* close = from < n ? std::memchr(p + from, '}', n - from) : nullptr;
        if (close) {
            state = TRangeState::Normal;
            return std::size_t(static_cast<const unsigned char*>(close) - p) + 1;
        }
        state = TRangeState::BraceComment;
        return n;
    };

    if (state == TRangeState::BraceComment && n > 0) put(braceEnd(0), TtkTokenKind::Comment);
    while (i < n) {
        const unsigned char c = p[i];
        std::size_t j = i + 1;
        if (Is(c, kWordStart)) {
            while (j < n && Is(p[j], kWordPart)) ++j;
            const TtkTokenKind kind = ClassifyWord(std::string_view(line.data() + i, j - i));
            put(j, kind);
        } else if (Is(c, kBlank)) {
            while (j < n && Is(p[j], kBlank)) ++j;
            put(j, TtkTokenKind::Space);
        } else if (Is(c, kDigit)) {
            while (j < n) {
                const unsigned char d = p[j];
                if (Is(d, kDigit) || d == 'E' || d == 'e') {
                    ++j;
                } else if (d == '.') {
                    if (j + 1 < n && p[j + 1] == '.') break;  // "1..10" is a range, not "1."
                    ++j;
                } else if (d == 'x') {
                    ++j;
                    while (j < n && Is(p[j], kHex)) ++j;
                    break;
                } else {
                    break;
                }
            }
            put(j, TtkTokenKind::Number);
        } else {
            switch (c) {
                case '{':
                    put(braceEnd(i + 1), TtkTokenKind::Comment);
                    break;
                case '-':
                case '/':
                    if (j < n && (p[j] == '-' || p[j] == '/'))
                        put(n, TtkTokenKind::Comment);
                    else
                        put(j, TtkTokenKind::Symbol);
                    break;
                case '$':
                    while (j < n && Is(p[j], kHex)) ++j;
                    put(j, TtkTokenKind::Number);
                    break;
                case '#':
                    while (j < n && Is(p[j], kDigit)) ++j;
                    put(j, TtkTokenKind::String);
                    break;
                case '\'':
                case '"': {
                    // A tripled opening quote does not close itself.
                    if (i + 2 < n && p[i + 1] == c && p[i + 2] == c) j = i + 3;
                    while (j < n && p[j] != '\'' && p[j] != '"') ++j;
                    put(j < n ? j + 1 : n, TtkTokenKind::String);
                    break;
                }
                case '\r':
                    put(j < n && p[j] == '\n' ? j + 1 : j, TtkTokenKind::Space);
                    break;
                case '\n':
                    put(j, TtkTokenKind::Space);
                    break;
                default:
                    put(j, TtkTokenKind::Symbol);
                    break;
            }
        }
    }
    return state;
}
