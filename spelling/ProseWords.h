#pragma once
// The words a quest's reader or author reads: those inside string literals and
// comments. Identifiers, keywords and numbers are code and never offered for
// spelling.
//
// Strings are found by Lua's own rules, not by the highlighter's (which ends
// a string at the first quote of either kind): a string ends at its own kind
// of quote, a backslash escapes the next character, and [[ … ]] / [==[ … ]==]
// are strings over as many lines as they run. Comments are "--" to the line's
// end, --[[ … ]] over lines, and, as the highlighter has them, "//" to the
// line's end and { … } over lines.
//
// Plain C++; lines are code-page bytes, one byte per character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where a line starts or ends for the proofreader: in code, or inside a
// string or comment that runs on, and whether the next word of prose starts
// a sentence. Carried from one line to the next.
struct TProseState {
    enum TContext : std::uint8_t {
        Code,
        BraceComment,  // { … }
        LongString,    // [[ … ]], `level` "=" between the brackets
        LongComment,   // --[[ … ]]
        DoubleString,  // "…\ continued on the next line
        SingleString,  // '…\ continued
    };
    TContext context = Code;
    std::uint8_t level = 0;
    bool sentenceStart = true;

    bool operator==(const TProseState&) const = default;
};

// One word of prose: its first byte in the line and its length in bytes.
struct TProseWord {
    std::size_t start = 0;
    std::size_t length = 0;
    bool sentenceStart = false;  // the first word of a sentence (or of its string or comment)
    bool loneLatin = false;      // one Latin letter that looks Cyrillic among Cyrillic words
};

// The prose words of one line (without its line end) that starts in `state`,
// into `out` (cleared first, its capacity reused); returns the state the line
// ends in.
//
// A word is a run of letters and digits, with a hyphen or an apostrophe
// between two letters kept inside ("что-то", "don't"). Left out: words of
// one letter, unless a Latin one that looks like a Cyrillic word ("c" for
// "с") stands between Cyrillic words; runs joined to others by "_", ".",
// "/", "@", ":" or an escaped backslash (file names, addresses, "т.е."),
// which are names rather than prose; tag and entity names ("<br>",
// "&nbsp;"); Lua escapes in strings ("\n" before a word is no part of it);
// the ending after a number and a hyphen ("18-ти", "N-ым"); an "x" between capitals
// or digits ("800x600"), which is a sign; runs too long to be a word.
TProseState ProseWords(std::string_view line, TProseState state, std::vector<TProseWord>& out);

// What a word is made of, for the checks that do not need a dictionary.
struct TWordLetters {
    bool latin = false;         // has a letter A-Z, a-z
    bool cyrillic = false;      // has a Cyrillic letter of the code page
    bool digit = false;         // has a digit 0-9
    bool innerCapital = false;  // a capital after a small letter ("countItems")
    bool smallLatin = false;    // has a small Latin letter (without one: "TODO", "HTTP")
    bool small = false;         // has a small letter, Latin or Cyrillic (without one: "ГИБДД")
    bool capitalFirst = false;  // begins with a capital letter
};
TWordLetters LettersOf(std::string_view word);

inline bool IsCyrillicLetter(unsigned char c) {
    // А-я, Ё ё, and the other Cyrillic letters of the code page (Ђ Ѓ Љ Њ Ќ Ћ
    // Џ ђ ѓ љ њ ќ ћ џ Ў ў Ј Ґ Є Ї І і ґ ј Ѕ ѕ ї є).
    if (c >= 0xC0) return true;
    switch (c) {
        case 0x80:
        case 0x81:
        case 0x83:
        case 0x8A:
        case 0x8C:
        case 0x8D:
        case 0x8E:
        case 0x8F:
        case 0x90:
        case 0x9A:
        case 0x9C:
        case 0x9D:
        case 0x9E:
        case 0x9F:
        case 0xA1:
        case 0xA2:
        case 0xA3:
        case 0xA5:
        case 0xA8:
        case 0xAA:
        case 0xAF:
        case 0xB2:
        case 0xB3:
        case 0xB4:
        case 0xB8:
        case 0xBA:
        case 0xBC:
        case 0xBE:
        case 0xBF:
            return true;
        default:
            return false;
    }
}
// Capital letters of the code page (A-Z, А-Я, Ё and the other Cyrillic ones).
inline bool IsCapitalLetter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) return true;
    switch (c) {
        case 0x80:
        case 0x81:
        case 0x8A:
        case 0x8C:
        case 0x8D:
        case 0x8E:
        case 0x8F:
        case 0xA1:
        case 0xA3:
        case 0xA5:
        case 0xA8:
        case 0xAA:
        case 0xAF:
        case 0xB2:
        case 0xBD:
            return true;
        default:
            return false;
    }
}
inline bool IsLatinLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsWordLetter(unsigned char c) { return IsLatinLetter(c) || IsCyrillicLetter(c); }

// A word that mixes Latin and Cyrillic letters, rewritten in one alphabet by
// exchanging the letters that look alike (Latin "o" and Cyrillic "о"): the
// Cyrillic reading first. Empty when some letter has no twin.
std::vector<std::string> SingleAlphabetSpellings(std::string_view word);
