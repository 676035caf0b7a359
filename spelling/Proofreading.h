#pragma once
// Proofreading a whole project: every flagged word of its modules, grouped by
// the word, so that a misspelling made the same way everywhere shows once
// with all its places and is mended with one Replace.
//
// Plain C++; texts are code-page bytes.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/StringList.h"
#include "spelling/ProseWords.h"
#include "spelling/SpellChecker.h"

// One flagged word in a line of a module.
struct TFlaggedPlace {
    int module = 0;  // index among the modules checked
    int line = 0;    // 0-based
    std::size_t column = 0;
    std::size_t length = 0;
    TSpelling spelling = TSpelling::Misspelt;  // at this place
};

// A word and every place it is flagged at, in module and line order.
struct TFlaggedWord {
    std::string word;
    TSpelling spelling = TSpelling::Misspelt;
    std::vector<TFlaggedPlace> places;
};

// The verdict on a word at its place: the checker's, except that an
// unknown word with a capital first letter (not all capitals) that does not
// begin a sentence is a Name (and noted as one: where it begins a sentence,
// it is a Name too from then on).
TSpelling JudgeWord(TSpellChecker& checker, std::string_view word, bool sentenceStart);

// The flagged words of one line, which starts in `state`: into `out`
// (cleared first); returns the state the line ends in. A word with hyphens
// that is not known whole is judged by its parts: it passes when they all do
// ("веб-сервер"), and a word of two alphabets has each part flagged on its
// own ("MIDI-файл": "MIDI" and "файл"); a lone Latin letter among Cyrillic words
// is flagged as mixed. Names are flagged only with `names`. `words` is
// scratch space, kept by the caller so that a long run allocates once.
TProseState FlaggedWords(TSpellChecker& checker, std::string_view line, TProseState state,
                         std::vector<TProseWord>& words, std::vector<TProseWord>& out,
                         std::vector<TSpelling>* spellings = nullptr, bool names = false);

class TProjectProofreading {
public:
    // With `names`, names are flagged too.
    explicit TProjectProofreading(TSpellChecker& checker, bool names = false) : checker_(checker), names_(names) {}

    // Checks lines [from, to) of a module, the first starting in `state`,
    // which becomes the state after them: a module may be checked in pieces.
    void CheckLines(int module, const TStringList& lines, std::size_t from, std::size_t to, TProseState& state);

    // The flagged words: errors before names, the most frequent first (a
    // consistent misspelling is worth fixing first), equal counts by the
    // word's bytes. A word that is a name somewhere is a name everywhere,
    // also where it begins a sentence; names are left out without `names`.
    std::vector<TFlaggedWord> Result() const;
    // How many places Result has in all.
    std::size_t PlaceCount() const;

private:
    TSpellChecker& checker_;
    bool names_;
    std::vector<TFlaggedWord> words_;                      // in the order first met
    std::unordered_map<std::string, std::size_t> byWord_;  // index into words_
    std::vector<TProseWord> scratch_, flagged_;
    std::vector<TSpelling> spellings_;
};
