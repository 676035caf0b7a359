/*
 * Keeps a local version history of project files in bare git repositories through libgit2, one
 * repository per project under root_. Each file name has its own ref, and the first-parent chain
 * behind it holds the file's versions. Each commit's tree holds one blob entry "text", or no entry
 * for a Create mark, and its message records the event word, the hex name and the size. Saves
 * usually pass through Queue to a single worker thread that runs jobs under mutex_, while the
 * public readers take TLock, which first waits for that queue to drain. CheckLoose inflates and
 * hashes loose objects before libgit2 reads them, and MaintainNow prunes by age and size, then
 * repacks.
 */
#include "history/History.h"

#include <fcntl.h>
#include <git2.h>
#include <git2/sys/commit.h>
#include <git2/sys/odb_backend.h>
#include <git2/sys/repository.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "platform/CodePage.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

// An open repository, and the objects of it known to be whole.
struct THistoryRepo {
    // The project key that Open matches, and the content expected in the repository's
    // kestrun-project file.
    std::string project;
    // The objects folder, where CheckLoose finds loose files at objects/xx/rest-of-hex.
    fs::path objects;
    git_repository* repo = nullptr;
    // Hex ids that Vouch has already passed during this run: a loose object is inflated and hashed
    // at most once unless its content is wanted.
    std::set<std::string> sound;
    // Counted from the two-character folders when the repository is opened, and raised by 3 for
    // each version kept; compared against looseBeforePack to decide when to pack.
    std::size_t loose = 0;  // loose object files, about
    ~THistoryRepo() {
        if (repo) git_repository_free(repo);
    }
};

