// Replace All over a 10 MB module with a million hits, pressed in the replace
// dialog of an offscreen editor window as the user would, until the window
// has repainted; beside a bare QScintilla in the same process making the same
// replacements in the same text (the new text made in one pass, put in as one
// replacement) until it has repainted, and sed making them in the file.
//
// Usage: replace_all_bench DATA_DIR [benchmark flags]

#include <Qsci/qscilexerlua.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QMdiArea>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "editor/EditorWindows.h"
#include "find/FindReplace.h"
#include "highlight/SynGeneralLexer.h"
#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "platform/StringList.h"
#include "tests/support/ScriptedDialogs.h"
#include "workspace/Workspace.h"

extern char** environ;

namespace {

std::string dataDir;
const std::string_view kFind = "кот"_cp;
const std::string_view kReplace = "кошка"_cp;

std::string Input() { return dataDir + "/module10mb.pua"; }
std::string SedOutput() { return dataDir + "/sed-out.pua"; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "missing input %s (run gen.py)\n", path.c_str());
        std::exit(2);
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The main window's part in find and replace: a current project with the
// module open in its window, and the dialogs.
struct TBench {
    QWidget mainWindow;
    QMdiArea area;
    TWorkspace ws;
    TScriptedDialogs dialogs;
    TSynGeneralSyn syn;
    std::unique_ptr<TEditorWindows> windows;
    std::unique_ptr<TFindReplace> find;
    TEditorWindow* window = nullptr;

    explicit TBench(const TStringList& lines) {
        TEditorContext c;
        c.workspace = &ws;
        c.dialogs = &dialogs;
        c.makeLexer = [this](QsciScintilla* e) -> QsciLexer* { return new TSynGeneralLexer(syn, e); };
        windows = std::make_unique<TEditorWindows>(&area, c);
        find = std::make_unique<TFindReplace>(ws, *windows, dialogs, &mainWindow);
        area.resize(1000, 700);
        area.show();
        const int number = ws.AddProject({}).number;
        const std::string name = std::string("модуль.pua"_cp);
        ws.AddFile(number, TGroup::Main, name, lines);
        ws.SetCurrent(number);
        windows->OpenModule(name, number);
        window = windows->FindEditorWindow(name, number, false);
        find->replaceDialog->SetFindText(ToQt(kFind));
        find->replaceDialog->SetReplaceText(ToQt(kReplace));
        find->replaceDialog->replaceAll = true;
    }
    ~TBench() {
        find.reset();
        for (auto* sub : area.subWindowList()) delete sub;
    }

    void Load(const TStringList& lines) {
        window->editor->SetLines(lines);
        window->MarkKept();
        QApplication::processEvents();
    }
    void ReplaceAll() { find->ReplaceFromDialog(*find->replaceDialog); }
};

std::string Hex(std::string_view bytes) {
    std::string out;
    char buf[8];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "\\x%02x", c);
        out += buf;
    }
    return out;
}

