// The proofreader's words and verdicts: which words of a module are offered
// to the dictionaries, what they say, and what is never flagged.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "spelling/Proofreading.h"
#include "spelling/ProseWords.h"
#include "spelling/SpellChecker.h"
#include "spelling/UserDictionary.h"

namespace fs = std::filesystem;

namespace {

// Texts are written here in UTF-8 and go to the code under test in the code page.
std::string Cp1251(std::string_view utf8) { return codepage::FromUtf8(utf8); }
std::string Utf8(std::string_view cp) { return codepage::ToUtf8(cp); }

struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "kestrun-spelling-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
};

// The dictionaries, loaded once for the whole program.
std::shared_ptr<const TDictionaries> Dictionaries() {
    static const auto dictionaries = LoadDictionaries(DefaultDictionaryFolders());
    return dictionaries;
}

// The flagged words of a module, "word" or "word: смешанные алфавиты", in
// UTF-8.
std::vector<std::string> Flagged(TSpellChecker& checker, const std::vector<std::string>& lines) {
    TSynGeneralSyn syn;
    syn.AssignKeywords({"p", "pln", "btn", "btnl", "include"});
    TProjectProofreading reading(checker, syn);
    TStringList text;
    for (const std::string& line : lines) text.push_back(Cp1251(line));
    TRangeState state = TRangeState::Normal;
    reading.CheckLines(0, text, 0, text.size(), state);
    std::vector<std::string> out;
    for (const TFlaggedWord& w : reading.Result())
        for (std::size_t k = 0; k < w.places.size(); ++k)
            out.push_back(Utf8(w.word) + (w.spelling == TSpelling::MixedAlphabets ? ": смешанные алфавиты" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Spelling, WhatIsFlagged) {
    std::string manyIe;
    for (int k = 0; k < 40; ++k) manyIe += "е";
    ASSERT_TRUE(Dictionaries()->russian) << "the tests need Debian's hunspell-ru";
    ASSERT_TRUE(Dictionaries()->english) << "the tests need Debian's hunspell-en-us";
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> flagged;
        std::vector<std::string> names = {};     // the project's declared names
        std::vector<std::string> accepted = {};  // the user's dictionary
    } cases[] = {
        {"strings are prose", {"p(\"Вы стаите на пароге кухни.\")", "btn('кухня', 'Уйти')"}, {"пароге", "стаите"}},
        {"both comments are prose, a brace comment over lines too",
         {"-- Кухонная игра: главнй модуль", "x = 1 { холодильник пуст,", "  но об этам игрок узнает }  p(\"Да\")",
          "// ещо"},
         {"главнй", "ещо", "этам"}},
        {"identifiers, keywords and numbers are never checked",
         {"local превет = малако + 12 if абракадабра then pln(зелье_х) end", "function осмотрть(гдее) end"},
         {}},
        {"the project's names and the vocabulary's are no misspellings",
         {"btn(\"взять_нож\", \"Кухнька\") -- вызвать btnl или pln", "p(\"Зал: большойзал\")"},
         {},
         {"Кухнька", "большойзал"}},
        {"the same without the names", {"btn(\"кухня\", \"Кухнька\")"}, {"Кухнька"}},
        {"the user's dictionary, in any letter case",
         {"p(\"Кеструн, КЕСТРУН и кеструн; но не кеструнн\")"},
         {"кеструнн"},
         {},
         {"кеструн"}},
        {"mixed alphabets are flagged as such; digits make a name",
         {"p(\"мoлоко и Kухня\") -- к0мната 3D-вид R2D2"},
         {"Kухня: смешанные алфавиты", "мoлоко: смешанные алфавиты"}},
        {"ё and е both as the Russian dictionary allows",
         {"p(\"ещё еще ёлка елка зелёный зеленый Ёжик ежик\")", "p(\"зелённый\")"},
         {"зелённый"}},
        {"a word of more \"е\" than a mask has bits", {"p(\"" + manyIe + "\")"}, {manyIe}},
        {"English words go to the English dictionary",
         {"p(\"Hello wrold, don't panic\") -- TODO: countItems, HTTP"},
         {"wrold"}},
        {"names, addresses, escapes and tags are not prose",
         {"include(\"lib\\\\утилты.pua\") cfile(\"картнки/фон.png\")",
          "p(\"Привет\\nмир\\tи т.е. т.д. <br>Текст&nbsp;</b> http://примр.рф kestrun@mail\")"},
         {}},
        {"hyphens and capitals", {"p(\"что-то кто-нибудь. Привет! ПРИВЕТ\")", "p(\"чтото-то\")"}, {"чтото-то"}},
        {"one letter is no word; a string the highlighter ends early ends early",
         {"p(\"я в доме у окна\")", "p(\"сказал: 'првиет'\")"},
         {}},
    };
    for (const auto& c : cases) {
        TSpellChecker checker(Dictionaries());
        TWordSet names;
        for (const std::string& n : c.names) names.insert(Cp1251(n));
        checker.SetNames(std::move(names));
        for (const std::string& a : c.accepted) checker.Accept(Cp1251(a));
        checker.SetVocabulary([](std::string_view w) { return w == "btnl" || w == "pln"; });
        EXPECT_EQ(Flagged(checker, c.lines), c.flagged) << c.what;
    }
}

TEST(Spelling, WithoutADictionaryNothingIsFlaggedAndTheProblemIsSaid) {
    TempDir empty;
    std::ofstream(empty.path / "ru_RU.aff") << "SET UTF-8\n";  // half a dictionary is none
    EXPECT_FALSE(HasRussianDictionary({empty.path}));
    TSpellChecker checker(std::vector<fs::path>{empty.path, empty.path / "nowhere"});
    EXPECT_FALSE(checker.Available());
    EXPECT_EQ(Utf8(checker.Problem()), "Нет русского словаря (пакет hunspell-ru)");
    EXPECT_EQ(checker.Check(Cp1251("превет")), TSpelling::Correct);
    EXPECT_TRUE(checker.Suggest(Cp1251("превет")).empty());
    EXPECT_EQ(Flagged(checker, {"p(\"превет wrold\")"}), std::vector<std::string>{});
}

TEST(Spelling, Suggestions) {
    TSpellChecker checker(Dictionaries());
    const auto suggestions = checker.Suggest(Cp1251("превет"));
    ASSERT_FALSE(suggestions.empty());
    EXPECT_LE(suggestions.size(), 8u);
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), Cp1251("привет")), suggestions.end());
    EXPECT_EQ(checker.Suggest(Cp1251("wrold"), 1).size(), 1u);
    // A mixed word: its readings in one alphabet, the Cyrillic one first.
    EXPECT_EQ(checker.Suggest(Cp1251("мoлоко")), std::vector<std::string>{Cp1251("молоко")});
    EXPECT_EQ(checker.Suggest(Cp1251("Hоme")), std::vector<std::string>{"Home"});
    EXPECT_EQ(checker.Suggest(Cp1251("Сoc")), (std::vector<std::string>{Cp1251("Сос"), "Coc"}));
    EXPECT_EQ(SingleAlphabetSpellings(Cp1251("жw")), std::vector<std::string>{});
    // What "Пропустить все" does: the word and its other cases pass.
    checker.Accept(Cp1251("Превет"));
    EXPECT_EQ(checker.Check(Cp1251("превет")), TSpelling::Correct);
    EXPECT_EQ(checker.Check(Cp1251("ПРЕВЕТ")), TSpelling::Correct);
    checker.Accept(Cp1251("мoлоко"));
    EXPECT_EQ(checker.Check(Cp1251("мoлоко")), TSpelling::Correct);
}

