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

#include "highlight/SynHighlighterGeneral.h"
#include "platform/StringList.h"
#include "spelling/ProseWords.h"
#include "spelling/SpellChecker.h"

// One flagged word in a line of a module.
struct TFlaggedPlace {
    int module = 0;  // index among the modules checked
    int line = 0;    // 0-based
    std::size_t column = 0;
    std::size_t length = 0;
};

// A word and every place it is flagged at, in module and line order.
struct TFlaggedWord {
    std::string word;
    TSpelling spelling = TSpelling::Misspelt;
    std::vector<TFlaggedPlace> places;
};

// The flagged words of one line, which starts in `state`: into `out`
// (cleared first); returns the state the line ends in. `words` is scratch
// space, kept by the caller so that a long run allocates once.
TRangeState FlaggedWords(TSpellChecker& checker, const TSynGeneralSyn& syn, std::string_view line, TRangeState state,
                         std::vector<TProseWord>& words, std::vector<TProseWord>& out,
                         std::vector<TSpelling>* spellings = nullptr);

class TProjectProofreading {
public:
    TProjectProofreading(TSpellChecker& checker, const TSynGeneralSyn& syn) : checker_(checker), syn_(syn) {}

    // Checks lines [from, to) of a module, the first starting in `state`,
    // which becomes the state after them: a module may be checked in pieces.
    void CheckLines(int module, const TStringList& lines, std::size_t from, std::size_t to, TRangeState& state);

    // The flagged words: the most frequent first (a consistent misspelling
    // is worth fixing first), equal counts by the word's bytes.
    std::vector<TFlaggedWord> Result() const;
    // How many places were flagged in all.
    std::size_t PlaceCount() const { return places_; }

private:
    TSpellChecker& checker_;
    const TSynGeneralSyn& syn_;
    std::vector<TFlaggedWord> words_;                      // in the order first met
    std::unordered_map<std::string, std::size_t> byWord_;  // index into words_
    std::size_t places_ = 0;
    std::vector<TProseWord> scratch_, flagged_;
    std::vector<TSpelling> spellings_;
};
