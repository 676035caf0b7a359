// The unsaved-text journal's copy of a 10 MB module beside writing the same
// bytes plainly, in the same run:
//   BM_JournalSnapshot  what the user-interface thread does (typing waits for it)
//   BM_JournalWrite     the whole copy: snapshot, conversion, atomic write
//   BM_WriteSynced      the copy's bytes written as the journal writes them:
//                       a temporary file, fsync, rename, the folder synced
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
#include "editor/SynEdit.h"
#include "journal/Journal.h"
#include "journal/JournalKeeper.h"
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

// What the journal's write comes to without the conversion: the bytes of
// its copy made durable under their name the plain way.
void BM_WriteSynced(benchmark::State& state, const std::string* bytes) {
    const std::string path = dataDir + "/synced-out.pua", temp = path + ".tmp";
    const auto check = [](bool ok) {
        if (!ok) {
            std::perror("synced write");
            std::exit(2);
        }
    };
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        check(fd >= 0);
        check(::write(fd, bytes->data(), bytes->size()) == ssize_t(bytes->size()));
        check(::fsync(fd) == 0 && ::close(fd) == 0);
        check(::rename(temp.c_str(), path.c_str()) == 0);
        const int dir = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        check(dir >= 0 && ::fsync(dir) == 0 && ::close(dir) == 0);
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
    const std::string copyBytes = ReadWholeFile(copy);
    if (DecodeRecoveryCopy(copyBytes, copy).text != expected) {
        std::fprintf(stderr, "the journal's copy differs from the editor's text\n");
        return 1;
    }

    benchmark::RegisterBenchmark("BM_JournalSnapshot/module10mb", BM_JournalSnapshot, &editor)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_JournalWrite/module10mb", BM_JournalWrite, &editor, &journal)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WriteSynced/module10mb", BM_WriteSynced, &copyBytes)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_write/module10mb", BM_write, &expected)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    journal.RemoveRun();
    fs::remove_all(root);
    fs::remove(dataDir + "/synced-out.pua");
    fs::remove(dataDir + "/write-out.pua");
    return 0;
}
