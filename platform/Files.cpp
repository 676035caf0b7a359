#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/SystemError.h"

namespace {

TWriteFault writeFault = nullptr;

void Step(const char* name) {
    if (writeFault) writeFault(name);
}

// The reason of a failure in the user's language.
std::string Reason(int err) { return SystemErrorText(err); }

std::string WithReason(std::string_view head, const std::filesystem::path& path, int err) {
    std::string msg(head);
    msg += " \"";
    msg += PathForMessage(path);
    msg += "\".";
    std::string reason = Reason(err);
    if (!reason.empty()) msg += " " + reason;
    return msg;
}

// Closes a descriptor when the scope ends, also when an exception passes.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A temporary file beside the target, removed unless it was renamed.
struct TempFile {
    std::string name;
    Fd fd;
    bool keep = false;
    ~TempFile() {
        if (fd.fd >= 0) {
            ::close(fd.fd);
            fd.fd = -1;
        }
        if (!keep && !name.empty()) ::unlink(name.c_str());
    }
};

void WriteAll(int fd, const char* p, std::size_t n, const std::filesystem::path& target) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw Exception(FileCreateError(target, errno));
        }
        p += w;
        n -= std::size_t(w);
    }
}

// Opens a fresh temporary file in the target's folder, with the target's
// permissions, owner and group when it exists (else the usual ones for a new
// file).
void OpenTemp(TempFile& tmp, const std::filesystem::path& target) {
    Step("open");
    std::string pattern = target.string() + std::string(kTempMarker) + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd < 0) throw Exception(FileCreateError(target, errno));
    tmp.name = buf.data();
    tmp.fd.fd = fd;
    struct stat st {};
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
        // The file keeps its owner and group where we may set them (the
        // group the user chose for a shared quest). Before the mode: a change
        // of owner clears its set-id bits.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Not the administrator: the group alone, where the user is in
            // it; else the new file stays ours.
            const int groupOnly = ::fchown(fd, uid_t(-1), st.st_gid);
            static_cast<void>(groupOnly);
        }
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
}

void Finish(TempFile& tmp, const std::filesystem::path& target) {
    Step("sync");
    if (::fsync(tmp.fd.fd) != 0) throw Exception(FileCreateError(target, errno));
    int fd = tmp.fd.fd;
    tmp.fd.fd = -1;
    if (::close(fd) != 0) throw Exception(FileCreateError(target, errno));
    Step("rename");
    if (::rename(tmp.name.c_str(), target.c_str()) != 0) throw Exception(FileCreateError(target, errno));
    tmp.keep = true;
    // The rename lives in the folder: until the folder reaches the disk, a
    // power loss may bring back the old name.
    Step("syncdir");
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    Fd dir;
    dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0 || ::fsync(dir.fd) != 0) throw Exception(FileCreateError(target, errno));
}

}  // namespace

std::string PathForMessage(const std::filesystem::path& path) { return codepage::FromUtf8(path.string()); }

std::string FileOpenError(const std::filesystem::path& path, int err) {
    return WithReason("Не удается открыть файл"_cp, path, err);
}

std::string FileCreateError(const std::filesystem::path& path, int err) {
    return WithReason("Не удается создать файл"_cp, path, err);
}

void SetWriteFaultHook(TWriteFault hook) { writeFault = hook; }

bool IsTempFileOf(std::string_view fileName, std::string_view targetName) {
    if (fileName.size() != targetName.size() + kTempSuffixLength) return false;
    if (fileName.substr(0, targetName.size()) != targetName) return false;
    if (fileName.substr(targetName.size(), kTempMarker.size()) != kTempMarker) return false;
    for (char c : fileName.substr(targetName.size() + kTempMarker.size()))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

void RemoveStaleTempFiles(const std::vector<std::filesystem::path>& targets) {
    std::map<std::filesystem::path, std::set<std::string>> byFolder;
    for (const auto& t : targets) {
        std::filesystem::path folder = t.parent_path();
        if (folder.empty()) folder = ".";
        byFolder[folder.lexically_normal()].insert(t.filename().string());
    }
    for (const auto& [folder, names] : byFolder) {
        std::error_code ec;
        std::filesystem::directory_iterator it(folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() <= kTempSuffixLength) continue;
            const std::string target = name.substr(0, name.size() - kTempSuffixLength);
            if (!names.count(target) || !IsTempFileOf(name, target)) continue;
            // Only plain files of ours: never a link or folder of that name.
            std::error_code kind;
            if (!std::filesystem::is_regular_file(it->symlink_status(kind)) || kind) continue;
            std::filesystem::remove(it->path(), kind);
        }
    }
}

namespace {

TFileStamp StampOf(const struct stat& st, const std::filesystem::path& path, std::uint64_t hash) {
    TFileStamp stamp;
    stamp.known = true;
    stamp.path = path.string();
    stamp.dev = std::uint64_t(st.st_dev);
    stamp.ino = std::uint64_t(st.st_ino);
    stamp.size = std::int64_t(st.st_size);
    stamp.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.hash = hash;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    stamp.takenNs = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    return stamp;
}

}  // namespace

