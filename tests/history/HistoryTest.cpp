// The local history: what each event keeps, dedup, the limits, renames and
// deletions followed, the project at a time, and damaged or hostile folders.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "history/History.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Owns a fresh temporary folder for the lifetime of a test; mkdtemp fills in the XXXXXX of the
// modifiable template.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "kestrun-history-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    // Owner permissions are added back to the top folder before removal. The error_code overload
    // keeps that step from throwing if it fails.
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path);
    }
};

const std::string kProject = "/home/u/квест/квест.xml";
const std::string kModule = std::string("главная.pua"_cp);
// Seconds in a day, used to place versions whole days apart.
constexpr THistoryTime kDay = 24 * 3600;
constexpr THistoryTime kStart = 1'700'000'000;

// A text of `lines` numbered lines, the `changed` one marked.
std::string Text(int lines, int changed = -1, const std::string& mark = "x") {
    std::string s;
    for (int i = 0; i < lines; ++i)
        s += "local a" + std::to_string(i) + " = " + (i == changed ? mark : std::to_string(i * 7)) + "\r\n";
    return s;
}

// Total size of the regular files below dir, used to measure how much a keep adds to a repository.
std::uint64_t FolderBytes(const fs::path& dir) {
    std::uint64_t total = 0;
    for (auto& f : fs::recursive_directory_iterator(dir))
        if (f.is_regular_file()) total += f.file_size();
    return total;
}

// Files inside the two-character subfolders of objects/, that is, objects stored one per file. The
// pack folder and any other longer name are skipped.
std::vector<fs::path> LooseObjects(const fs::path& repo) {
    std::vector<fs::path> out;
    for (auto& d : fs::directory_iterator(repo / "objects"))
        if (d.path().filename().string().size() == 2)
            for (auto& f : fs::directory_iterator(d.path())) out.push_back(f.path());
    return out;
}

// Spoils an object file in its middle, as a bad sector or a cut write would.
void Spoil(const fs::path& file) {
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    std::string bytes = Slurp(file);
    ASSERT_GT(bytes.size(), 4u);
    // Inverting every byte from the middle on keeps the file's size and only changes its content.
    for (std::size_t i = bytes.size() / 2; i < bytes.size(); ++i) bytes[i] = char(~bytes[i]);
    Spit(file, bytes);
}

// Path of a loose object: the first two characters of the id name the subfolder, and the rest
// names the file.
fs::path ObjectFile(const fs::path& repo, const std::string& id) {
    return repo / "objects" / id.substr(0, 2) / id.substr(2);
}

// The history lives two folders below the temporary folder, so the tests can put other things in
// place of data/ or history/.
class HistoryTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path root = dir.path / "data" / "history";
    THistory history{root};
};

// Each event goes to its own module named after its EventWord, so each list holds exactly one
// version. That version's event, time, size, name and bytes are checked. ++t gives every keep its
// own time.
TEST_F(HistoryTest, EachEventKeepsItsBytes) {
    const struct {
        THistoryEvent event;
        std::string bytes;
    } cases[] = {
        {THistoryEvent::Save, Text(3)},
        {THistoryEvent::Replace, std::string("-- чужая правка\r\n"_cp)},
        {THistoryEvent::Reload, Text(5, 2)},
        {THistoryEvent::Delete, ""},  // an empty module is a text too
    };
    THistoryTime t = kStart;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(EventWord(c.event)));
        const std::string name = std::string(EventWord(c.event)) + ".pua";
        const TKeepResult r = history.Keep(kProject, name, c.bytes, c.event, ++t);
        EXPECT_EQ(r.status, TKeepStatus::Kept) << r.message;
        const THistoryVersions vs = history.Versions(kProject, name);
        ASSERT_EQ(vs.versions.size(), 1u);
        const THistoryVersion& v = vs.versions[0];
        EXPECT_EQ(v.event, c.event);
        EXPECT_EQ(v.time, t);
        EXPECT_EQ(v.size, c.bytes.size());
        EXPECT_EQ(v.name, name);
        const THistoryText text = history.Read(kProject, v);
        ASSERT_TRUE(text.ok) << text.message;
        EXPECT_EQ(text.bytes, c.bytes);
    }
    history.Flush();
    EXPECT_FALSE(history.TakeWarning());
    // Nothing in the project's own folder, everything below the root.
    EXPECT_TRUE(fs::is_directory(history.RepositoryOf(kProject)));
    EXPECT_EQ(history.RepositoryOf(kProject).parent_path(), root);
}

