#include "spelling/ProseWords.h"

#include <array>
#include <utility>

namespace {

// Longer runs are blobs (encoded data, a long row of letters), not words.
constexpr std::size_t kLongestWord = 64;

inline bool IsWordChar(unsigned char c) { return IsWordLetter(c) || (c >= '0' && c <= '9'); }

class TWordScanner {
public:
    TWordScanner(std::string_view line, std::size_t begin, std::size_t end, bool inString, std::vector<TProseWord>& out)
        : p_(reinterpret_cast<const unsigned char*>(line.data())),
          begin_(begin),
          end_(end),
          inString_(inString),
          out_(out) {}

    void Scan() {
        std::size_t i = begin_;
        while (i < end_) {
            const unsigned char c = p_[i];
            if (inString_ && c == '\\') {
                i = SkipEscape(i);
            } else if (!IsWordChar(c)) {
                ++i;
            } else {
                i = Chunk(i);
            }
        }
    }

private:
    // The end of a run of letters and digits starting at `i`, a hyphen or an
    // apostrophe between two letters included.
    std::size_t RunEnd(std::size_t i) const {
        while (i < end_) {
            const unsigned char c = p_[i];
            if (IsWordChar(c)) {
                ++i;
            } else if ((c == '-' || c == '\'') && i > begin_ && i + 1 < end_ && IsWordLetter(p_[i - 1]) &&
                       IsWordLetter(p_[i + 1])) {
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

    // A run and whatever connectors join to it; its words go out unless it
    // is a name. Returns where the chunk ends.
    std::size_t Chunk(std::size_t start) {
        bool name = false;
        if (start > begin_) {
            const unsigned char before = p_[start - 1];
            // "_x", a tag ("<br>", "</b>") or an entity ("&nbsp;").
            name = before == '_' || before == '<' || before == '&' ||
                   (before == '/' && start - 1 > begin_ && p_[start - 2] == '<');
        }
        std::size_t end = RunEnd(start);
        while (std::size_t joint = ConnectorAt(end)) {
            name = true;
            end = RunEnd(end + joint);  // every joint ends inside the token
        }
        if (!name) Add(start, end);
        return end > start ? end : start + 1;
    }

    void Add(std::size_t start, std::size_t end) {
        const std::size_t length = end - start;
        if (length < 2 || length > kLongestWord) return;
        bool letter = false;
        for (std::size_t k = start; k < end && !letter; ++k) letter = IsWordLetter(p_[k]);
        if (letter) out_.push_back({start, length});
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
    std::vector<TProseWord>& out_;
};

// Latin letters and the Cyrillic letters that look the same.
constexpr std::pair<char, unsigned char> kTwins[] = {
    {'A', 0xC0}, {'a', 0xE0}, {'B', 0xC2}, {'C', 0xD1}, {'c', 0xF1}, {'E', 0xC5}, {'e', 0xE5},
    {'H', 0xCD}, {'K', 0xCA}, {'k', 0xEA}, {'M', 0xCC}, {'O', 0xCE}, {'o', 0xEE}, {'P', 0xD0},
    {'p', 0xF0}, {'T', 0xD2}, {'X', 0xD5}, {'x', 0xF5}, {'y', 0xF3}, {'Y', 0xD3},
};

}  // namespace

TRangeState ProseWords(const TSynGeneralSyn& syn, std::string_view line, TRangeState state,
                       std::vector<TProseWord>& out) {
    out.clear();
    return syn.Tokenize(line, state, [&](const TSynToken& token) {
        if (token.kind != TtkTokenKind::String && token.kind != TtkTokenKind::Comment) return;
        TWordScanner(line, token.start, token.start + token.length, token.kind == TtkTokenKind::String, out).Scan();
    });
}

TWordLetters LettersOf(std::string_view word) {
    TWordLetters letters;
    bool small = false;
    for (char ch : word) {
        const unsigned char c = static_cast<unsigned char>(ch);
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