std::uint64_t HashBytes(std::string_view bytes) {
    // Eight bytes a step: a module of megabytes is hashed at memory speed.
    std::uint64_t h = 0xcbf29ce484222325ull ^ bytes.size();
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; n > 0; ++p, --n) h = (h ^ static_cast<unsigned char>(*p)) * 0x100000001b3ull;
    h ^= h >> 32;
    return h;
}

std::string ReadWholeFile(const std::filesystem::path& path, TFileStamp* stamp) {
    Fd f;
    // Without blocking: opening a FIFO for reading waits for a writer.
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (f.fd < 0) throw Exception(FileOpenError(path, errno));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) throw Exception(FileOpenError(path, errno));
    if (S_ISDIR(st.st_mode)) throw Exception(FileOpenError(path, EISDIR));
    if (!S_ISREG(st.st_mode)) throw Exception(FileOpenError(path, EINVAL));
    std::string data;
    data.reserve(std::size_t(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(f.fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw Exception(FileOpenError(path, errno));
        }
        if (r == 0) break;
        data.append(buf, std::size_t(r));
    }
    if (stamp) {
        // What was read, even when the file grew while it was read.
        st.st_size = off_t(data.size());
        *stamp = StampOf(st, path, HashBytes(data));
    }
    return data;
}

std::filesystem::path FinalTarget(const std::filesystem::path& path) {
    std::filesystem::path at = path;
    // A loop of links ends the walk; writing there then fails with its reason.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec)) || ec) return at;
        std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) return at;
        at = next.is_absolute() ? next : at.parent_path() / next;
        at = at.lexically_normal();
    }
    return at;
}

TFileStamp WriteFileAtomic(const std::filesystem::path& path, std::string_view data) {
    const std::filesystem::path target = FinalTarget(path);
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && (old.st_mode & S_IWUSR) == 0)
        throw Exception(FileCreateError(path, EACCES));
    TempFile tmp;
    OpenTemp(tmp, target);
    Step("write");
    WriteAll(tmp.fd.fd, data.data(), data.size(), path);
    Finish(tmp, target);
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return {};
    return StampOf(st, path, HashBytes(data));
}

namespace {

std::int64_t NowNs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// File systems keep times in coarse steps (a few milliseconds here, two
// seconds on FAT).
constexpr std::int64_t kClockStepNs = 2'000'000'000;

}  // namespace

bool Racy(const TFileStamp& stamp) { return stamp.takenNs - stamp.mtimeNs < kClockStepNs; }

std::optional<TFileStamp> SettledStamp(const std::filesystem::path& path, const TFileStamp& stamp) {
    if (!stamp.known || !Racy(stamp)) return std::nullopt;
    const std::int64_t now = NowNs();
    if (now - stamp.mtimeNs < kClockStepNs || CompareWithDisk(path, stamp) != TOnDisk::Same) return std::nullopt;
    TFileStamp settled = stamp;
    settled.takenNs = now;
    return settled;
}

TOnDisk CompareWithDisk(const std::filesystem::path& path, const TFileStamp& stamp) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? TOnDisk::Missing : TOnDisk::Other;
    if (!stamp.known) return TOnDisk::Other;
    const bool sameFile = std::uint64_t(st.st_dev) == stamp.dev && std::uint64_t(st.st_ino) == stamp.ino;
    // Another file under the stamp's name: a program that saves by replacing
    // the file, as this one does. Its bytes tell whether anything changed.
    if (!sameFile && std::filesystem::path(stamp.path).lexically_normal() != path.lexically_normal())
        return TOnDisk::Other;
    const std::int64_t mtime = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (sameFile && std::int64_t(st.st_size) == stamp.size && mtime == stamp.mtimeNs && !Racy(stamp))
        return TOnDisk::Same;
    if (std::int64_t(st.st_size) != stamp.size) return TOnDisk::Changed;
    // Touched, or rewritten within the clock's step: only the bytes can tell.
    try {
        return HashBytes(ReadWholeFile(path)) == stamp.hash ? TOnDisk::Same : TOnDisk::Changed;
    } catch (const Exception&) {
        return TOnDisk::Changed;
    }
}

void CopyFileKeepDate(const std::filesystem::path& from, const std::filesystem::path& to) {
    Fd src;
    src.fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (src.fd < 0) throw Exception(FileOpenError(from, errno));
    struct stat sst {};
    if (::fstat(src.fd, &sst) != 0) throw Exception(FileOpenError(from, errno));
    if (S_ISDIR(sst.st_mode)) throw Exception(FileOpenError(from, EISDIR));
    struct stat dst {};
    if (::stat(to.c_str(), &dst) == 0 && dst.st_dev == sst.st_dev && dst.st_ino == sst.st_ino) {
        std::string msg = Cp("Файл \""_cp) + PathForMessage(from) + Cp("\" нельзя скопировать сам в себя."_cp);
        throw Exception(msg);
    }
    TempFile tmp;
    OpenTemp(tmp, to);
    Step("write");
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(src.fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw Exception(FileOpenError(from, errno));
        }
        if (r == 0) break;
        WriteAll(tmp.fd.fd, buf, std::size_t(r), to);
    }
    struct timespec times[2] = {sst.st_atim, sst.st_mtim};
    if (::futimens(tmp.fd.fd, times) != 0) throw Exception(FileCreateError(to, errno));
    Finish(tmp, to);
}
