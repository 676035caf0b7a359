// The vocabulary refresh (the fixed vocabulary back, then every module of the
// current project scanned, the tree sorted) over a project of 200 modules
// with 5 MB of text, against reading the same files into memory.
//
// Usage: refresh_bench DATA_DIR [benchmark flags]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/Vocabulary.h"
#include "platform/StringList.h"
#include "workspace/ProjectList.h"

namespace {

std::vector<std::filesystem::path> files;

std::string ReadWhole(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "missing input %s (run gen.py)\n", path.c_str());
        std::exit(2);
    }
    std::string bytes;
    std::fseek(f, 0, SEEK_END);
    bytes.resize(std::size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(got);
    return bytes;
}

void BM_ReadFiles(benchmark::State& state) {
    std::int64_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::string> texts;
        texts.reserve(files.size());
        for (const auto& path : files) texts.push_back(ReadWhole(path));
        bytes = 0;
        for (const auto& t : texts) bytes += std::int64_t(t.size());
        benchmark::DoNotOptimize(texts.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}

// The files as the project reader keeps them: cut into lines.
void BM_ReadLines(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<TStringList> modules;
        modules.reserve(files.size());
        for (const auto& path : files) modules.push_back(LoadLinesFromFile(path));
        benchmark::DoNotOptimize(modules.data());
    }
}

void BM_RefreshVocabulary(benchmark::State& state) {
    QTreeWidget tree;
    TProjectList list(&tree);
    TSynGeneralSyn syn;
    TVocabulary vocabulary(syn, list);
    vocabulary.LoadFixedVocabulary();
    const TStringList baseitems = vocabulary.Items(), baseinserts = vocabulary.Inserts();
    const TStringList basekeywords = syn.KeywordList();

    project& p = list.projects[std::size_t(list.AppendProject())];
    p.number = list.NextProjectNumber();
    p.projectnode = list.AddRootNode("bench");
    p.mainnode = list.AddChildNode(p.projectnode, MainGroupLabel(), kImageGroup);
    p.modulesnode = list.AddChildNode(p.projectnode, ModulesGroupLabel(), kImageGroup);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string name = files[i].filename().string();
        list.AddChildNode(i == 0 ? p.mainnode : p.modulesnode, name, kImageFile);
        list.memtexts.push_back({LoadLinesFromFile(files[i]), name, p.number});
    }
    list.SetCurrentProject(p.number);

    for (auto _ : state) {
        vocabulary.RefreshVocabulary(nullptr, baseitems, baseinserts, basekeywords);
        benchmark::DoNotOptimize(vocabulary.Items().data());
    }
    state.counters["entries"] = double(vocabulary.Items().size());
}

}  // namespace

BENCHMARK(BM_ReadFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshVocabulary)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATA_DIR [benchmark flags]\n", argv[0]);
        return 2;
    }
    for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
        if (entry.path().extension() == ".pua") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
