// The Enter key pressed and released in an editor window of the program's
// main window, with its tree and panels as the program shows them, and all
// the work the key sets off: Scintilla's new line, the vocabulary refresh on
// the release (the window's text taken into its module, the project
// rescanned, the tree sorted), the repaint, then what waits for typing to
// pause: the outline's refresh and the journal's copy (here run at once
// instead of after the pauses, as after an Enter the user pauses behind).
// Once in a main window holding a 10 MB module, once in one holding a tiny
// one; what the one costs over the other is what grows with the size of the
// module. CPU time is the whole process's: the journal writes on its own
// thread.
//
// Usage: enter_bench DATA_DIR [benchmark flags]

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "bench/BenchMain.h"
#include "platform/StringList.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// The program's main window opening a project file as its command line
// does; the main module's window in front, the caret in its middle.
struct TBench {
    TScriptedDialogs dialogs;
    TMainWindow main{&dialogs};
    TEditorWindow* window = nullptr;

    TBench(const std::string& projectFile, const std::string& stateFile) {
        main.CreatePropertiesDialog();
        main.SetStateFilePath(stateFile);
        main.show();
        while (main.RestorePending()) QApplication::processEvents();
        main.OpenFiles({projectFile});
        QApplication::processEvents();
        window = qobject_cast<TEditorWindow*>(main.EditorArea()->currentSubWindow());
        if (!window) {
            std::fprintf(stderr, "%s opened no editor window\n", projectFile.c_str());
            std::exit(1);
        }
        window->editor->setFocus();
        window->editor->setCursorPosition(window->editor->lines() / 2, 0);
        QApplication::processEvents();
        Enter();  // the first takes the text whole, as after every opening
    }
    ~TBench() {
        // Its text is the benchmark's: nothing to ask about, nothing to keep.
        for (TEditorWindow* w : main.Editors().Windows()) w->MarkKept();
        main.Journal().Flush();
    }

    // What follows a key once typing pauses, without the pauses.
    void AfterTyping() {
        if (main.Outline().RefreshPending()) main.Outline().Refresh();
        main.Journal().WriteChanges();
        main.Journal().Flush();
        QApplication::processEvents();
    }
    void Enter() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(window->editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(window->editor, &release);
        QApplication::processEvents();  // the repaint
        AfterTyping();
    }
};

// Our share of it alone: a line break inserted at the caret's line, then
// the main window's refresh and what follows it, with no key events and no
// repaint.
void BM_Refresh(benchmark::State& state, TBench* bench) {
    const int line = bench->window->editor->lines() / 2;
    for (auto _ : state) {
        bench->window->editor->insertAt(QStringLiteral("\n"), line, 0);
        bench->main.RefreshVocabulary(bench->window);
        bench->AfterTyping();
    }
}

// QScintilla alone, for scale: a bare editor holding the same text, a line
// break inserted in the middle. Told of changes before they are made, as
// ours is: told after, QScintilla counts the characters up to each change.
void BM_BareInsert(benchmark::State& state, const std::string* path) {
    QsciScintilla editor;
    editor.setUtf8(true);
    editor.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK,
                         QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE);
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
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = TakeDataDir(argc, argv);
    // The journal and the state file go to a folder of this run, not the user's.
    std::string home = (std::filesystem::temp_directory_path() / "enter-bench-XXXXXX").string();
    if (!::mkdtemp(home.data())) return 2;
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    int status = 0;
    {
        QApplication app(argc, argv);
        TBench big(dir + "/big.xml", home + "/big-last.xml");
        TBench tiny(dir + "/tiny.xml", home + "/tiny-last.xml");
        // Both must really refresh: the module follows the editor.
        const auto lines = [](TBench& b) { return b.window->Module()->lines.size(); };
        if (lines(big) != std::size_t(big.window->editor->lines()) ||
            lines(tiny) != std::size_t(tiny.window->editor->lines())) {
            std::fprintf(stderr, "Enter did not take the editor's text\n");
            status = 1;
        } else {
            for (auto [name, bench] : {std::pair{"module10mb", &big}, std::pair{"tiny", &tiny}}) {
                benchmark::RegisterBenchmark((std::string("BM_Enter/") + name).c_str(), BM_Enter, bench)
                    ->Unit(benchmark::kMicrosecond)
                    ->MeasureProcessCPUTime()
                    ->UseRealTime();
                benchmark::RegisterBenchmark((std::string("BM_Refresh/") + name).c_str(), BM_Refresh, bench)
                    ->Unit(benchmark::kMicrosecond)
                    ->MeasureProcessCPUTime()
                    ->UseRealTime();
            }
            static const std::string bigPath = dir + "/module10mb.pua";
            benchmark::RegisterBenchmark("BM_BareInsert/module10mb", BM_BareInsert, &bigPath)
                ->Unit(benchmark::kMicrosecond);
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
    }
    std::filesystem::remove_all(home);
    return status;
}
