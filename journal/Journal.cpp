#include "journal/Journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "platform/CodePage.h"
#include "platform/CodePageBulk.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/StringList.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "KESTRUNIDE recovery copy 1\n";
constexpr std::string_view kExtension = ".recovery";
constexpr std::string_view kPatchWord = "patch ";  // what a patch record starts with
constexpr std::string_view kSavedField = "saved";  // the module's name as the project file on disk lists it
constexpr const char* kLockName = "lock";

// A 64-bit checksum, eight bytes a step: every step is a bijection of the
// running value, so any one changed word changes the result.
std::uint64_t Checksum(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto step = [&h](std::uint64_t w) {
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 32;
    };
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        step(w);
    }
    std::uint64_t tail = bytes.size() - i;  // the count of the last bytes, so "a" and "a\0" differ
    for (std::size_t k = 0; i + k < bytes.size(); ++k)
        tail |= std::uint64_t(static_cast<unsigned char>(bytes[i + k])) << (8 * (k + 1));
    step(tail);
    return h;
}

std::string Hex16(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

void AppendField(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += ' ';
    out += std::to_string(value.size());
    out += ' ';
    out += value;
    out += '\n';
}

std::string DamagedCopy(const fs::path& path) {
    return Cp("Копия несохраненного текста \""_cp) + PathForMessage(path) +
           Cp("\" повреждена или записана не до конца."_cp);
}

// Reads the parts of a copy in order; any surprise means a damaged copy.
class TCopyReader {
public:
    TCopyReader(std::string_view bytes, const fs::path& path) : bytes_(bytes), path_(path) {}

    void Expect(std::string_view literal) {
        if (bytes_.substr(at_, literal.size()) != literal) Fail();
        at_ += literal.size();
    }
    std::size_t Number() {
        std::size_t n = 0, digits = 0;
        while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9') {
            n = n * 10 + std::size_t(bytes_[at_] - '0');
            ++at_;
            ++digits;
        }
        if (digits == 0 || digits > 19) Fail();
        return n;
    }
    std::string_view Take(std::size_t n) {
        if (n > bytes_.size() - at_) Fail();
        std::string_view v = bytes_.substr(at_, n);
        at_ += n;
        return v;
    }
    std::string Field(std::string_view name) {
        Expect(name);
        Expect(" ");
        std::size_t n = Number();
        Expect(" ");
        std::string value(Take(n));
        Expect("\n");
        return value;
    }
    // A field that copies written before it existed lack: empty then.
    std::string OptionalField(std::string_view name) {
        const std::string_view rest = bytes_.substr(at_);
        if (!rest.starts_with(name) || !rest.substr(name.size()).starts_with(' ')) return {};
        return Field(name);
    }
    std::size_t At() const { return at_; }
    bool AtEnd() const { return at_ == bytes_.size(); }
    [[noreturn]] void Fail() const { throw Exception(DamagedCopy(path_)); }

private:
    std::string_view bytes_;
    const fs::path& path_;
    std::size_t at_ = 0;
};

std::string RunName() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Time first, so the folders of later runs sort after those of earlier ones.
    char name[48];
    std::snprintf(name, sizeof name, "%015lld-%d", static_cast<long long>(ms), int(::getpid()));
    return name;
}

// The names the program gives the files and folders it writes; anything
// else in the journal's folder is somebody else's.
bool AllOf(std::string_view s, int (*kind)(int)) {
    return std::all_of(s.begin(), s.end(), [kind](char c) { return kind(static_cast<unsigned char>(c)) != 0; });
}
bool IsRunName(std::string_view name) {
    const std::size_t dash = name.find('-');
    return dash != std::string_view::npos && dash >= 15 && dash + 1 < name.size() &&
           AllOf(name.substr(0, dash), ::isdigit) && AllOf(name.substr(dash + 1), ::isdigit);
}
constexpr std::size_t kCopyNameLength = 16 + kExtension.size();
bool IsCopyName(std::string_view name) {
    return name.size() == kCopyNameLength && name.ends_with(kExtension) && AllOf(name.substr(0, 16), ::isxdigit);
}
// A temporary file of a copy's write that the end of its run cut off.
bool IsCopyTempName(std::string_view name) {
    return name.size() > kCopyNameLength && IsCopyName(name.substr(0, kCopyNameLength)) &&
           IsTempFileOf(name, name.substr(0, kCopyNameLength));
}