namespace {

// A file's ref is this prefix followed by the hex of its name, so any bytes in a name still give a
// valid ref name; Names turns the suffix back with Unhex.
constexpr std::string_view kRefPrefix = "refs/kestrun/f";
constexpr std::string_view kTextEntry = "text";
// Holds the project key. Open compares it, so two projects whose keys hash to the same folder name
// never share a repository.
constexpr std::string_view kProjectFile = "kestrun-project";

// libgit2 reports through its last error; an exception carries it to the
// one place that turns it into a status.
struct TGitError {
    std::string message;
};

// libgit2 signals failure with a negative code; zero and positive codes pass. The thrown text is
// "what: <libgit2's last message>", or "?" when libgit2 recorded none.
void Check(int rc, const char* what) {
    if (rc >= 0) return;
    const git_error* e = git_error_last();
    throw TGitError{std::string(what) + ": " + (e && e->message ? e->message : "?")};
}

// Frees its pointer when it goes out of scope. operator& yields the address of the inner pointer,
// so an empty holder can be passed straight to a libgit2 function that fills it in.
template <class T, void (*Free)(T*)>
struct TOwned {
    T* p = nullptr;
    TOwned() = default;
    TOwned(const TOwned&) = delete;
    TOwned& operator=(const TOwned&) = delete;
    ~TOwned() {
        if (p) Free(p);
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    operator T*() const { return p; }
};
using TCommit = TOwned<git_commit, git_commit_free>;
using TTree = TOwned<git_tree, git_tree_free>;
using TBlob = TOwned<git_blob, git_blob_free>;
using TRef = TOwned<git_reference, git_reference_free>;
using TTreeBuilder = TOwned<git_treebuilder, git_treebuilder_free>;
using TSignature = TOwned<git_signature, git_signature_free>;
using TRevwalk = TOwned<git_revwalk, git_revwalk_free>;
using TPackBuilder = TOwned<git_packbuilder, git_packbuilder_free>;
using TOdb = TOwned<git_odb, git_odb_free>;

// Two lower-case digits per byte, high nibble first: the name "a/" (bytes 0x61 0x2F) becomes
// "612f".
std::string Hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Inverse of Hex: "612f" gives "a/". An odd length or any pair that is not two hex digits gives
// nothing.
std::optional<std::string> Unhex(std::string_view hex) {
    if (hex.size() % 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
        if (ec != std::errc() || end != hex.data() + i + 2) return std::nullopt;
        out.push_back(char(v));
    }
    return out;
}

// Only lower-case hex is accepted, the form git uses when it names loose objects and packs;
// MaintainNow deletes only files whose names pass this test.
bool IsHex(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string RefOf(const std::string& name) { return std::string(kRefPrefix) + Hex(name); }

// The full hex text of an id; the buffer has one extra byte for the terminator.
std::string OidText(const git_oid& id) {
    char buf[GIT_OID_HEXSZ + 1];
    git_oid_tostr(buf, sizeof buf, &id);
    return buf;
}

// The layout VersionOf parses back: saving the name "a" with 5 bytes gives "save\n\nname 61\nsize
// 5\n".
std::string Message(THistoryEvent event, const std::string& name, std::uint64_t size) {
    return std::string(EventWord(event)) + "\n\nname " + Hex(name) + "\nsize " + std::to_string(size) + "\n";
}

// A commit of ours as a version; nothing when its message is not ours.
std::optional<THistoryVersion> VersionOf(git_commit* c) {
    // The first line must be an event word. Every line, the first included, is then scanned for
    // "name " and "size ", and a later line of the same kind overwrites an earlier one.
    const std::string_view message = git_commit_message_raw(c);
    THistoryVersion v;
    v.id = OidText(*git_commit_id(c));
    v.time = git_commit_time(c);
    const auto eol = message.find('\n');
    const auto event = EventFromWord(message.substr(0, eol));
    if (!event) return std::nullopt;
    v.event = *event;
    // Only a Create mark records a file that does not exist; ChainOf requires that a text entry be
    // present exactly when this is true.
    v.exists = *event != THistoryEvent::Create;
    bool named = false, sized = false;
    std::size_t pos = 0;
    while (pos < message.size()) {
        auto end = message.find('\n', pos);
        if (end == std::string_view::npos) end = message.size();
        const std::string_view line = message.substr(pos, end - pos);
        if (line.starts_with("name ")) {
            if (auto n = Unhex(line.substr(5))) v.name = *n, named = true;
        } else if (line.starts_with("size ")) {
            const auto digits = line.substr(5);
            sized = std::from_chars(digits.data(), digits.data() + digits.size(), v.size).ec == std::errc();
        }
        pos = end + 1;
    }
    // A message without a decodable name and a parsable size is not taken as one of ours.
    if (!named || !sized) return std::nullopt;
    return v;
}

// Stat of a path itself, never through a link.
bool LStat(const fs::path& p, struct stat& st) { return ::lstat(p.c_str(), &st) == 0; }

// Lower-cases the whole config and looks for the substring "include", so any key containing it,
// such as includeIf, makes the config count as one that names other files.
bool HasInclude(std::string config) {
    for (char& c : config) c = char(std::tolower(static_cast<unsigned char>(c)));
    return config.find("include") != std::string::npos;
}

// The text shown when a version cannot be read; it is given in the program's code page.
std::string DamagedMessage() { return std::string("Версия в истории повреждена и не показывается."_cp); }

// libgit2 1.5 reads some damaged loose objects badly: a cut or spoiled
// stream can make its inflate loop for ever, and a header claiming fewer
// bytes than follow makes it write past its buffer. So every loose object
// is inflated and hashed here, once a run, before libgit2 reads it; packed
// objects it checks soundly itself.
enum class TLoose { Missing, Sound, Damaged };

// Missing means no loose file exists, so the object is packed or absent. Any other lstat failure,
// a file that is not regular, or a size above kLargest counts as Damaged without being read.
TLoose CheckLoose(const fs::path& objects, const git_oid& id, std::string* content) {
    const std::string hex = OidText(id);
    const fs::path file = objects / hex.substr(0, 2) / hex.substr(2);
    struct stat st;
    if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT ? TLoose::Missing : TLoose::Damaged;
    // The z_stream counters are uInt, so both the compressed file and the declared size must fit
    // this bound.
    constexpr std::uint64_t kLargest = 0xF0000000u;  // what one zlib call takes
    if (!S_ISREG(st.st_mode) || std::uint64_t(st.st_size) > kLargest) return TLoose::Damaged;
    std::string packed;
    try {
        packed = ReadWholeFile(file);
    } catch (...) {
        return TLoose::Damaged;
    }
    // Each call starts a fresh stream over the whole compressed file and makes a single inflate
    // call into `out`, returning the number of bytes produced and the inflate result in `rc`.
    const auto inflateInto = [&](char* out, std::size_t size, int flush, int& rc) -> std::size_t {
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return rc = Z_MEM_ERROR, 0;
        z.next_in = reinterpret_cast<Bytef*>(packed.data());
        z.avail_in = uInt(packed.size());
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = uInt(size);
        rc = inflate(&z, flush);
        const std::size_t got = size - z.avail_out;
        inflateEnd(&z);
        return got;
    };
    // "<type> <size>\0" first, then the whole: exactly that many bytes and the stream's end.
    char head[64];
    int rc = 0;
    // Inflates only as much as fits in 64 bytes. Z_OK, meaning more output is pending, is accepted
    // here: only the header is wanted.
    const std::string_view h(head, inflateInto(head, sizeof head, Z_SYNC_FLUSH, rc));
    if (rc != Z_OK && rc != Z_STREAM_END) return TLoose::Damaged;
    // The header must hold a space before its NUL, and both must lie within the first 64 inflated
    // bytes.
    const auto space = h.find(' '), nul = h.find('\0');
    if (space == std::string_view::npos || nul == std::string_view::npos || space > nul) return TLoose::Damaged;
    // The type word, such as "blob", must name a git object type.
    const git_object_t type = git_object_string2type(std::string(h.substr(0, space)).c_str());
    if (type == GIT_OBJECT_INVALID) return TLoose::Damaged;
    // For "blob 12\0", space is 4 and nul is 7, so the digits are "12".
    const std::string_view digits = h.substr(space + 1, nul - space - 1);
    std::uint64_t size = 0;
    // The digits must form one whole decimal number within kLargest; empty digits, trailing
    // characters or an overflow make the object Damaged.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || size > kLargest)
        return TLoose::Damaged;
    // The buffer is one byte longer than header plus content. With "blob 12\0", 21 bytes are
    // offered and exactly 20 must come out: a stream carrying more would fill the spare byte and
    // fail this check.
    std::string whole(nul + 1 + size + 1, '\0');
    if (inflateInto(whole.data(), whole.size(), Z_FINISH, rc) != nul + 1 + size || rc != Z_STREAM_END)
        return TLoose::Damaged;
    git_oid check;
    // The content is hashed again as an object of the given type, and the result must equal the id
    // the file is stored under.
    if (git_odb_hash(&check, whole.data() + nul + 1, size, type) < 0 || !git_oid_equal(&check, &id))
        return TLoose::Damaged;
    // Content is filled only on a Sound result; Missing and Damaged leave the caller's string
    // untouched.
    if (content) content->assign(whole, nul + 1, size);
    return TLoose::Sound;
}

// Throws when the object is a damaged loose one; with `content`, gives a
// loose object's bytes (left empty for a packed one).
void Vouch(THistoryRepo& r, const git_oid& id, std::string* content = nullptr) {
    // Without `content`, an id already in `sound` returns at once. With `content` the file is
    // always read again to produce the bytes.
    std::string key = OidText(id);
    if (!content && r.sound.count(key)) return;
    // A Missing object is also recorded as sound, so a packed object is looked for on disk only
    // once per run.
    if (CheckLoose(r.objects, id, content) == TLoose::Damaged) throw TGitError{"damaged object " + key};
    r.sound.insert(std::move(key));
}

// On a damaged loose commit this returns -1 and leaves `c` unset, so callers treat it like a
// libgit2 lookup failure.
int LookupCommit(THistoryRepo& r, git_commit** c, const git_oid& id) {
    try {
        Vouch(r, id);
    } catch (const TGitError&) {
        return -1;
    }
    return git_commit_lookup(c, r.repo, &id);
}

}  // namespace

// The words are written into each commit's first message line, so changing one makes older
// versions unreadable by EventFromWord.
std::string_view EventWord(THistoryEvent event) {
    switch (event) {
        case THistoryEvent::Save:
            return "save";
        case THistoryEvent::Replace:
            return "replace";
        case THistoryEvent::Reload:
            return "reload";
        case THistoryEvent::Delete:
            return "delete";
        case THistoryEvent::Create:
            return "create";
    }
    // Reached only for a value outside the enum's named values.
    return "save";
}

// An unknown word gives nothing, which makes VersionOf reject that commit.
std::optional<THistoryEvent> EventFromWord(std::string_view word) {
    for (auto e : {THistoryEvent::Save, THistoryEvent::Replace, THistoryEvent::Reload, THistoryEvent::Delete,
                   THistoryEvent::Create})
        if (EventWord(e) == word) return e;
    return std::nullopt;
}

// A missing or unreadable file gives the default options. Each line is "key = value" with "#"
// starting a comment; keys outside the three known ones are skipped.
THistoryOptions ReadHistoryOptions(const fs::path& file) {
    THistoryOptions options;
    std::string bytes;
    try {
        bytes = ReadWholeFile(file);
    } catch (...) {
        return options;
    }
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        auto end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        // Text from "#" on is dropped before the "=" is looked for, so "days = 30 # month" still
        // reads as 30.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        auto trim = [](std::string s) {
            const auto b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
            return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
        };
        const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        std::uint64_t n = 0;
        auto [end2, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // The value must be one whole decimal number from 1 to 2^32; anything else leaves that
        // option at its default.
        if (ec != std::errc() || end2 != value.data() + value.size() || n == 0 || n > (1ull << 32)) continue;
        // For example, "days = 30" gives a maxAge of 30 × 86400 = 2592000 seconds.
        if (key == "days")
            options.maxAge = THistoryTime(n) * 24 * 3600;
        else if (key == "megabytes")
            options.maxTotal = n * 1024 * 1024;
        else if (key == "big-megabytes")
            options.bigFile = n * 1024 * 1024;
    }
    return options;
}

// Different spellings of the same project path should give the same key, and therefore the same
// repository. When the path cannot be made absolute or canonical, the lexically normalised path is
// used instead.
std::string HistoryProjectKey(const fs::path& projectFile) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(fs::absolute(projectFile, ec), ec);
    if (ec) canonical = projectFile.lexically_normal();
    return canonical.string();
}

// These libgit2 options apply to the whole process, not just this history.
THistory::THistory(fs::path root, THistoryOptions options) : root_(std::move(root)), options_(options) {
    git_libgit2_init();
    // The user's own git settings (~/.gitconfig, /etc/gitconfig) have no say
    // over the history's repositories.
    for (int level :
         {GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG, GIT_CONFIG_LEVEL_GLOBAL, GIT_CONFIG_LEVEL_PROGRAMDATA})
        git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, "");
    // The folder is ours, made by this program: no ownership questions.
    git_libgit2_opts(GIT_OPT_SET_OWNER_VALIDATION, 0);
    // A commit on a damaged parent is still written (a save must not fail
    // for an old version), and no object is read back to check it.
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_OBJECT_CREATION, 0);
}

