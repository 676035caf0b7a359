// What an Enter costs the outline panel and the room map (the current
// project's texts gathered, rooms, functions and calls indexed, the panel's
// list or the map's graph and warnings rebuilt) on a quest of 1,000 modules
// and 5 MB, against the module scan alone (the vocabulary refresh).
//
// Usage: quest_bench DATA_DIR [benchmark flags]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "editor/EditorWindows.h"
#include "quest/OutlinePanel.h"
#include "find/ProjectSearch.h"
#include "quest/RoomGraph.h"
#include "quest/RoomMapPanel.h"
#include "completion/Vocabulary.h"
#include "workspace/Workspace.h"

namespace {

std::vector<std::filesystem::path> files;

// One open project of every file, the first the main module.
struct TQuest {
    TWorkspace ws;
    QMdiArea area;
    TEditorWindows windows{&area, TEditorContext{}};
    TQuest() {
        TProjectInfo info;
        info.title = "bench";
        const std::int32_t number = ws.AddProject(info).number;
        for (std::size_t i = 0; i < files.size(); ++i)
            ws.AddFile(number, i == 0 ? TGroup::Main : TGroup::Modules, files[i].filename().string(),
                       LoadLinesFromFile(files[i]));
        ws.SetCurrent(number);
    }
};

void BM_ModuleScan(benchmark::State& state) {
    TQuest quest;
    TSynGeneralSyn syn;
    TVocabulary vocabulary(syn, quest.ws);
    vocabulary.LoadFixedVocabulary();
    const TStringList baseitems = vocabulary.Items(), baseinserts = vocabulary.Inserts();
    const TStringList basekeywords = syn.KeywordList();
    for (auto _ : state) {
        vocabulary.RefreshVocabulary(nullptr, baseitems, baseinserts, basekeywords);
        benchmark::DoNotOptimize(vocabulary.Items().data());
    }
    state.counters["entries"] = double(vocabulary.Items().size());
}

void BM_Outline(benchmark::State& state) {
    TQuest quest;
    TOutlinePanel outline(quest.ws, quest.windows);
    for (auto _ : state) {
        outline.Refresh();
        benchmark::DoNotOptimize(outline.Index().declarations.data());
    }
    state.counters["entries"] = double(outline.Index().declarations.size());
    state.counters["warnings"] = double(outline.Index().warnings.size());
}

void BM_RoomMap(benchmark::State& state) {
    TQuest quest;
    TRoomMapPanel map(quest.ws, quest.windows);  // hidden: Graphviz runs only for a shown map
    TProjectTexts texts;
    for (auto _ : state) {
        CollectProjectTexts(quest.ws, quest.windows, quest.ws.CurrentNumber(), texts);
        map.ShowIndex(BuildQuestIndex(texts.modules), texts.number);
        benchmark::DoNotOptimize(map.warningList);
    }
}

// The graph as Graphviz gets it (its own layout runs in a child process).
void BM_RoomGraphText(benchmark::State& state) {
    TQuest quest;
    TProjectTexts texts;
    CollectProjectTexts(quest.ws, quest.windows, quest.ws.CurrentNumber(), texts);
    const TQuestIndex index = BuildQuestIndex(texts.modules);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const TRoomGraph graph = MakeRoomGraph(index);
        bytes = graph.dot.size();
        benchmark::DoNotOptimize(graph.dot.data());
    }
    state.counters["dot_bytes"] = double(bytes);
    state.counters["rooms"] = double(index.rooms.size());
    state.counters["calls"] = double(index.calls.size());
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) std::exit(2);
    std::string bytes;
    std::fseek(f, 0, SEEK_END);
    bytes.resize(std::size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
}

// Reading the project's files whole: what find in project is measured by.
void BM_ReadFiles(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> texts;
        texts.reserve(files.size());
        for (const auto& path : files) texts.push_back(ReadWhole(path));
        benchmark::DoNotOptimize(texts.data());
    }
}

// Find in project from start to end, results listed as they come (a word
// that stands on about one line in fifty).
void BM_FindInProject(benchmark::State& state) {
    TQuest quest;
    TProjectSearch search(quest.ws, quest.windows);
    search.findEdit->setText(QStringLiteral("письмо"));
    for (auto _ : state) {
        search.Start();
        while (search.Running()) QCoreApplication::processEvents();
        benchmark::DoNotOptimize(search.ResultCount());
    }
    state.counters["results"] = double(search.ResultCount());
}

}  // namespace

BENCHMARK(BM_ReadFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Outline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomGraphText)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    const std::string dir = TakeDataDir(argc, argv);
    QApplication app(argc, argv);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".pua") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