fs::file_type KindOf(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.symlink_status(ec).type();
}

// A regular file of ours in a run folder: the only things removed there.
bool IsOwnFile(const fs::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    return KindOf(entry) == fs::file_type::regular && (name == kLockName || IsCopyName(name) || IsCopyTempName(name));
}
bool IsCopy(const fs::directory_entry& entry) {
    return KindOf(entry) == fs::file_type::regular && IsCopyName(entry.path().filename().string());
}

// Removes the program's own files of a run folder, then the folder when
// nothing else is left in it.
void RemoveRunFolder(const fs::path& run) {
    std::error_code ec;
    if (fs::symlink_status(run, ec).type() != fs::file_type::directory) return;
    std::vector<fs::path> own;
    for (const auto& entry : fs::directory_iterator(run, ec))
        if (IsOwnFile(entry)) own.push_back(entry.path());
    for (const fs::path& p : own) fs::remove(p, ec);
    fs::remove(run, ec);  // fails, as it should, while anything else is in it
}

// A lock file of a run folder, opened only when it is a regular file of its
// own (not a link, pipe or device); -1 otherwise.
int OpenLock(const fs::path& lock) {
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct TFd {
    int fd = -1;
    ~TFd() {
        if (fd >= 0) ::close(fd);
    }
};

// Up to `count` bytes from the descriptor's current place; fewer at its end.
std::string ReadUpTo(int fd, std::size_t count, const fs::path& path) {
    std::string data(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const ssize_t r = ::read(fd, data.data() + got, count - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw Exception(FileOpenError(path, errno));
        }
        if (r == 0) break;
        got += std::size_t(r);
    }
    data.resize(got);
    return data;
}

// Room enough for the header of any copy the program writes: three host
// paths and a module name.
constexpr std::size_t kHeaderRoom = 1 << 20;

}  // namespace

std::string EncodeRecoveryCopy(const TRecoveryKey& key, std::string_view text, std::string_view saved) {
    std::string out;
    out.reserve(text.size() + key.projectFile.size() + key.folder.size() + key.module.size() + saved.size() + 128);
    out += kMagic;
    AppendField(out, "project", key.projectFile);
    AppendField(out, "folder", key.folder);
    AppendField(out, "module", key.module);
    if (!saved.empty()) AppendField(out, kSavedField, saved);
    out += "text ";
    out += std::to_string(text.size());
    out += '\n';
    out += text;
    out += '\n';
    const std::uint64_t sum = Checksum(out);
    out += "end ";
    out += Hex16(sum);
    out += '\n';
    return out;
}

TRecoveryCopy ReadRecoveryCopy(const fs::path& path) {
    TFd f;
    f.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (f.fd < 0) throw Exception(FileOpenError(path, errno));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) throw Exception(FileOpenError(path, errno));
    if (!S_ISREG(st.st_mode))
        throw Exception(Cp("Копия несохраненного текста \""_cp) + PathForMessage(path) +
                        Cp("\" не является обычным файлом."_cp));
    const std::uint64_t size = std::uint64_t(st.st_size);
    // The header alone first: the length of text it claims must be what the
    // file holds after it before the text is read, so a damaged length or a
    // huge sparse file costs no memory.
    std::string bytes = ReadUpTo(f.fd, std::size_t(std::min<std::uint64_t>(size, kHeaderRoom)), path);
    {
        TCopyReader r(bytes, path);
        r.Expect(kMagic);
        r.Field("project");
        r.Field("folder");
        r.Field("module");
        r.OptionalField(kSavedField);
        r.Expect("text ");
        const std::uint64_t n = r.Number();
        r.Expect("\n");
        constexpr std::uint64_t kTail = 1 + 4 + 16 + 1;  // "\nend <sum>\n"
        const std::uint64_t after = size - r.At();
        if (n > after || after - n < kTail) r.Fail();
        // Bytes after the copy are patch records, the last maybe cut short
        // or damaged anywhere, its first word too: the decoder ends the copy
        // there. But the copy's own end must be where the header says.
        if (after - n > kTail) {
            char tail[kTail] = {};
            if (::pread(f.fd, tail, sizeof tail, off_t(r.At() + n)) != ssize_t(sizeof tail)) r.Fail();
            TCopyReader end(std::string_view(tail, sizeof tail), path);
            end.Expect("\nend ");
            if (!AllOf(end.Take(16), ::isxdigit)) end.Fail();
            end.Expect("\n");
        }
    }
    if (size > kMaxRecoveryCopySize)
        throw Exception(Cp("Копия несохраненного текста \""_cp) + PathForMessage(path) + Cp("\" слишком велика ("_cp) +
                        std::to_string(size >> 20) + Cp(" МБ)."_cp));
    // One byte more than the size: a file that grew meanwhile is no whole copy.
    bytes += ReadUpTo(f.fd, std::size_t(size - bytes.size()) + 1, path);
    return DecodeRecoveryCopy(bytes, path);
}

