#pragma once
// File helpers over std::filesystem with the program's own error messages.
// Every file the program writes goes through WriteFileAtomic, so a failure at
// any point (full disk, killed process) leaves the old file whole.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the program knows of a file as it last read or wrote it: enough to
// tell later whether the file on disk is still that file with those bytes,
// or whether someone else wrote it meanwhile.
struct TFileStamp {
    bool known = false;     // read or written by this program at all
    std::string path;       // where (host path, as it was named)
    std::uint64_t dev = 0;  // the file's device and inode
    std::uint64_t ino = 0;
    std::int64_t size = 0;  // its size and modification time then
    std::int64_t mtimeNs = 0;
    std::uint64_t hash = 0;  // HashBytes of its bytes then
    // The clock when the stamp was taken: a file whose time was this close
    // to it may be written again within the same step of the file system's
    // clock, keeping its size and time, and only its bytes can tell.
    std::int64_t takenNs = 0;
};

// A hash of bytes that tells two texts apart for the stamps (FNV-1a, 64 bits).
std::uint64_t HashBytes(std::string_view bytes);

// Reads a whole regular file; fails with "Не удается открыть файл ..." when
// it cannot be opened or read, or is no regular file (a folder, a FIFO or a
// device is never read: that could block for ever or never end). With
// `stamp`, records what was read.
std::string ReadWholeFile(const std::filesystem::path& path, TFileStamp* stamp = nullptr);

// Writes the bytes to a temporary file in the target's folder, flushes it to
// disk, renames it over the target and syncs the folder, so that the new name
// survives a power loss too. On failure the target is untouched and
// the temporary file is removed; fails with "Не удается создать файл ...".
// A target that is a symbolic link stays one: its final target is written.
// A target without write permission is the user's word not to replace it:
// refused like a file that cannot be created. Returns the written file's
// stamp (recorded under `path`).
TFileStamp WriteFileAtomic(const std::filesystem::path& path, std::string_view data);

// How the file at `path` stands against what a stamp recorded of it.
enum class TOnDisk {
    Missing,  // no file there
    Same,     // the stamp's file with the stamp's bytes
    Changed,  // the stamp's file (its path), written by someone else since
    Other     // another file than the stamp's, or a stamp that knows none
};
// A stamp whose file's time and size match proves the bytes unchanged only
// once the file system's clock has moved on from the file's time; until then
// (Racy) CompareWithDisk reads the bytes.
TOnDisk CompareWithDisk(const std::filesystem::path& path, const TFileStamp& stamp);
bool Racy(const TFileStamp& stamp);
// The stamp again, proven by the bytes and taken now, when it was racy and the
// clock has moved on since: comparing with it costs no reading any more.
std::optional<TFileStamp> SettledStamp(const std::filesystem::path& path, const TFileStamp& stamp);

// The final target of a chain of symbolic links (the path itself when it is
// none); a broken link gives the path it would create.
std::filesystem::path FinalTarget(const std::filesystem::path& path);

// Temporary files are named after their target followed by kTempMarker and
// six letters or digits ("новый.pua.~kestrun-a1B2c3"), so that the ones a
// killed save leaves behind can be told from every other file.
inline constexpr std::string_view kTempMarker = ".~kestrun-";
// How many bytes a temporary name adds to its target's name.
inline constexpr std::size_t kTempSuffixLength = kTempMarker.size() + 6;

// Whether `fileName` (a bare file name) is a temporary file of `targetName`.
bool IsTempFileOf(std::string_view fileName, std::string_view targetName);

// Removes the temporary files that earlier, interrupted writes of these
// targets left beside them; every other file stays. Each folder is listed
// once; folders that cannot be listed and files that cannot be removed are
// left alone.
void RemoveStaleTempFiles(const std::vector<std::filesystem::path>& targets);

// Copies a file to a new place and gives the copy the source's modification
// time. A copy of a file onto itself (same device and inode, whatever the
// names) is refused before anything is opened for writing.
void CopyFileKeepDate(const std::filesystem::path& from, const std::filesystem::path& to);

// The messages of the errors above, for callers that detect the same faults.
std::string FileOpenError(const std::filesystem::path& path, int err);
std::string FileCreateError(const std::filesystem::path& path, int err);

// A host path as text in the code page, for messages.
std::string PathForMessage(const std::filesystem::path& path);

// Hooks for tests: when set, called before each step of WriteFileAtomic with
// the step's name ("open", "write", "sync", "rename",
// "syncdir"); throwing from it
// simulates a failure at that step.
using TWriteFault = void (*)(const char* step);
void SetWriteFaultHook(TWriteFault hook);
