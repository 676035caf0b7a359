#pragma once
// TSpellChecker: whether a word of prose is spelt right, by the Russian and
// English dictionaries that Debian ships for Hunspell (packages hunspell-ru
// and hunspell-en-us), and what it might have been meant to be.
//
// Words come and go in the code page; the dictionaries speak UTF-8, and the
// conversion happens here. A text repeats its words, so each distinct word
// asks the dictionary once: the verdicts are remembered until what makes
// them (accepted words, the project's names) changes.
//
// Plain C++.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Hunspell;

enum class TSpelling : std::uint8_t {
    Correct,
    Misspelt,
    MixedAlphabets,  // Latin and Cyrillic letters in one word ("мoлоко" with a Latin "o")
    Name,            // unknown, capitalised, inside a sentence: a proper name rather than an error
};

// Where the dictionaries are looked for: Debian's folders.
std::vector<std::filesystem::path> DefaultDictionaryFolders();

// The dictionaries, loaded once and then only read: one load serves every
// checker of the process. Hunspell is not safe to call from two threads at
// once: use them from one thread at a time.
struct TDictionaries {
    TDictionaries();
    ~TDictionaries();
    std::unique_ptr<Hunspell> russian, english;  // nullptr: not found
    std::string problem;                         // what is missing, code page; empty when nothing is
};
// Loads ru_RU and en_US from the first of `folders` that holds each (a
// Hunspell dictionary is a NAME.aff and a NAME.dic). Takes a few tenths of
// a second: the program calls it off the user-interface thread.
std::shared_ptr<const TDictionaries> LoadDictionaries(const std::vector<std::filesystem::path>& folders);
// Whether the Russian dictionary is in one of `folders`, without loading it.
bool HasRussianDictionary(const std::vector<std::filesystem::path>& folders);
// What a missing Russian dictionary is told as (code page).
std::string MissingDictionaryMessage();

// Hashing that finds a std::string key by a string_view, without a copy.
struct TWordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};
using TWordSet = std::unordered_set<std::string, TWordHash, std::equal_to<>>;

// A quest's name (a room's, a function's) and the words it is made of
// ("большой_зал": "большой", "зал"), into `names`: never flagged.
void AddNameWords(TWordSet& names, std::string_view name);

class TSpellChecker {
public:
    // Checks with these dictionaries; without the Russian one nothing is
    // checked.
    explicit TSpellChecker(std::shared_ptr<const TDictionaries> dictionaries);
    explicit TSpellChecker(const std::vector<std::filesystem::path>& folders)
        : TSpellChecker(LoadDictionaries(folders)) {}
    ~TSpellChecker();
    TSpellChecker(const TSpellChecker&) = delete;
    TSpellChecker& operator=(const TSpellChecker&) = delete;

    // Whether words are checked at all (the Russian dictionary was found).
    bool Available() const { return dictionaries_->russian != nullptr; }
    // Why not, or what is missing (no English dictionary): code page, empty
    // when both dictionaries are there.
    const std::string& Problem() const { return dictionaries_->problem; }

    // The verdict on one word as ProseWords cuts it, whatever its place in
    // a sentence (Misspelt, never Name). Words with digits, camel-case words
    // and words in capitals ("TODO", "ГИБДД") are names or abbreviations,
    // never flagged; mixed alphabets are flagged whatever the dictionaries
    // say; Latin words go to the English dictionary, the others to the
    // Russian one, which also accepts a word written with "е" for its "ё",
    // but not "ё" where the word has "е" ("выращённый"; the dictionary
    // writes most words without "ё", so what gives it away is the shape:
    // two "ё", or a "ё" after the stressed prefix "вы-" of a perfective).
    TSpelling Check(std::string_view word);
    // Up to `most` spellings the word may have been meant as (a mixed word:
    // its readings in one alphabet), in the code page.
    std::vector<std::string> Suggest(std::string_view word, std::size_t most = 8);

    // A word taken as correct from now on, in any letter case (the user's
    // dictionary, "Пропустить все").
    void Accept(std::string_view word);
    // The project's dictionary: its words are accepted, in any letter case,
    // until another project's come. False when they are what they were.
    bool SetProjectWords(const std::vector<std::string>& words);
    // The project's declared names and the words of its room names: never
    // flagged. False when they are what they were.
    bool SetNames(TWordSet names);
    // The completion vocabulary's names (keywords); asked for each new word.
    void SetVocabulary(std::function<bool(std::string_view)> isName);
    // A word met as a name inside a sentence: where it begins one it is a
    // name too. Forgotten when the project's dictionary changes (another
    // project). NamesNoted changes with every new one.
    void NoteName(std::string_view word);
    bool IsNotedName(std::string_view word) const { return notedNames_.count(word) != 0; }
    std::size_t NamesNoted() const { return namesNoted_; }
    // The vocabulary changed: its words are asked again.
    void VocabularyChanged() { verdicts_.clear(); }

private:
    // The dictionaries' verdict, е/ё variants included.
    bool Known(std::string_view word) const;

    std::shared_ptr<const TDictionaries> dictionaries_;
    TWordSet accepted_;           // words accepted in this run, in small letters
    TWordSet project_;            // the project dictionary's words, in small letters
    TWordSet names_;              // the project's names
    TWordSet notedNames_;         // met as names inside a sentence
    std::size_t namesNoted_ = 0;  // how many were noted since the start
    std::function<bool(std::string_view)> isVocabularyName_;
    std::unordered_map<std::string, TSpelling, TWordHash, std::equal_to<>> verdicts_;  // by word
};
