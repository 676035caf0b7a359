// What an Enter costs the outline panel and the room map (the current
// project's texts gathered, rooms, functions and calls indexed, the panel's
// list or the map's graph and warnings rebuilt) on a quest of 1,000 modules
// and 5 MB, and what find in project costs over the same quest.
//
// The peers do the same work the plain way, from scratch every time: the
// outline and the room map against a scan of every module's lines that finds
// the same rooms, functions, calls and unknown locations; find in project
// against a loop of std::string_view::find over the same lines that makes the
// same result lines, and against grep -n -F over the files.
//
// Usage: quest_bench DATA_DIR [benchmark flags]

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/BenchMain.h"
#include "completion/ModuleScan.h"
#include "completion/Vocabulary.h"
#include "editor/EditorWindows.h"
#include "find/ProjectSearch.h"
#include "highlight/SynGeneralLexer.h"
#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "platform/LineNumbers.h"
#include "quest/OutlinePanel.h"
#include "quest/RoomGraph.h"
#include "quest/RoomMapPanel.h"
#include "tests/support/ScriptedDialogs.h"
#include "workspace/Workspace.h"

extern char** environ;

namespace {

std::vector<std::filesystem::path> files;
// A word that stands on about one line in fifty.
const std::string kFind(std::string_view("письмо"_cp));

// One open project of every file, the first the main module; with
// `openMain`, the main module open in an editor window, as it is while the
// user types.
struct TQuest {
    QMdiArea area;
    TWorkspace ws;
    TScriptedDialogs dialogs;
    TSynGeneralSyn syn;
    std::unique_ptr<TEditorWindows> windows;
    TEditorWindow* window = nullptr;

    explicit TQuest(bool openMain) {
        TEditorContext c;
        c.workspace = &ws;
        c.dialogs = &dialogs;
        c.makeLexer = [this](QsciScintilla* e) -> QsciLexer* { return new TSynGeneralLexer(syn, e); };
        windows = std::make_unique<TEditorWindows>(&area, c);
        area.resize(1000, 700);
        TProjectInfo info;
        info.title = "bench";
        const std::int32_t number = ws.AddProject(info).number;
        for (std::size_t i = 0; i < files.size(); ++i)
            ws.AddFile(number, i == 0 ? TGroup::Main : TGroup::Modules, files[i].filename().string(),
                       LoadLinesFromFile(files[i]));
        ws.SetCurrent(number);
        if (!openMain) return;
        area.show();
        windows->OpenModule(files[0].filename().string(), number);
        window = windows->FindEditorWindow(files[0].filename().string(), number, false);
        QApplication::processEvents();
    }
    ~TQuest() {
        for (auto* sub : area.subWindowList()) delete sub;
    }
    // What the panels see of an Enter: a line break in the main module's window.
    void Enter() { window->editor->insertAt(QStringLiteral("\n"), window->editor->lines() / 2, 0); }
};

// The peer of the outline and the room map: every module's lines scanned
// from the top, by the rules the quest index states, into the same lists.
struct TPlainIndex {
    struct TEntry {
        int module = 0, line = 0;
        std::string name;
        int target = -1;  // a call's room
    };
    std::vector<TEntry> rooms, functions, calls;
    std::vector<std::string> warnings;
};

inline bool Blank(unsigned char c) { return c <= 32; }
inline bool IdStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
inline bool IdPart(unsigned char c) { return IdStart(c) || (c >= '0' && c <= '9'); }

// A quoted literal opening at `at`: its text and the offset after it; false
// when the line ends first.
bool Literal(std::string_view s, std::size_t at, std::string& text, std::size_t& end) {
    text.clear();
    for (std::size_t j = at + 1; j < s.size(); ++j) {
        if (s[j] == '\\' && j + 1 < s.size()) {
            text.push_back(s[++j]);
        } else if (s[j] == s[at]) {
            end = j + 1;
            return true;
        } else {
            text.push_back(s[j]);
        }
    }
    return false;
}

void PlainScanLine(std::string_view s, int m, int n, bool& inBrace, TPlainIndex& out) {
    std::string text;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t end = 0;
        if (inBrace) {
            const std::size_t close = s.find('}', i);
            if (close == std::string_view::npos) return;
            inBrace = false;
            i = close + 1;
        } else if (c == '{') {
            inBrace = true;
            ++i;
        } else if (c == '"' || c == '\'') {
            if (!Literal(s, i, text, end)) return;
            i = end;
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            return;
        } else if (IdStart(c)) {
            std::size_t j = i + 1;
            while (j < s.size() && IdPart(static_cast<unsigned char>(s[j]))) ++j;
            const std::string_view word = s.substr(i, j - i);
            const bool member = i > 0 && (s[i - 1] == '.' || s[i - 1] == ':');
            i = j;
            if (member || (word != "btn" && word != "btnl" && word != "proc")) continue;
            while (j < s.size() && Blank(static_cast<unsigned char>(s[j]))) ++j;
            if (j >= s.size() || s[j] != '(') continue;
            ++j;
            while (j < s.size() && Blank(static_cast<unsigned char>(s[j]))) ++j;
            if (j >= s.size() || (s[j] != '"' && s[j] != '\'')) continue;
            if (!Literal(s, j, text, end)) return;
            out.calls.push_back({m, n, text});
            i = end;
        } else {
            ++i;
        }
    }
}

