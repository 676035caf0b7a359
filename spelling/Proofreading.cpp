#include "spelling/Proofreading.h"

#include <algorithm>

TRangeState FlaggedWords(TSpellChecker& checker, const TSynGeneralSyn& syn, std::string_view line, TRangeState state,
                         std::vector<TProseWord>& words, std::vector<TProseWord>& out,
                         std::vector<TSpelling>* spellings) {
    state = ProseWords(syn, line, state, words);
    out.clear();
    if (spellings) spellings->clear();
    for (const TProseWord& w : words) {
        const TSpelling s = checker.Check(line.substr(w.start, w.length));
        if (s == TSpelling::Correct) continue;
        out.push_back(w);
        if (spellings) spellings->push_back(s);
    }
    return state;
}

void TProjectProofreading::CheckLines(int module, const TStringList& lines, std::size_t from, std::size_t to,
                                      TRangeState& state) {
    to = std::min(to, lines.size());
    for (std::size_t n = from; n < to; ++n) {
        const std::string_view line = lines[n];
        state = FlaggedWords(checker_, syn_, line, state, scratch_, flagged_, &spellings_);
        for (std::size_t k = 0; k < flagged_.size(); ++k) {
            const TProseWord& w = flagged_[k];
            std::string word(line.substr(w.start, w.length));
            auto [at, added] = byWord_.try_emplace(word, words_.size());
            if (added) words_.push_back({std::move(word), spellings_[k], {}});
            words_[at->second].places.push_back({module, int(n), w.start, w.length});
            ++places_;
        }
    }
}

std::vector<TFlaggedWord> TProjectProofreading::Result() const {
    std::vector<TFlaggedWord> out = words_;
    std::stable_sort(out.begin(), out.end(), [](const TFlaggedWord& a, const TFlaggedWord& b) {
        if (a.places.size() != b.places.size()) return a.places.size() > b.places.size();
        return a.word < b.word;
    });
    return out;
}