// stop_ is set under queueMutex_ so the worker's wait predicate sees it, and it also ends the
// worker's settle wait. repos_ is cleared before git_libgit2_shutdown so each repository is freed
// while libgit2 is still initialised.
THistory::~THistory() {
    {
        std::lock_guard lock(queueMutex_);
        stop_ = true;
    }
    queued_.notify_all();
    if (worker_.joinable()) worker_.join();  // what was queued is kept first
    repos_.clear();
    git_libgit2_shutdown();
}

namespace {
// How deeply TLocks are nested on this thread: public calls made from inside others, such as
// ProjectAt calling Names and Versions, do not flush the queue again.
thread_local int lockDepth = 0;
}

// Holds the history for one public call; the outermost call on a thread
// other than the history's own first waits for the queued keeps.
struct THistory::TLock {
    // Holds mutex_, which is recursive, so the nested public calls can lock it again on the same
    // thread.
    THistory& h;
    std::unique_lock<std::recursive_mutex> lock;
    // The comma operator runs Prepare before mutex_ is taken, so the flush waits without holding
    // mutex_. Run on the worker needs mutex_ to finish the jobs being waited for.
    explicit TLock(THistory& history) : h(history), lock((Prepare(history), history.mutex_)) { ++lockDepth; }
    ~TLock() { --lockDepth; }
    static void Prepare(THistory& history) {
        if (lockDepth == 0 && std::this_thread::get_id() != history.worker_.get_id()) history.Flush();
    }
};

// Returns at once on the worker thread, which would otherwise wait for a queue only it can empty.
void THistory::Flush() {
    if (std::this_thread::get_id() == worker_.get_id()) return;
    std::unique_lock lock(queueMutex_);
    hurry_ = true;
    queued_.notify_all();
    // hurry_ ends the worker's settle delay. The wait also covers a job already taken off the
    // queue, through busy_.
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
    hurry_ = false;
}

// Returns only the status it is given: any failure of the later run reaches the user through Fail
// and TakeWarning. The worker is started on the first job queued.
TKeepResult THistory::Queue(TJob job, TKeepStatus status) {
    {
        std::unique_lock lock(queueMutex_);
        // Each job holds a descriptor: a long queue waits for the thread.
        if (queue_.size() >= 64) {
            // At 64 queued jobs the caller waits, with hurry_ set so the worker skips its settle
            // delay. idle_ is notified after every job, so the wait re-checks the size each time.
            hurry_ = true;
            queued_.notify_all();
            idle_.wait(lock, [&] { return queue_.size() < 64; });
            hurry_ = false;
        }
        queue_.push_back(std::move(job));
        lastQueued_ = std::chrono::steady_clock::now();
        // Started lazily, so a history that never queues a job never makes a thread.
        if (!worker_.joinable())
            worker_ = std::thread([this] {
                ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 10);  // behind the program's own work
                Work();
            });
    }
    queued_.notify_one();
    return {status, {}};
}

