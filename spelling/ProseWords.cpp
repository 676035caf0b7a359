#include "spelling/ProseWords.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

constexpr unsigned char kEllipsis = 0x85, kEnDash = 0x96, kEmDash = 0x97, kOpenQuote = 0xAB, kLowQuote = 0x84,
                        kCyrillicHa = 0xF5;

// Longer runs are blobs (encoded data, a long row of letters), not words.
constexpr std::size_t kLongestWord = 64;

inline bool IsWordChar(unsigned char c) { return IsWordLetter(c) || (c >= '0' && c <= '9'); }

class TWordScanner {
public:
    TWordScanner(std::string_view line, std::size_t begin, std::size_t end, bool inString, bool& sentence,
                 std::vector<TProseWord>& out)
        : p_(reinterpret_cast<const unsigned char*>(line.data())),
          begin_(begin),
          end_(end),
          inString_(inString),
          sentence_(sentence),
          out_(out) {}

    void Scan() {
        const std::size_t first = out_.size();
        std::size_t i = begin_;
        unsigned char lastMark = 0;  // the last byte before `i` that is no blank
        while (i < end_) {
            const unsigned char c = p_[i];
            if (inString_ && c == '\\') {
                i = SkipEscape(i);
                continue;
            }
            if (IsSign(i)) {
                ++i;
            } else if (!IsWordChar(c)) {
                if (c == '.' || c == '!' || c == '?' || c == kEllipsis) {
                    sentence_ = true;
                } else if (lastMark == ':' && (c == '-' || c == kEnDash || c == kEmDash || c == kOpenQuote ||
                                               c == kLowQuote || c == '"')) {
                    sentence_ = true;  // a line of speech opens: "сказал: — Стой!"
                }
                ++i;
            } else {
                i = Chunk(i);
            }
            if (c != ' ' && c != '\t') lastMark = c;
        }
        KeepLoneLetters(first);
    }

private:
    // The end of a run of letters and digits starting at `i`, a hyphen or an
    // apostrophe between two letters included.
    std::size_t RunEnd(std::size_t i) const {
        const std::size_t start = i;
        while (i < end_) {
            const unsigned char c = p_[i];
            if (IsWordChar(c) && !IsSign(i)) {
                ++i;
            } else if ((c == '-' || c == '\'') && i > begin_ && i + 1 < end_ && IsWordLetter(p_[i - 1]) &&
                       IsWordLetter(p_[i + 1]) && !(i == start + 1 && IsLatinLetter(p_[start]))) {
                // (A lone Latin letter before a hyphen stands for a number: "N-ым".)
                ++i;
            } else {
                break;
            }
        }
        return i;
    }

    // The length of what joins the run ending at `i` to another one into a
    // name ("a.b", "a/b", "a@b", "a_b", "a://b", an escaped backslash in a
    // string); 0 when nothing does.
    std::size_t ConnectorAt(std::size_t i) const {
        if (i >= end_) return 0;
        auto wordAt = [&](std::size_t k) { return k < end_ && IsWordChar(p_[k]); };
        switch (p_[i]) {
            case '_':
                return 1;  // "word_" is an identifier's beginning even without a word after it
            case '.':
            case '/':
            case '@':
                return wordAt(i + 1) ? 1 : 0;
            case ':':
                if (i + 2 < end_ && p_[i + 1] == '/' && p_[i + 2] == '/') return 3;
                return wordAt(i + 1) ? 1 : 0;
            case '\\':
                if (inString_) return i + 1 < end_ && p_[i + 1] == '\\' && wordAt(i + 2) ? 2 : 0;
                return wordAt(i + 1) ? 1 : 0;
            default:
                return 0;
        }
    }

    static bool IsCapitalOrDigit(unsigned char c) { return IsCapitalLetter(c) || (c >= '0' && c <= '9'); }
    // An "x" (Latin or Cyrillic) between capitals or digits: a sign
    // ("800x600", "ШИРИНАxВЫСОТА"), not a letter.
    bool IsSign(std::size_t i) const {
        return (p_[i] == 'x' || p_[i] == kCyrillicHa) && i > begin_ && i + 1 < end_ && IsCapitalOrDigit(p_[i - 1]) &&
               IsCapitalOrDigit(p_[i + 1]);
    }

    // A run and whatever connectors join to it; its words go out unless it
    // is a name. Returns where the chunk ends.
    std::size_t Chunk(std::size_t start) {
        bool name = false;
        // The ending of a number ("18-ти", "2-й"), or of a letter standing
        // for one ("N-ым"), is no word of its own.
        if (start >= begin_ + 2 && p_[start - 1] == '-') {
            const unsigned char number = p_[start - 2];
            name = (number >= '0' && number <= '9') ||
                   (IsLatinLetter(number) && (start == begin_ + 2 || !IsWordChar(p_[start - 3])));
        }
        if (start > begin_) {
            const unsigned char before = p_[start - 1];
            // "_x", a tag ("<br>", "</b>"), an entity ("&nbsp;"), a path ("/usr").
            name = name || before == '_' || before == '<' || before == '&' || before == '/';
        }
        std::size_t end = RunEnd(start);
        while (std::size_t joint = ConnectorAt(end)) {
            name = true;
            end = RunEnd(end + joint);  // every joint ends inside the token
        }
        if (end < end_ && p_[end] == '/') name = true;  // a folder ("usr/")
        bool letter = false;
        for (std::size_t k = start; k < end && !letter; ++k) letter = IsWordLetter(p_[k]);
        if (letter) {
            if (!name && end - start <= kLongestWord) out_.push_back({start, end - start, sentence_, false});
            sentence_ = false;
        }
        return end > start ? end : start + 1;
    }

