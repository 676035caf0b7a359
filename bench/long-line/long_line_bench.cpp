// A module of three lines, the middle one 512 KB long: opened, End on the
// long line, then five steps left, each painted. Ours is the program's editor
// window (which keeps every line's layout for such a text); the peer a bare
// QScintilla with its default layout cache, which lays the whole line out
// again at every caret move.

#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiArea>
#include <memory>

#include "bench/BenchMain.h"
#include "editor/EditorWindows.h"
#include "highlight/SynGeneralLexer.h"
#include "platform/CodePageQt.h"
#include "tests/support/ScriptedDialogs.h"
#include "workspace/Workspace.h"

namespace {

using Sci = QsciScintillaBase;

TStringList Module() {
    std::string line;
    const char* words[] = {"local ", "x ", "= ", "btn(\"k\", 'x') ", "-- c ", "12 "};
    for (int k = 0; line.size() < 512 * 1024; ++k) line += words[k % 6];
    return {"p('a')", line, "end"};
}

// One step: a command, then painted, and what it queued handled.
void Step(QsciScintilla* e, int command) {
    if (command) e->SendScintilla(command);
    e->viewport()->repaint();
    QApplication::processEvents();
}

void Walk(QsciScintilla* e) {
    e->SendScintilla(Sci::SCI_GOTOLINE, 1);
    Step(e, Sci::SCI_LINEEND);
    for (int k = 0; k < 5; ++k) Step(e, Sci::SCI_CHARLEFT);
}

void BM_LongLineOurs(benchmark::State& state) {
    QMdiArea area;
    TWorkspace ws;
    TScriptedDialogs dialogs;
    TSynGeneralSyn syn;
    TEditorContext context;
    context.workspace = &ws;
    context.dialogs = &dialogs;
    context.makeLexer = [&](QsciScintilla* e) -> QsciLexer* { return new TSynGeneralLexer(syn, e); };
    TEditorWindows windows(&area, context);
    area.resize(1000, 700);
    area.show();
    const std::int32_t number = ws.AddProject({}).number;
    ws.AddFile(number, TGroup::Main, "long.pua", Module());
    for (auto _ : state) {
        windows.OpenModule("long.pua", number);
        TEditorWindow* w = windows.FindEditorWindow("long.pua", number, false);
        w->showMaximized();
        Step(w->editor, 0);
        Walk(w->editor);
        state.PauseTiming();
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_LongLineBare(benchmark::State& state) {
    std::string text;
    for (const std::string& line : Module()) text += line + "\n";
    for (auto _ : state) {
        auto e = std::make_unique<QsciScintilla>();
        e->setUtf8(true);
        e->resize(1000, 700);
        e->show();
        e->SendScintilla(Sci::SCI_SETTEXT, text.c_str());
        Step(e.get(), 0);
        Walk(e.get());
        state.PauseTiming();
        e.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    TakeDataDir(argc, argv);
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_LongLineOurs", BM_LongLineOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LongLineBare", BM_LongLineBare)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
