// libFuzzer target: arbitrary bytes as the lines of a module, cut into the
// words of its strings and comments as the proofreader cuts them, each word
// judged by the spelling checker over the system's dictionaries (where they
// are installed) and, when flagged, given its suggestions. Every word lies
// inside its line, and the checker gives the same verdict twice.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "spelling/Proofreading.h"
#include "spelling/ProseWords.h"
#include "spelling/SpellChecker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    static const std::shared_ptr<const TDictionaries> dictionaries = LoadDictionaries(DefaultDictionaryFolders());
    TSpellChecker checker(dictionaries);
    const TStringList lines = fuzz::Lines(std::string_view(reinterpret_cast<const char*>(Data), Size));
    std::vector<TProseWord> words;
    TProseState state{};
    std::vector<TProseWord> scratch, flagged;
    std::vector<TSpelling> spellings;
    std::size_t suggested = 0;
    for (const std::string& line : lines) {
        const TProseState end = ProseWords(line, state, words);
        // The judging of a line cuts it the same way, and flags only its
        // own words or their parts.
        fuzz::Check(FlaggedWords(checker, line, state, scratch, flagged, &spellings, true) == end,
                    "two readings of one line end apart");
        for (const TProseWord& w : flagged)
            fuzz::Check(w.length > 0 && w.start + w.length <= line.size(), "a flagged word outside its line");
        state = ProseWords(line, state, words);
        for (const TProseWord& w : words) {
            fuzz::Check(w.length > 0 && w.start + w.length <= line.size(), "a word outside its line");
            const std::string_view word(line.data() + w.start, w.length);
            const TSpelling verdict = checker.Check(word);
            fuzz::Check(checker.Check(word) == verdict, "two verdicts on one word");
            // Suggestions are slow: a few per input are enough to reach them.
            if (verdict != TSpelling::Correct && suggested++ < 3) checker.Suggest(word, 4);
        }
    }
    return 0;
}
