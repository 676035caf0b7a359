#include "spelling/SpellChecker.h"

#include <algorithm>
#include <hunspell/hunspell.hxx>
#include <system_error>

#include "platform/CodePage.h"
#include "spelling/ProseWords.h"

namespace fs = std::filesystem;

namespace {

// A text of a million different words would otherwise keep them all.
constexpr std::size_t kMostVerdicts = 200000;
// Beyond this many "е" of a word, only one at a time is tried as "ё".
constexpr int kMostYoVariants = 4;

constexpr unsigned char kSmallIe = 0xE5, kCapitalIe = 0xC5, kSmallYo = 0xB8, kCapitalYo = 0xA8;

// The folder of `folders` that holds name.aff and name.dic; empty when none.
fs::path FindDictionary(const std::vector<fs::path>& folders, const std::string& name) {
    std::error_code ec;
    for (const fs::path& folder : folders)
        if (fs::is_regular_file(folder / (name + ".aff"), ec) && fs::is_regular_file(folder / (name + ".dic"), ec))
            return folder / name;
    return {};
}

std::unique_ptr<Hunspell> Load(const fs::path& base) {
    if (base.empty()) return nullptr;
    const std::string aff = base.string() + ".aff", dic = base.string() + ".dic";
    return std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
}

// A word in small letters (A-Z, А-Я, Ё), for accepting it in any case.
std::string Small(std::string_view word) {
    std::string s(word);
    for (char& ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) ch = static_cast<char>(c + 32);
        if (c == kCapitalYo) ch = static_cast<char>(kSmallYo);
    }
    return s;
}

// Whether the "ё" of a word the dictionary knows only with "е" may stand
// where it stands. "ё" always carries the stress, so a word has one at most,
// and a perfective's "вы-" takes the stress from everything after it
// ("вы́ращенный"); its imperfective ("вычёркивать", -ывать, -ивать) keeps it.
bool PlausibleYo(std::string_view word) {
    const std::string small = Small(word);
    const std::size_t yo = small.find(char(kSmallYo));
    if (small.find(char(kSmallYo), yo + 1) != std::string::npos) return false;
    if (small.rfind("\xE2\xFB", 0) == 0 && yo >= 2) {  // "вы"
        const std::string_view rest = std::string_view(small).substr(yo);
        return rest.find("\xFB\xE2\xE0") != std::string_view::npos ||  // "ыва"
               rest.find("\xE8\xE2\xE0") != std::string_view::npos;    // "ива"
    }
    return true;
}

}  // namespace

void AddNameWords(TWordSet& names, std::string_view name) {
    if (name.empty()) return;
    names.emplace(name);
    std::size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && !IsWordLetter(static_cast<unsigned char>(name[i]))) ++i;
        std::size_t j = i;
        while (j < name.size() && IsWordLetter(static_cast<unsigned char>(name[j]))) ++j;
        if (j > i && j - i < name.size()) names.emplace(name.substr(i, j - i));
        i = j;
    }
}

TDictionaries::TDictionaries() = default;
TDictionaries::~TDictionaries() = default;

std::shared_ptr<const TDictionaries> LoadDictionaries(const std::vector<fs::path>& folders) {
    auto d = std::make_shared<TDictionaries>();
    d->russian = Load(FindDictionary(folders, "ru_RU"));
    d->english = Load(FindDictionary(folders, "en_US"));
    if (!d->russian)
        d->problem = MissingDictionaryMessage();
    else if (!d->english)
        d->problem = Cp("Нет английского словаря (пакет hunspell-en-us): латинские слова не проверяются"_cp);
    return d;
}

bool HasRussianDictionary(const std::vector<fs::path>& folders) { return !FindDictionary(folders, "ru_RU").empty(); }

std::string MissingDictionaryMessage() { return Cp("Нет русского словаря (пакет hunspell-ru)"_cp); }

std::vector<fs::path> DefaultDictionaryFolders() {
    return {"/usr/share/hunspell", "/usr/share/myspell", "/usr/share/myspell/dicts"};
}

TSpellChecker::TSpellChecker(std::shared_ptr<const TDictionaries> dictionaries)
    : dictionaries_(std::move(dictionaries)) {}

TSpellChecker::~TSpellChecker() = default;

