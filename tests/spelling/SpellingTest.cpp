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
#include "spelling/ProjectDictionary.h"
#include "spelling/Proofreading.h"
#include "spelling/ProseWords.h"
#include "spelling/SpellChecker.h"
#include "spelling/UserDictionary.h"

namespace fs = std::filesystem;

namespace {

// Texts are written here in UTF-8 and go to the code under test in the code page.
std::string Cp1251(std::string_view utf8) { return codepage::FromUtf8(utf8); }
// Turns code-page text back into UTF-8, so that results can be compared with the readable literals
// the cases are written in.
std::string Utf8(std::string_view cp) { return codepage::ToUtf8(cp); }

// A unique scratch folder for one test. mkdtemp replaces the trailing XXXXXX of the template in
// place, which is why the string's own writable buffer is passed.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "kestrun-spelling-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~TempDir() {
        std::error_code ec;
        // Tests make folders and files read-only, so owner rights are restored first, or
        // remove_all could not delete what is inside. The error_code overloads keep the destructor
        // from throwing.
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
};

// The dictionaries, loaded once for the whole program.
std::shared_ptr<const TDictionaries> Dictionaries() {
    // A function-local static: the dictionaries are loaded on the first call only, and every test
    // then shares the same const object through the shared_ptr.
    static const auto dictionaries = LoadDictionaries(DefaultDictionaryFolders());
    return dictionaries;
}

// The flagged words of a module, "word", "word: смешанные алфавиты" or
// "word: имя", in UTF-8.
std::vector<std::string> Flagged(TSpellChecker& checker, const std::vector<std::string>& lines, bool names = true) {
    // The names flag is what the "Проверять имена" setting controls: with false, capitalised
    // unknown words are not listed as names at all.
    TProjectProofreading reading(checker, names);
    TStringList text;
    for (const std::string& line : lines) text.push_back(Cp1251(line));
    TProseState state;
    // One module (number 0), all its lines, starting from a default state, so the first line is
    // read as code.
    reading.CheckLines(0, text, 0, text.size(), state);
    std::vector<std::string> out;
    // Each place of a word gives its own entry, so a misspelling met twice, like "страка" in the
    // long-string case, is expected twice.
    for (const TFlaggedWord& w : reading.Result())
        for (const TFlaggedPlace& place : w.places)
            out.push_back(Utf8(w.word) + (place.spelling == TSpelling::MixedAlphabets ? ": смешанные алфавиты"
                                          : place.spelling == TSpelling::Name         ? ": имя"
                                                                                      : ""));
    // Sorted, so a case's expected list does not depend on the order in which Result lists words
    // and places.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Spelling, WhatIsFlagged) {
    std::string manyIe;
    // Forty letters "е", built in a loop because a literal that long cannot be checked by eye; the
    // case expects the whole word flagged.
    for (int k = 0; k < 40; ++k) manyIe += "е";
    // ASSERT rather than EXPECT: without either dictionary every verdict below would be wrong, so
    // the test stops here.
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
         {"include(\"lib\\\\утилты.pua\") cfile(\"картнки/фон.png\") p(\"в /usr/ и праграмы/\")",
          "p(\"Привет\\nмир\\tи т.е. т.д. <br>Текст&nbsp;</b> http://примр.рф kestrun@mail\")"},
         {}},
        {"hyphens and capitals; a word unknown whole is judged by its parts",
         {"p(\"что-то кто-нибудь. Привет! ПРИВЕТ\")", "p(\"чтото-то\")"},
         {"чтото-то"}},
        {"one letter is no word", {"p(\"я в доме у окна\")"}, {}},
    };
    // A new checker for each case, so that names and accepted words of one case never reach the
    // next.
    for (const auto& c : cases) {
        TSpellChecker checker(Dictionaries());
        TWordSet names;
        // Names are stored in the code page, the form in which the checker meets the words.
        for (const std::string& n : c.names) names.insert(Cp1251(n));
        checker.SetNames(std::move(names));
        for (const std::string& a : c.accepted) checker.Accept(Cp1251(a));
        // The vocabulary callback accepts just these two words, which is why "btnl" and "pln" in
        // the comment of the names case are not flagged.
        checker.SetVocabulary([](std::string_view w) { return w == "btnl" || w == "pln"; });
        EXPECT_EQ(Flagged(checker, c.lines), c.flagged) << c.what;
    }
}