// Four texts, each differing on one line, are kept at kStart to kStart+3. A second THistory on the
// same root reads them from disk newest first, so version i has time kStart+3-i and text Text(10,
// 3-i). An unknown module or project gives an empty list that is not flagged damaged.
TEST_F(HistoryTest, VersionsAreNewestFirstAndReadableByAnotherRun) {
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(history.Keep(kProject, kModule, Text(10, i), THistoryEvent::Save, kStart + i).status,
                  TKeepStatus::Kept);
    THistory again(root);
    const auto vs = again.Versions(kProject, kModule);
    ASSERT_EQ(vs.versions.size(), 4u);
    EXPECT_FALSE(vs.damaged);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vs.versions[i].time, kStart + 3 - i);
        EXPECT_EQ(again.Read(kProject, vs.versions[i]).bytes, Text(10, 3 - i));
    }
    EXPECT_TRUE(again.Versions(kProject, "другой.pua").versions.empty());
    EXPECT_TRUE(again.Versions("/elsewhere/p.xml", kModule).versions.empty());
    EXPECT_FALSE(again.Versions("/elsewhere/p.xml", kModule).damaged);
}

// What a save does: the file handed over, then replaced at once by the
// atomic write; the history still keeps the bytes it replaced.
TEST_F(HistoryTest, KeepFileKeepsWhatTheSaveReplaces) {
    const fs::path project = dir.path / "quest";
    const struct {
        const char* what;
        std::function<void(const fs::path&)> before;  // the file as it stands before the save
        TKeepStatus status;
        std::vector<std::string> kept;  // newest first; "" for the mark of a new file
    } cases[] = {
        {"a module saved again",
         [](const fs::path& f) { Spit(f, "old text\r\n"); },
         TKeepStatus::Kept,
         {"old text\r\n"}},
        {"a new module", [](const fs::path&) {}, TKeepStatus::Kept, {""}},
        {"a link to the module",
         [&](const fs::path& f) {
             Spit(project / "real.pua", "through the link");
             fs::create_symlink(project / "real.pua", f);
         },
         TKeepStatus::Kept,
         {"through the link"}},
        {"a folder in the way", [](const fs::path& f) { fs::create_directories(f); }, TKeepStatus::AlreadyKept, {}},
        {"a pipe in the way", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); }, TKeepStatus::AlreadyKept, {}},
    };
    // n is bumped when the name is made, so the first case uses m0.pua at kStart+1, the second
    // m1.pua at kStart+2, and so on.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(project);
        const std::string name = "m" + std::to_string(n++) + ".pua";
        const fs::path file = project / name;
        c.before(file);
        // KeepFile runs before the save. For the cases that keep, WriteFileAtomic then puts a new
        // file in place, and the version must still read the old bytes. A missing file gives a
        // version with exists false. A symlink is read through to its target. A folder or a pipe
        // gives AlreadyKept and no version.
        EXPECT_EQ(history.KeepFile(kProject, name, file, THistoryEvent::Save, kStart + n).status, c.status);
        if (c.status == TKeepStatus::Kept) WriteFileAtomic(file, "new text");
        const auto vs = history.Versions(kProject, name).versions;
        ASSERT_EQ(vs.size(), c.kept.size());
        for (std::size_t i = 0; i < vs.size(); ++i) {
            // exists is false only for the mark of a new file, which the table writes as "".
            EXPECT_EQ(vs[i].exists, !c.kept[i].empty());
            EXPECT_EQ(vs[i].time, kStart + n);
            if (vs[i].exists) {
                EXPECT_EQ(history.Read(kProject, vs[i]).bytes, c.kept[i]);
            }
        }
    }
    EXPECT_FALSE(history.TakeWarning());
}

// 100 KeepFile calls and one KeepLater go to a THistory that is destroyed at the closing brace. A
// fresh THistory must then find all 101 versions, so queued work has to be done before the first
// one is gone.
TEST_F(HistoryTest, QueuedKeepsAreDoneBeforeTheEnd) {
    const fs::path file = dir.path / "m.pua";
    {
        THistory h(root);
        for (int i = 0; i < 100; ++i) {
            WriteFileAtomic(file, Text(120, i));  // as a save writes: a new file in its place
            h.KeepFile(kProject, kModule, file, THistoryEvent::Save, kStart + i);
        }
        h.KeepLater(kProject, kModule, "typed", THistoryEvent::Reload, kStart + 100);
    }
    THistory again(root);
    const auto vs = again.Versions(kProject, kModule).versions;
    ASSERT_EQ(vs.size(), 101u);
    EXPECT_EQ(vs[0].event, THistoryEvent::Reload);
    EXPECT_EQ(again.Read(kProject, vs[0]).bytes, "typed");
    // The oldest version, kept at kStart, holds the text of the loop's first pass.
    EXPECT_EQ(again.Read(kProject, vs[100]).bytes, Text(120, 0));
}