    bool Blanks(std::size_t from, std::size_t to) const {
        for (std::size_t k = from; k < to; ++k)
            if (p_[k] != ' ' && p_[k] != '\t') return false;
        return from < to;
    }

    // Words of one letter stay only when they are a Latin letter standing for
    // a Cyrillic word among Cyrillic words ("сказал c улыбкой"): small "a",
    // "c", "o", "y", "k", or a capital twin where a sentence begins.
    void KeepLoneLetters(std::size_t first) {
        auto cyrillicWord = [&](std::size_t k) {
            const TWordLetters l =
                LettersOf(std::string_view(reinterpret_cast<const char*>(p_) + out_[k].start, out_[k].length));
            return out_[k].length > 1 && l.cyrillic && !l.latin;
        };
        std::size_t kept = first;
        for (std::size_t k = first; k < out_.size(); ++k) {
            TProseWord w = out_[k];
            if (w.length == 1) {
                const unsigned char c = p_[w.start];
                const bool twin =
                    c == 'a' || c == 'c' || c == 'o' || c == 'y' || c == 'k' ||
                    (w.sentenceStart && (c == 'A' || c == 'B' || c == 'C' || c == 'K' || c == 'O' || c == 'Y'));
                // Between Cyrillic words, or before one where a sentence
                // begins, with nothing but blanks between: a key's name ("нажмите
                // a,") or a mark ("[a]") is no preposition.
                const bool before = k > first
                                        ? cyrillicWord(k - 1) && Blanks(out_[k - 1].start + out_[k - 1].length, w.start)
                                        : w.sentenceStart;
                if (!twin || !before || k + 1 == out_.size() || !cyrillicWord(k + 1) ||
                    !Blanks(w.start + 1, out_[k + 1].start))
                    continue;
                w.loneLatin = true;
            }
            out_[kept++] = w;
        }
        out_.resize(kept);
    }

    // Past a Lua escape sequence at `i` (a backslash).
    std::size_t SkipEscape(std::size_t i) const {
        std::size_t j = i + 1;
        if (j >= end_) return end_;
        const unsigned char c = p_[j];
        if (c == 'x') {
            ++j;
            for (int k = 0; k < 2 && j < end_ && IsHex(p_[j]); ++k) ++j;
        } else if (c >= '0' && c <= '9') {
            for (int k = 0; k < 3 && j < end_ && p_[j] >= '0' && p_[j] <= '9'; ++k) ++j;
        } else if (c == 'u' && j + 1 < end_ && p_[j + 1] == '{') {
            while (j < end_ && p_[j] != '}') ++j;
            if (j < end_) ++j;
        } else {
            ++j;
        }
        return j;
    }
    static bool IsHex(unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    const unsigned char* p_;
    std::size_t begin_, end_;  // the token's bytes
    bool inString_;            // a string literal (escapes), else a comment
    bool& sentence_;           // the next word starts a sentence
    std::vector<TProseWord>& out_;
};

// Latin letters and the Cyrillic letters that look the same.
constexpr std::pair<char, unsigned char> kTwins[] = {
    {'A', 0xC0}, {'a', 0xE0}, {'B', 0xC2}, {'C', 0xD1}, {'c', 0xF1}, {'E', 0xC5}, {'e', 0xE5},
    {'H', 0xCD}, {'K', 0xCA}, {'k', 0xEA}, {'M', 0xCC}, {'O', 0xCE}, {'o', 0xEE}, {'P', 0xD0},
    {'p', 0xF0}, {'T', 0xD2}, {'X', 0xD5}, {'x', 0xF5}, {'y', 0xF3}, {'Y', 0xD3},
};

}  // namespace