// The false alarms of real prose, and the errors it hid: each case a
// module's lines and what is flagged in them, and how.
TEST(Spelling, ProseAsLuaReadsIt) {
    ASSERT_TRUE(Dictionaries()->russian) << "the tests need Debian's hunspell-ru";
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> flagged;
    } cases[] = {
        // Names: capitalised, unknown, inside a sentence.
        {"a name inside a sentence is a name",
         {"p(\"Вчера Шнырбок и Хрюндель ушли в лес\")"},
         {"Шнырбок: имя", "Хрюндель: имя"}},
        {"the first word of a sentence is not, after . ! ? … or a string's start",
         {"p(\"Шнырбок ушёл. Хрюндель спал! Кракозяб? Шмыгль… Вжих\")"},
         {"Шнырбок", "Вжих", "Кракозяб", "Хрюндель", "Шмыгль"}},
        {"a dash opening a line of speech begins a sentence",
         {"p(\"— Вжих! — сказал он и крикнул: — Бдыщ\")", "p(\"— Ура, — ответил Шнырбок\")"},
         {"Бдыщ", "Шнырбок: имя", "Вжих"}},
        {"a name met inside a sentence is a name at a sentence's start too",
         {"p(\"Вышел Шнырбок.\")", "p(\"Шнырбок вернулся\")"},
         {"Шнырбок: имя", "Шнырбок: имя"}},
        {"a capitalised word the dictionary knows is no name", {"p(\"Он уехал в Москву\")"}, {}},
        // Capitals.
        {"Cyrillic capitals are abbreviations, as Latin ones are", {"p(\"В ГИБДД сказали: ФИО, МЕРФИ и NASA\")"}, {}},
        // Strings as Lua reads them.
        {"a string ends at its own kind of quote",
         {"p(\"сказал: 'превед'\")", "p('он ответил \"превет\"')"},
         {"превед", "превет"}},
        {"escaped quotes and backslashes stay inside the string",
         {"p(\"\\\"Стой!\\\" — крикнул он пративнику\")", "p('Он\\'с ашибкой\\\\') x = абракадабра"},
         {"ашибкой", "пративнику"}},
        {"long strings, over lines and of any level",
         {"p([[первая страка", "вторая страка]]) x = абракадабра", "p([==[ и ]] ещо ]==]) y = фыва"},
         {"ещо", "страка", "страка"}},
        {"long comments over lines; brace comments as the highlighter has them",
         {"--[[ коммент", "ещё коммент ]] y = превед", "{ ашибка", "ещё ашибка } z = {1}"},
         {"ашибка", "ашибка", "коммент", "коммент"}},
        {"a backslash at a line's end goes on with the string",
         {"p(\"первая часть \\", "вторая чазть\") x = абракадабра"},
         {"чазть"}},
        // Numbers, hyphens, signs.
        {"the ending after a number and a hyphen is no word",
         {"p(\"В 18-ти км, на 8-ым и 2-й раз, 90-х годов, N-ым числом, в-третьих\")"},
         {}},
        {"hyphenated words are judged by their parts",
         {"p(\"MIDI-файл и веб-сервер, Unix-подобной, но не файл-ашибка, MIDI-ашибка, libfoo-dev\")"},
         {"ашибка", "файл-ашибка", "libfoo-dev"}},
        {"an x between capitals or digits is a sign",
         {"p(\"ШИРИНАxВЫСОТА, ШИРИНАхВЫСОТА, 800x600 и 800х600 точек\")"},
         {}},
        // Mixed alphabets.
        {"a lone Latin letter standing for a Cyrillic word among Cyrillic words",
         {"p(\"Нажми Клавy, нажми клавишу c усилием, ключ y двери\")", "p(\"B доме\")"},
         {"B: смешанные алфавиты", "c: смешанные алфавиты", "y: смешанные алфавиты", "Клавy: смешанные алфавиты"}},
        {"a Latin letter among Latin words, or at the string's edge, is no twin",
         {"p(\"пункт a\")", "p(\"a c o\")", "p(\"Version a of it\")", "p(\"нажмите a, потом [a] или y (да)\")"},
         {}},
        // ё and е.
        {"е for ё passes; ё where the word has е is an error",
         {"p(\"тёмная темная ещё еще зелёный выращенная выращённая вычёркивать\")"},
         {"выращённая"}},
    };
    for (const auto& c : cases) {
        TSpellChecker checker(Dictionaries());
        // The cases list their words in reading order, for example "Шнырбок" before "Вжих";
        // sorting them matches the sorted output of Flagged.
        std::vector<std::string> expected = c.flagged;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Flagged(checker, c.lines), expected) << c.what;
    }

    // Without "Проверять имена" names are not listed at all.
    TSpellChecker checker(Dictionaries());
    // The third argument turns name checking off, so only the plain misspelling remains.
    EXPECT_EQ(Flagged(checker, {"p(\"Вчера Шнырбок пришёл, превед\")"}, false), std::vector<std::string>{"превед"});
    // A name in the project's dictionary is never flagged, in any case.
    checker.SetProjectWords({Cp1251("шнырбок")});
    // The project word is given in lower case, yet the capitalised and the upper-case spellings
    // pass too; "Хрюндель" is not in the list and is still a name.
    EXPECT_EQ(Flagged(checker, {"p(\"Шнырбок и ШНЫРБОК и шнырбок, но не Хрюндель\")"}),
              std::vector<std::string>{"Хрюндель: имя"});
    // SetProjectWords reports whether the set changed: the same set again gives false, and an
    // empty one gives true.
    EXPECT_FALSE(checker.SetProjectWords({Cp1251("шнырбок")}));
    EXPECT_TRUE(checker.SetProjectWords({}));
    // With the project words cleared, the name is flagged again by the same checker.
    EXPECT_EQ(Flagged(checker, {"p(\"и Шнырбок\")"}), std::vector<std::string>{"Шнырбок: имя"});
}