bool TSpellChecker::Known(std::string_view word) const {
    const TWordLetters letters = LettersOf(word);
    Hunspell* dictionary = letters.cyrillic ? dictionaries_->russian.get() : dictionaries_->english.get();
    if (!dictionary) return true;  // nothing to say about it
    if (dictionary->spell(codepage::ToUtf8(word))) return true;
    if (!letters.cyrillic) return false;

    // Russian is written with "е" for "ё" as often as not: a word that the
    // dictionary has only one way is accepted the other way too.
    std::string variant(word);
    bool yo = false;
    std::vector<std::size_t> ies;
    for (std::size_t k = 0; k < variant.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(variant[k]);
        if (c == kSmallYo || c == kCapitalYo) {
            variant[k] = static_cast<char>(c == kSmallYo ? kSmallIe : kCapitalIe);
            yo = true;
        } else if (c == kSmallIe || c == kCapitalIe) {
            ies.push_back(k);
        }
    }
    if (yo) return PlausibleYo(word) && dictionary->spell(codepage::ToUtf8(variant));
    if (ies.empty()) return false;
    // Only the first kMostYoVariants "е" are ever tried as "ё": a mask has
    // no bit for the others, and a shift of a word's 33rd would be past its width.
    const std::size_t tried = std::min<std::size_t>(ies.size(), kMostYoVariants);
    auto withYo = [&](std::uint32_t mask) {
        std::string s(word);
        for (std::size_t b = 0; b < tried; ++b)
            if (mask & (1u << b)) s[ies[b]] = static_cast<char>(s[ies[b]] == char(kSmallIe) ? kSmallYo : kCapitalYo);
        return dictionary->spell(codepage::ToUtf8(s));
    };
    if (ies.size() <= kMostYoVariants) {
        for (std::uint32_t mask = 1; mask < (1u << ies.size()); ++mask)
            if (withYo(mask)) return true;
        return false;
    }
    for (std::size_t b = 0; b < kMostYoVariants; ++b)
        if (withYo(1u << b)) return true;
    return false;
}

TSpelling TSpellChecker::Check(std::string_view word) {
    if (auto found = verdicts_.find(word); found != verdicts_.end()) return found->second;
    TSpelling verdict = TSpelling::Correct;
    const TWordLetters letters = LettersOf(word);
    if (accepted_.count(Small(word)) || project_.count(Small(word))) {
        verdict = TSpelling::Correct;
    } else if (letters.latin && letters.cyrillic && !letters.digit) {
        verdict = TSpelling::MixedAlphabets;
    } else if (letters.digit || letters.innerCapital || !letters.small || !Available() || names_.count(word) ||
               (isVocabularyName_ && isVocabularyName_(word))) {
        verdict = TSpelling::Correct;
    } else {
        verdict = Known(word) ? TSpelling::Correct : TSpelling::Misspelt;
    }
    if (verdicts_.size() >= kMostVerdicts) verdicts_.clear();
    verdicts_.emplace(std::string(word), verdict);
    return verdict;
}

std::vector<std::string> TSpellChecker::Suggest(std::string_view word, std::size_t most) {
    const TWordLetters letters = LettersOf(word);
    std::vector<std::string> out;
    if (letters.latin && letters.cyrillic) {
        out = SingleAlphabetSpellings(word);
    } else if (Hunspell* dictionary = letters.cyrillic ? dictionaries_->russian.get() : dictionaries_->english.get()) {
        for (const std::string& utf8 : dictionary->suggest(codepage::ToUtf8(word))) {
            std::string s = codepage::FromUtf8(utf8);
            // A suggestion the code page cannot write is none the module can take.
            if (codepage::ToUtf8(s) != utf8 || std::find(out.begin(), out.end(), s) != out.end()) continue;
            out.push_back(std::move(s));
        }
    }
    if (out.size() > most) out.resize(most);
    return out;
}

void TSpellChecker::Accept(std::string_view word) {
    // The dictionaries are shared and stay as loaded: the word is kept here.
    if (!word.empty() && accepted_.insert(Small(word)).second) verdicts_.clear();
}

void TSpellChecker::NoteName(std::string_view word) {
    if (notedNames_.size() >= kMostVerdicts) notedNames_.clear();
    if (notedNames_.emplace(word).second) ++namesNoted_;
}

bool TSpellChecker::SetProjectWords(const std::vector<std::string>& words) {
    TWordSet project;
    for (const std::string& word : words)
        if (!word.empty()) project.insert(Small(word));
    if (project == project_) return false;
    project_ = std::move(project);
    notedNames_.clear();
    verdicts_.clear();
    return true;
}

bool TSpellChecker::SetNames(TWordSet names) {
    if (names == names_) return false;
    names_ = std::move(names);
    verdicts_.clear();
    return true;
}

void TSpellChecker::SetVocabulary(std::function<bool(std::string_view)> isName) {
    isVocabularyName_ = std::move(isName);
    verdicts_.clear();
}
