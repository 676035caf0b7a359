#pragma once
// The local history: the bytes a save, a reload or a deletion is about to
// lose, kept in the user's data folder so that any earlier text of a module
// (or of the project file, or of a content file's target) can be looked at
// and brought back. Plain C++ over libgit2; HistoryDialog.h shows it.
//
// Layout on disk, below the history's root folder (beside the journal):
//   <root>/<16 hex digits>.git   one bare git repository per project, named
//                                by a hash of the project file's canonical
//                                path (the path itself is in its config,
//                                "kestrun.project", and checked at opening)
//   refs/kestrun/<hex of the file's name, code page>
//                                one ref per file of the project: a chain of
//                                commits, the newest at the ref, one per
//                                version kept
// A commit's tree holds the kept bytes as the blob "text" (no entry at all
// for the mark of a file that did not exist yet); its time is when the
// bytes were replaced, its message names the event and the file:
//   save\n\nname <hex>\nsize <n>\n
// so `git log refs/kestrun/...` and `git show <commit>:text` read it too.
// Blobs are shared by content (a text kept twice, in any file, is stored
// once), zlib-compressed, and checked against their hash when read back.
// Maintain() drops what the limits allow and packs the rest with deltas.
//
// A version holds the text as it stood until its time: the history keeps
// what is replaced, the newest text is the file itself. Nothing here throws
// to the caller: a history that cannot be used says so in its results and
// never stands in the way of the save that called it. A save hands the
// file it is about to replace to KeepFile, which holds its bytes and keeps
// them on the history's own thread; every other call waits for what is
// queued, so it sees every keep asked for before it.

// How the program uses it (one THistory for the program's life, its root
// <AppDataLocation>/history beside the journal's <AppDataLocation>/journal,
// its options ReadHistoryOptions(root / "history.ini"); `project` is
// HistoryProjectKey(project file), names are the project file's names of
// its files, in the code page):
//   before WriteFileAtomic(path, …) of a module, the project file or a
//   content file's target (also after "Да" to replacing another program's
//   text):                          KeepFile(project, name, path, Save or Replace, now)
//   a module removed from the project:  KeepLater(project, name, its text, Delete, now)
//   reading again a module changed on disk, the program's text differing
//   from the saved one:             KeepLater(project, name, that text, Reload, now)
//   a module renamed:               FollowRename(project, old, new)
//   at the project's opening:      MaintainLater(project, now) (the age limit;
//                                   packing is done by the thread as it goes)
//   after each of these:            TakeWarning() → say it once when there is one
// A KeptOnce status says the file is too big for more than one version.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Why bytes are kept.
enum class THistoryEvent {
    Save,     // the program writes the file over the text it had
    Replace,  // the program writes over another program's text, after asking
    Reload,   // the program's unsaved text gives way to the file read again
    Delete,   // the file leaves the project: its last text
    Create    // the program is about to write a file that did not exist: no bytes
};

// The word an event is stored under ("save", "replace", …) and back.
std::string_view EventWord(THistoryEvent event);
std::optional<THistoryEvent> EventFromWord(std::string_view word);

// Seconds since the epoch, UTC.
using THistoryTime = std::int64_t;

struct THistoryOptions {
    THistoryTime maxAge = 30 * 24 * 3600;           // older versions go …
    std::uint64_t maxTotal = 500ull * 1024 * 1024;  // … and the oldest while the texts take more
    std::uint64_t bigFile = 50ull * 1024 * 1024;    // a file larger is kept once: its newest version
    std::size_t looseBeforePack = 256;              // objects written before Maintain packs them
};

// Reads the settings file (history.ini in the history's root folder, beside
// the repositories): "days = 30", "megabytes = 500", "big-megabytes = 50" lines (# starts
// a comment) over the defaults; a missing file gives the defaults, a line it
// does not understand is skipped.
THistoryOptions ReadHistoryOptions(const std::filesystem::path& file);

// What Keep did.
enum class TKeepStatus {
    Kept,         // a new version
    AlreadyKept,  // the newest version held the same bytes: its time moved on
    KeptOnce,     // too big for more than one version: this one replaced the older ones
    Off           // not kept: the history cannot be used (see message)
};
struct TKeepResult {
    TKeepStatus status = TKeepStatus::Off;
    std::string message;  // why it is off, in the code page
    bool Ok() const { return status != TKeepStatus::Off; }
};

// One kept version of a file.
struct THistoryVersion {
    std::string id;    // the commit, 40 hex digits
    std::string name;  // the file's name when it was kept
    THistoryTime time = 0;
    THistoryEvent event = THistoryEvent::Save;
    std::uint64_t size = 0;  // of the text
    bool exists = true;      // false for the mark of a file not yet made (Create)
};

// Versions of a file, newest first; `damaged` says the chain could not be
// read past its last element (that part is not shown).
struct THistoryVersions {
    std::vector<THistoryVersion> versions;
    bool damaged = false;
    std::string message;
};

// A version's text, or why it cannot be given.
struct THistoryText {
    bool ok = false;
    std::string bytes;
    std::string message;
};

// A file of the project as it stood at a time.
struct THistoryFileAt {
    std::string name;                        // the file's name now
    std::optional<THistoryVersion> version;  // nothing: the text it has now
};

struct THistoryRepo;

// A project's identity: the canonical path of its project file.
std::string HistoryProjectKey(const std::filesystem::path& projectFile);

class THistory {
public:
    static constexpr std::chrono::milliseconds kSettle{150};