TProseState ProseWords(std::string_view line, TProseState state, std::vector<TProseWord>& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    std::size_t i = 0;
    auto prose = [&](std::size_t from, std::size_t to, bool inString) {
        if (from < to) TWordScanner(line, from, to, inString, state.sentenceStart, out).Scan();
    };
    // "[", as many "=" as the level, "["; the opening's length, 0 when none.
    auto longBracket = [&](std::size_t at, std::uint8_t& level) -> std::size_t {
        if (at >= n || p[at] != '[') return 0;
        std::size_t j = at + 1;
        while (j < n && p[j] == '=') ++j;
        if (j >= n || p[j] != '[' || j - at - 1 > 255) return 0;
        level = std::uint8_t(j - at - 1);
        return j + 1 - at;
    };
    // Where "]", `level` "=", "]" begins from `at`; npos when not on this line.
    auto longClose = [&](std::size_t at, std::uint8_t level) {
        for (std::size_t j = at; j < n; ++j) {
            if (p[j] != ']') continue;
            std::size_t k = j + 1;
            while (k < n && p[k] == '=' && k - j - 1 < level) ++k;
            if (k < n && p[k] == ']' && k - j - 1 == level) return j;
        }
        return std::string_view::npos;
    };
    auto open = [&](TProseState::TContext context, std::uint8_t level, std::size_t past) {
        state.context = context;
        state.level = level;
        state.sentenceStart = true;
        i = past;
    };
    while (i < n) {
        switch (state.context) {
            case TProseState::BraceComment: {
                const void* close = std::memchr(p + i, '}', n - i);
                const std::size_t end = close ? std::size_t(static_cast<const unsigned char*>(close) - p) : n;
                prose(i, end, false);
                if (!close) return state;
                state.context = TProseState::Code;
                i = end + 1;
                break;
            }
            case TProseState::LongString:
            case TProseState::LongComment: {
                const std::size_t end = longClose(i, state.level);
                prose(i, end == std::string_view::npos ? n : end, false);
                if (end == std::string_view::npos) return state;
                state.context = TProseState::Code;
                i = end + 2 + state.level;
                state.level = 0;
                break;
            }
            case TProseState::DoubleString:
            case TProseState::SingleString: {
                const unsigned char quote = state.context == TProseState::DoubleString ? '"' : '\'';
                std::size_t j = i;
                while (j < n && p[j] != quote) j += p[j] == '\\' ? 2 : 1;
                if (j >= n) {
                    // A backslash before the line's end goes on with the
                    // string on the next line; otherwise it is unfinished.
                    prose(i, n, true);
                    if (j == n) state.context = TProseState::Code;
                    return state;
                }
                prose(i, j, true);
                state.context = TProseState::Code;
                i = j + 1;
                break;
            }
            case TProseState::Code: {
                const unsigned char c = p[i];
                std::uint8_t level = 0;
                if (c == '-' && i + 1 < n && p[i + 1] == '-') {
                    if (const std::size_t opening = longBracket(i + 2, level)) {
                        open(TProseState::LongComment, level, i + 2 + opening);
                    } else {
                        state.sentenceStart = true;
                        prose(i + 2, n, false);
                        state.sentenceStart = true;
                        return state;
                    }
                } else if (c == '/' && i + 1 < n && p[i + 1] == '/') {
                    state.sentenceStart = true;
                    prose(i + 2, n, false);
                    state.sentenceStart = true;
                    return state;
                } else if (c == '{') {
                    open(TProseState::BraceComment, 0, i + 1);
                } else if (c == '"' || c == '\'') {
                    open(c == '"' ? TProseState::DoubleString : TProseState::SingleString, 0, i + 1);
                } else if (const std::size_t opening = longBracket(i, level)) {
                    open(TProseState::LongString, level, i + opening);
                } else if (IsWordChar(c) || c == '_') {
                    while (i < n && (IsWordChar(p[i]) || p[i] == '_')) ++i;
                } else {
                    ++i;
                }
                break;
            }
        }
    }
    // A short string opened at the line's very end is unfinished.
    if (state.context == TProseState::DoubleString || state.context == TProseState::SingleString)
        state.context = TProseState::Code;
    if (state.context == TProseState::Code) state.sentenceStart = true;
    return state;
}

TWordLetters LettersOf(std::string_view word) {
    TWordLetters letters;
    bool small = false;
    letters.capitalFirst = !word.empty() && IsCapitalLetter(static_cast<unsigned char>(word[0]));
    for (char ch : word) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsWordLetter(c) && !IsCapitalLetter(c)) letters.small = true;
        if (IsLatinLetter(c)) {
            letters.latin = true;
            if (c >= 'a') {
                small = letters.smallLatin = true;
            } else if (small) {
                letters.innerCapital = true;
            }
        } else if (IsCyrillicLetter(c)) {
            letters.cyrillic = true;
        } else if (c >= '0' && c <= '9') {
            letters.digit = true;
        }
    }
    return letters;
}

std::vector<std::string> SingleAlphabetSpellings(std::string_view word) {
    std::array<unsigned char, 256> toCyrillic{}, toLatin{};
    for (const auto& [latin, cyrillic] : kTwins) {
        toCyrillic[static_cast<unsigned char>(latin)] = cyrillic;
        toLatin[cyrillic] = static_cast<unsigned char>(latin);
    }
    std::vector<std::string> out;
    auto rewrite = [&](const std::array<unsigned char, 256>& twin, bool (*foreign)(unsigned char)) {
        std::string s(word);
        for (char& ch : s) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (!foreign(c)) continue;
            if (!twin[c]) return;
            ch = static_cast<char>(twin[c]);
        }
        out.push_back(std::move(s));
    };
    rewrite(toCyrillic, IsLatinLetter);
    rewrite(toLatin, IsCyrillicLetter);
    return out;
}