// A line's state carries a long string, a long comment or a brace comment
// (with its level) and whether a sentence ended, to the next line.
TEST(Spelling, LineStates) {
    std::vector<TProseWord> words;
    // "[==[" opens a long string whose level is the count of "=", here 2. The period after
    // "Начало" leaves the next word at a sentence start.
    TProseState state = ProseWords(Cp1251("x = [==[ Начало."), TProseState{}, words);
    EXPECT_EQ(state.context, TProseState::LongString);
    EXPECT_EQ(state.level, 2);
    EXPECT_TRUE(state.sentenceStart);
    // "]]" has no "=", so it does not close a level-2 string. ProseWords replaces the words vector
    // on each call: it now holds "всё" and "дальше", not three words.
    state = ProseWords(Cp1251("]] всё дальше"), state, words);
    EXPECT_EQ(state.context, TProseState::LongString);
    EXPECT_FALSE(state.sentenceStart);
    ASSERT_EQ(words.size(), 2u);
    // "всё" starts a sentence because the state carried the period over from the previous line.
    EXPECT_TRUE(words[0].sentenceStart);
    EXPECT_FALSE(words[1].sentenceStart);
    // "]==]" matches the opening level and returns to code, and the words are then "конец" and
    // "текст".
    state = ProseWords(Cp1251("конец ]==] p(\"текст\")"), state, words);
    EXPECT_EQ(state.context, TProseState::Code);
    ASSERT_EQ(words.size(), 2u);
    // Counting from 0: к0 о1 н2 е3 ц4, space 5, "]==]" at 6–9, space 10, p11 (12 "13, so "текст"
    // starts at 14. It begins a string, so it begins a sentence.
    EXPECT_EQ(words[1].start, 14u);
    EXPECT_TRUE(words[1].sentenceStart);
    EXPECT_EQ(ProseWords("--[[", TProseState{}, words).context, TProseState::LongComment);
    // A quoted string that is not closed ends with its line; only a trailing backslash carries it
    // on to the next one.
    EXPECT_EQ(ProseWords("'abc", TProseState{}, words).context, TProseState::Code);  // unfinished
    EXPECT_EQ(ProseWords("'abc\\", TProseState{}, words).context, TProseState::SingleString);
    // An escaped backslash is not a continuation, so the string does not go on.
    EXPECT_EQ(ProseWords("'abc\\\\", TProseState{}, words).context, TProseState::Code);
    // Inside a level-1 string "]]" is text; only "]=]" closes it.
    EXPECT_EQ(ProseWords("[=[ x ]] ]=]", TProseState{}, words).context, TProseState::Code);
}

TEST(Spelling, WithoutADictionaryNothingIsFlaggedAndTheProblemIsSaid) {
    TempDir empty;
    std::ofstream(empty.path / "ru_RU.aff") << "SET UTF-8\n";  // half a dictionary is none
    EXPECT_FALSE(HasRussianDictionary({empty.path}));
    // Folders are searched as a list; the second does not exist, and that is no error.
    TSpellChecker checker(std::vector<fs::path>{empty.path, empty.path / "nowhere"});
    EXPECT_FALSE(checker.Available());
    EXPECT_EQ(Utf8(checker.Problem()), "Нет русского словаря (пакет hunspell-ru)");
    // Without a dictionary every word counts as correct and there is nothing to suggest, so the
    // proofreader flags nothing instead of everything.
    EXPECT_EQ(checker.Check(Cp1251("превет")), TSpelling::Correct);
    EXPECT_TRUE(checker.Suggest(Cp1251("превет")).empty());
    EXPECT_EQ(Flagged(checker, {"p(\"превет wrold\")"}), std::vector<std::string>{});
}