TPlainIndex PlainScan(const TProject& p) {
    TPlainIndex out;
    TTokens tokens;
    int m = 0;
    for (const TProjectItem* module : p.Modules()) {
        bool inBrace = false;
        int n = 0;
        for (const std::string& line : module->lines) {
            std::size_t b = 0, e = line.size();
            while (b < e && Blank(static_cast<unsigned char>(line[b]))) ++b;
            while (e > b && Blank(static_cast<unsigned char>(line[e - 1]))) --e;
            if (b < e && line[b] == ':') {
                out.rooms.push_back({m, n, line.substr(b + 1, e - b - 1)});
            } else if (b < e) {
                const bool maybe = (line.compare(b, 8, "function") == 0 &&
                                    (e - b == 8 || !IdPart(static_cast<unsigned char>(line[b + 8])))) ||
                                   line[b] == '\'' || line[b] == '#';
                if (maybe && line.size() < kMaxSplitLine && TrySplitTokens(line, tokens) && tokens.size() >= 2 &&
                    tokens[0] == "function")
                    out.functions.push_back({m, n, tokens[1]});
                PlainScanLine(line, m, n, inBrace, out);
            }
            ++n;
        }
        ++m;
    }
    std::unordered_map<std::string_view, int> roomByName;
    for (std::size_t r = 0; r < out.rooms.size(); ++r) roomByName.emplace(out.rooms[r].name, int(r));
    for (TPlainIndex::TEntry& call : out.calls) {
        auto found = roomByName.find(call.name);
        if (found != roomByName.end())
            call.target = found->second;
        else
            out.warnings.push_back(std::string("Нет комнаты \""_cp) + call.name + "\"");
    }
    return out;
}

void BM_FullScan(benchmark::State& state) {
    TQuest quest(false);
    for (auto _ : state) {
        TPlainIndex index = PlainScan(*quest.ws.Projects()[0]);
        benchmark::DoNotOptimize(index.calls.data());
    }
}

void BM_Outline(benchmark::State& state) {
    TQuest quest(true);
    TOutlinePanel outline(quest.ws, *quest.windows);
    for (auto _ : state) {
        quest.Enter();
        outline.Refresh();
        benchmark::DoNotOptimize(outline.Index().declarations.data());
    }
    state.counters["entries"] = double(outline.Index().declarations.size());
    state.counters["warnings"] = double(outline.Index().warnings.size());
}

void BM_RoomMap(benchmark::State& state) {
    TQuest quest(true);
    TRoomMapPanel map(quest.ws, *quest.windows);  // hidden: Graphviz runs only for a shown map
    TProjectTexts texts;
    for (auto _ : state) {
        quest.Enter();
        CollectProjectTexts(quest.ws, *quest.windows, quest.ws.CurrentNumber(), texts);
        map.ShowIndex(BuildQuestIndex(texts.modules), texts.number);
        benchmark::DoNotOptimize(map.warningList);
    }
}

