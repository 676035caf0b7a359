#pragma once
// The unsaved-text journal: recovery copies of module texts that differ from
// their files, so that a crash, a killed process or a power cut costs at most
// the last few seconds of typing. Plain C++, no Qt; JournalKeeper.h hooks it
// into the editor windows.
//
// Layout on disk, below the journal's root folder (in the user's application
// data folder):
//   <root>/<run>/lock           held locked (flock) by the running program
//   <root>/<run>/<hash>.recovery  one copy per project file and module name
// A run folder whose lock nobody holds belongs to a run that did not end
// cleanly: its copies are offered at the next start. A clean exit removes
// its own run folder. Whatever else lies in the journal's folder (links,
// pipes, folders and files of other names) is somebody else's: it is never
// followed, opened or removed, only listed.
//
// A copy is a small text header and the module's text exactly as its file
// would hold it (code page, CR LF after every line):
//   KESTRUNIDE recovery copy 1\n
//   project <n> <project file, host path>\n     (empty for a project never saved)
//   folder <n> <project folder, host path>\n
//   module <n> <module name, code page>\n
//   saved <n> <module name as the project file on disk lists it>\n  (only when known)
//   text <n>\n<n bytes of text>\n
//   end <checksum of everything before "end", 16 hex digits>\n
// so a copy cut short or damaged anywhere is recognised and never applied.
// Typing in a big module then appends patches to the copy instead of
// writing it whole again, each a record of its own:
//   patch <head> <tail> <n>\n<n bytes: lines, CR LF after each>\n
//   end <checksum of the record before "end">\n
// which keeps the first `head` and the last `tail` lines of the text so far
// and puts the record's lines between them. A record cut short or damaged
// ends the copy there: the text stands as the records before it left it,
// as it stood a few seconds before the crash.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// What a recovery copy belongs to.
struct TRecoveryKey {
    std::string projectFile;  // host path of the project file; empty for a project never saved
    std::string folder;       // host path of the project's folder
    std::string module;       // module name as the project file lists it, code page

    bool operator==(const TRecoveryKey&) const = default;
    auto operator<=>(const TRecoveryKey&) const = default;
};

// A copy's file contents and back. Decode fails with a message naming `path`
// when the bytes are not one whole, undamaged copy. `saved` is the module's
// name as the project file on disk lists it: a module renamed and not saved
// since is found under that name after a crash, for the project file read
// again knows no other.
std::string EncodeRecoveryCopy(const TRecoveryKey& key, std::string_view text, std::string_view saved = {});
struct TRecoveryCopy {
    TRecoveryKey key;
    std::string text;   // the module's text as its file would hold it
    std::string saved;  // the module's name in the project file on disk; empty when not known
};
TRecoveryCopy DecodeRecoveryCopy(std::string_view bytes, const std::filesystem::path& path);
// A patch record: of the text so far, the first `head` and last `tail` lines
// stay and `lines` (each followed by CR LF) come between them.
std::string EncodeRecoveryPatch(std::size_t head, std::size_t tail, std::string_view lines);

// The file name of a key's copy in a run folder.
std::string RecoveryFileName(const TRecoveryKey& key);

// Reads the copy in `path`: only a regular file is opened (never through a
// link, never waiting on a pipe or a device), and the text length its header
// claims is checked against the file's size before the text is read. Fails
// with a message naming `path`.
TRecoveryCopy ReadRecoveryCopy(const std::filesystem::path& path);

// The largest copy that is offered back: a larger one is reported and kept.
inline constexpr std::uint64_t kMaxRecoveryCopySize = std::uint64_t(1) << 30;

// The editor's document (UTF-8, lines ended by LF) as its module file would
// hold it: in the code page, a CR LF after every line, the trailing blanks cut
// from the lines the user edited (sorted line numbers), as the editor's own
// Lines() does.
std::string ModuleTextFromDocument(std::string_view utf8, const std::vector<long>& editedLines);

// A recovery copy found at start, left by a run that did not end cleanly.
struct TFoundCopy {
    std::filesystem::path file;         // where it lies
    std::optional<TRecoveryCopy> copy;  // nothing when damaged or cut short
    std::string error;                  // why it is unusable, when it is
};

// The folders and files of the journal. Not thread-safe: the writer thread
// uses it while the program runs, the start-up and the clean exit use it
// while no writer runs.
class TJournal {
public:
    explicit TJournal(std::filesystem::path root);
    ~TJournal();
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    // This run's folder (made, and locked, at the first write).
    const std::filesystem::path& RunFolder() const { return run_; }