TEST_F(HistoryTest, SameBytesAreKeptOnce) {
    std::string big;
    // About 1.29 million bytes: each step adds one letter, picked by a multiply-and-modulo step,
    // and then the index's digits.
    for (int i = 0; i < 200000; ++i) big += char('a' + (i * 7919 % 26)) + std::to_string(i);
    EXPECT_EQ(history.Keep(kProject, kModule, big, THistoryEvent::Save, kStart).status, TKeepStatus::Kept);
    // The same text again: still one version, which now stands until the later time.
    EXPECT_EQ(history.Keep(kProject, kModule, big, THistoryEvent::Replace, kStart + 5).status,
              TKeepStatus::AlreadyKept);
    auto vs = history.Versions(kProject, kModule).versions;
    ASSERT_EQ(vs.size(), 1u);
    EXPECT_EQ(vs[0].time, kStart + 5);
    EXPECT_EQ(vs[0].event, THistoryEvent::Replace);
    // The same bytes in another file are stored once too.
    const auto before = FolderBytes(history.RepositoryOf(kProject));
    EXPECT_EQ(history.Keep(kProject, "копия.pua", big, THistoryEvent::Delete, kStart + 6).status, TKeepStatus::Kept);
    EXPECT_LT(FolderBytes(history.RepositoryOf(kProject)) - before, 4096u);
    // Back to an earlier text after another is a version of its own.
    history.Keep(kProject, kModule, "other", THistoryEvent::Save, kStart + 7);
    history.Keep(kProject, kModule, big, THistoryEvent::Save, kStart + 8);
    // Three versions: the big text, "other", and the big text again. Only a keep equal to the
    // newest version merges into it.
    EXPECT_EQ(history.Versions(kProject, kModule).versions.size(), 3u);
}

// Each case keeps one version per entry of days and then runs Maintain at `now`. The last case's
// name sets the age limit at 30 days, and a version exactly that old stays. Worked: in "the old
// ones go" the ages at day 45 are 45, 44, 10 and 5 days, so the first two are dropped and two are
// left.
TEST_F(HistoryTest, AgeLimitDropsOldVersionsButNeverTheNewest) {
    const struct {
        const char* what;
        std::vector<THistoryTime> days;  // when each version was kept, oldest first
        THistoryTime now;                // in days
        std::size_t left;
    } cases[] = {
        {"all young", {0, 1, 2}, 10, 3},
        {"the old ones go", {0, 1, 35, 40}, 45, 2},
        {"the newest stays however old", {0, 1, 2}, 400, 1},
        {"exactly at the limit stays", {0, 5}, 30, 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "m" + std::to_string(n++) + ".pua";
        for (std::size_t i = 0; i < c.days.size(); ++i)
            history.Keep(kProject, name, Text(4, int(i)), THistoryEvent::Save, kStart + c.days[i] * kDay);
        EXPECT_TRUE(history.Maintain(kProject, kStart + c.now * kDay).Ok());
        const auto vs = history.Versions(kProject, name);
        ASSERT_EQ(vs.versions.size(), c.left);
        // The newest versions are the ones left, and they read back.
        for (std::size_t i = 0; i < c.left; ++i) {
            EXPECT_EQ(vs.versions[i].time, kStart + c.days[c.days.size() - 1 - i] * kDay);
            EXPECT_EQ(history.Read(kProject, vs.versions[i]).bytes, Text(4, int(c.days.size() - 1 - i)));
        }
    }
}

TEST_F(HistoryTest, SizeLimitDropsTheOldestFirstAcrossFiles) {
    THistoryOptions options;
    // A 3000-byte limit against six texts of 1000 bytes each.
    options.maxTotal = 3 * 1000;
    history.SetOptions(options);
    const auto text = [](char c) { return std::string(1000, c); };
    // a: four versions (t 0, 2, 4, 6); b: two (t 1, 3); the newest of each is kept whatever the limit.
    for (int i = 0; i < 4; ++i) history.Keep(kProject, "a", text(char('a' + i)), THistoryEvent::Save, kStart + 2 * i);
    for (int i = 0; i < 2; ++i)
        history.Keep(kProject, "b", text(char('A' + i)), THistoryEvent::Save, kStart + 2 * i + 1);
    ASSERT_TRUE(history.Maintain(kProject, kStart + 10).Ok());
    const auto a = history.Versions(kProject, "a").versions;
    const auto b = history.Versions(kProject, "b").versions;
    // 6000 bytes to 3000: t 0, 1 and 2 go, t 3 (b's older) stays, being newer than them.
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 1u);
    // a[1] is a's older survivor, kept at t 4 with the text of 'c'.
    EXPECT_EQ(a[1].time, kStart + 4);
    EXPECT_EQ(b[0].time, kStart + 3);
    EXPECT_EQ(history.Read(kProject, a[1]).bytes, text('c'));
    // Packed: no loose objects left, the dropped texts gone from the disk.
    EXPECT_TRUE(LooseObjects(history.RepositoryOf(kProject)).empty());

    // With a 1-byte limit only the newest version of each file is left, since those are never
    // dropped.
    options.maxTotal = 1;
    history.SetOptions(options);
    ASSERT_TRUE(history.Maintain(kProject, kStart + 10).Ok());
    EXPECT_EQ(history.Versions(kProject, "a").versions.size(), 1u);
    EXPECT_EQ(history.Versions(kProject, "b").versions.size(), 1u);
    EXPECT_EQ(history.Read(kProject, history.Versions(kProject, "a").versions[0]).bytes, text('d'));
    // Keeping goes on after the packing, in a new run too.
    THistory again(root);
    EXPECT_EQ(again.Keep(kProject, "a", text('e'), THistoryEvent::Save, kStart + 11).status, TKeepStatus::Kept);
    EXPECT_EQ(again.Versions(kProject, "a").versions.size(), 2u);
}

