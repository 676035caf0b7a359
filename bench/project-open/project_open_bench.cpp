// Opening a project: the project reader over a project file of 1,000
// modules of 5 KB (and one of 100), each module read, scanned into the
// vocabulary and given its tree node, the tree sorted, as the main window
// opens one; against reading the same files into lines, and against read()
// of the same files into one buffer.
//
// Usage: project_open_bench DATA_DIR [benchmark flags]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <optional>
#include <string>

#include "app/ProjectTree.h"
#include "bench/BenchMain.h"
#include "bench/RawRead.h"
#include "completion/Vocabulary.h"
#include "platform/StringList.h"
#include "tests/support/ScriptedDialogs.h"
#include "workspace/Commands.h"
#include "workspace/ProjectFile.h"
#include "workspace/Workspace.h"

namespace {

std::string dataDir;

std::string ModulePath(int m) {
    char name[32];
    std::snprintf(name, sizeof name, "/m%04d.pua", m);
    return dataDir + name;
}

struct TBench {
    QTreeWidget widget;
    TWorkspace ws;
    std::optional<TProjectTree> tree{std::in_place, ws, &widget};
    TScriptedDialogs dialogs;
    TSynGeneralSyn syn;
    TVocabulary vocabulary{syn, ws};
    TCommandHost host;

    TBench() {
        host.workspace = &ws;
        host.dialogs = &dialogs;
        host.parseModuleText = [this](const TStringList& lines) { vocabulary.ParseModuleText(lines); };
        vocabulary.LoadFixedVocabulary();
    }
    // Back to no project, as at start-up.
    void Clear() {
        // The view goes first: its nodes go in one clear, not one by one.
        tree.reset();
        widget.clear();
        while (!ws.Projects().empty()) ws.RemoveProject(ws.Projects().back()->number);
        ws.SetCurrent(0);
        tree.emplace(ws, &widget);
        vocabulary.LoadFixedVocabulary();
    }
};

void BM_OpenProject(benchmark::State& state, TBench* bench, int modules) {
    const std::string path = dataDir + "/p" + std::to_string(modules) + ".xml";
    for (auto _ : state) {
        state.PauseTiming();
        bench->Clear();
        state.ResumeTiming();
        ReadProjectFile(bench->host, path, false);
    }
    state.counters["entries"] = double(bench->vocabulary.Items().size());
}

void BM_ReadFiles(benchmark::State& state, int count) {
    const std::string path = dataDir + "/p" + std::to_string(count) + ".xml";
    for (auto _ : state) {
        TStringList project = LoadLinesFromFile(path);
        std::vector<TStringList> modules;
        for (int m = 0; m < count; ++m) modules.push_back(LoadLinesFromFile(ModulePath(m)));
        benchmark::DoNotOptimize(modules.data());
        benchmark::DoNotOptimize(project.data());
    }
}

void BM_RawRead(benchmark::State& state, int count) {
    const std::string path = dataDir + "/p" + std::to_string(count) + ".xml";
    std::string buffer;
    for (auto _ : state) {
        buffer.clear();
        AppendFileBytes(path, buffer);
        for (int m = 0; m < count; ++m) AppendFileBytes(ModulePath(m), buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["bytes"] = double(buffer.size());
}

}  // namespace

int main(int argc, char** argv) {
    dataDir = TakeDataDir(argc, argv);
    QApplication app(argc, argv);
    TBench bench;
    ReadProjectFile(bench.host, dataDir + "/p100.xml", false);
    if (bench.ws.Projects().size() != 1 || bench.ws.Projects()[0]->Modules().size() != 100 ||
        bench.widget.topLevelItemCount() != 1) {
        std::fprintf(stderr, "the project of 100 modules did not open\n");
        return 1;
    }
    for (int n : {100, 1000})
        benchmark::RegisterBenchmark(("BM_OpenProject/" + std::to_string(n)).c_str(), BM_OpenProject, &bench, n)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReadFiles/1000", BM_ReadFiles, 1000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RawRead/1000", BM_RawRead, 1000)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
