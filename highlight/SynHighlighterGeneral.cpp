/*
 * Implements the parts of the shared highlighter that are not templates: case-folded ordering of
 * keywords, the Lua word check, word classification, the table of token looks and the upkeep of
 * the keyword list. Each change to the list updates three things together: the set, the additive
 * fingerprint, and the per-first-letter length masks that IsKeyword checks before it searches the
 * set. It then calls the change hook.
 */
#include "highlight/SynHighlighterGeneral.h"

#include <algorithm>

namespace {

// Folds only ASCII a-z. Bytes of 0x80 and up pass unchanged, which keeps TKeywordLess, WordHash
// and ShapeRow in agreement about which words count as equal.
constexpr unsigned char Upper(unsigned char c) noexcept { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

// Indexed by TtkTokenKind.
constexpr std::uint32_t kGreen = 0x008000, kBlack = 0x000000, kBlue = 0x0000FF, kNavy = 0x000080, kMaroon = 0x800000;
// Attributes indexes this array by the kind's number, so its order must follow TtkTokenKind. The
// second field is defaultLook, which gives Space and Preprocessor the editor's own colours and
// leaves their foreground unused.
constexpr std::array<TSynHighlighterAttributes, kTokenKindCount> kAttributes = {{
    {"Space", true, kBlack, false, false},
    {"Comment", false, kGreen, false, true},
    {"Identifier", false, kBlack, false, false},
    {"Reserved word", false, kBlack, true, false},
    {"Element Name", false, kBlue, false, false},
    {"Number", false, kBlue, false, false},
    {"String", false, kNavy, false, false},
    {"Symbol", false, kMaroon, false, false},
    {"Preprocessor", true, kBlack, false, false},
}};

// Lua's words, lower case; a word is compared after folding A-Z.
constexpr std::string_view kLuaWords[] = {
    "if",  "then", "else", "elseif", "break", "exit", "do",    "while", "for",    "in",       "to",
    "end", "endl", "or",   "and",    "not",   "nil",  "false", "true",  "return", "function",
};
// The length of "function", the longest entry. Longer words are turned away before anything is
// copied, which also keeps the stack buffer in IsLuaReservedWord large enough.
constexpr std::size_t kLongestLuaWord = 8;

}  // namespace

// Compares folded bytes up to the shorter length, then puts the shorter word first. "GET" and
// "get" are neither less than the other, so the set keeps one of them, and "ge" sorts before
// "get".
bool TKeywordLess::operator()(std::string_view a, std::string_view b) const noexcept {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = Upper(static_cast<unsigned char>(a[i]));
        const unsigned char y = Upper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

bool TSynGeneralSyn::IsLuaReservedWord(std::string_view word) noexcept {
    // No entry starts with a byte of 0x80 or more, so code-page words leave here at once, and
    // one-letter words never match.
    if (word.size() < 2 || word.size() > kLongestLuaWord || static_cast<unsigned char>(word[0]) >= 0x80) return false;
    char lower[kLongestLuaWord];
    for (std::size_t i = 0; i < word.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        lower[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    const std::string_view folded(lower, word.size());
    for (std::string_view w : kLuaWords)
        if (w == folded) return true;
    return false;
}

TtkTokenKind TSynGeneralSyn::ClassifyWord(std::string_view word) const {
    // The keyword list wins over Lua's words: "exit" in the list is bold.
    if (!keywords_.empty() && IsKeyword(word)) return TtkTokenKind::Key;
    if (IsLuaReservedWord(word)) return TtkTokenKind::ElementName;
    return TtkTokenKind::Identifier;
}

const TSynHighlighterAttributes& TSynGeneralSyn::Attributes(TtkTokenKind kind) noexcept {
    return kAttributes[static_cast<std::size_t>(kind)];
}

TRangeState TSynGeneralSyn::TokenizeLine(std::string_view line, TRangeState state, std::vector<TSynToken>& out) const {
    out.clear();
    return Tokenize(line, state, [&out](const TSynToken& t) { out.push_back(t); });
}

// Each byte is folded as Upper folds it, so spellings that differ only in A-Z case hash alike.
// Because fingerprint_ is a sum of these hashes, it does not depend on the order the words were
// added in.
std::uint64_t TSynGeneralSyn::WordHash(std::string_view word) noexcept {
    // FNV-1a over the folded bytes, then a finaliser so that the sum over a
    // set mixes well.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char ch : word) {
        h ^= Upper(static_cast<unsigned char>(ch));
        h *= 0x100000001b3ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

void TSynGeneralSyn::Changed() {
    if (onKeywordsChanged_) onKeywordsChanged_();
}

bool TSynGeneralSyn::AddKeyword(std::string_view word) {
    // One comparison after lower_bound finds a case-folded duplicate: if `word` is not less than
    // the bound element, the two are equal under TKeywordLess, and the spelling already stored
    // stays.
    auto it = keywords_.lower_bound(word);
    if (it != keywords_.end() && !TKeywordLess{}(word, *it)) return false;
    keywords_.emplace_hint(it, word);
    fingerprint_ += WordHash(word);
    // An empty word gets no shape bit because ShapeRow reads word[0]; IsKeyword turns empty words
    // away before it looks at the masks.
    if (!word.empty()) shapes_[ShapeRow(word)] |= ShapeBit(word);
    Changed();
    return true;
}

void TSynGeneralSyn::ClearKeywords() {
    if (keywords_.empty()) return;
    keywords_.clear();
    fingerprint_ = 0;
    shapes_.fill(0);
    Changed();
}

void TSynGeneralSyn::AssignKeywords(const std::vector<std::string>& words) {
    // The old fingerprint and count are kept so that the hook fires only when one of them differs
    // after the rebuild. A refresh that rebuilds the same list therefore schedules no recolouring.
    const std::uint64_t before = fingerprint_;
    const std::size_t countBefore = keywords_.size();
    keywords_.clear();
    fingerprint_ = 0;
    shapes_.fill(0);
    for (const std::string& w : words)
        if (keywords_.insert(w).second) {
            fingerprint_ += WordHash(w);
            if (!w.empty()) shapes_[ShapeRow(w)] |= ShapeBit(w);
        }
    if (fingerprint_ != before || keywords_.size() != countBefore) Changed();
}
