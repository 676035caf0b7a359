// Restoring the workspace at start-up: the state file reader over a state
// file that lists 10,000 projects (and one that lists 1,000), each reopened
// through the project reader with its module scanned into the vocabulary,
// as the main window's first activation does; against reading the same
// project and module files into lines, and against read() of the same files
// into one buffer.
//
// Usage: restore_bench DATA_DIR [benchmark flags]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <cstdio>
#include <optional>
#include <string>

#include "app/ProjectTree.h"
#include "bench/BenchMain.h"
#include "bench/RawRead.h"
#include "completion/Vocabulary.h"
#include "platform/StringList.h"
#include "state/StateFile.h"
#include "tests/support/ScriptedDialogs.h"
#include "workspace/Commands.h"
#include "workspace/Workspace.h"

namespace {

std::string dataDir;

std::string Numbered(const char* prefix, int n, const char* extension) {
    char name[48];
    std::snprintf(name, sizeof name, "/%s%05d.%s", prefix, n, extension);
    return dataDir + name;
}

std::string StatePath(int projects) { return dataDir + "/last" + std::to_string(projects) + ".xml"; }

// A state file as the program writes it, listing the first `projects`.
void WriteState(int projects) {
    TStringList lines{"<state>"};
    for (int p = 0; p < projects; ++p) {
        lines.push_back("<project number=\"" + std::to_string(p + 1) + "\" dir=\"" + dataDir +
                        "/\" node=\"\" filename=\"" + Numbered("p", p, "xml") + "\">");
        lines.push_back("<item name=\"x\" expanded=\"0\"/>");
        lines.push_back("</project>");
    }
    lines.push_back("<mainwindow leftside=\"200\" width=\"800\" height=\"600\" top=\"0\" left=\"0\" state=\"0\"/>");
    lines.push_back("</state>");
    SaveLinesToFile(StatePath(projects), lines);
}

struct TBench {
    QTreeWidget widget;
    TWorkspace ws;
    std::optional<TProjectTree> tree{std::in_place, ws, &widget};
    TScriptedDialogs dialogs;
    TSynGeneralSyn syn;
    TVocabulary vocabulary{syn, ws};
    TCommandHost commands;
    TStateHost host;

    TBench() {
        commands.workspace = &ws;
        commands.dialogs = &dialogs;
        commands.parseModuleText = [this](const TStringList& lines) { vocabulary.ParseModuleText(lines); };
        host.commands = &commands;
        vocabulary.LoadFixedVocabulary();
    }
    void Clear() {
        // The view goes first: its nodes go in one clear, not one by one.
        tree.reset();
        widget.clear();
        while (!ws.Projects().empty()) ws.RemoveProject(ws.Projects().back()->number);
        ws.SetCurrent(0);
        tree.emplace(ws, &widget);
        host.restored.clear();
        vocabulary.LoadFixedVocabulary();
    }
};

void BM_Restore(benchmark::State& state, TBench* bench, int projects) {
    for (auto _ : state) {
        state.PauseTiming();
        bench->Clear();
        state.ResumeTiming();
        ReadStateFile(bench->host, StatePath(projects));
    }
    state.counters["projects"] = double(bench->ws.Projects().size());
}

void BM_ReadFiles(benchmark::State& state, int projects) {
    for (auto _ : state) {
        TStringList state_ = LoadLinesFromFile(StatePath(projects));
        std::vector<TStringList> files;
        files.reserve(std::size_t(2 * projects));
        for (int p = 0; p < projects; ++p) {
            files.push_back(LoadLinesFromFile(Numbered("p", p, "xml")));
            files.push_back(LoadLinesFromFile(Numbered("m", p, "pua")));
        }
        benchmark::DoNotOptimize(files.data());
        benchmark::DoNotOptimize(state_.data());
    }
}

void BM_RawRead(benchmark::State& state, int projects) {
    std::string buffer;
    for (auto _ : state) {
        buffer.clear();
        AppendFileBytes(StatePath(projects), buffer);
        for (int p = 0; p < projects; ++p) {
            AppendFileBytes(Numbered("p", p, "xml"), buffer);
            AppendFileBytes(Numbered("m", p, "pua"), buffer);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["bytes"] = double(buffer.size());
}

}  // namespace

int main(int argc, char** argv) {
    dataDir = TakeDataDir(argc, argv);
    QApplication app(argc, argv);
    for (int n : {1000, 10000}) WriteState(n);
    TBench bench;
    ReadStateFile(bench.host, StatePath(1000));
    std::size_t modules = 0;
    for (const auto& p : bench.ws.Projects()) modules += p->Modules().size();
    if (bench.ws.Projects().size() != 1000 || modules != 1000 || bench.widget.topLevelItemCount() != 1000) {
        std::fprintf(stderr, "the state file of 1,000 projects did not restore them\n");
        return 1;
    }
    for (int n : {1000, 10000})
        benchmark::RegisterBenchmark(("BM_Restore/" + std::to_string(n)).c_str(), BM_Restore, &bench, n)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReadFiles/10000", BM_ReadFiles, 10000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RawRead/10000", BM_RawRead, 10000)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