// Each keep adds loose objects. One keep leaves the count under the threshold of 6, and a second
// keep reaches it.
TEST_F(HistoryTest, LooseObjectsAskForPacking) {
    THistoryOptions options;
    options.looseBeforePack = 6;
    history.SetOptions(options);
    EXPECT_FALSE(history.WantsMaintenance(kProject));
    history.Keep(kProject, kModule, Text(100, 1), THistoryEvent::Save, kStart);
    EXPECT_FALSE(history.WantsMaintenance(kProject));
    history.Keep(kProject, kModule, Text(100, 2), THistoryEvent::Save, kStart + 1);
    EXPECT_TRUE(history.WantsMaintenance(kProject));
    THistory again(root, options);  // counted from the disk in a new run
    EXPECT_TRUE(again.WantsMaintenance(kProject));
    ASSERT_TRUE(again.Maintain(kProject, kStart + 2).Ok());
    EXPECT_FALSE(again.WantsMaintenance(kProject));
    EXPECT_TRUE(LooseObjects(again.RepositoryOf(kProject)).empty());
    // at(1) is the older version; it still reads back after the loose objects are gone.
    EXPECT_EQ(again.Read(kProject, again.Versions(kProject, kModule).versions.at(1)).bytes, Text(100, 1));
}

// With the same threshold of 6, three KeepFile calls, each followed by Flush, never leave six
// loose objects or a pending request. The history's own thread therefore packs when the count is
// reached. MaintainLater at 400 days then leaves only the newest version.
TEST_F(HistoryTest, TheHistorysThreadPacksByItself) {
    THistoryOptions options;
    options.looseBeforePack = 6;
    history.SetOptions(options);
    const fs::path file = dir.path / "m.pua";
    for (int i = 0; i < 3; ++i) {
        WriteFileAtomic(file, Text(100, i));
        history.KeepFile(kProject, kModule, file, THistoryEvent::Save, kStart + i);
        history.Flush();
    }
    EXPECT_FALSE(history.WantsMaintenance(kProject));
    EXPECT_LT(LooseObjects(history.RepositoryOf(kProject)).size(), 6u);
    EXPECT_EQ(history.Versions(kProject, kModule).versions.size(), 3u);
    // And the age limit when asked to, on the thread too.
    history.MaintainLater(kProject, kStart + 400 * kDay);
    EXPECT_EQ(history.Versions(kProject, kModule).versions.size(), 1u);
    EXPECT_EQ(history.Read(kProject, history.Versions(kProject, kModule).versions[0]).bytes, Text(100, 2));
}

// With bigFile at 100, a text over it is KeptOnce. The 300-byte text takes the place of the
// 200-byte one instead of adding a version, so the list holds the 300-byte text and "small".
TEST_F(HistoryTest, BigFileIsKeptOnce) {
    THistoryOptions options;
    options.bigFile = 100;
    history.SetOptions(options);
    history.Keep(kProject, kModule, "small", THistoryEvent::Save, kStart);
    EXPECT_EQ(history.Keep(kProject, kModule, std::string(200, 'x'), THistoryEvent::Save, kStart + 1).status,
              TKeepStatus::KeptOnce);
    EXPECT_EQ(history.Keep(kProject, kModule, std::string(300, 'y'), THistoryEvent::Save, kStart + 2).status,
              TKeepStatus::KeptOnce);
    const auto vs = history.Versions(kProject, kModule).versions;
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_EQ(history.Read(kProject, vs[0]).bytes, std::string(300, 'y'));
    EXPECT_EQ(history.Read(kProject, vs[1]).bytes, "small");
}

