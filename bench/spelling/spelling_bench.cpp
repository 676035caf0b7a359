// The spelling of a 10 MB module of Russian prose, in the same run as
// Hunspell's own checker on the same words:
//   BM_Proofreading          every string and comment word of the module
//                            checked, as F7 checks a project (the
//                            dictionaries loaded once before)
//   BM_ProofreadingWithLoad  the same with the dictionaries' loading
//   BM_hunspell_l            "hunspell -l" listing the misspelt ones of the
//                            same words, one a line (a process of its own,
//                            loading the dictionary each time)
// and what a key press pays while the module is being checked:
//   BM_KeyDuringCheck        a slice of the background check, then a key
//                            typed near the module's end (the worst case:
//                            the key comes just as a slice begins)
//   BM_KeyWithoutSpelling    the same key with the switch off
//
// Usage: spelling_bench DATA_DIR [benchmark flags]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/BenchMain.h"
#include "editor/SynEdit.h"
#include "highlight/SynGeneralLexer.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "spelling/EditorProofreader.h"
#include "spelling/Proofreader.h"
#include "spelling/Proofreading.h"

namespace {

std::string dataDir;
std::string WordsFile() { return dataDir + "/words.txt"; }

std::size_t Proofread(const std::shared_ptr<const TDictionaries>& dictionaries, const TSynGeneralSyn& syn,
                      const TStringList& lines) {
    TSpellChecker checker(dictionaries);
    static_cast<void>(syn);  // the words are found by Lua's rules, not the highlighter's
    TProjectProofreading reading(checker);
    TProseState state;
    reading.CheckLines(0, lines, 0, lines.size(), state);
    return reading.PlaceCount();
}

void BM_Proofreading(benchmark::State& state, const TStringList* lines, const TSynGeneralSyn* syn) {
    const auto dictionaries = LoadDictionaries(DefaultDictionaryFolders());
    for (auto _ : state) benchmark::DoNotOptimize(Proofread(dictionaries, *syn, *lines));
}

void BM_ProofreadingWithLoad(benchmark::State& state, const TStringList* lines, const TSynGeneralSyn* syn) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Proofread(LoadDictionaries(DefaultDictionaryFolders()), *syn, *lines));
}

// hunspell -l over the words, its list to a file.
std::string RunHunspell() {
    const std::string out = dataDir + "/hunspell-out.txt";
    std::string file = WordsFile();
    char program[] = "hunspell", d[] = "-d", dictionary[] = "/usr/share/hunspell/ru_RU", l[] = "-l", i[] = "-i",
         utf8[] = "UTF-8";
    char* argv[] = {program, d, dictionary, l, i, utf8, file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    const int rc = posix_spawnp(&pid, "hunspell", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "hunspell failed (package hunspell)\n");
        std::exit(2);
    }
    return out;
}

void BM_hunspell_l(benchmark::State& state) {
    for (auto _ : state) RunHunspell();
}

// An editor holding the module, its check under way.
struct TTyping {
    TSynGeneralSyn syn;
    TSynEdit editor;
    TProofreader proofreader{syn, DefaultDictionaryFolders()};
    explicit TTyping(const TStringList& lines) {
        editor.setLexer(new TSynGeneralLexer(syn, &editor));
        editor.resize(800, 600);
        editor.show();
        editor.SetLines(lines);
        proofreader.Attach(&editor);
        proofreader.SetEnabled(true);
        proofreader.WaitUntilLoaded();
        editor.setCursorPosition(editor.lines() - 10, 0);
        QApplication::processEvents();
    }
    void Key() {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ж"));
        QApplication::sendEvent(&editor, &press);
        editor.FinishChange();
        QApplication::processEvents();
    }
};

void BM_KeyDuringCheck(benchmark::State& state, TTyping* typing) {
    typing->proofreader.SetEnabled(true);
    TEditorProofreader& marks = *TEditorProofreader::Of(&typing->editor);
    for (auto _ : state) {
        state.PauseTiming();
        if (marks.Done()) marks.RecheckAll();
        state.ResumeTiming();
        marks.CheckSlice();
        typing->Key();
    }
}

void BM_KeyWithoutSpelling(benchmark::State& state, TTyping* typing) {
    typing->proofreader.SetEnabled(false);
    for (auto _ : state) typing->Key();
}

}  // namespace

int main(int argc, char** argv) {
    dataDir = TakeDataDir(argc, argv);
    QApplication app(argc, argv);
    if (!HasRussianDictionary(DefaultDictionaryFolders())) {
        std::fprintf(stderr, "no Russian dictionary (package hunspell-ru)\n");
        return 2;
    }
    const TStringList lines = SplitLines(ReadWholeFile(dataDir + "/module10mb.pua"));
    TSynGeneralSyn syn;

    // The peer is given the words ours checks, one a line, and both must
    // find about as many misspelt ones (ours also takes "е" for "ё", which
    // "hunspell -l" does not).
    std::size_t words = 0;
    {
        std::ofstream out(WordsFile(), std::ios::binary);
        std::vector<TProseWord> found;
        TProseState state;
        for (const std::string& line : lines) {
            state = ProseWords(line, state, found);
            for (const TProseWord& w : found)
                out << codepage::ToUtf8(std::string_view(line).substr(w.start, w.length)) << '\n';
            words += found.size();
        }
    }
    const std::size_t ours = Proofread(LoadDictionaries(DefaultDictionaryFolders()), syn, lines);
    const TStringList theirs = SplitLines(ReadWholeFile(RunHunspell()));
    std::fprintf(stderr, "%zu words, misspelt: ours %zu, hunspell -l %zu\n", words, ours, theirs.size());
    const std::size_t apart = ours > theirs.size() ? ours - theirs.size() : theirs.size() - ours;
    if (apart > theirs.size() / 100) {
        std::fprintf(stderr, "the two checkers disagree\n");
        return 1;
    }

    TTyping typing(lines);
    benchmark::RegisterBenchmark("BM_Proofreading/module10mb", BM_Proofreading, &lines, &syn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_ProofreadingWithLoad/module10mb", BM_ProofreadingWithLoad, &lines, &syn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_hunspell_l/module10mb", BM_hunspell_l)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_KeyDuringCheck/module10mb", BM_KeyDuringCheck, &typing)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(200);
    benchmark::RegisterBenchmark("BM_KeyWithoutSpelling/module10mb", BM_KeyWithoutSpelling, &typing)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(200);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