    // Writes the copy of a key atomically (`saved` as EncodeRecoveryCopy
    // takes it); throws the file helpers' errors.
    void Write(const TRecoveryKey& key, std::string_view text, std::string_view saved = {});
    // Appends a patch record to the key's copy written by this run, and
    // waits until it is on disk; throws when there is no such copy.
    void Append(const TRecoveryKey& key, std::string_view record);
    // Removes the copy of a key, when there is one.
    void Remove(const TRecoveryKey& key);
    // The clean exit: this run's folder and all its copies go.
    void RemoveRun();

    // The copies of runs that ended without a clean exit, in the order of
    // their run folders. Their folders stay locked by us until
    // ReleaseEndedRuns, so a second program starting meanwhile leaves them be.
    std::vector<TFoundCopy> ClaimCopiesOfEndedRuns();
    // Deletes one claimed copy (the user restored it or declined it).
    void Discard(const TFoundCopy& found);
    // Unlocks the claimed run folders; those left without copies are removed.
    void ReleaseEndedRuns();
    // What the last claim found in the journal's folder that the program did
    // not write there: left alone, for the user to look at.
    const std::vector<std::filesystem::path>& Foreign() const { return foreign_; }

private:
    void OpenRun();

    std::filesystem::path root_;                                  // the journal's folder
    std::filesystem::path run_;                                   // this run's folder; empty until the first write
    int runLock_ = -1;                                            // descriptor holding this run's lock
    std::vector<std::pair<std::filesystem::path, int>> claimed_;  // ended runs' folders and their locks, held
    std::vector<std::filesystem::path> foreign_;                  // found by the last claim, not ours
};

// Writes and removes copies on a thread of its own, in the order asked, so
// that typing never waits for a disk. A write asked for while an older write
// of the same key still waits replaces it.
class TJournalWriter {
public:
    // The editor's text as taken on the user-interface thread: the cheap part
    // (a copy of its bytes); the conversion runs on the writer's thread.
    // A patch (`patch`) holds only the lines that changed since the last
    // copy of the key was asked for: the document's lines between the first
    // `head` and the last `tail`, `lines` of them, and the edited lines
    // counted from the first of them.
    struct TSnapshot {
        std::string document;           // UTF-8, lines ended by LF
        std::vector<long> editedLines;  // sorted
        bool patch = false;
        std::size_t head = 0, tail = 0, lines = 0;
        std::string saved;  // of a whole copy: the module's name in the project file on disk
        // `document` is the module's text as its file would hold it already
        // (a recovered text restored into its module): written as it is.
        bool fileText = false;
    };

    // `failed`, when given, is called on the writer's thread at the first
    // failure not yet taken, so that it can be reported without more typing.
    explicit TJournalWriter(TJournal& journal, std::function<void()> failed = {});
    // Finishes what was asked, then stops the thread.
    ~TJournalWriter();
    TJournalWriter(const TJournalWriter&) = delete;
    TJournalWriter& operator=(const TJournalWriter&) = delete;

    void Write(const TRecoveryKey& key, TSnapshot snapshot);
    void Remove(const TRecoveryKey& key);
    // Waits until everything asked so far is done.
    void Flush();
    // The message of the first failure since the last call; empty if none.
    std::string TakeError();
    // Whether the key's copy missed a write since its last whole copy: its
    // patches are dropped, and the next copy must be whole. Asking clears it.
    bool TakeBroken(const TRecoveryKey& key);

private:
    struct TJob {
        TRecoveryKey key;
        std::optional<TSnapshot> snapshot;  // nothing: remove the copy
    };
    void Run();

    TJournal& journal_;
    std::function<void()> failed_;
    std::mutex mutex_;
    std::condition_variable wake_;      // jobs came, or the writer should stop
    std::condition_variable idle_;      // the queue ran empty
    std::deque<TJob> jobs_;             // asked for, not yet started
    bool busy_ = false;                 // a job is running
    bool stop_ = false;                 // the destructor asked the thread to end
    std::string error_;                 // first failure not yet taken
    std::vector<TRecoveryKey> broken_;  // keys whose copy missed a write: no patch fits it
    std::thread thread_;                // last: starts when everything above exists
};

// A patch snapshot's lines as its record holds them.
std::string PatchText(const TJournalWriter::TSnapshot& patch);
