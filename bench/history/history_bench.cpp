// What the local history adds to a save of a 10 MB module, in the same run:
//   BM_SaveWithHistory  the save as it goes with the history: the file to
//                       be replaced handed to KeepFile, the new text written
//                       atomically (a new version each time: one line differs)
//   BM_Keep             what the history's thread then does for it: the
//                       bytes hashed, compressed and committed
//   BM_SafeWrite        the save without the history: WriteFileAtomic alone
// and, before them, the disk the history takes for 100 keeps of a module
// edited by one line each: as kept (loose objects) and once Maintain has
// packed them.
//
// Usage: history_bench DATA_DIR [benchmark flags]

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchMain.h"
#include "history/History.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

const std::string kProject = "/home/u/quest/quest.xml";
const std::string kModule = "module.pua";
std::string dataDir;

// The text with its first line changed to say `n`, as a one-line edit.
void Edit(std::string& text, unsigned n) {
    const std::string mark = "-- " + std::to_string(n) + "      ";
    text.replace(0, 12, mark.substr(0, 12));
}

std::uint64_t FolderBytes(const fs::path& dir) {
    std::uint64_t total = 0;
    for (auto& f : fs::recursive_directory_iterator(dir))
        if (f.is_regular_file()) total += f.file_size();
    return total;
}

struct THistoryRun {
    fs::path root = fs::path(dataDir) / "history-root";
    std::unique_ptr<THistory> history;
    THistoryTime time = 1'700'000'000;
    int keeps = 0;
    THistoryRun() { Reset(); }
    ~THistoryRun() {
        history.reset();
        fs::remove_all(root);
    }
    void Reset() {
        history.reset();
        fs::remove_all(root);
        history = std::make_unique<THistory>(root);
        keeps = 0;
    }
    void Keep(std::string_view bytes) {
        const TKeepResult r = history->Keep(kProject, kModule, bytes, THistoryEvent::Save, ++time);
        if (r.status != TKeepStatus::Kept) {
            std::fprintf(stderr, "keep failed: %s\n", r.message.c_str());
            std::exit(2);
        }
        ++keeps;
    }
};

// Saves come seconds apart, not back to back: what the last one (and the
// history's thread after it) left for the disk is written before the next.
void Settle() { ::sync(); }

void BM_SafeWrite(benchmark::State& state, const std::string* module) {
    std::string text = *module;
    const fs::path target = fs::path(dataDir) / "safe-write.pua";
    unsigned n = 0;
    for (auto _ : state) {
        Edit(text, ++n);
        WriteFileAtomic(target, text);
        state.PauseTiming();
        Settle();
        state.ResumeTiming();
    }
    fs::remove(target);
}

void BM_SaveWithHistory(benchmark::State& state, const std::string* module) {
    std::string text = *module;
    const fs::path target = fs::path(dataDir) / "save-with-history.pua";
    WriteFileAtomic(target, text);
    THistoryRun run;
    unsigned n = 0;
    for (auto _ : state) {
        Edit(text, ++n);
        run.history->KeepFile(kProject, kModule, target, THistoryEvent::Save, ++run.time);
        WriteFileAtomic(target, text);
        // The history's thread does its part after the save returned: not
        // the save's time (BM_Keep is), but not left to pile up either.
        state.PauseTiming();
        run.history->Flush();
        if (++run.keeps == 16) run.Reset();  // a few hundred MB of loose objects would fill the disk
        Settle();
        state.ResumeTiming();
    }
    fs::remove(target);
}

void BM_Keep(benchmark::State& state, const std::string* module) {
    std::string text = *module;
    THistoryRun run;
    unsigned n = 0;
    for (auto _ : state) {
        Edit(text, ++n);
        run.Keep(text);
        if (run.keeps == 16) {
            state.PauseTiming();
            run.Reset();
            state.ResumeTiming();
        }
    }
}

// 100 keeps of a module, each one line apart from the one before.
void ReportDisk(const std::string& module) {
    THistoryRun run;
    std::string text = module;
    for (unsigned n = 0; n < 100; ++n) {
        // A line in the middle changes, as an edit would.
        const std::size_t at = text.find('\n', text.size() / 2 + n * 997) + 1;
        text.replace(at, 8, "-- " + std::to_string(10000 + n));
        run.Keep(text);
    }
    const fs::path repo = run.history->RepositoryOf(kProject);
    const double loose = double(FolderBytes(repo));
    const bool wanted = run.history->WantsMaintenance(kProject);
    const auto start = std::chrono::steady_clock::now();
    const bool maintained = run.history->Maintain(kProject, run.time).Ok();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!maintained) {
        std::fprintf(stderr, "maintain failed\n");
        std::exit(2);
    }
    const double packed = double(FolderBytes(repo));
    std::printf(
        "history-disk: 100 keeps of a %zu-byte module one line apart: %.2fx the module as kept, "
        "%.2fx packed (Maintain %s, %.1f s)\n",
        module.size(), loose / double(module.size()), packed / double(module.size()),
        wanted ? "asked for" : "not asked for", seconds);
}

}  // namespace

int main(int argc, char** argv) {
    dataDir = TakeDataDir(argc, argv);
    const std::string module = ReadWholeFile(dataDir + "/module10mb.pua");
    // A module of about 1 MB (whole lines) and the whole 10 MB one.
    ReportDisk(module.substr(0, module.find('\n', 1000000) + 1));
    ReportDisk(module);
    std::fflush(stdout);

    benchmark::RegisterBenchmark("BM_SaveWithHistory/module10mb", BM_SaveWithHistory, &module)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Keep/module10mb", BM_Keep, &module)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SafeWrite/module10mb", BM_SafeWrite, &module)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
