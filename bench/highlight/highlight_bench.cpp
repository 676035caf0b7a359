// Highlighting speed: our lexer against QScintilla's own Lua lexer styling the
// same whole document in an offscreen editor, and the time and memory of
// opening a 100,000-line module and going to its last line (ours through
// the program's own opening of a module in its editor window, the peer a
// bare QScintilla with its Lua lexer given the text).
//
// Usage: highlight_bench DATA_DIR [benchmark flags]

#include <Qsci/qscilexerlua.h>
#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiArea>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "bench/BenchMain.h"
#include "editor/EditorWindows.h"
#include "highlight/SynGeneralLexer.h"
#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "platform/StringList.h"
#include "tests/support/ScriptedDialogs.h"
#include "workspace/Workspace.h"

namespace {

using Sci = QsciScintillaBase;

// Set once by main before any benchmark runs; every input file is looked up in it.
std::string dataDir;

// Reads the named file whole, in binary so no byte is changed, and exits with status 2 when it
// cannot be opened.
std::string ReadFile(const std::string& name) {
    std::ifstream in(dataDir + "/" + name, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "missing input %s/%s (run gen.py)\n", dataDir.c_str(), name.c_str());
        std::exit(2);
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The vocabulary the program starts with, plus a few declared names.
TSynGeneralSyn& Highlighter() {
    static TSynGeneralSyn syn;
    // The lambda runs once, at the first call, so later calls return the same highlighter without
    // adding its keywords again.
    static const bool filled = [] {
        for (const char* w : {"ABS",        "ACOS",       "ASIN",         "ASSERT",
                              "ATAN",       "ATAN2",      "BTN",          "BTNL",
                              "BYTE",       "CEIL",       "CFILE",        "CHAR",
                              "CLOCK",      "CLOSE",      "CLS",          "COLLECTGARBAGE",
                              "CONTACT",    "COROUTINE",  "COS",          "CREATE",
                              "DATE",       "DEG",        "DFILE",        "DIFFTIME",
                              "DOFILE",     "DUMP",       "ERROR",        "EXECUTE",
                              "EXIT",       "EXP",        "FILE",         "FIND",
                              "FLOOR",      "FLUSH",      "FOREACH",      "FOREACHI",
                              "FORMAT",     "FREXP",      "GCINFO",       "GET",
                              "GETENV",     "GETFENV",    "GETMETATABLE", "GETN",
                              "GFIND",      "GSUB",       "INCLUDE",      "INPUT",
                              "INSERT",     "IO",         "IPAIRS",       "LDEXP",
                              "LEN",        "LINES",      "LOADFILE",     "LOADLIB",
                              "LOADSTRING", "LOG",        "LOG10",        "LOWER",
                              "LOWERCASER", "MATH",       "MAX",          "MIN",
                              "MOD",        "NEXT",       "OPEN",         "OS",
                              "OUTPUT",     "P",          "PAIRS",        "PCALL",
                              "PLN",        "POW",        "PROC",         "RAD",
                              "RANDOM",     "RANDOMSEED", "RAWEQUAL",     "RAWGET",
                              "RAWSET",     "READ",       "REMOVE",       "RENAME",
                              "REP",        "REQUIRE",    "RESUME",       "SEEK",
                              "SET",        "SETFENV",    "SETLOCALE",    "SETMETATABLE",
                              "SETN",       "SIN",        "SORT",         "SQRT",
                              "STATUS",     "STRING",     "SUB",          "TABLE",
                              "TAN",        "TIME",       "TMPFILE",      "TMPNAME",
                              "TONUMBER",   "TOSTRING",   "TYPE",         "UNPACK",
                              "UPPER",      "UPPERCASER", "WRAP",         "WRITE",
                              "XPCALL",     "YIELD"})
            syn.AddKeyword(w);
        // Two thousand extra names, "room_1" to "room_2000", make the keyword list much longer
        // than the built-in one.
        for (int i = 1; i <= 2000; ++i) syn.AddKeyword("room_" + std::to_string(i));
        syn.AddKeyword(std::string("кухня"_cp));
        return true;
    }();
    (void)filled;
    return syn;
}

using LexerMaker = std::function<QsciLexer*(QObject*)>;

// Every lexer of ours made here reads the one shared highlighter, so each keeps the same keyword
// list.
QsciLexer* MakeOurs(QObject* parent) { return new TSynGeneralLexer(Highlighter(), parent); }
QsciLexer* MakeLua(QObject* parent) { return new QsciLexerLua(parent); }

// Styles the whole of a module, loaded afresh into the editor every time so
// that neither lexer finds line states of a previous run.
void BM_Style(benchmark::State& state, const std::string& file, LexerMaker make) {
    // Converted once before the loop, so only the setting and styling of the text are repeated.
    const std::string utf8 = codepage::ToUtf8(ReadFile(file));
    QsciScintilla ed;
    ed.setUtf8(true);
    // With undo collection off, setting the whole text again at each iteration does not pile up
    // undo history.
    ed.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
    ed.setLexer(make(&ed));
    for (auto _ : state) {
        // Setting the text is left out of the time, so each iteration measures only the styling.
        state.PauseTiming();
        ed.SendScintilla(Sci::SCI_SETTEXT, 0UL, utf8.c_str());
        state.ResumeTiming();
        // Styles the document from position 0 to -1, the end, in one pass.
        ed.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    }
    // The bytes of the UTF-8 text count once per iteration, so the report shows a styling rate,
    // such as 10 MB styled 20 times giving 200 MB.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(utf8.size()));
}

// Returns the number after "Field:" in the process's status file, which that file gives in kB, or
// 0 when no line starts with that field.
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

// Resets the peak resident size to the current one, where the kernel allows.
bool ResetPeak() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// Opens the module with QScintilla alone: the text into the editor, undo
// history emptied, then to the last line, painted.
void BM_OpenQsci(benchmark::State& state, LexerMaker make) {
    const std::string module = ReadFile("lines100k.pua");
    // Only the last iteration's value survives the loop; it stays 0 when the peak could never be
    // reset.
    double peakPerByte = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The resident size before the opening is the base the peak is measured from.
        const long before = StatusKb("VmRSS");
        const bool peakKnown = ResetPeak();
        state.ResumeTiming();

        auto ed = std::make_unique<QsciScintilla>();
        ed->setUtf8(true);
        ed->setLexer(make(ed.get()));
        ed->resize(1000, 700);
        ed->show();
        ed->setText(ToQt(module));
        ed->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
        const int last = ed->lines() - 1;
        ed->setCursorPosition(last, 0);
        ed->ensureLineVisible(last);
        ed->viewport()->repaint();

        state.PauseTiming();
        // The growth of the peak, turned from kB into bytes, per byte of module text: a peak
        // 50,000 kB above the base for a 10,000,000-byte module gives 5.12.
        if (peakKnown) peakPerByte = double(StatusKb("VmHWM") - before) * 1024.0 / double(module.size());
        // Destroying the editor and handling its pending events are left out of the time, so the
        // next iteration starts from a similar base.
        ed.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["peak_bytes_per_text_byte"] = peakPerByte;
    state.counters["text_bytes"] = double(module.size());
}

// Opens the module as the program does: a project holding it (its text
// read before), the module opened in its editor window by the program's own
// opening, maximised, then to the last line, painted.
void BM_OpenProgram(benchmark::State& state) {
    // The area, workspace and windows are built once, before the loop; each iteration only opens
    // the module and closes its window.
    QMdiArea area;
    TWorkspace ws;
    TScriptedDialogs dialogs;
    TEditorContext context;
    context.workspace = &ws;
    context.dialogs = &dialogs;
    // The editor windows get our lexer, the one BM_OpenQsci compares against the Lua lexer.
    context.makeLexer = [](QsciScintilla* e) -> QsciLexer* { return MakeOurs(e); };
    TEditorWindows windows(&area, context);
    area.resize(1000, 700);
    area.show();
    const std::int32_t number = ws.AddProject({}).number;
    const std::string name = "lines100k.pua";
    // The module's lines are read into the project here, outside the timing, so the iterations do
    // not measure reading the file.
    ws.AddFile(number, TGroup::Main, name, LoadLinesFromFile(dataDir + "/" + name));
    ws.SetCurrent(number);
    // The file's raw size in bytes, the base of the per-byte peak, as in BM_OpenQsci.
    const double bytes = double(ReadFile(name).size());
    double peakPerByte = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long before = StatusKb("VmRSS");
        const bool peakKnown = ResetPeak();
        state.ResumeTiming();

        windows.OpenModule(name, number);
        // Passing false looks up the window that OpenModule just opened and does not create
        // another.
        TEditorWindow* w = windows.FindEditorWindow(name, number, false);
        w->showMaximized();
        const int last = w->editor->lines() - 1;
        w->editor->SetCaretXY(last, 0);
        w->editor->ensureLineVisible(last);
        w->editor->viewport()->repaint();

        state.PauseTiming();
        // The same per-byte peak as in BM_OpenQsci, reckoned against the raw file's size.
        if (peakKnown) peakPerByte = double(StatusKb("VmHWM") - before) * 1024.0 / bytes;
        // Deleting the window ends this iteration's opening, so the next OpenModule opens the
        // module again.
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["peak_bytes_per_text_byte"] = peakPerByte;
    state.counters["text_bytes"] = bytes;
}

}  // namespace

int main(int argc, char** argv) {
    // Taken first, so that the data folder is removed from the arguments and the offscreen
    // platform is set before QApplication reads them.
    dataDir = TakeDataDir(argc, argv);
    QApplication app(argc, argv);

    benchmark::RegisterBenchmark("BM_OpenOurs/lines100k", BM_OpenProgram)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OpenQsciLexerLua/lines100k", BM_OpenQsci, LexerMaker(MakeLua))
        ->Unit(benchmark::kMillisecond);
    for (const char* file : {"module10mb.pua", "prose.pua"}) {
        // The name up to its first dot labels both runs of a file: "module10mb.pua" gives
        // "BM_ours/module10mb" and "BM_QsciLexerLua/module10mb".
        const std::string tag = std::string(file).substr(0, std::string(file).find('.'));
        benchmark::RegisterBenchmark(("BM_ours/" + tag).c_str(), BM_Style, std::string(file), LexerMaker(MakeOurs))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_QsciLexerLua/" + tag).c_str(), BM_Style, std::string(file),
                                     LexerMaker(MakeLua))
            ->Unit(benchmark::kMillisecond);
    }
    // Registration comes first so that the flags parsed here can select and shape the registered
    // benchmarks.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