// The graph as Graphviz gets it (its own layout runs in a child process).
void BM_RoomGraphText(benchmark::State& state) {
    TQuest quest(false);
    TProjectTexts texts;
    CollectProjectTexts(quest.ws, *quest.windows, quest.ws.CurrentNumber(), texts);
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

// The peer of find in project: the result lines ("module:line:text", the
// line counted as the program counts it) of every line holding the word,
// letter case counting as it does in ours.
std::vector<std::string> PlainSearch(const TProject& p, std::string_view find) {
    std::vector<std::string> hits;
    for (const TProjectItem* module : p.Modules()) {
        int n = 0;
        for (const std::string& line : module->lines) {
            if (std::string_view(line).find(find) != std::string_view::npos)
                hits.push_back(module->name + ":" + std::to_string(n + FirstLineNumber()) + ":" + line);
            ++n;
        }
    }
    return hits;
}

void BM_PlainSearch(benchmark::State& state) {
    TQuest quest(false);
    std::size_t count = 0;
    for (auto _ : state) {
        const std::vector<std::string> hits = PlainSearch(*quest.ws.Projects()[0], kFind);
        count = hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["results"] = double(count);
}

// Find in project from start to end, results listed as they come.
void BM_FindInProject(benchmark::State& state) {
    TQuest quest(false);
    TProjectSearch search(quest.ws, *quest.windows);
    search.findEdit->setText(ToQt(kFind));
    for (auto _ : state) {
        search.Start();
        while (search.Running()) QCoreApplication::processEvents();
        benchmark::DoNotOptimize(search.ResultCount());
    }
    state.counters["results"] = double(search.ResultCount());
}

// grep -n -F over the files, its output read through a pipe (into
// /dev/null GNU grep would stop at the first hit); the lines it printed, and
// its CPU time added to `cpu`.
std::size_t Grep(double& cpu) {
    std::vector<std::string> args{"grep", "-n", "-F", "--", kFind};
    for (const auto& f : files) args.push_back(f.string());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The code page's bytes, matched as bytes.
    std::vector<std::string> envs{"LC_ALL=C", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "grep", &actions, nullptr, argv.data(), envp.data()) != 0) std::exit(2);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::size_t lines = 0;
    char buf[65536];
    for (ssize_t got; (got = ::read(out[0], buf, sizeof buf)) != 0;) {
        if (got < 0) std::exit(2);
        lines += std::size_t(std::count(buf, buf + got, '\n'));
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) std::exit(2);
    cpu += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return lines;
}

// The wall time is measured here, the child's CPU time reported beside
// ours (ratio.py adds it to the CPU time).
void BM_Grep(benchmark::State& state) {
    double cpu = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        lines = Grep(cpu);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["child_cpu_seconds"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["results"] = double(lines);
}

}  // namespace

BENCHMARK(BM_PlainSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grep)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FindInProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Outline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomGraphText)->Unit(benchmark::kMillisecond);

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
    {
        // The peers must find what ours finds.
        TQuest quest(false);
        TOutlinePanel outline(quest.ws, *quest.windows);
        outline.Refresh();
        const TQuestIndex& index = outline.Index();
        const TPlainIndex plain = PlainScan(*quest.ws.Projects()[0]);
        if (plain.rooms.size() != index.rooms.size() ||
            plain.rooms.size() + plain.functions.size() != index.declarations.size() ||
            plain.calls.size() != index.calls.size() || plain.warnings.size() != index.warnings.size()) {
            std::fprintf(stderr, "the outline and the full scan disagree\n");
            return 1;
        }
        TProjectSearch search(quest.ws, *quest.windows);
        search.findEdit->setText(ToQt(kFind));
        search.Start();
        while (search.Running()) QCoreApplication::processEvents();
        const std::vector<std::string> hits = PlainSearch(*quest.ws.Projects()[0], kFind);
        double cpu = 0;
        const std::size_t grepped = Grep(cpu);
        if (hits.size() != std::size_t(search.ResultCount()) || grepped != hits.size() ||
            ToQt(hits.back()) != search.ResultText(search.ResultCount() - 1)) {
            std::fprintf(stderr, "find in project, the plain search and grep disagree: %d, %zu, %zu\n",
                         search.ResultCount(), hits.size(), grepped);
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