TEST(Spelling, Suggestions) {
    TSpellChecker checker(Dictionaries());
    const auto suggestions = checker.Suggest(Cp1251("превет"));
    ASSERT_FALSE(suggestions.empty());
    // The default number of suggestions is at most eight; the second argument of Suggest lowers
    // it, as with one for "wrold" below.
    EXPECT_LE(suggestions.size(), 8u);
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), Cp1251("привет")), suggestions.end());
    EXPECT_EQ(checker.Suggest(Cp1251("wrold"), 1).size(), 1u);
    // A mixed word: its readings in one alphabet, the Cyrillic one first.
    EXPECT_EQ(checker.Suggest(Cp1251("мoлоко")), std::vector<std::string>{Cp1251("молоко")});
    EXPECT_EQ(checker.Suggest(Cp1251("Hоme")), std::vector<std::string>{"Home"});
    // "Сoc" can be read in either alphabet, and both readings are offered, the Cyrillic one first.
    EXPECT_EQ(checker.Suggest(Cp1251("Сoc")), (std::vector<std::string>{Cp1251("Сос"), "Coc"}));
    // This word has no reading in a single alphabet, so the list is empty.
    EXPECT_EQ(SingleAlphabetSpellings(Cp1251("жw")), std::vector<std::string>{});
    // What "Пропустить все" does: the word and its other cases pass.
    checker.Accept(Cp1251("Превет"));
    EXPECT_EQ(checker.Check(Cp1251("превет")), TSpelling::Correct);
    EXPECT_EQ(checker.Check(Cp1251("ПРЕВЕТ")), TSpelling::Correct);
    // An accepted mixed word is then Correct, not MixedAlphabets.
    checker.Accept(Cp1251("мoлоко"));
    EXPECT_EQ(checker.Check(Cp1251("мoлоко")), TSpelling::Correct);
}

TEST(Spelling, WordPlacesAndTheProjectsGroups) {
    TSpellChecker checker(Dictionaries());
    // Columns are code-page characters.
    std::vector<TProseWord> words;
    // Columns count code-page characters, one per letter: p0 (1 "2 Ё3 ж4 ,5, space 6, м7 и8 р9, …
    // д16.
    ProseWords(Cp1251("p(\"Ёж, мир\") -- да"), TProseState{}, words);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].start, 3u);
    EXPECT_EQ(words[0].length, 2u);
    EXPECT_EQ(words[1].start, 7u);
    EXPECT_EQ(words[2].start, 16u);

    // With the default name setting.
    TProjectProofreading reading(checker);
    const TStringList a = {Cp1251("p(\"карова и карова\")"), Cp1251("{ карова"), Cp1251("малако }")},
                      b = {Cp1251("p(\"малако, карова\")")};
    TProseState state;
    reading.CheckLines(0, a, 0, 2, state);
    EXPECT_EQ(state.context, TProseState::BraceComment);
    // The remaining line is checked with the carried state, so "малако" is read as comment text.
    reading.CheckLines(0, a, 2, 3, state);
    // A new module starts from a fresh state, in code.
    state = TProseState{};
    reading.CheckLines(1, b, 0, b.size(), state);
    const auto result = reading.Result();
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(Utf8(result[0].word), "карова");
    ASSERT_EQ(result[0].places.size(), 4u);
    // In p("карова и карова") the second word starts after p ( " карова, a space, и and a space:
    // at column 12.
    EXPECT_EQ(result[0].places[1].column, 12u);
    EXPECT_EQ(result[0].places[3].module, 1);
    EXPECT_EQ(Utf8(result[1].word), "малако");
    EXPECT_EQ(result[1].places[0].line, 2);
    // Six places in all: four of "карова" and two of "малако".
    EXPECT_EQ(reading.PlaceCount(), 6u);
}

