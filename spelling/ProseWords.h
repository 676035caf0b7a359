#pragma once
// The words a quest's reader or author reads: those inside string literals and
// comments, as the highlighter's tokens mark them. Identifiers, keywords and
// numbers are code and never offered for spelling.
//
// Plain C++; lines are code-page bytes, one byte per character.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/SynHighlighterGeneral.h"

// One word of prose: its first byte in the line and its length in bytes.
struct TProseWord {
    std::size_t start = 0;
    std::size_t length = 0;
};

// The prose words of one line (without its line end) that starts in `state`,
// into `out` (cleared first, its capacity reused); returns the state the line
// ends in, as the highlighter's Tokenize does.
//
// A word is a run of letters and digits, with a hyphen or an apostrophe
// between two letters kept inside ("что-то", "don't"). Left out: words of
// one letter; runs joined to others by "_", ".", "/", "@", ":" or an escaped
// backslash (file names, addresses, "т.е."), which are names rather than
// prose; tag and entity names ("<br>", "&nbsp;"); Lua escapes in strings
// ("\n" before a word is no part of it); runs too long to be a word.
TRangeState ProseWords(const TSynGeneralSyn& syn, std::string_view line, TRangeState state,
                       std::vector<TProseWord>& out);

// What a word is made of, for the checks that do not need a dictionary.
struct TWordLetters {
    bool latin = false;         // has a letter A-Z, a-z
    bool cyrillic = false;      // has a Cyrillic letter of the code page
    bool digit = false;         // has a digit 0-9
    bool innerCapital = false;  // a capital after a small letter ("countItems")
    bool smallLatin = false;    // has a small Latin letter (without one: "TODO", "HTTP")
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
inline bool IsLatinLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsWordLetter(unsigned char c) { return IsLatinLetter(c) || IsCyrillicLetter(c); }

// A word that mixes Latin and Cyrillic letters, rewritten in one alphabet by
// exchanging the letters that look alike (Latin "o" and Cyrillic "о"): the
// Cyrillic reading first. Empty when some letter has no twin.
std::vector<std::string> SingleAlphabetSpellings(std::string_view word);