TEST(Spelling, WordPlacesAndTheProjectsGroups) {
    TSpellChecker checker(Dictionaries());
    TSynGeneralSyn syn;
    // Columns are code-page characters.
    std::vector<TProseWord> words;
    ProseWords(syn, Cp1251("p(\"Ёж, мир\") -- да"), TRangeState::Normal, words);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].start, 3u);
    EXPECT_EQ(words[0].length, 2u);
    EXPECT_EQ(words[1].start, 7u);
    EXPECT_EQ(words[2].start, 16u);

    TProjectProofreading reading(checker, syn);
    const TStringList a = {Cp1251("p(\"карова и карова\")"), Cp1251("{ карова"), Cp1251("малако }")},
                      b = {Cp1251("p(\"малако, карова\")")};
    TRangeState state = TRangeState::Normal;
    reading.CheckLines(0, a, 0, 2, state);
    EXPECT_EQ(state, TRangeState::BraceComment);
    reading.CheckLines(0, a, 2, 3, state);
    state = TRangeState::Normal;
    reading.CheckLines(1, b, 0, b.size(), state);
    const auto result = reading.Result();
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(Utf8(result[0].word), "карова");
    ASSERT_EQ(result[0].places.size(), 4u);
    EXPECT_EQ(result[0].places[1].column, 12u);
    EXPECT_EQ(result[0].places[3].module, 1);
    EXPECT_EQ(Utf8(result[1].word), "малако");
    EXPECT_EQ(result[1].places[0].line, 2);
    EXPECT_EQ(reading.PlaceCount(), 6u);
}

TEST(Spelling, UserDictionary) {
    TempDir dir;
    const fs::path file = dir.path / "data" / "dictionary.txt";
    TUserDictionary dictionary(file);
    EXPECT_TRUE(dictionary.Read().empty());  // no file yet
    dictionary.Add(Cp1251("Кеструн"));
    dictionary.Add(Cp1251("Кеструн"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(std::ifstream(file, std::ios::binary).rdbuf()), {}),
              "Кеструн\n");
    // Another program's lines stay as they are; blank lines and words the
    // code page cannot write are passed over.
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF"
                                             "квест\r\n\n  слово  \nnaïve\nΩμέγα";
    dictionary.Add("kestrun");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(std::ifstream(file, std::ios::binary).rdbuf()), {}),
              "\xEF\xBB\xBF"
              "квест\r\n\n  слово  \nnaïve\nΩμέγα\nkestrun\n");
    std::vector<std::string> words;
    for (const std::string& w : dictionary.Read()) words.push_back(Utf8(w));
    EXPECT_EQ(words, (std::vector<std::string>{"квест", "слово", "kestrun"}));

    // A folder that cannot be written: a message, and the list as it was.
    if (::geteuid() != 0) {
        fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(dictionary.Add("word"), Exception);
        fs::permissions(file.parent_path(), fs::perms::owner_all);
        EXPECT_EQ(dictionary.Read().size(), 3u);
    }
    // A folder in the way of the file is no list to read.
    TUserDictionary folder(dir.path);
    EXPECT_THROW(folder.Read(), Exception);
}

}  // namespace