// FollowRename moves every version to the new name, while each version keeps the name it had when
// it was kept. Names then lists only the new name.
TEST_F(HistoryTest, RenamesAreFollowed) {
    history.Keep(kProject, "old.pua", "one", THistoryEvent::Save, kStart);
    history.Keep(kProject, "old.pua", "two", THistoryEvent::Save, kStart + 10);
    EXPECT_TRUE(history.FollowRename(kProject, "old.pua", kModule).Ok());
    EXPECT_TRUE(history.Versions(kProject, "old.pua").versions.empty());
    auto vs = history.Versions(kProject, kModule).versions;
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_EQ(vs[1].name, "old.pua");  // as it was called then
    EXPECT_EQ(history.Names(kProject), std::vector<std::string>{kModule});

    // Onto a name a deleted file left versions under: both, in time order.
    history.Keep(kProject, "b.pua", "b-deleted", THistoryEvent::Delete, kStart + 5);
    EXPECT_TRUE(history.FollowRename(kProject, kModule, "b.pua").Ok());
    vs = history.Versions(kProject, "b.pua").versions;
    ASSERT_EQ(vs.size(), 3u);
    // The merged list is ordered by time: "two" at +10, "b-deleted" at +5, "one" at +0.
    EXPECT_EQ(history.Read(kProject, vs[0]).bytes, "two");
    EXPECT_EQ(history.Read(kProject, vs[1]).bytes, "b-deleted");
    EXPECT_EQ(history.Read(kProject, vs[2]).bytes, "one");
    // A name the history does not know, and no history at all.
    EXPECT_TRUE(history.FollowRename(kProject, "nothing.pua", "x.pua").Ok());
    EXPECT_TRUE(history.FollowRename("/never/kept.xml", "a", "b").Ok());
    history.Flush();
    EXPECT_FALSE(history.TakeWarning());
}