std::string EncodeRecoveryPatch(std::size_t head, std::size_t tail, std::string_view lines) {
    std::string out = std::string(kPatchWord) + std::to_string(head) + " " + std::to_string(tail) + " " +
                      std::to_string(lines.size()) + "\n";
    out.reserve(out.size() + lines.size() + 32);
    out += lines;
    out += '\n';
    const std::uint64_t sum = Checksum(out);
    out += "end ";
    out += Hex16(sum);
    out += '\n';
    return out;
}

namespace {

// The patch records after a copy's text applied to it, up to the first
// that is cut short or damaged (its first word too, down to a single byte
// written): that one and what follows are a write the crash interrupted.
void ApplyPatches(TCopyReader& r, std::string_view bytes, std::string& text) {
    TStringList lines;
    bool split = false;
    while (!r.AtEnd()) {
        try {
            const std::size_t start = r.At();
            r.Expect(kPatchWord);
            const std::size_t head = r.Number();
            r.Expect(" ");
            const std::size_t tail = r.Number();
            r.Expect(" ");
            const std::size_t n = r.Number();
            r.Expect("\n");
            const std::string_view middle = r.Take(n);
            r.Expect("\n");
            const std::size_t summed = r.At();
            r.Expect("end ");
            const std::string_view sum = r.Take(16);
            r.Expect("\n");
            if (sum != Hex16(Checksum(bytes.substr(start, summed - start)))) return;
            if (!split) {
                lines = SplitLines(text);
                split = true;
            }
            if (head > lines.size() || tail > lines.size() - head) return;
            TStringList fresh = SplitLines(middle);
            lines.erase(lines.begin() + std::ptrdiff_t(head), lines.end() - std::ptrdiff_t(tail));
            lines.insert(lines.begin() + std::ptrdiff_t(head), std::make_move_iterator(fresh.begin()),
                         std::make_move_iterator(fresh.end()));
            text = JoinLines(lines);
        } catch (const Exception&) {
            return;
        }
    }
}

}  // namespace

TRecoveryCopy DecodeRecoveryCopy(std::string_view bytes, const fs::path& path) {
    TCopyReader r(bytes, path);
    TRecoveryCopy copy;
    r.Expect(kMagic);
    copy.key.projectFile = r.Field("project");
    copy.key.folder = r.Field("folder");
    copy.key.module = r.Field("module");
    copy.saved = r.OptionalField(kSavedField);
    r.Expect("text ");
    const std::size_t n = r.Number();
    r.Expect("\n");
    copy.text = std::string(r.Take(n));
    r.Expect("\n");
    const std::size_t summed = r.At();
    r.Expect("end ");
    const std::string_view sum = r.Take(16);
    r.Expect("\n");
    if (sum != Hex16(Checksum(bytes.substr(0, summed)))) r.Fail();
    ApplyPatches(r, bytes, copy.text);
    return copy;
}

std::string RecoveryFileName(const TRecoveryKey& key) {
    std::string id = key.projectFile;
    id += '\0';
    id += key.folder;
    id += '\0';
    id += key.module;
    return Hex16(Checksum(id)) + std::string(kExtension);
}

