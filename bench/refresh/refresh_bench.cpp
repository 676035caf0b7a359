// The vocabulary refresh over a project of 200 modules with 5 MB of text,
// its main module open in an editor window, against a plain scan of the same
// in-memory lines that builds the same three lists (the base rows, then each
// module's declarations, the keyword set).
//
// Ours twice: as the first Enter after the project was opened (nothing known
// yet: the window's text is taken whole, every module scanned), and as every
// later Enter (a character typed in the window, then the refresh).
//
// Usage: refresh_bench DATA_DIR [benchmark flags]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiArea>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "completion/Vocabulary.h"
#include "editor/EditorWindows.h"
#include "highlight/SynGeneralLexer.h"
#include "platform/StringList.h"
#include "tests/support/ScriptedDialogs.h"
#include "workspace/Workspace.h"

namespace {

std::vector<std::filesystem::path> files;

struct TBench {
    QMdiArea area;
    TWorkspace ws;
    TScriptedDialogs dialogs;
    TSynGeneralSyn syn;
    std::unique_ptr<TVocabulary> vocabulary = std::make_unique<TVocabulary>(syn, ws);
    TStringList baseitems, baseinserts, basekeywords;
    std::unique_ptr<TEditorWindows> windows;
    TEditorWindow* window = nullptr;

    TBench() {
        vocabulary->LoadFixedVocabulary();
        baseitems = vocabulary->Items();
        baseinserts = vocabulary->Inserts();
        basekeywords = syn.KeywordList();
        TEditorContext c;
        c.workspace = &ws;
        c.dialogs = &dialogs;
        c.makeLexer = [this](QsciScintilla* e) -> QsciLexer* { return new TSynGeneralLexer(syn, e); };
        windows = std::make_unique<TEditorWindows>(&area, c);
        area.resize(1000, 700);
        area.show();

        TProjectInfo info;
        info.title = "bench";
        const std::int32_t number = ws.AddProject(info).number;
        for (std::size_t i = 0; i < files.size(); ++i)
            ws.AddFile(number, i == 0 ? TGroup::Main : TGroup::Modules, files[i].filename().string(),
                       LoadLinesFromFile(files[i]));
        ws.SetCurrent(number);
        ws.SortTree();
        windows->OpenModule(files[0].filename().string(), number);
        window = windows->FindEditorWindow(files[0].filename().string(), number, false);
        QApplication::processEvents();
    }
    ~TBench() {
        for (auto* sub : area.subWindowList()) delete sub;
    }
    void Refresh() { vocabulary->RefreshVocabulary(window, baseitems, baseinserts, basekeywords); }
};

// The peer: the lists built by a loop over the lines, the way anyone would
// write it with the same tokenizer.
struct TPlainLists {
    TStringList items, inserts;
    std::set<std::string, TKeywordLess> keywords;
};

TPlainLists PlainScan(const TBench& bench) {
    TPlainLists out{bench.baseitems, bench.baseinserts, {bench.basekeywords.begin(), bench.basekeywords.end()}};
    auto add = [&out](std::string item, std::string insert) {
        out.keywords.insert(item);
        out.items.push_back(std::move(item));
        out.inserts.push_back(std::move(insert));
    };
    const TProject& p = *bench.ws.Projects()[0];
    for (const TProjectItem* module : p.Modules())
        for (const std::string& line : module->lines) {
            std::size_t b = 0, e = line.size();
            while (b < e && static_cast<unsigned char>(line[b]) <= 32) ++b;
            while (e > b && static_cast<unsigned char>(line[e - 1]) <= 32) --e;
            if (b == e) continue;
            if (line[b] == ':') {
                std::string name = line.substr(b + 1, e - b - 1);
                add(name, RoomDisplayPrefix() + name);
                continue;
            }
            const bool maybe = line.compare(b, 8, "function") == 0 || line[b] == '\'' || line[b] == '#';
            TTokens tokens;
            if (!maybe || !TrySplitTokens(line, tokens) || tokens.size() < 2 || tokens[0] != "function") continue;
            std::string display;
            for (std::size_t k = 1; k < tokens.size(); ++k) {
                display += tokens[k];
                if (tokens[k] == ")") break;
            }
            add(tokens[1], display);
        }
    return out;
}

void BM_PlainScan(benchmark::State& state, TBench* bench) {
    for (auto _ : state) {
        TPlainLists lists = PlainScan(*bench);
        benchmark::DoNotOptimize(lists.items.data());
    }
}

// The first Enter after opening: nothing known from an earlier refresh.
void BM_RefreshFirst(benchmark::State& state, TBench* bench) {
    for (auto _ : state) {
        state.PauseTiming();
        bench->vocabulary = std::make_unique<TVocabulary>(bench->syn, bench->ws);
        state.ResumeTiming();
        bench->Refresh();
    }
    state.counters["entries"] = double(bench->vocabulary->Items().size());
}

// Every later Enter: one character typed in the window, then the refresh.
void BM_RefreshAgain(benchmark::State& state, TBench* bench) {
    bench->Refresh();
    for (auto _ : state) {
        bench->window->editor->insertAt(QStringLiteral("x"), 3, 0);
        bench->Refresh();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = TakeDataDir(argc, argv);
    QApplication app(argc, argv);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".pua") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no modules in %s (run gen.py)\n", dir.c_str());
        return 2;
    }
    TBench bench;
    // Both sides must build the same lists.
    bench.Refresh();
    const TPlainLists plain = PlainScan(bench);
    if (plain.items != bench.vocabulary->Items() || plain.inserts != bench.vocabulary->Inserts() ||
        TStringList(plain.keywords.begin(), plain.keywords.end()) != bench.syn.KeywordList()) {
        std::fprintf(stderr, "the refresh and the plain scan disagree\n");
        return 1;
    }
    benchmark::RegisterBenchmark("BM_PlainScan", BM_PlainScan, &bench)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RefreshFirst", BM_RefreshFirst, &bench)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RefreshAgain", BM_RefreshAgain, &bench)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