TEST_F(HistoryTest, ProjectAtATime) {
    // main: text m1 until 100, m2 until 200, then m3 (on disk now).
    // gone: made at 50 with g1, deleted at 150 with g2.
    // late: made at 300, its text until 400 l1.
    history.Keep(kProject, "main", "m1", THistoryEvent::Save, kStart + 100);
    history.Keep(kProject, "main", "m2", THistoryEvent::Save, kStart + 200);
    // KeepCreated marks when a file appeared, with no text before it, so before +50 "gone" is
    // absent. Worked: at 130, "gone"'s text is the one the Delete at 150 kept (g2), and "main" has
    // m2, which stood until 200.
    history.KeepCreated(kProject, "gone", kStart + 50);
    history.Keep(kProject, "gone", "g1", THistoryEvent::Save, kStart + 120);
    history.Keep(kProject, "gone", "g2", THistoryEvent::Delete, kStart + 150);
    history.KeepCreated(kProject, "late", kStart + 300);
    history.Keep(kProject, "late", "l1", THistoryEvent::Save, kStart + 400);
    const struct {
        THistoryTime at;
        std::vector<std::pair<std::string, std::string>> files;  // name, text ("" = as now)
    } cases[] = {
        {40, {{"main", "m1"}}},
        {60, {{"gone", "g1"}, {"main", "m1"}}},
        {130, {{"gone", "g2"}, {"main", "m2"}}},
        {170, {{"main", "m2"}}},
        {250, {{"main", ""}}},
        {350, {{"late", "l1"}, {"main", ""}}},
        {500, {{"late", ""}, {"main", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const auto texts = history.TextsAt(kProject, kStart + c.at);
        ASSERT_TRUE(texts.ok) << texts.message;
        std::vector<std::pair<std::string, std::string>> got;
        // Null bytes mean the file stands as it is on disk now; they are written as "" for the
        // comparison.
        for (const auto& f : texts.files) got.emplace_back(f.name, f.bytes ? *f.bytes : "");
        EXPECT_EQ(got, c.files);
    }
}

TEST_F(HistoryTest, DamagedEntryIsRefused) {
    const std::string text = Text(2000);
    history.Keep(kProject, kModule, text, THistoryEvent::Save, kStart);
    history.Keep(kProject, kModule, "newer", THistoryEvent::Save, kStart + 1);
    const fs::path repo = history.RepositoryOf(kProject);
    auto vs = history.Versions(kProject, kModule).versions;
    ASSERT_EQ(vs.size(), 2u);
    // The text's object is the biggest file there.
    fs::path biggest;
    for (auto& f : LooseObjects(repo))
        if (biggest.empty() || fs::file_size(f) > fs::file_size(biggest)) biggest = f;
    const std::string whole = Slurp(biggest);
    fs::permissions(biggest, fs::perms::owner_write, fs::perm_options::add);
    // Cut short anywhere, or spoiled: refused, and never a hang.
    for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(2), whole.size() / 2, whole.size() - 1}) {
        Spit(biggest, whole.substr(0, cut));
        // A new THistory for each cut, so each cut file is read by a fresh object.
        THistory cutShort(root);
        EXPECT_FALSE(cutShort.Read(kProject, vs[1]).ok) << cut;
    }
    Spit(biggest, whole);
    Spoil(biggest);
    THistory again(root);
    const THistoryText read = again.Read(kProject, vs[1]);
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(read.bytes.empty());
    EXPECT_FALSE(read.message.empty());
    EXPECT_TRUE(again.Read(kProject, vs[0]).ok);
    // The project as it was before the first keep needs the spoiled oldest text, so the whole call
    // fails.
    EXPECT_FALSE(again.TextsAt(kProject, kStart - 1).ok);
    // A version named by an id of no commit, or of something else, is refused as well.
    THistoryVersion forged = vs[0];
    forged.id = std::string(40, '0');
    EXPECT_FALSE(again.Read(kProject, forged).ok);
    forged.id = "../../../etc/passwd";
    EXPECT_FALSE(again.Read(kProject, forged).ok);

    // A damaged commit ends the list there; keeping still works.
    Spoil(ObjectFile(repo, vs[0].id));
    THistory third(root);
    const auto damaged = third.Versions(kProject, kModule);
    EXPECT_TRUE(damaged.damaged);
    EXPECT_TRUE(damaged.versions.empty());
    // A keep still works on top of the damage, and it reads back as the newest version.
    EXPECT_EQ(third.Keep(kProject, kModule, "after", THistoryEvent::Save, kStart + 2).status, TKeepStatus::Kept);
    EXPECT_EQ(third.Read(kProject, third.Versions(kProject, kModule).versions.at(0)).bytes, "after");
    // Maintenance writes the chain anew from what can be read and sweeps the rest.
    EXPECT_TRUE(third.Maintain(kProject, kStart + 3).Ok());
    EXPECT_FALSE(third.Versions(kProject, kModule).damaged);
}

// Each case rebuilds data/ from nothing and sets up one bad layout. A fresh THistory must then
// give Off with a message, one warning naming the history and then silence, no versions, and a
// Maintain that is not Kept, all without writing into `outside`.
TEST_F(HistoryTest, HostileFoldersTurnItOffSoftly) {
    const std::string outside = (dir.path / "outside").string();
    fs::create_directories(outside);
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"the folder is a link",
         [&] {
             fs::create_directories(root.parent_path());
             fs::create_directory_symlink(outside, root);
         }},
        {"the folder is a file", [&] { Spit(root, "x"); }},
        {"the folder's parent is a file", [&] { Spit(root.parent_path(), "x"); }},
        {"the repository is a link",
         [&] {
             fs::create_directories(root);
             fs::create_directory_symlink(outside, history.RepositoryOf(kProject));
         }},
        {"the repository belongs to another project",
         [&] {
             THistory other(root);
             other.Keep(kProject, kModule, "x", THistoryEvent::Save, kStart);
             // The project path written into kestrun-project is not kProject, so the repository
             // counts as another project's.
             Spit(history.RepositoryOf(kProject) / "kestrun-project", "/another/project.xml");
         }},
        {"the repository's config includes a file outside",
         [&] {
             THistory other(root);
             other.Keep(kProject, kModule, "x", THistoryEvent::Save, kStart);
             const fs::path config = history.RepositoryOf(kProject) / "config";
             Spit(config, Slurp(config) + "[include]\n\tpath = " + outside + "/secret\n");
         }},
        {"the repository's config is a link",
         [&] {
             THistory other(root);
             other.Keep(kProject, kModule, "x", THistoryEvent::Save, kStart);
             const fs::path config = history.RepositoryOf(kProject) / "config";
             fs::remove(config);
             fs::create_symlink(outside + "/config", config);
         }},
        {"the repository lacks its objects",
         [&] {
             THistory other(root);
             other.Keep(kProject, kModule, "x", THistoryEvent::Save, kStart);
             fs::remove_all(history.RepositoryOf(kProject) / "objects");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // data/ is removed rather than root, since some cases turn data/ itself into a file.
        fs::remove_all(root.parent_path());
        c.make();
        THistory h(root);
        const TKeepResult r = h.Keep(kProject, kModule, "text", THistoryEvent::Save, kStart + 1);
        EXPECT_EQ(r.status, TKeepStatus::Off);
        EXPECT_FALSE(r.message.empty());
        // Said once, however many saves fail after.
        const auto warning = h.TakeWarning();
        ASSERT_TRUE(warning);
        EXPECT_NE(warning->find(std::string("история"_cp)), std::string::npos);
        EXPECT_EQ(h.Keep(kProject, kModule, "more", THistoryEvent::Save, kStart + 2).status, TKeepStatus::Off);
        EXPECT_FALSE(h.TakeWarning());
        EXPECT_TRUE(h.Versions(kProject, kModule).versions.empty());
        // Maintain only has to fall short of Kept here; its exact status is left open.
        EXPECT_FALSE(h.Maintain(kProject, kStart + 3).status == TKeepStatus::Kept);
        EXPECT_TRUE(fs::is_empty(outside));
        // A keep on the history's thread fails the same way, said once too.
        THistory queued(root);
        Spit(dir.path / "file.pua", "bytes");
        // KeepFile only queues the work, so it reports Ok. The failure shows after Flush as
        // exactly one warning.
        EXPECT_TRUE(queued.KeepFile(kProject, kModule, dir.path / "file.pua", THistoryEvent::Save, kStart).Ok());
        queued.Flush();
        EXPECT_TRUE(queued.TakeWarning());
        EXPECT_FALSE(queued.TakeWarning());
        EXPECT_TRUE(fs::is_empty(outside));
    }
}

// A disk that fills up under the keep: the file size limit makes every
// write past it fail as a full disk does, for root too.
TEST_F(HistoryTest, FullDiskTurnsItOffAndLeavesNothingHalfWritten) {
    std::string noise;
    std::uint32_t x = 12345;
    // 64 KiB of bytes from a multiply-add recurrence, taking the high byte of each step.
    for (int i = 0; i < 65536; ++i) noise.push_back(char((x = x * 1103515245 + 12345) >> 24));
    ASSERT_EQ(history.Keep(kProject, kModule, "first", THistoryEvent::Save, kStart).status, TKeepStatus::Kept);
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored so that a write over RLIMIT_FSIZE fails with an error instead of ending
    // the process. The limit and the handler are both put back right after the keep.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old;
    // Only the soft limit is lowered, so setrlimit can raise it back to `old`.
    tight.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const TKeepResult full = history.Keep(kProject, kModule, noise, THistoryEvent::Save, kStart + 1);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(full.status, TKeepStatus::Off);
    EXPECT_TRUE(history.TakeWarning());
    // What was kept before stands; once there is room, the same text is kept whole.
    auto vs = history.Versions(kProject, kModule);
    ASSERT_EQ(vs.versions.size(), 1u);
    EXPECT_EQ(history.Read(kProject, vs.versions[0]).bytes, "first");
    // After the limit is lifted, the same noise is kept whole and a new THistory reads it back, so
    // the failed keep left nothing that gets in the way.
    EXPECT_EQ(history.Keep(kProject, kModule, noise, THistoryEvent::Save, kStart + 2).status, TKeepStatus::Kept);
    THistory again(root);
    vs = again.Versions(kProject, kModule);
    ASSERT_EQ(vs.versions.size(), 2u);
    EXPECT_EQ(again.Read(kProject, vs.versions[0]).bytes, noise);
}

TEST_F(HistoryTest, UnwritableFolderTurnsItOff) {
    // root is not stopped by permission bits, so a read-only folder would not make the keep fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    fs::create_directories(root);
    // Read and search without write: the folder can be entered, but nothing can be created in it.
    fs::permissions(root, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(history.Keep(kProject, kModule, "text", THistoryEvent::Save, kStart).status, TKeepStatus::Off);
    EXPECT_TRUE(history.TakeWarning());
}

// Symlinks are planted under objects/: a two-character folder and a pack name, each pointing at a
// file outside named like an object or a pack. Maintain with a 1-byte limit must drop the old
// version yet leave both outside files as they were.
TEST_F(HistoryTest, MaintenanceDeletesNothingOutsideItsFolder) {
    history.Keep(kProject, kModule, "one", THistoryEvent::Save, kStart);
    history.Keep(kProject, kModule, "two", THistoryEvent::Save, kStart + 1);
    const fs::path repo = history.RepositoryOf(kProject);
    // Links in the object folders that look like objects and packs.
    const fs::path outside = dir.path / "outside";
    const std::string hex38(38, 'a');
    Spit(outside / hex38, "keep me");
    Spit(outside / ("pack-" + std::string(40, 'b') + ".pack"), "keep me");
    fs::create_directory_symlink(outside, repo / "objects" / "aa");
    fs::create_symlink(outside / hex38, repo / "objects" / "pack" / ("pack-" + std::string(40, 'c') + ".pack"));
    THistoryOptions options;
    options.maxTotal = 1;
    history.SetOptions(options);
    ASSERT_TRUE(history.Maintain(kProject, kStart + 2).Ok());
    EXPECT_EQ(Slurp(outside / hex38), "keep me");
    EXPECT_EQ(Slurp(outside / ("pack-" + std::string(40, 'b') + ".pack")), "keep me");
    EXPECT_EQ(history.Versions(kProject, kModule).versions.size(), 1u);
    EXPECT_EQ(history.Read(kProject, history.Versions(kProject, kModule).versions[0]).bytes, "two");
}

// With looseBeforePack at 1, the Maintain call puts both versions into a pack. Each case then
// spoils or cuts that pack, and a fresh THistory reads every version it still lists.
TEST_F(HistoryTest, SpoiledOrCutPackIsRefused) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\r\n";
    THistoryOptions options;
    options.looseBeforePack = 1;
    history.SetOptions(options);
    history.Keep(kProject, kModule, text, THistoryEvent::Save, kStart);
    history.Keep(kProject, kModule, text + "x", THistoryEvent::Save, kStart + 1);
    ASSERT_TRUE(history.Maintain(kProject, kStart + 2).Ok());
    fs::path pack;
    for (auto& f : fs::directory_iterator(history.RepositoryOf(kProject) / "objects" / "pack"))
        if (f.path().extension() == ".pack") pack = f.path();
    ASSERT_FALSE(pack.empty());
    const std::string whole = Slurp(pack);
    const std::size_t size = whole.size();
    const struct {
        std::size_t from, to;  // spoiled bytes
        bool cut;              // the file ends at `from`
    } cases[] = {{size / 3, size / 3 + 40, false},
                 {size / 2, size / 2 + 40, false},
                 {size - 30, size, false},
                 {size / 2, size, true},
                 {12, 12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.cut ? " cut" : " spoiled"));
        std::string bytes = whole.substr(0, c.cut ? c.from : size);
        for (std::size_t i = c.from; i < c.to && !c.cut; ++i) bytes[i] = char(~bytes[i]);
        Spit(pack, bytes);
        THistory h(root);
        const auto vs = h.Versions(kProject, kModule);
        for (const auto& v : vs.versions) {
            const THistoryText read = h.Read(kProject, v);
            // Its own text whole, or nothing.
            const std::string own = v.time == kStart ? text : v.time == kStart + 1 ? text + "x" : "next";
            // The bytes are compared with the version's own text only when the read is ok; a
            // refused read compares two equal placeholders.
            EXPECT_EQ(read.ok ? read.bytes : "refused", read.ok ? own : "refused");
            EXPECT_TRUE(read.ok || read.bytes.empty());
        }
        // Saving goes on.
        EXPECT_TRUE(h.Keep(kProject, kModule, "next", THistoryEvent::Save, kStart + 3).Ok());
        // The whole pack is put back before the next case.
        Spit(pack, whole);
    }
}