std::string ModuleTextFromDocument(std::string_view utf8, const std::vector<long>& editedLines) {
    std::string out;
    if (utf8.empty()) return out;
    const std::string cp = codepage::FromUtf8Bulk(utf8);
    out.reserve(cp.size() + cp.size() / 16 + 2);
    auto edited = editedLines.begin();
    std::size_t start = 0;
    for (long line = 0;; ++line) {
        const std::size_t end = cp.find('\n', start);
        std::size_t stop = end == std::string::npos ? cp.size() : end;
        if (stop > start && cp[stop - 1] == '\r') --stop;  // a stray CR LF from outside
        while (edited != editedLines.end() && *edited < line) ++edited;
        if (edited != editedLines.end() && *edited == line)
            while (stop > start && cp[stop - 1] == ' ') --stop;
        out.append(cp, start, stop - start);
        out += "\r\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::string PatchText(const TJournalWriter::TSnapshot& patch) {
    // An empty document is one empty line or none.
    if (patch.document.empty()) return patch.lines == 0 ? std::string() : std::string("\r\n");
    return ModuleTextFromDocument(patch.document, patch.editedLines);
}

TJournal::TJournal(fs::path root) : root_(std::move(root)) {}

TJournal::~TJournal() {
    if (runLock_ >= 0) ::close(runLock_);
    for (auto& [folder, fd] : claimed_) ::close(fd);
}

void TJournal::OpenRun() {
    if (!run_.empty()) return;
    fs::path run = root_ / RunName();
    std::error_code ec;
    fs::create_directories(run, ec);
    if (ec) throw Exception(FileCreateError(run, ec.value()));
    const fs::path lock = run / kLockName;
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw Exception(FileCreateError(lock, errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        throw Exception(FileCreateError(lock, err));
    }
    runLock_ = fd;
    run_ = run;
}

void TJournal::Write(const TRecoveryKey& key, std::string_view text, std::string_view saved) {
    OpenRun();
    WriteFileAtomic(run_ / RecoveryFileName(key), EncodeRecoveryCopy(key, text, saved));
}

void TJournal::Append(const TRecoveryKey& key, std::string_view record) {
    if (run_.empty()) throw Exception(FileOpenError(RecoveryFileName(key), ENOENT));
    const fs::path file = run_ / RecoveryFileName(key);
    TFd f;
    f.fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (f.fd < 0) throw Exception(FileOpenError(file, errno));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) throw Exception(FileOpenError(file, EINVAL));
    while (!record.empty()) {
        const ssize_t n = ::write(f.fd, record.data(), record.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Exception(FileCreateError(file, errno));
        }
        record.remove_prefix(std::size_t(n));
    }
    if (::fdatasync(f.fd) != 0) throw Exception(FileCreateError(file, errno));
}

void TJournal::Remove(const TRecoveryKey& key) {
    if (run_.empty()) return;
    std::error_code ec;
    fs::remove(run_ / RecoveryFileName(key), ec);
}

void TJournal::RemoveRun() {
    if (run_.empty()) return;
    RemoveRunFolder(run_);
    ::close(runLock_);
    runLock_ = -1;
    run_.clear();
}

std::vector<TFoundCopy> TJournal::ClaimCopiesOfEndedRuns() {
    std::vector<TFoundCopy> found;
    foreign_.clear();
    std::error_code ec;
    std::vector<fs::path> runs;
    for (const auto& entry : fs::directory_iterator(root_, ec)) {
        // The entry itself, not where a link leads: a link is never a run.
        if (KindOf(entry) == fs::file_type::directory && IsRunName(entry.path().filename().string()))
            runs.push_back(entry.path());
        else
            foreign_.push_back(entry.path());
    }
    std::sort(runs.begin(), runs.end());
    for (const fs::path& run : runs) {
        if (std::any_of(claimed_.begin(), claimed_.end(), [&](const auto& c) { return c.first == run; })) continue;
        const fs::path lock = run / kLockName;
        int fd = OpenLock(lock);
        if (fd < 0) {
            if (fs::symlink_status(lock, ec).type() != fs::file_type::not_found) foreign_.push_back(lock);
            continue;
        }
        // A run still going holds its lock, this one's own included (a lock
        // belongs to one opening of the file, not to the process).
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        claimed_.emplace_back(run, fd);
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(run, ec)) {
            const fs::path& p = entry.path();
            const std::string name = p.filename().string();
            if (name == kLockName) continue;
            if (IsCopy(entry))
                files.push_back(p);
            else if (KindOf(entry) == fs::file_type::regular && IsCopyTempName(name))
                fs::remove(p, ec);  // a write that the end of the run cut off
            else
                foreign_.push_back(p);
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            TFoundCopy f;
            f.file = file;
            try {
                f.copy = ReadRecoveryCopy(file);
            } catch (const Exception& e) {
                f.error = e.Message();
            } catch (const std::bad_alloc&) {
                f.error = DamagedCopy(file);
            }
            found.push_back(std::move(f));
        }
    }
    std::sort(foreign_.begin(), foreign_.end());
    return found;
}