// sed on the input file, its output to a file, in the C locale so that it
// works on the code page's bytes.
void RunSed() {
    static const std::string script = "s/" + Hex(kFind) + "/" + Hex(kReplace) + "/g";
    static std::vector<std::string> env = [] {
        std::vector<std::string> e;
        for (char** p = environ; *p; ++p)
            if (std::string_view(*p).rfind("LC_", 0) != 0 && std::string_view(*p).rfind("LANG=", 0) != 0)
                e.push_back(*p);
        e.push_back("LC_ALL=C");
        return e;
    }();
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string in = Input();
    char sed[] = "sed", e[] = "-e";
    char* argv[] = {sed, e, const_cast<char*>(script.c_str()), in.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, SedOutput().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    const int rc = posix_spawnp(&pid, "sed", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sed failed\n");
        std::exit(2);
    }
}

void BM_ReplaceAll(benchmark::State& state, TBench* bench, const TStringList* lines) {
    for (auto _ : state) {
        state.PauseTiming();
        bench->Load(*lines);
        state.ResumeTiming();
        bench->ReplaceAll();
        QApplication::processEvents();  // until repainted
    }
}

// The peer in the process: a QScintilla editor of the same size, no lexer,
// the same text.
struct TBare {
    QsciScintilla editor;
    std::string utf8;
    // With QScintilla's Lua lexer, and the caret taken to the last
    // replacement as ours does: the same highlighting of the same screen.
    const bool highlighted;

    TBare(const TStringList& lines, bool highlighted)
        : utf8(codepage::ToUtf8(JoinLinesLf(lines))), highlighted(highlighted) {
        editor.setUtf8(true);
        if (highlighted) editor.setLexer(new QsciLexerLua(&editor));
        editor.resize(1000, 700);
        editor.show();
    }
    static std::string JoinLinesLf(const TStringList& lines) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i) text += '\n';
            text += lines[i];
        }
        return text;
    }
    void Load() {
        editor.SendScintilla(QsciScintilla::SCI_SETTEXT, 0UL, utf8.c_str());
        editor.SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
        QApplication::processEvents();
    }
    // The replaced text made in one pass over the document, then put in
    // place as one replacement: every single change of a 10 MB document costs
    // QScintilla tens of milliseconds, so a million of them is no peer.
    void ReplaceAll() {
        static const std::string find = codepage::ToUtf8(std::string(kFind));
        static const std::string replace = codepage::ToUtf8(std::string(kReplace));
        const long length = editor.SendScintilla(QsciScintilla::SCI_GETLENGTH);
        const char* doc = reinterpret_cast<const char*>(editor.SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER));
        const std::string_view text(doc, std::size_t(length));
        std::string out;
        out.reserve(text.size() + text.size() / 4);
        std::size_t from = 0, lastHitEnd = 0;
        for (std::size_t hit; (hit = text.find(find, from)) != std::string_view::npos; from = hit + find.size()) {
            out.append(text.data() + from, hit - from);
            out += replace;
            lastHitEnd = out.size();
        }
        out.append(text.data() + from, text.size() - from);
        editor.SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, 0L, length);
        editor.SendScintilla(QsciScintilla::SCI_REPLACETARGET, out.size(), out.c_str());
        if (highlighted) editor.SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(lastHitEnd));
        QApplication::processEvents();  // until repainted
    }
};

void BM_QScintilla(benchmark::State& state, TBare* bare) {
    for (auto _ : state) {
        state.PauseTiming();
        bare->Load();
        state.ResumeTiming();
        bare->ReplaceAll();
    }
}

void BM_sed(benchmark::State& state) {
    for (auto _ : state) RunSed();
}

}  // namespace

int main(int argc, char** argv) {
    dataDir = TakeDataDir(argc, argv);
    QApplication app(argc, argv);

    const TStringList lines = LoadLinesFromFile(Input());
    TBench bench(lines);

    // Both sides must do the same work: compare their results once.
    bench.Load(lines);
    bench.ReplaceAll();
    RunSed();
    if (JoinLines(bench.window->editor->Lines()) != ReadFile(SedOutput()) || bench.dialogs.beeps != 1) {
        std::fprintf(stderr, "Replace All and sed disagree\n");
        return 1;
    }
    TBare bare(lines, false);
    TBare lua(lines, true);
    bare.Load();
    bare.ReplaceAll();
    const QByteArray peer = bare.editor.text().toUtf8();
    if (codepage::FromUtf8(std::string_view(peer.constData(), std::size_t(peer.size()))) !=
        TBare::JoinLinesLf(bench.window->editor->Lines())) {
        std::fprintf(stderr, "Replace All and the bare QScintilla disagree\n");
        return 1;
    }

    benchmark::RegisterBenchmark("BM_ReplaceAll/module10mb", BM_ReplaceAll, &bench, &lines)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_QScintilla/module10mb", BM_QScintilla, &bare)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_QScintillaLua/module10mb", BM_QScintilla, &lua)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_sed/module10mb", BM_sed)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