// The defaults are 30 days, 500 MiB (524,288,000 bytes) and a 50 MiB big-file limit. Values are
// read with or without spaces around "=" and before a "#" comment, so "megabytes=20" gives
// 20,971,520 bytes. Negative days, a non-number and a line without "=" are ignored, leaving the
// defaults.
TEST(HistoryOptions, ReadFromTheSettingsFile) {
    TempDir dir;
    const struct {
        std::string text;
        THistoryTime maxAge;
        std::uint64_t maxTotal;
    } cases[] = {
        {"", 30 * kDay, 500ull << 20},
        {"days = 7\nmegabytes=20 # a comment\n", 7 * kDay, 20ull << 20},
        {"days = -1\nmegabytes = lots\nnonsense\n", 30 * kDay, 500ull << 20},
    };
    for (const auto& c : cases) {
        Spit(dir.path / "history.ini", c.text);
        const auto o = ReadHistoryOptions(dir.path / "history.ini");
        EXPECT_EQ(o.maxAge, c.maxAge) << c.text;
        EXPECT_EQ(o.maxTotal, c.maxTotal) << c.text;
    }
    // A missing settings file still gives the defaults.
    EXPECT_EQ(ReadHistoryOptions(dir.path / "missing.ini").bigFile, 50ull << 20);
}

TEST(CompareTexts, MarksChangedLines) {
    const auto lines = CompareTexts("a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\nd\r\n");
    std::string shape;
    for (const auto& l : lines) shape += std::string(1, l.origin) + l.text + ";";
    EXPECT_EQ(shape, " a;-b;+B; c;+d;");
    EXPECT_EQ(lines[1].oldLine, 1);
    EXPECT_EQ(lines[2].newLine, 1);
    EXPECT_EQ(lines[4].oldLine, -1);
    // Code-page letters compare as text, not as a binary file.
    const auto ru = CompareTexts("дом\n"_cp, "дым\n"_cp);
    ASSERT_EQ(ru.size(), 2u);
    EXPECT_EQ(ru[0].text, std::string("дом"_cp));
    // Equal texts with a third argument of 0 give no lines at all.
    EXPECT_TRUE(CompareTexts("same\n", "same\n", 0).empty());
}

}  // namespace