void TJournal::Discard(const TFoundCopy& found) {
    std::error_code ec;
    fs::remove(found.file, ec);
}

void TJournal::ReleaseEndedRuns() {
    for (auto& [run, fd] : claimed_) {
        std::error_code ec;
        bool copiesLeft = false;
        for (const auto& entry : fs::directory_iterator(run, ec)) copiesLeft = copiesLeft || IsCopy(entry);
        if (!copiesLeft) RemoveRunFolder(run);
        ::close(fd);
    }
    claimed_.clear();
}

TJournalWriter::TJournalWriter(TJournal& journal, std::function<void()> failed)
    : journal_(journal), failed_(std::move(failed)), thread_([this] { Run(); }) {}

TJournalWriter::~TJournalWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TJournalWriter::Write(const TRecoveryKey& key, TSnapshot snapshot) {
    {
        std::lock_guard lock(mutex_);
        // A waiting write of the same key is out of date; a removal asked
        // after it must still come after the new write, so only the last job
        // of the key may be replaced.
        // A patch changes the copy as the jobs before it leave it: it
        // replaces nothing and waits its turn.
        auto last = std::find_if(jobs_.rbegin(), jobs_.rend(), [&](const TJob& j) { return j.key == key; });
        if (!snapshot.patch && last != jobs_.rend() && last->snapshot)
            last->snapshot = std::move(snapshot);
        else
            jobs_.push_back({key, std::move(snapshot)});
    }
    wake_.notify_one();
}

void TJournalWriter::Remove(const TRecoveryKey& key) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({key, std::nullopt});
    }
    wake_.notify_one();
}

void TJournalWriter::Flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

std::string TJournalWriter::TakeError() {
    std::lock_guard lock(mutex_);
    return std::exchange(error_, std::string());
}

bool TJournalWriter::TakeBroken(const TRecoveryKey& key) {
    std::lock_guard lock(mutex_);
    return std::erase(broken_, key) > 0;
}

void TJournalWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and nothing left to do
        TJob job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        std::string failure;
        const bool patch = job.snapshot && job.snapshot->patch;
        bool lost = false;  // the copy missed this write
        if (patch) {
            lock.lock();
            const bool skip = std::find(broken_.begin(), broken_.end(), job.key) != broken_.end();
            lock.unlock();
            // A patch of a copy that missed a write would apply to the wrong
            // text; a patch that fails is only reported by the whole copy
            // that takes its place.
            try {
                if (!skip)
                    journal_.Append(
                        job.key, EncodeRecoveryPatch(job.snapshot->head, job.snapshot->tail, PatchText(*job.snapshot)));
            } catch (const std::exception&) {
                lost = true;
            }
        } else {
            try {
                if (job.snapshot && job.snapshot->fileText)
                    journal_.Write(job.key, job.snapshot->document, job.snapshot->saved);
                else if (job.snapshot)
                    journal_.Write(job.key, ModuleTextFromDocument(job.snapshot->document, job.snapshot->editedLines),
                                   job.snapshot->saved);
                else
                    journal_.Remove(job.key);
            } catch (const Exception& e) {
                failure = e.Message();
            } catch (const std::exception& e) {
                failure = e.what();
            }
            lost = job.snapshot && !failure.empty();
        }
        lock.lock();
        busy_ = false;
        if (lost) {
            if (std::find(broken_.begin(), broken_.end(), job.key) == broken_.end()) broken_.push_back(job.key);
        } else if (job.snapshot && !patch) {
            std::erase(broken_, job.key);  // whole again
        }
        job = {};
        if (!failure.empty() && error_.empty()) {
            error_ = std::move(failure);
            if (failed_) failed_();
        }
        if (jobs_.empty()) idle_.notify_all();
    }
}
