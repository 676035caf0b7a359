// The unsaved-text journal's copy of a 10 MB module beside writing the same
// bytes with one write call, in the same run:
//   BM_JournalSnapshot  what the user-interface thread does (typing waits for it)
//   BM_JournalWrite     the whole copy: snapshot, conversion, atomic write
//   BM_write            open, one write of the module file's bytes, close
//
// Usage: journal_bench DATA_DIR [benchmark flags]

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchMain.h"
#include "journal/Journal.h"
#include "journal/JournalKeeper.h"
#include "editor/SynEdit.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/StringList.h"

namespace fs = std::filesystem;

namespace {

std::string dataDir;
const TRecoveryKey kKey{"/home/u/квест.xml", "/home/u/", std::string("модуль.pua"_cp)};

void BM_JournalSnapshot(benchmark::State& state, const TSynEdit* editor) {
    for (auto _ : state) {
        auto snapshot = SnapshotOf(*editor);
        benchmark::DoNotOptimize(snapshot.document.data());
    }
}

void BM_JournalWrite(benchmark::State& state, const TSynEdit* editor, TJournal* journal) {
    for (auto _ : state) {
        auto snapshot = SnapshotOf(*editor);
        journal->Write(kKey, ModuleTextFromDocument(snapshot.document, snapshot.editedLines));
    }
}

void BM_write(benchmark::State& state, const std::string* bytes) {
    const std::string path = dataDir + "/write-out.pua";
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes->data(), bytes->size()) != ssize_t(bytes->size()) || ::close(fd) != 0) {
            std::fprintf(stderr, "write failed\n");
            std::exit(2);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    dataDir = TakeDataDir(argc, argv);
    QApplication app(argc, argv);

    const std::string bytes = ReadWholeFile(dataDir + "/module10mb.pua");
    TSynEdit editor;
    editor.SetLines(SplitLines(bytes));
    // A few lines typed on, as the journal sees them in use.
    for (int line : {0, 1000, 50000}) {
        editor.setCursorPosition(line, 0);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ж"));
        QApplication::sendEvent(&editor, &press);
    }
    const std::string expected = JoinLines(editor.Lines());

    const fs::path root = fs::path(dataDir) / "journal-root";
    fs::remove_all(root);
    TJournal journal(root);

    // Both sides write the same bytes: compare the copy's text once.
    auto snapshot = SnapshotOf(editor);
    journal.Write(kKey, ModuleTextFromDocument(snapshot.document, snapshot.editedLines));
    const fs::path copy = journal.RunFolder() / RecoveryFileName(kKey);
    if (DecodeRecoveryCopy(ReadWholeFile(copy), copy).text != expected) {
        std::fprintf(stderr, "the journal's copy differs from the editor's text\n");
        return 1;
    }

    benchmark::RegisterBenchmark("BM_JournalSnapshot/module10mb", BM_JournalSnapshot, &editor)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_JournalWrite/module10mb", BM_JournalWrite, &editor, &journal)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_write/module10mb", BM_write, &expected)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    journal.RemoveRun();
    fs::remove_all(root);
    return 0;
}
