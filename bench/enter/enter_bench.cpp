// The Enter key pressed and released in an editor window, as the user does
// it: Scintilla's new line, the vocabulary refresh on the release (the
// window's text taken into its module, the project rescanned, the
// tree sorted) and the repaint. Once in a window holding a 10 MB module, once
// in a window holding a tiny one; what the one costs over the other is what
// grows with the size of the module.
//
// Usage: enter_bench DATA_DIR [benchmark flags]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchMain.h"
#include "editor/EditorWindows.h"
#include "highlight/SynGeneralLexer.h"
#include "completion/Vocabulary.h"
#include "tests/support/ScriptedDialogs.h"
#include "platform/StringList.h"
#include "workspace/Workspace.h"

namespace {

// A main window's share in Enter: one project holding the module, its window
// open and maximised, the vocabulary refreshed on Enter.
struct TBench {
    QMdiArea area;
    TWorkspace ws;
    TScriptedDialogs dialogs;
    TSynGeneralSyn syn;
    TVocabulary vocabulary{syn, ws};
    TStringList baseitems, baseinserts, basekeywords;
    std::unique_ptr<TEditorWindows> windows;
    TEditorWindow* window = nullptr;

    explicit TBench(const std::string& path) {
        vocabulary.LoadFixedVocabulary();
        baseitems = vocabulary.Items();
        baseinserts = vocabulary.Inserts();
        basekeywords = syn.KeywordList();
        TEditorContext c;
        c.workspace = &ws;
        c.dialogs = &dialogs;
        c.makeLexer = [this](QsciScintilla* e) -> QsciLexer* { return new TSynGeneralLexer(syn, e); };
        c.refreshVocabulary = [this](TEditorWindow* w) {
            vocabulary.RefreshVocabulary(w, baseitems, baseinserts, basekeywords);
        };
        windows = std::make_unique<TEditorWindows>(&area, c);
        area.resize(1000, 700);
        area.show();

        TProjectInfo info;
        info.title = "bench";
        const std::int32_t number = ws.AddProject(info).number;
        const std::string name = "main.pua";
        TStringList lines = LoadLinesFromFile(path);
        vocabulary.ParseModuleText(lines);
        ws.AddFile(number, TGroup::Main, name, std::move(lines));
        ws.SetCurrent(number);
        windows->OpenModule(name, number);
        window = windows->FindEditorWindow(name, number, false);
        window->showMaximized();
        window->editor->setFocus();
        window->editor->setCursorPosition(window->editor->lines() / 2, 0);
        QApplication::processEvents();
        Enter();  // the first takes the text whole, as after every opening
    }
    ~TBench() {
        for (auto* sub : area.subWindowList()) delete sub;
    }

    void Enter() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(window->editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(window->editor, &release);
        QApplication::processEvents();  // the repaint
    }
};

// Our share of it alone: a line break inserted at the caret's line, then
// the refresh, with no key events and no repaint.
void BM_Refresh(benchmark::State& state, TBench* bench) {
    const int line = bench->window->editor->lines() / 2;
    for (auto _ : state) {
        bench->window->editor->insertAt(QStringLiteral("\n"), line, 0);
        bench->vocabulary.RefreshVocabulary(bench->window, bench->baseitems, bench->baseinserts, bench->basekeywords);
    }
    state.counters["lines_read"] = double(bench->vocabulary.LinesRead());
}

// QScintilla alone, for scale: a bare editor holding the same text, a line
// break inserted in the middle. Told of changes before they are made, as
// ours is: told after, QScintilla counts the characters up to each change.
void BM_BareInsert(benchmark::State& state, const std::string* path) {
    QsciScintilla editor;
    editor.setUtf8(true);
    editor.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE);
    editor.resize(1000, 700);
    editor.show();
    const TStringList lines = LoadLinesFromFile(*path);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    editor.setText(QString::fromLocal8Bit(text.c_str()));
    QApplication::processEvents();
    const int line = editor.lines() / 2;
    for (auto _ : state) editor.insertAt(QStringLiteral("\n"), line, 0);
}

void BM_Enter(benchmark::State& state, TBench* bench) {
    for (auto _ : state) bench->Enter();
    state.counters["entries"] = double(bench->vocabulary.Items().size());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = TakeDataDir(argc, argv);
    QApplication app(argc, argv);
    TBench big(dir + "/module10mb.pua");
    TBench tiny(dir + "/tiny.pua");
    // Both must really refresh: the module follows the editor.
    const auto lines = [](TBench& b) { return b.window->Module()->lines.size(); };
    if (lines(big) != std::size_t(big.window->editor->lines()) || lines(tiny) != std::size_t(tiny.window->editor->lines())) {
        std::fprintf(stderr, "Enter did not take the editor's text\n");
        return 1;
    }
    benchmark::RegisterBenchmark("BM_Enter/module10mb", BM_Enter, &big)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Enter/tiny", BM_Enter, &tiny)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Refresh/module10mb", BM_Refresh, &big)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Refresh/tiny", BM_Refresh, &tiny)->Unit(benchmark::kMicrosecond);
    static const std::string bigPath = dir + "/module10mb.pua";
    benchmark::RegisterBenchmark("BM_BareInsert/module10mb", BM_BareInsert, &bigPath)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
