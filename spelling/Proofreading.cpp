/*
 * Turns a module's lines into grouped spelling verdicts. FlaggedWords takes the prose words of one
 * line from ProseWords and judges each one through JudgeWord, which also notes names in the
 * checker. Because those notes are shared, the order of checking matters: a name noted in one line
 * changes later verdicts at a sentence's start. TProjectProofreading::CheckLines gathers every
 * flagged word, names included, and only Result and PlaceCount leave names out when `names_` is
 * false.
 */
#include "spelling/Proofreading.h"

#include <algorithm>

TSpelling JudgeWord(TSpellChecker& checker, std::string_view word, bool sentenceStart) {
    const TSpelling spelling = checker.Check(word);
    if (spelling != TSpelling::Misspelt) return spelling;
    const TWordLetters letters = LettersOf(word);
    // All-capital words ("NASA") or words with no capital first stay Misspelt; only a capitalised
    // word with small letters can become a Name.
    if (!letters.capitalFirst || !letters.small) return spelling;
    // A capital at a sentence's start proves nothing, so only a word already noted elsewhere
    // counts as a Name there.
    if (sentenceStart) return checker.IsNotedName(word) ? TSpelling::Name : spelling;
    checker.NoteName(word);
    return TSpelling::Name;
}

TProseState FlaggedWords(TSpellChecker& checker, std::string_view line, TProseState state,
                         std::vector<TProseWord>& words, std::vector<TProseWord>& out,
                         std::vector<TSpelling>* spellings, bool names) {
    state = ProseWords(line, state, words);
    out.clear();
    if (spellings) spellings->clear();
    auto flag = [&](const TProseWord& w, TSpelling s) {
        // Correct words never go out; names go out only when `names` asks for them.
        if (s == TSpelling::Correct || (s == TSpelling::Name && !names)) return;
        out.push_back(w);
        if (spellings) spellings->push_back(s);
    };
    for (const TProseWord& w : words) {
        const std::string_view word = line.substr(w.start, w.length);
        if (w.loneLatin) {
            flag(w, TSpelling::MixedAlphabets);
            continue;
        }
        if (word.find('-') == std::string_view::npos) {
            flag(w, JudgeWord(checker, word, w.sentenceStart));
            continue;
        }
        // One alphabet: the word is judged whole, and passes when its parts
        // do ("веб-сервер"); flagged, it is one word to mend. Two alphabets:
        // each part is a word of its own ("MIDI-файл").
        const TWordLetters letters = LettersOf(word);
        const bool mixed = letters.latin && letters.cyrillic;
        // With two alphabets the whole is never judged, so the parts below are always checked.
        const TSpelling whole = mixed ? TSpelling::Correct : JudgeWord(checker, word, w.sentenceStart);
        if (!mixed && whole == TSpelling::Correct) continue;
        bool partFlagged = false;
        // "веб-сервер" gives parts [0,3) "веб" and [4,10) "сервер"; parts shorter than two bytes
        // are skipped.
        for (std::size_t from = 0; from < word.size();) {
            const std::size_t to = std::min(word.find('-', from), word.size());
            if (to - from > 1) {
                const TProseWord part{w.start + from, to - from, w.sentenceStart && from == 0, false};
                const TSpelling spelling = JudgeWord(checker, word.substr(from, to - from), part.sentenceStart);
                if (mixed) flag(part, spelling);
                partFlagged = partFlagged || spelling != TSpelling::Correct;
            }
            from = to + 1;
        }
        // A flagged single-alphabet word goes out once, whole, with the verdict on the whole.
        if (!mixed && partFlagged) flag(w, whole);
    }
    return state;
}

void TProjectProofreading::CheckLines(int module, const TStringList& lines, std::size_t from, std::size_t to,
                                      TProseState& state) {
    to = std::min(to, lines.size());
    for (std::size_t n = from; n < to; ++n) {
        const std::string_view line = lines[n];
        // Names are gathered always: one met inside a sentence makes its
        // places at a sentence's start names too.
        state = FlaggedWords(checker_, line, state, scratch_, flagged_, &spellings_, true);
        for (std::size_t k = 0; k < flagged_.size(); ++k) {
            const TProseWord& w = flagged_[k];
            std::string word(line.substr(w.start, w.length));
            // A repeated word gets no new entry: its index in `words_` is reused and only its
            // places grow.
            auto [at, added] = byWord_.try_emplace(word, words_.size());
            if (added) words_.push_back({std::move(word), spellings_[k], {}});
            TFlaggedWord& flagged = words_[at->second];
            flagged.places.push_back({module, int(n), w.start, w.length, spellings_[k]});
            // One Name verdict anywhere makes the whole group a Name, so places judged Misspelt at
            // a sentence's start follow it.
            if (spellings_[k] == TSpelling::Name) flagged.spelling = TSpelling::Name;
        }
    }
}

std::vector<TFlaggedWord> TProjectProofreading::Result() const {
    std::vector<TFlaggedWord> out;
    for (const TFlaggedWord& word : words_) {
        if (word.spelling != TSpelling::Name) {
            out.push_back(word);
        } else if (names_) {
            out.push_back(word);
            // Each place is relabelled, so that it agrees with the group's Name verdict.
            for (TFlaggedPlace& place : out.back().places) place.spelling = TSpelling::Name;
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const TFlaggedWord& a, const TFlaggedWord& b) {
        const bool aName = a.spelling == TSpelling::Name, bName = b.spelling == TSpelling::Name;
        // Errors sort before names; among equals, more places come first.
        if (aName != bName) return bName;
        if (a.places.size() != b.places.size()) return a.places.size() > b.places.size();
        return a.word < b.word;
    });
    return out;
}

std::size_t TProjectProofreading::PlaceCount() const {
    std::size_t count = 0;
    for (const TFlaggedWord& word : words_)
        if (names_ || word.spelling != TSpelling::Name) count += word.places.size();
    return count;
}