// Returns only when stop_ is set and the queue is empty, so jobs queued before the destructor
// still run.
void THistory::Work() {
    for (;;) {
        TJob job;
        {
            std::unique_lock lock(queueMutex_);
            queued_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            // Reached only when stop_ is set, because the predicate otherwise requires a job.
            if (queue_.empty()) return;
            // The save that handed the file over writes now: its writes go
            // first, the history's after them, unless someone waits for it.
            while (!stop_ && !hurry_) {
                // Each new Queue call moves lastQueued_, so a burst of saves keeps restarting the
                // kSettle delay before any job runs.
                const auto until = lastQueued_ + kSettle;
                if (std::chrono::steady_clock::now() >= until) break;
                queued_.wait_until(lock, until);
            }
            job = std::move(queue_.front());
            queue_.pop_front();
            // busy_ stays set while the job runs, so Flush and the destructor's waiters do not see
            // an idle history too early.
            busy_ = true;
        }
        // Runs outside queueMutex_, so callers can keep queueing while a job is kept.
        Run(job);
        {
            std::lock_guard lock(queueMutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

// A job carries a descriptor, a rename, a maintenance request or bytes, checked in that order. The
// descriptor is read before the kind is chosen and is closed on every path out of the reading
// loop.
void THistory::Run(TJob& job) {
    std::lock_guard lock(mutex_);
    try {
        if (job.fd >= 0) {
            std::string bytes;
            char buf[1 << 16];
            for (off_t at = 0;;) {
                // Reads from offset 0 in 64 KiB blocks until pread returns 0; EINTR is retried and
                // any other error ends the job through Fail.
                const ssize_t n = ::pread(job.fd, buf, sizeof buf, at);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    const int err = errno;
                    ::close(job.fd);
                    Fail(FileOpenError(job.name, err));
                    return;
                }
                if (n == 0) break;
                bytes.append(buf, std::size_t(n));
                at += n;
            }
            ::close(job.fd);
            job.bytes = std::move(bytes);
        }
        if (job.maintain) {
            MaintainNow(job.project, job.time);
            return;
        }
        if (job.renameTo) {
            FollowRenameNow(job.project, job.name, *job.renameTo);
            return;
        }
        if (job.event == THistoryEvent::Create)
            KeepCreatedNow(job.project, job.name, job.time);
        else
            KeepNow(job.project, job.name, job.bytes, job.event, job.time);
        // Packing once the queue is done, so that loose objects never pile
        // up for long whatever the program calls.
        bool more;
        {
            std::lock_guard queueLock(queueMutex_);
            more = !queue_.empty();
        }
        std::string error;
        // Open with create false only returns a repository that is already open or already exists,
        // and none when jobs are still waiting.
        const THistoryRepo* r = more ? nullptr : Open(job.project, false, error);
        // Packs only once the queue is empty, so a burst of saves is packed once at its end.
        if (r && r->loose >= options_.looseBeforePack) MaintainNow(job.project, job.time);
    } catch (const std::exception& e) {  // memory
        Fail(e.what());
    }
}

// The file is opened at call time and the worker reads the descriptor later, so it reads the file
// that was opened now even if the path is replaced before the job runs.
TKeepResult THistory::KeepFile(const std::string& project, const std::string& name, const fs::path& file,
                               THistoryEvent event, THistoryTime time) {
    TJob job{project, name, event, time, {}, -1};
    // Not waiting on a pipe, and never keeping a folder or a device.
    job.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // A file that is not there is recorded as a Create mark instead.
    if (job.fd < 0) {
        if (errno == ENOENT) {
            job.event = THistoryEvent::Create;
            return Queue(std::move(job), TKeepStatus::Kept);
        }
        const int err = errno;
        std::lock_guard lock(mutex_);
        return Fail(FileOpenError(file, err));
    }
    // A directory, device or pipe is closed and reported as AlreadyKept, and nothing is queued.
    struct stat st;
    if (::fstat(job.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(job.fd);
        return {TKeepStatus::AlreadyKept, {}};  // nothing a text could be kept of
    }
    // The size is judged at call time; KeepNow judges it again from the bytes actually read.
    const bool big = std::uint64_t(st.st_size) > options_.bigFile;
    return Queue(std::move(job), big ? TKeepStatus::KeptOnce : TKeepStatus::Kept);
}

TKeepResult THistory::KeepLater(const std::string& project, const std::string& name, std::string bytes,
                                THistoryEvent event, THistoryTime time) {
    const bool big = bytes.size() > options_.bigFile;
    return Queue(TJob{project, name, event, time, std::move(bytes), -1},
                 big ? TKeepStatus::KeptOnce : TKeepStatus::Kept);
}

// The folder name is 16 hex digits of HashBytes(project) followed by ".git".
fs::path THistory::RepositoryOf(const std::string& project) const {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(HashBytes(project)));
    return root_ / (std::string(buf) + ".git");
}

// Only the first failure of a THistory becomes the warning; warned_ stays set after TakeWarning,
// so later failures are only returned to their caller.
TKeepResult THistory::Fail(std::string message) {
    std::lock_guard lock(warningMutex_);
    if (!warned_) {
        warned_ = true;
        warning_ = std::string("Локальная история отключена: "_cp) + message;
    }
    return TKeepResult{TKeepStatus::Off, std::move(message)};
}

// Hands the warning out once: the stored text is emptied as it is returned.
std::optional<std::string> THistory::TakeWarning() {
    std::lock_guard lock(warningMutex_);
    if (warning_.empty()) return std::nullopt;
    return std::exchange(warning_, std::string());
}

// An empty `error` together with no repository means there is no history yet for this project, and
// callers treat that as nothing to do rather than as a failure.
THistoryRepo* THistory::Open(const std::string& project, bool create, std::string& error) {
    // Repositories stay open until MaintainNow drops one or the history is destroyed.
    for (auto& r : repos_)
        if (r->project == project) return r.get();
    struct stat st;
    if (!LStat(root_, st)) {
        if (!create) return nullptr;
        std::error_code ec;
        // Only the parent folders are made with default rights; root_ itself is made private, with
        // mode 0700.
        fs::create_directories(root_.parent_path(), ec);
        if (::mkdir(root_.c_str(), 0700) != 0 && errno != EEXIST) {
            error = FileCreateError(root_, errno);
            return nullptr;
        }
        if (!LStat(root_, st)) {
            error = FileCreateError(root_, errno);
            return nullptr;
        }
    }
    // A link or a file in the history's place is somebody else's: never
    // followed, never written into.
    if (!S_ISDIR(st.st_mode)) {
        error = std::string("папка истории "_cp) + PathForMessage(root_) + std::string(" — не папка."_cp);
        return nullptr;
    }
    // lstat, not stat, so a link standing in the repository's place is refused rather than
    // followed.
    const fs::path path = RepositoryOf(project);
    const bool exists = LStat(path, st);
    if (exists && !S_ISDIR(st.st_mode)) {
        error = std::string("папка истории "_cp) + PathForMessage(path) + std::string(" — не папка."_cp);
        return nullptr;
    }
    // Without `create` a missing repository gives no repository and no error.
    if (!exists && !create) return nullptr;
    auto repo = std::make_unique<THistoryRepo>();
    repo->objects = path / "objects";
    repo->project = project;
    try {
        if (!exists) {
            // A root that cannot be written gives a file-creation message naming the repository,
            // before libgit2 tries to create it.
            if (::access(root_.c_str(), W_OK) != 0) {
                error = FileCreateError(path, errno);
                return nullptr;
            }
            // The final 1 makes the repository bare: it has no working tree, only refs and
            // objects.
            Check(git_repository_init(&repo->repo, path.c_str(), 1), "init");
            // Written right after init, so later opens can compare it with the project key.
            WriteFileAtomic(path / kProjectFile, project);
        } else {
            for (const char* inside : {"objects", "refs"}) {
                if (!LStat(path / inside, st) || !S_ISDIR(st.st_mode)) {
                    error = std::string("история повреждена: "_cp) + PathForMessage(path / inside);
                    return nullptr;
                }
            }
            // Two projects whose paths hash alike never share a repository.
            if (ReadWholeFile(path / kProjectFile) != project) {
                // The stored key must equal this project's key byte for byte.
                error = std::string("история принадлежит другому проекту: "_cp) + PathForMessage(path);
                return nullptr;
            }
            // libgit2 reads the files a config includes: a config that names
            // any is not ours, and nothing outside the folder is read for it.
            if (!LStat(path / "config", st) || !S_ISREG(st.st_mode) || st.st_size > 65536 ||
                HasInclude(ReadWholeFile(path / "config"))) {
                error = std::string("история повреждена: "_cp) + PathForMessage(path / "config");
                return nullptr;
            }
            // NO_SEARCH keeps libgit2 from looking for a repository in parent folders of this
            // path.
            Check(git_repository_open_ext(&repo->repo, path.c_str(),
                                          GIT_REPOSITORY_OPEN_NO_SEARCH | GIT_REPOSITORY_OPEN_BARE, nullptr),
                  "open");
        }
        // Objects only from the repository's own folder (no alternates),
        // loose ones compressed for speed: Maintain packs them with deltas.
        const std::string objects = (path / "objects").string();
        // The repository's object database is replaced by one with only these two backends, and
        // libgit2 tries the one with the higher priority number first.
        TOdb odb;
        git_odb_backend* loose = nullptr;
        git_odb_backend* pack = nullptr;
        Check(git_odb_new(&odb), "odb");
        // Loose objects use compression level 1 and fsync, folders are created with mode 0700 and
        // files with mode 0600.
        Check(git_odb_backend_loose(&loose, objects.c_str(), 1, 1, 0700, 0600), "odb");
        // Once it has been added the database owns the backend; only a failed add leaves it to be
        // freed here.
        if (git_odb_add_backend(odb, loose, 2) < 0) {
            loose->free(loose);
            Check(-1, "odb");
        }
        Check(git_odb_backend_pack(&pack, objects.c_str()), "odb");
        if (git_odb_add_backend(odb, pack, 1) < 0) {
            pack->free(pack);
            Check(-1, "odb");
        }
        // Once it is set the repository holds this database, and TOdb drops this function's own
        // reference when it ends.
        Check(git_repository_set_odb(repo->repo, odb), "odb");
        std::error_code ec;
        // Only folders with two-character names are counted, which leaves out "pack" and "info";
        // errors end the count quietly, so the figure is approximate.
        for (const auto& dir : fs::directory_iterator(path / "objects", ec))
            if (dir.path().filename().string().size() == 2)
                for (auto f = fs::directory_iterator(dir.path(), ec); !ec && f != fs::directory_iterator();
                     f.increment(ec))
                    ++repo->loose;
    } catch (const TGitError& e) {
        error = std::string("история повреждена: "_cp) + PathForMessage(path) + " (" + e.message + ")";
        return nullptr;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    // The pointer returned stays valid until MaintainNow erases this entry.
    repos_.push_back(std::move(repo));
    return repos_.back().get();
}

namespace {

// The commits of a file's chain, newest first, as far as they can be read.
struct TChain {
    // Where the ref pointed; nothing when the file has no history.
    std::optional<git_oid> tip;
    // commits, versions and blobs run in parallel: index i of each describes the same commit, with
    // 0 the newest.
    std::vector<git_oid> commits;
    std::vector<THistoryVersion> versions;
    std::vector<git_oid> blobs;  // zero for a Create mark
    // Set when the walk stopped before reaching a commit with no parent; what was read before that
    // point is kept.
    bool damaged = false;
};

// A missing ref gives nothing; any other libgit2 error throws.
std::optional<git_oid> TipOf(git_repository* repo, const std::string& ref) {
    git_oid id;
    const int rc = git_reference_name_to_id(&id, repo, ref.c_str());
    if (rc == GIT_ENOTFOUND) return std::nullopt;
    Check(rc, "ref");
    return id;
}

// Vouches for the tree before libgit2 reads it, and returns only the blob's id, without reading
// the blob itself.
std::optional<git_oid> TextOf(THistoryRepo& r, git_commit* c) {
    Vouch(r, *git_commit_tree_id(c));
    TTree tree;
    Check(git_commit_tree(&tree, c), "tree");
    const git_tree_entry* e = git_tree_entry_byname(tree, std::string(kTextEntry).c_str());
    // No "text" entry marks a Create commit; an entry of any type other than blob throws.
    if (!e) return std::nullopt;
    if (git_tree_entry_type(e) != GIT_OBJECT_BLOB) throw TGitError{"no blob"};
    return *git_tree_entry_id(e);
}

// Follows first parents from the tip. It stops and sets damaged at an unreadable commit, a commit
// seen before, a message that is not ours, or a commit where text presence disagrees with the
// event.
TChain ChainOf(THistoryRepo& r, const std::string& ref) {
    TChain chain;
    chain.tip = TipOf(r.repo, ref);
    std::optional<git_oid> next = chain.tip;
    // Ids already visited; a chain that loops back on itself stops here instead of running for
    // ever.
    std::set<std::string> seen;
    while (next) {
        TCommit c;
        if (LookupCommit(r, &c, *next) < 0 || !seen.insert(OidText(*next)).second) {
            chain.damaged = true;
            break;
        }
        auto v = VersionOf(c);
        std::optional<git_oid> blob;
        try {
            blob = TextOf(r, c);
        } catch (const TGitError&) {
            chain.damaged = true;
            break;
        }
        if (!v || v->exists != blob.has_value()) {
            chain.damaged = true;
            break;
        }
        chain.commits.push_back(*next);
        chain.versions.push_back(*v);
        git_oid zero{};
        // An all-zero id stands for a Create mark, and MaintainNow skips it when it vouches for or
        // counts texts.
        chain.blobs.push_back(blob ? *blob : zero);
        next.reset();
        // Only the first parent is followed; commits written here have at most one.
        if (git_commit_parentcount(c) > 0) next = *git_commit_parent_id(c, 0);
    }
    return chain;
}

// A commit of a version: its tree (empty for a mark), time and message.
git_oid CommitVersion(git_repository* repo, const git_oid* tree, THistoryTime time, const std::string& message,
                      const git_oid* parent) {
    // The signature is fixed and carries the given time with a zero offset. No ref is updated by
    // the commit itself, so each caller sets the ref afterwards.
    TSignature sig;
    Check(git_signature_new(&sig, "KESTRUNIDE", "kestrunide@localhost", time, 0), "signature");
    git_oid id;
    const git_oid* parents[] = {parent};
    // The parent count is 0 or 1 depending on whether a parent is given; the array always has one
    // slot.
    Check(git_commit_create_from_ids(&id, repo, nullptr, sig, sig, nullptr, message.c_str(), tree, parent ? 1 : 0,
                                     parents),
          "commit");
    return id;
}

// Without a blob the tree is empty, which is how a Create mark is stored.
git_oid TreeOf(git_repository* repo, const git_oid* blob) {
    TTreeBuilder tb;
    Check(git_treebuilder_new(&tb, repo, nullptr), "tree");
    if (blob)
        Check(git_treebuilder_insert(nullptr, tb, std::string(kTextEntry).c_str(), blob, GIT_FILEMODE_BLOB), "tree");
    git_oid id;
    Check(git_treebuilder_write(&id, tb), "tree");
    return id;
}

void SetRef(git_repository* repo, const std::string& ref, const git_oid& id) {
    TRef r;
    // The 1 forces the ref to be overwritten whenever it already exists.
    Check(git_reference_create(&r, repo, ref.c_str(), &id, 1, nullptr), "ref");
}

void DeleteRef(git_repository* repo, const std::string& ref) {
    TRef r;
    // A ref that does not exist is left as it is; only a failure to delete an existing ref throws.
    if (git_reference_lookup(&r, repo, ref.c_str()) == 0) Check(git_reference_delete(r), "ref");
}

// Writes the chain of `commits` (oldest first) anew, each on the one before,
// with the same trees, times and messages, and points `ref` at its newest;
// an empty list removes the ref.
void Rebuild(THistoryRepo& r, const std::string& ref, const std::vector<git_oid>& commits) {
    // Every commit is written anew because its parent changes, so the rebuilt chain has new ids
    // even where nothing was dropped.
    git_repository* repo = r.repo;
    std::optional<git_oid> parent;
    for (const git_oid& id : commits) {
        TCommit c;
        // Any commit that can no longer be read throws, and the ref is then left as it was.
        Check(LookupCommit(r, &c, id), "commit");
        parent = CommitVersion(repo, git_commit_tree_id(c), git_commit_time(c), git_commit_message_raw(c),
                               parent ? &*parent : nullptr);
    }
    // The ref moves only after the whole chain has been written.
    if (parent)
        SetRef(repo, ref, *parent);
    else
        DeleteRef(repo, ref);
}

// Full ref names under kRefPrefix, such as "refs/kestrun/f612f"; Names strips the prefix again.
std::vector<std::string> RefsOf(git_repository* repo) {
    std::vector<std::string> refs;
    const std::string glob = std::string(kRefPrefix) + "*";
    git_reference_foreach_glob(
        repo, glob.c_str(),
        [](const char* name, void* payload) {
            static_cast<std::vector<std::string>*>(payload)->push_back(name);
            return 0;
        },
        &refs);
    return refs;
}

}  // namespace

// The synchronous form of KeepLater: it runs in the caller's thread after the queue has drained.
TKeepResult THistory::Keep(const std::string& project, const std::string& name, std::string_view bytes,
                           THistoryEvent event, THistoryTime time) {
    TLock lock(*this);
    return KeepNow(project, name, bytes, event, time);
}

TKeepResult THistory::KeepCreated(const std::string& project, const std::string& name, THistoryTime time) {
    TLock lock(*this);
    return KeepCreatedNow(project, name, time);
}

// The blob's id is computed first, without writing anything, so an unchanged text can be
// recognised before any object is stored.
TKeepResult THistory::KeepNow(const std::string& project, const std::string& name, std::string_view bytes,
                              THistoryEvent event, THistoryTime time) {
    // A Create event never stores bytes.
    if (event == THistoryEvent::Create) return KeepCreatedNow(project, name, time);
    std::string error;
    THistoryRepo* r = Open(project, true, error);
    if (!r) return Fail(error);
    try {
        git_repository* repo = r->repo;
        const std::string ref = RefOf(name);
        git_oid blob;
        Check(git_odb_hash(&blob, bytes.data(), bytes.size(), GIT_OBJECT_BLOB), "hash");
        std::optional<git_oid> tip = TipOf(repo, ref);
        TCommit tipCommit;
        // The new version is then written without a parent, so the ref no longer reaches the old
        // chain.
        if (tip && LookupCommit(*r, &tipCommit, *tip) < 0) tip.reset();  // a damaged newest starts afresh
        const std::string message = Message(event, name, bytes.size());
        if (tip) {
            std::optional<git_oid> tipText;
            try {
                tipText = TextOf(*r, tipCommit);
            } catch (const TGitError&) {
            }
            // On a match the tip is replaced by a commit with the same tree and parent and the new
            // time and message, so the chain does not grow.
            if (tipText && git_oid_equal(&*tipText, &blob)) {
                // The same text again: the version now stands until this time.
                const git_oid* parent =
                    git_commit_parentcount(tipCommit) ? git_commit_parent_id(tipCommit, 0) : nullptr;
                SetRef(repo, ref, CommitVersion(repo, git_commit_tree_id(tipCommit), time, message, parent));
                return {TKeepStatus::AlreadyKept, {}};
            }
        }
        git_oid written;
        // The blob is written only once the text is known to differ from the tip's.
        Check(git_blob_create_from_buffer(&written, repo, bytes.data(), bytes.size()), "blob");
        const git_oid tree = TreeOf(repo, &written);
        if (bytes.size() > options_.bigFile) {
            // Only one version of a file this big: the older big ones go.
            TChain chain = ChainOf(*r, ref);
            // Collected oldest first, as Rebuild expects, keeping every version whose recorded
            // size is within bigFile.
            std::vector<git_oid> keep;
            for (std::size_t i = chain.commits.size(); i-- > 0;)
                if (chain.versions[i].size <= options_.bigFile) keep.push_back(chain.commits[i]);
            // After this call the ref is gone if nothing was kept, so the tip is looked up again
            // before the new commit is added.
            Rebuild(*r, ref, keep);
            tip = TipOf(repo, ref);
            SetRef(repo, ref, CommitVersion(repo, &tree, time, message, tip ? &*tip : nullptr));
            return {TKeepStatus::KeptOnce, {}};
        }
        // The usual case: the new version goes on top of the current tip.
        SetRef(repo, ref, CommitVersion(repo, &tree, time, message, tip ? &*tip : nullptr));
        // Blob, tree and commit are new loose objects; the count stays approximate when the blob
        // or tree already existed.
        r->loose += 3;
        return {TKeepStatus::Kept, {}};
    } catch (const TGitError& e) {
        return Fail(e.message);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}

// Appends a mark even when the tip is already a Create mark, and writes no blob.
TKeepResult THistory::KeepCreatedNow(const std::string& project, const std::string& name, THistoryTime time) {
    std::string error;
    THistoryRepo* r = Open(project, true, error);
    if (!r) return Fail(error);
    try {
        const std::string ref = RefOf(name);
        std::optional<git_oid> tip = TipOf(r->repo, ref);
        TCommit tipCommit;
        if (tip && LookupCommit(*r, &tipCommit, *tip) < 0) tip.reset();
        // The empty tree that marks a file not yet created.
        const git_oid tree = TreeOf(r->repo, nullptr);
        SetRef(r->repo, ref,
               CommitVersion(r->repo, &tree, time, Message(THistoryEvent::Create, name, 0), tip ? &*tip : nullptr));
        return {TKeepStatus::Kept, {}};
    } catch (const TGitError& e) {
        return Fail(e.message);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}

// With no repository the list is empty, and damaged is set only when Open reported an error rather
// than a missing repository.
THistoryVersions THistory::Versions(const std::string& project, const std::string& name) {
    TLock lock(*this);
    THistoryVersions out;
    std::string error;
    THistoryRepo* r = Open(project, false, error);
    if (!r) {
        // An error from Open is shown to the user as the reason the history cannot be read.
        out.damaged = !error.empty();
        out.message = error;
        return out;
    }
    try {
        TChain chain = ChainOf(*r, RefOf(name));
        out.versions = std::move(chain.versions);
        out.damaged = chain.damaged;
        if (chain.damaged) out.message = std::string("Часть истории файла повреждена и не показывается."_cp);
    } catch (const TGitError& e) {
        out.damaged = true;
        out.message = e.message;
    }
    return out;
}

// ok is set only when the bytes were read whole and match the size recorded in the commit's
// message.
THistoryText THistory::Read(const std::string& project, const THistoryVersion& version) {
    TLock lock(*this);
    THistoryText out;
    std::string error;
    THistoryRepo* r = Open(project, false, error);
    git_oid id;
    // The id must be exactly GIT_OID_HEXSZ hex characters; a version id that is not gives the
    // damaged message.
    if (!r || version.id.size() != GIT_OID_HEXSZ || git_oid_fromstr(&id, version.id.c_str()) < 0) {
        out.message = error.empty() ? DamagedMessage() : error;
        return out;
    }
    try {
        TCommit c;
        Check(LookupCommit(*r, &c, id), "commit");
        const auto v = VersionOf(c);
        const auto text = TextOf(*r, c);
        if (!v || !text) throw TGitError{"no text"};
        // Vouch fills the bytes only for a loose blob; a packed one leaves them empty.
        Vouch(*r, *text, &out.bytes);
        // Empty bytes with a nonzero recorded size mean the blob was not loose; an empty text
        // needs no lookup.
        if (out.bytes.empty() && v->size > 0) {
            // Packed: the object store checks it against its hash as it reads.
            TBlob blob;
            Check(git_blob_lookup(&blob, r->repo, &*text), "blob");
            out.bytes.assign(static_cast<const char*>(git_blob_rawcontent(blob)), size_t(git_blob_rawsize(blob)));
        }
        // A recorded size that disagrees with the bytes read counts as damage, and the bytes are
        // cleared.
        if (out.bytes.size() != v->size) throw TGitError{"size"};
        out.ok = true;
    } catch (const TGitError&) {
        out.bytes.clear();
        out.message = DamagedMessage();
    }
    return out;
}

// Queued like a save, so a rename is applied after the keeps queued before it.
TKeepResult THistory::FollowRename(const std::string& project, const std::string& oldName, const std::string& newName) {
    if (oldName == newName) return {TKeepStatus::AlreadyKept, {}};
    // The event and time are placeholders; Run uses only renameTo and the names.
    TJob job{project, oldName, THistoryEvent::Save, 0, {}, -1};
    job.renameTo = newName;
    return Queue(std::move(job), TKeepStatus::Kept);
}

// With no history under the old name nothing happens. When the new name is free the ref is simply
// renamed; otherwise the two chains are merged.
TKeepResult THistory::FollowRenameNow(const std::string& project, const std::string& oldName,
                                      const std::string& newName) {
    if (oldName == newName) return {TKeepStatus::AlreadyKept, {}};
    std::string error;
    THistoryRepo* r = Open(project, false, error);
    // A project with no repository yet has nothing to rename.
    if (!r) return error.empty() ? TKeepResult{TKeepStatus::AlreadyKept, {}} : Fail(error);
    try {
        const std::string from = RefOf(oldName), to = RefOf(newName);
        // The old name has no versions, so there is nothing to move.
        if (!TipOf(r->repo, from)) return {TKeepStatus::AlreadyKept, {}};
        // The last argument, 0, means the rename does not overwrite an existing ref; the new name
        // was just checked to be free.
        if (!TipOf(r->repo, to)) {
            TRef ref, renamed;
            Check(git_reference_lookup(&ref, r->repo, from.c_str()), "ref");
            Check(git_reference_rename(&renamed, ref, to.c_str(), 0, nullptr), "ref");
            return {TKeepStatus::Kept, {}};
        }
        // A former file of the new name left versions: both chains become one, in time order.
        TChain a = ChainOf(*r, from), b = ChainOf(*r, to);
        // Both chains are added oldest first, the old name's before the new name's.
        std::vector<std::pair<THistoryTime, git_oid>> all;
        for (std::size_t i = a.commits.size(); i-- > 0;) all.emplace_back(a.versions[i].time, a.commits[i]);
        for (std::size_t i = b.commits.size(); i-- > 0;) all.emplace_back(b.versions[i].time, b.commits[i]);
        // stable_sort keeps the old name's version first on equal times. Old times 1 and 5 with
        // new time 3 give the order 1, 3, 5.
        std::stable_sort(all.begin(), all.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<git_oid> commits;
        for (auto& [t, id] : all) commits.push_back(id);
        // The merged chain replaces the new name's ref, and only then is the old ref deleted.
        Rebuild(*r, to, commits);
        DeleteRef(r->repo, from);
        return {TKeepStatus::Kept, {}};
    } catch (const TGitError& e) {
        return Fail(e.message);
    }
}

// Names come back sorted by their bytes; a ref whose suffix is not valid hex is skipped.
std::vector<std::string> THistory::Names(const std::string& project) {
    TLock lock(*this);
    std::vector<std::string> names;
    std::string error;
    THistoryRepo* r = Open(project, false, error);
    if (!r) return names;
    // Each ref's suffix after kRefPrefix is turned back into a file name with Unhex.
    for (const auto& ref : RefsOf(r->repo))
        if (auto n = Unhex(std::string_view(ref).substr(kRefPrefix.size()))) names.push_back(*n);
    // Sorted here because the order in which the refs are listed is not relied on.
    std::sort(names.begin(), names.end());
    return names;
}

// A version's time is when its text stopped standing, so the text at `time` is that of the
// earliest version timed after it. A file with no such version is listed without one.
std::vector<THistoryFileAt> THistory::ProjectAt(const std::string& project, THistoryTime time) {
    TLock lock(*this);
    std::vector<THistoryFileAt> out;
    for (const std::string& name : Names(project)) {
        const THistoryVersions vs = Versions(project, name);
        const THistoryVersion* after = nullptr;   // the first version replaced after `time`
        const THistoryVersion* before = nullptr;  // the last one replaced by then
        // Picks the earliest version later than `time` and the latest version at or before it.
        for (const auto& v : vs.versions) {       // newest first
            if (v.time > time) {
                if (!after || v.time <= after->time) after = &v;
            } else if (!before || v.time > before->time) {
                before = &v;
            }
        }
        // The earliest later version is a Create mark, so the file did not exist yet at `time`.
        if (after && after->event == THistoryEvent::Create) continue;    // not made yet
        if (before && before->event == THistoryEvent::Delete) continue;  // gone by then
        // With no later version and a damaged chain, what the file held at `time` cannot be told,
        // so the file is left out.
        if (!after && vs.damaged) continue;                              // what it held then is lost
        THistoryFileAt f;
        f.name = name;
        if (after) f.version = *after;
        out.push_back(std::move(f));
    }
    return out;
}

// All or nothing: the first file whose text cannot be read empties the result and names that file
// in the message.
THistory::TProjectTexts THistory::TextsAt(const std::string& project, THistoryTime time) {
    TLock lock(*this);
    TProjectTexts out;
    // A file listed without a version gets no bytes.
    for (auto& f : ProjectAt(project, time)) {
        TFileText t{f.name, std::nullopt};
        if (f.version) {
            THistoryText text = Read(project, *f.version);
            // A version that cannot be read ends the whole call; the texts read so far are
            // discarded.
            if (!text.ok) {
                out.files.clear();
                out.message = f.name + ": " + text.message;
                return out;
            }
            t.bytes = std::move(text.bytes);
        }
        out.files.push_back(std::move(t));
    }
    out.ok = true;
    return out;
}

// True only for a repository that exists and has reached looseBeforePack loose objects.
bool THistory::WantsMaintenance(const std::string& project) {
    TLock lock(*this);
    std::string error;
    THistoryRepo* r = Open(project, false, error);
    return r && r->loose >= options_.looseBeforePack;
}

// The synchronous form of MaintainLater.
TKeepResult THistory::Maintain(const std::string& project, THistoryTime now) {
    TLock lock(*this);
    return MaintainNow(project, now);
}

// Queued so that it runs after the keeps queued before it; the name and event are unused.
TKeepResult THistory::MaintainLater(const std::string& project, THistoryTime now) {
    TJob job{project, {}, THistoryEvent::Save, now, {}, -1};
    job.maintain = true;
    return Queue(std::move(job), TKeepStatus::Kept);
}

// Reads every chain, then marks versions to drop: damaged texts, versions older than maxAge except
// each chain's newest, and the oldest remaining non-newest versions until the distinct texts fit
// maxTotal. Chains with drops or damage are rebuilt, everything the refs reach is packed, and the
// old object files are deleted.
TKeepResult THistory::MaintainNow(const std::string& project, THistoryTime now) {
    std::string error;
    THistoryRepo* r = Open(project, false, error);
    // A project with no repository has nothing to maintain.
    if (!r) return error.empty() ? TKeepResult{TKeepStatus::AlreadyKept, {}} : Fail(error);
    const fs::path path = RepositoryOf(project);
    try {
        git_repository* repo = r->repo;
        // One entry per ref: its chain and a drop flag for each position, 0 being the newest.
        struct TEntry {
            std::string ref;
            TChain chain;
            std::vector<bool> dropped;  // by position in the chain, newest first
        };
        // Filled fully before anything is changed, so the size limit can weigh the versions of
        // every file together.
        std::vector<TEntry> entries;
        for (const auto& ref : RefsOf(repo)) {
            TEntry e{ref, ChainOf(*r, ref), {}};
            e.dropped.assign(e.chain.commits.size(), false);
            entries.push_back(std::move(e));
        }
        bool changed = false;
        // The packing reads every text: a damaged one is dropped first.
        git_oid zero{};
        // Each text is vouched for before packing, because packing reads every object the refs
        // reach; a text that fails is dropped, and a Create mark's zero id is skipped.
        for (auto& e : entries)
            for (std::size_t i = 0; i < e.chain.commits.size(); ++i) try {
                    if (!git_oid_equal(&e.chain.blobs[i], &zero)) Vouch(*r, e.chain.blobs[i]);
                } catch (const TGitError&) {
                    e.dropped[i] = changed = true;
                }
        // By age: never a file's newest.
        for (auto& e : entries)
            for (std::size_t i = 1; i < e.chain.versions.size(); ++i)
                if (e.chain.versions[i].time < now - options_.maxAge) e.dropped[i] = changed = true;
        // By size: each text counted once, however many versions share it.
        std::map<std::string, std::pair<std::uint64_t, int>> texts;  // blob -> size, users
        // Each blob counts once with the number of versions using it, so two versions sharing a
        // text add its size only once.
        for (auto& e : entries)
            for (std::size_t i = 0; i < e.chain.commits.size(); ++i)
                if (!e.dropped[i] && !git_oid_equal(&e.chain.blobs[i], &zero)) {
                    auto& t = texts[OidText(e.chain.blobs[i])];
                    t.first = e.chain.versions[i].size;
                    ++t.second;
                }
        // The total of all distinct texts still kept; Create marks add nothing.
        std::uint64_t total = 0;
        for (auto& [id, t] : texts) total += t.first;
        // Each pass drops the single oldest droppable version across all files. A text leaves the
        // total only when its last user is dropped.
        while (total > options_.maxTotal) {
            TEntry* oldestEntry = nullptr;
            std::size_t oldest = 0;
            // Walks each chain from its oldest end down to index 1 and stops at the first version
            // not yet dropped, so a chain's newest version is never chosen.
            for (auto& e : entries)
                for (std::size_t i = e.chain.commits.size(); i-- > 1;)
                    if (!e.dropped[i]) {
                        // Keeps the oldest candidate over all chains: with candidates timed 100 in
                        // one file and 40 in another, the one at 40 goes first.
                        if (!oldestEntry || e.chain.versions[i].time < oldestEntry->chain.versions[oldest].time)
                            oldestEntry = &e, oldest = i;
                        break;  // the oldest left of this chain
                    }
            // Only newest versions are left, so the total may stay above maxTotal.
            if (!oldestEntry) break;  // only newest versions left
            oldestEntry->dropped[oldest] = changed = true;
            // A Create mark has no text and frees no size.
            if (!git_oid_equal(&oldestEntry->chain.blobs[oldest], &zero)) {
                auto& t = texts[OidText(oldestEntry->chain.blobs[oldest])];
                if (--t.second == 0) total -= t.first;
            }
        }
        // A chain that is neither damaged nor pruned keeps its commits unchanged.
        for (auto& e : entries) {
            // A damaged chain is written anew from what can be read of it.
            if (!std::count(e.dropped.begin(), e.dropped.end(), true) && !e.chain.damaged) continue;
            // Collected oldest first, as Rebuild expects.
            std::vector<git_oid> keep;
            for (std::size_t i = e.chain.commits.size(); i-- > 0;)
                if (!e.dropped[i]) keep.push_back(e.chain.commits[i]);
            // Rebuilding a damaged chain leaves out everything beyond the damage, which the ref no
            // longer reaches afterwards.
            Rebuild(*r, e.ref, keep);
            changed = true;
        }
        // Pack when pruned or when loose objects pile up.
        std::error_code ec;
        // Nothing was pruned and the loose objects are still few, so no pack is made.
        if (!changed && r->loose < options_.looseBeforePack) return {TKeepStatus::AlreadyKept, {}};

        // Everything the refs reach goes into one new pack; every other
        // object file of ours (loose, or in older packs) then goes.
        const fs::path packDir = path / "objects" / "pack";
        std::string newPack;
        {
            TRevwalk walk;
            TPackBuilder pb;
            // The walk starts from every history ref, so only objects some file's chain reaches go
            // into the pack.
            Check(git_revwalk_new(&walk, repo), "walk");
            Check(git_revwalk_push_glob(walk, (std::string(kRefPrefix) + "*").c_str()), "walk");
            Check(git_packbuilder_new(&pb, repo), "pack");
            // One thread, keeping packing in the worker's own thread alongside the program's work.
            git_packbuilder_set_threads(pb, 1);
            Check(git_packbuilder_insert_walk(pb, walk), "pack");
            // An empty walk writes no pack and leaves newPack empty, so every old pack is removed
            // below.
            if (git_packbuilder_object_count(pb) > 0) {
                Check(git_packbuilder_write(pb, packDir.c_str(), 0600, nullptr, nullptr), "pack");
                // The pack's base name, compared with each file's stem in the pack folder so the
                // new pack is kept.
                newPack = std::string("pack-") + git_packbuilder_name(pb);
            }
        }
        // The open repository still maps the old packs: let it go first.
        repos_.erase(std::find_if(repos_.begin(), repos_.end(), [&](auto& x) { return x.get() == r; }));
        // Errors are collected in `ec` and skipped, so a file that cannot be removed stays and is
        // tried again at the next maintenance.
        for (const auto& dir : fs::directory_iterator(path / "objects", ec)) {
            const std::string dname = dir.path().filename().string();
            // Only real folders named by two hex digits, which leaves out pack, info and links.
            if (dir.symlink_status().type() != fs::file_type::directory || dname.size() != 2 || !IsHex(dname)) continue;
            // Inside them, only regular files with a 38-hex-digit name, the form of a loose
            // object's file.
            for (const auto& f : fs::directory_iterator(dir.path(), ec)) {
                const std::string fname = f.path().filename().string();
                if (f.symlink_status().type() == fs::file_type::regular && fname.size() == GIT_OID_HEXSZ - 2 &&
                    IsHex(fname))
                    fs::remove(f.path(), ec);
            }
            // A folder that still holds other files stays; the error is ignored.
            fs::remove(dir.path(), ec);  // only when empty
        }
        for (const auto& f : fs::directory_iterator(packDir, ec)) {
            const std::string fname = f.path().filename().string();
            const std::string stem = f.path().stem().string(), ext = f.path().extension().string();
            // Only pack-<40 hex digits> files ending in .pack, .idx or .rev, and never those of
            // the pack just written.
            if (f.symlink_status().type() == fs::file_type::regular && stem.starts_with("pack-") &&
                stem.size() == 5 + GIT_OID_HEXSZ && IsHex(stem.substr(5)) && stem != newPack &&
                (ext == ".pack" || ext == ".idx" || ext == ".rev"))
                fs::remove(f.path(), ec);
        }
        // Reached only after a pruning or a pack; AlreadyKept means nothing was done.
        return {TKeepStatus::Kept, {}};
    } catch (const TGitError& e) {
        return Fail(e.message);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}

namespace {

// Carries the output vector through libgit2's void* payload to the line callback.
struct TDiffPayload {
    std::vector<TDiffLine>* out;
};

}  // namespace

// Lines are numbered from 0, with -1 where a line has no place on one side; line ends are stripped
// from each line's text. Only context, removed and added lines are returned.
std::vector<TDiffLine> CompareTexts(std::string_view oldText, std::string_view newText, int context) {
    std::vector<TDiffLine> out;
    // Paired with the shutdown at the end, so the comparison also works without a THistory alive.
    git_libgit2_init();
    git_diff_options opts;
    git_diff_options_init(&opts, GIT_DIFF_OPTIONS_VERSION);
    opts.flags = GIT_DIFF_FORCE_TEXT;
    // A negative context asks for every unchanged line, so the whole text comes back around the
    // changes.
    opts.context_lines = context < 0 ? 0x7fffffff / 2 : std::uint32_t(context);
    TDiffPayload payload{&out};
    git_diff_buffers(
        oldText.data(), oldText.size(), nullptr, newText.data(), newText.size(), nullptr, &opts, nullptr, nullptr,
        nullptr,
        [](const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* p) {
            // Only context, removed and added lines are kept; any other origin libgit2 reports is
            // skipped.
            if (line->origin != ' ' && line->origin != '-' && line->origin != '+') return 0;
            TDiffLine d;
            d.origin = line->origin;
            std::string_view text(line->content, line->content_len);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
            d.text = text;
            // libgit2 numbers lines from 1 and gives a value below 1 for a line missing on that
            // side, which becomes -1 here.
            d.oldLine = line->old_lineno > 0 ? line->old_lineno - 1 : -1;
            d.newLine = line->new_lineno > 0 ? line->new_lineno - 1 : -1;
            static_cast<TDiffPayload*>(p)->out->push_back(std::move(d));
            return 0;
        },
        &payload);
    // Balances the init at the top of this function.
    git_libgit2_shutdown();
    return out;
}