TEST(Spelling, UserDictionary) {
    TempDir dir;
    const fs::path file = dir.path / "data" / "dictionary.txt";
    TUserDictionary dictionary(file);
    // The file and its "data" folder do not exist yet, and that reads as an empty list.
    EXPECT_TRUE(dictionary.Read().empty());  // no file yet
    dictionary.Add(Cp1251("Кеструн"));
    dictionary.Add(Cp1251("Кеструн"));
    // The folder was created on the first Add, and the second Add of the same word wrote nothing.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(std::ifstream(file, std::ios::binary).rdbuf()), {}),
              "Кеструн\n");
    // Another program's lines stay as they are; blank lines and words the
    // code page cannot write are passed over.
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF"
                                             "квест\r\n\n  слово  \nnaïve\nΩμέγα";
    // Existing bytes, including the BOM and CRLF, are left as they are. The file did not end with
    // a newline, so one is added before the new word.
    dictionary.Add("kestrun");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(std::ifstream(file, std::ios::binary).rdbuf()), {}),
              "\xEF\xBB\xBF"
              "квест\r\n\n  слово  \nnaïve\nΩμέγα\nkestrun\n");
    std::vector<std::string> words;
    for (const std::string& w : dictionary.Read()) words.push_back(Utf8(w));
    // When reading, the BOM is skipped, spaces are trimmed, blank lines are dropped, and so are
    // the two words the code page cannot hold.
    EXPECT_EQ(words, (std::vector<std::string>{"квест", "слово", "kestrun"}));

    // A folder that cannot be written: a message, and the list as it was.
    if (::geteuid() != 0) {
        // Without write rights on the folder, Add throws. Root ignores permission bits, which is
        // why the check is skipped for it.
        fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(dictionary.Add("word"), Exception);
        // Rights are restored so that Read and the TempDir cleanup work again.
        fs::permissions(file.parent_path(), fs::perms::owner_all);
        // The failed Add left the list at its three words.
        EXPECT_EQ(dictionary.Read().size(), 3u);
    }
    // A folder in the way of the file is no list to read.
    TUserDictionary folder(dir.path);
    // A folder at the file's path is an error for Read, not an empty list.
    EXPECT_THROW(folder.Read(), Exception);
}

TEST(Spelling, ProjectDictionary) {
    TempDir dir;
    // The list sits beside the project file, under the same name with the extension .dic.
    EXPECT_EQ(ProjectDictionaryPath(dir.path / "квест.xml"), dir.path / "квест.dic");
    EXPECT_TRUE(ProjectDictionaryPath({}).empty());  // a project never saved has none yet
    const TProjectDictionary dictionary(ProjectDictionaryPath(dir.path / "квест.xml"));
    EXPECT_TRUE(dictionary.Read().empty());
    auto bytes = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Sorted, one word a line, UTF-8; words another program added stay.
    dictionary.Add({Cp1251("Шнырбок"), Cp1251("ашибка")});
    // Written sorted, as the later case shows: Latin capitals, then Cyrillic capitals, then lower
    // case.
    EXPECT_EQ(bytes(dictionary.File()), "Шнырбок\nашибка\n");
    // A word added by another program, with a CRLF line end.
    std::ofstream(dictionary.File(), std::ios::app | std::ios::binary) << "Бдыщ\r\n";
    dictionary.Add({Cp1251("ашибка"), "Kestrun"});
    // That word is kept and written back with LF, and "ашибка", already present, is written only
    // once.
    EXPECT_EQ(bytes(dictionary.File()), "Kestrun\nБдыщ\nШнырбок\nашибка\n");
    // Nothing new: the file is not written again.
    fs::permissions(dictionary.File(), fs::perms::owner_read);
    EXPECT_NO_THROW(dictionary.Add({"Kestrun"}));
    fs::permissions(dictionary.File(), fs::perms::owner_read | fs::perms::owner_write);

    // Saved under another name: the words go along, the old list stays.
    CarryProjectDictionary(dir.path / "квест.xml", dir.path / "копия.xml");
    EXPECT_EQ(bytes(dir.path / "копия.dic"), "Kestrun\nБдыщ\nШнырбок\nашибка\n");
    EXPECT_TRUE(fs::exists(dictionary.File()));
    // A project with no list gives nothing to carry, and no empty file is made.
    CarryProjectDictionary(dir.path / "пусто.xml", dir.path / "другой.xml");
    EXPECT_FALSE(fs::exists(dir.path / "другой.dic"));
    // A folder in the way of the list: the write's message.
    fs::create_directories(dir.path / "папка.dic");
    // The directory sits where the file would be written, so Add throws.
    EXPECT_THROW(TProjectDictionary(dir.path / "папка.dic").Add({"word"}), Exception);
}

}  // namespace