    // The clock gives the current time; tests set their own.
    explicit THistory(std::filesystem::path root, THistoryOptions options = {});
    ~THistory();
    THistory(const THistory&) = delete;
    THistory& operator=(const THistory&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    void SetOptions(const THistoryOptions& options) { options_ = options; }
    const THistoryOptions& Options() const { return options_; }

    // Keeps `bytes` as the text `name` of `project` had until `time`.
    // Bytes equal to the newest version's only move that version's time
    // on. Never throws.
    TKeepResult Keep(const std::string& project, const std::string& name, std::string_view bytes, THistoryEvent event,
                     THistoryTime time);
    // The mark that the file did not exist before `time` (a new module's
    // first save), so that the project at an earlier time has no such file.
    TKeepResult KeepCreated(const std::string& project, const std::string& name, THistoryTime time);
    // What a save calls just before it replaces `file`: the file's bytes
    // are held (an open descriptor keeps them through the save's rename)
    // and kept on the history's thread, so the save waits for none of the
    // hashing, compressing and writing; the thread begins once no file was
    // handed over for a moment (kSettle), after the save's own writes. A file that does not exist yet gets
    // the mark of KeepCreated. Gives KeptOnce for a file too big for more
    // than one version; failures on the thread come through TakeWarning.
    TKeepResult KeepFile(const std::string& project, const std::string& name, const std::filesystem::path& file,
                         THistoryEvent event, THistoryTime time);
    // Text the program holds (what a reload replaces), kept on the thread.
    TKeepResult KeepLater(const std::string& project, const std::string& name, std::string bytes, THistoryEvent event,
                          THistoryTime time);
    // Waits until every keep queued is done.
    void Flush();

    THistoryVersions Versions(const std::string& project, const std::string& name);
    // The text of a version; damaged bytes are refused, never given.
    THistoryText Read(const std::string& project, const THistoryVersion& version);
    // A rename in the program: the versions follow the file to its new name
    // (joined in time order with those a former file of that name left).
    // Done on the history's thread, after the keeps queued before it.
    TKeepResult FollowRename(const std::string& project, const std::string& oldName, const std::string& newName);
    // The names the project's history knows.
    std::vector<std::string> Names(const std::string& project);
    // Every file as it stood at `time`: the version that held its text then,
    // or none when its present text did; files that did not exist then are
    // left out (files the history never kept are not listed).
    std::vector<THistoryFileAt> ProjectAt(const std::string& project, THistoryTime time);
    // The same with the texts read, for bringing the project back as a
    // whole: all of them, or none when one is damaged (`message` says which).
    struct TFileText {
        std::string name;
        std::optional<std::string> bytes;  // nothing: the file keeps the text it has now
    };
    struct TProjectTexts {
        bool ok = false;
        std::string message;
        std::vector<TFileText> files;
    };
    TProjectTexts TextsAt(const std::string& project, THistoryTime time);

    // Drops versions older than the age limit, then the oldest ones while
    // the project's texts take more than the size limit (never a file's
    // newest version), and packs what is left. Run it at start or when idle.
    TKeepResult Maintain(const std::string& project, THistoryTime now);
    // Whether enough loose objects piled up for Maintain to pack them (a
    // keep writes three: text, tree, commit; packed, a one-line edit of a
    // module takes a few hundred bytes instead of the module compressed).
    bool WantsMaintenance(const std::string& project);
    // Maintain on the history's thread (packing a long history takes
    // seconds). The thread does so by itself, too, once the keeps it made
    // leave WantsMaintenance true and nothing else is queued.
    TKeepResult MaintainLater(const std::string& project, THistoryTime now);

    // The first failure, for the caller to say once ("Локальная история
    // отключена: …"); later failures stay quiet. Waits for nothing: a
    // failure on the history's thread shows at a later call.
    std::optional<std::string> TakeWarning();

    // The repository folder of a project (made at its first keep).
    std::filesystem::path RepositoryOf(const std::string& project) const;

private:
    struct TJob {
        std::string project, name;
        THistoryEvent event = THistoryEvent::Save;
        THistoryTime time = 0;
        std::string bytes;
        int fd = -1;                          // the file whose bytes to keep, when not `bytes`
        bool maintain = false;                // a Maintain instead of a keep
        std::optional<std::string> renameTo;  // a FollowRename of `name` instead
    };
    struct TLock;
    THistoryRepo* Open(const std::string& project, bool create, std::string& error);
    TKeepResult Fail(std::string message);
    TKeepResult KeepNow(const std::string& project, const std::string& name, std::string_view bytes,
                        THistoryEvent event, THistoryTime time);
    TKeepResult KeepCreatedNow(const std::string& project, const std::string& name, THistoryTime time);
    TKeepResult MaintainNow(const std::string& project, THistoryTime now);
    TKeepResult FollowRenameNow(const std::string& project, const std::string& oldName, const std::string& newName);
    TKeepResult Queue(TJob job, TKeepStatus status);
    void Work();
    void Run(TJob& job);

    std::filesystem::path root_;
    THistoryOptions options_;
    std::vector<std::unique_ptr<THistoryRepo>> repos_;
    std::mutex warningMutex_;
    std::string warning_;
    bool warned_ = false;

    std::recursive_mutex mutex_;  // the repositories, the warning
    std::mutex queueMutex_;
    std::condition_variable queued_, idle_;
    std::deque<TJob> queue_;
    bool busy_ = false, stop_ = false, hurry_ = false;
    std::chrono::steady_clock::time_point lastQueued_;
    std::thread worker_;
};

// A line of a comparison: ' ' both, '-' only the old text, '+' only the new.
struct TDiffLine {
    char origin = ' ';
    std::string text;  // without its line end, code page
    long oldLine = -1;
    long newLine = -1;  // 0-based; -1 where the line is not in that text
};
// Compares two texts line by line (`context` lines around each change; a
// negative value gives every line).
std::vector<TDiffLine> CompareTexts(std::string_view oldText, std::string_view newText, int context = -1);
