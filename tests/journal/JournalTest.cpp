// The unsaved-text journal's files: the copy format and its damage checks,
// the editor's text as a module file would hold it, the run folders that tell
// a clean exit from a crash, and the writer thread's order of work.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "editor/SynEdit.h"
#include "journal/Journal.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/StringList.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "kestrun-journal-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every byte value but the two that end lines, in one line.
std::string EveryByte() {
    std::string s;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n') s.push_back(char(b));
    return s;
}

const TRecoveryKey kKey{"/home/u/квесты/квест.xml", "/home/u/квесты/", Cp("комнаты.pua"_cp)};

// Lines as the editor keeps them: split at LF only, the last one always there.
std::vector<std::string> SplitByLf(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = s.find('\n', start);
        out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

std::vector<fs::path> Copies(const fs::path& root) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root, ec))
        if (e.path().extension() == ".recovery") out.push_back(e.path());
    return out;
}

}  // namespace

TEST(JournalCopy, RoundTripsEveryByteAndTheKey) {
    const std::string text = "-- " + Cp("начало"_cp) + "\r\n" + EveryByte() + "\r\n\r\n";
    const TRecoveryCopy copy = DecodeRecoveryCopy(EncodeRecoveryCopy(kKey, text), "x");
    EXPECT_EQ(copy.key, kKey);
    EXPECT_EQ(copy.text, text);
    // Empty text and a project never saved.
    const TRecoveryKey unsaved{"", "/tmp/p", Cp("новый.pua"_cp)};
    const TRecoveryCopy empty = DecodeRecoveryCopy(EncodeRecoveryCopy(unsaved, ""), "x");
    EXPECT_EQ(empty.key, unsaved);
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(empty.saved, "");
    // A module renamed since the project file was saved: the name that file
    // lists comes back beside the new one.
    const TRecoveryCopy renamed = DecodeRecoveryCopy(EncodeRecoveryCopy(kKey, text, Cp("папка\\старый.pua"_cp)), "x");
    EXPECT_EQ(renamed.key, kKey);
    EXPECT_EQ(renamed.saved, Cp("папка\\старый.pua"_cp));
    EXPECT_EQ(renamed.text, text);
}

TEST(JournalCopy, AnyCutOrChangedByteIsRefusedWhole) {
    const std::string whole = EncodeRecoveryCopy(kKey, "a\r\n" + EveryByte() + "\r\n");
    const std::string message =
        Cp("Копия несохраненного текста \"/tmp/к.recovery\" повреждена или записана не до конца."_cp);
    auto refused = [&](const std::string& bytes) {
        try {
            DecodeRecoveryCopy(bytes, "/tmp/к.recovery");
        } catch (const Exception& e) {
            return e.Message() == message;
        }
        return false;
    };
    for (std::size_t n = 0; n < whole.size(); ++n) EXPECT_TRUE(refused(whole.substr(0, n))) << "cut at " << n;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string changed = whole;
        changed[at] = char(changed[at] ^ 0x04);
        EXPECT_TRUE(refused(changed)) << "byte " << at;
    }
    // A byte after the copy is a patch record the crash cut off at its
    // first byte: the copy stands as it is.
    EXPECT_EQ(DecodeRecoveryCopy(whole + "x", "x").text, "a\r\n" + EveryByte() + "\r\n");
}

// Typing in a big module appends patches to its copy: each applies to the
// text the ones before it left, and one cut short or damaged (the write a
// crash interrupted) ends the copy there instead of spoiling it.
TEST(JournalCopy, PatchesApplyUpToTheFirstDamagedOne) {
    const std::string base = EncodeRecoveryCopy(kKey, "a\r\nb\r\nc\r\nd\r\n");
    const std::string first = EncodeRecoveryPatch(1, 2, "X\r\nY\r\n");  // a X Y c d
    const std::string second = EncodeRecoveryPatch(0, 3, "");           // Y c d
    const std::string third = EncodeRecoveryPatch(3, 0, "\r\n");        // Y c d ""
    auto text = [](const std::string& bytes) { return DecodeRecoveryCopy(bytes, "x").text; };
    EXPECT_EQ(text(base + first), "a\r\nX\r\nY\r\nc\r\nd\r\n");
    EXPECT_EQ(text(base + first + second + third), "Y\r\nc\r\nd\r\n\r\n");
    for (std::size_t n = 0; n < third.size(); ++n)
        EXPECT_EQ(text(base + first + second + third.substr(0, n)), "Y\r\nc\r\nd\r\n") << "cut at " << n;
    for (std::size_t at = 0; at < second.size(); ++at) {
        std::string damaged = second;
        damaged[at] = char(damaged[at] ^ 0x04);
        EXPECT_EQ(text(base + first + damaged + third), "a\r\nX\r\nY\r\nc\r\nd\r\n") << "byte " << at;
    }
    // Whatever else follows is a record the crash spoiled: it ends the copy.
    EXPECT_EQ(text(base + first + "x" + second), "a\r\nX\r\nY\r\nc\r\nd\r\n");
    // Lines the text has not: no patch of this copy.
    EXPECT_EQ(text(base + EncodeRecoveryPatch(3, 2, "Z\r\n")), "a\r\nb\r\nc\r\nd\r\n");
}

TEST(JournalCopy, FileNamesDifferByProjectAndModule) {
    TRecoveryKey other = kKey;
    other.module = Cp("главный.pua"_cp);
    TRecoveryKey otherProject = kKey;
    otherProject.projectFile = "/home/u/квесты/второй.xml";
    EXPECT_NE(RecoveryFileName(kKey), RecoveryFileName(other));
    EXPECT_NE(RecoveryFileName(kKey), RecoveryFileName(otherProject));
    EXPECT_EQ(RecoveryFileName(kKey), RecoveryFileName(TRecoveryKey(kKey)));
}

// The writer converts off the user-interface thread what the editor's own
// Lines() would give: the same bytes as the module file a save writes.
TEST(JournalText, MatchesTheEditorsLines) {
    TSynEdit editor;
    const TStringList lines = {Cp("-- комнаты  "_cp), EveryByte(), "x = 1   ", "", Cp("конец"_cp)};
    editor.SetLines(lines);
    auto same = [&] {
        const std::string doc(
            reinterpret_cast<const char*>(editor.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER)),
            std::size_t(editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)));
        EXPECT_EQ(ModuleTextFromDocument(doc, editor.EditedLines()), JoinLines(editor.Lines()));
    };
    same();
    // Typing on lines 0 and 2 (the edited ones lose their trailing blanks).
    auto type = [&](int line, const QString& text) {
        editor.setCursorPosition(line, 0);
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&editor, &press);
        }
    };
    type(0, QStringLiteral("Ёж "));
    type(2, QStringLiteral("y"));
    EXPECT_FALSE(editor.EditedLines().empty());
    same();
    EXPECT_EQ(ModuleTextFromDocument("", {}), "");
}

// The writer's fast decoder agrees with the code page's own on every kind of
// sequence, well-formed or not.
TEST(JournalText, DecodesLikeTheCodePage) {
    const std::vector<std::string> cases = {
        "",
        "a",
        "\n",
        "a\r\nb",
        "\xD0\x81\xD1\x91",
        "\xE2\x82\xAC",
        "\xC2\x98",
        "\xC3",
        "\xC3"
        "A",
        "\xE2\x82",
        "\xE2\x82"
        "A",
        "\xF0\x9F\x98\x80",
        "\xF0\x9F",
        "\x80",
        "\xBF\xFF\xF8",
        "\xC0\x80",
        "\xED\xA0\x80",
        "\xD0\n\x90",
        "x\xE2\x84\x96y\xE2\x84",
    };
    for (const std::string& doc : cases) {
        std::string expected;
        if (!doc.empty()) {
            for (std::string line : SplitByLf(codepage::FromUtf8(doc))) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                expected += line + "\r\n";
            }
        }
        EXPECT_EQ(ModuleTextFromDocument(doc, {}), expected) << doc;
    }
}

TEST(JournalRuns, ACrashedRunsCopiesAreFoundAndACleanExitLeavesNone) {
    TempDir dir;
    const fs::path root = dir.path / "journal";
    auto crashed = std::make_unique<TJournal>(root);
    crashed->Write(kKey, "a\r\n");
    const fs::path crashedRun = crashed->RunFolder();
    // A temporary file of a write the crash cut off.
    std::ofstream(crashedRun / (RecoveryFileName(kKey) + ".~kestrun-abc123")) << "half";

    TJournal clean(root);
    TRecoveryKey second = kKey;
    second.module = "b.pua";
    clean.Write(second, "b\r\n");
    // While the first run goes on, nobody takes its copies.
    {
        TJournal starting(root);
        EXPECT_TRUE(starting.ClaimCopiesOfEndedRuns().empty());
    }
    crashed.reset();  // the process ends without a clean exit: its lock goes

    TJournal next(root);
    std::vector<TFoundCopy> found = next.ClaimCopiesOfEndedRuns();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(found[0].copy);
    EXPECT_EQ(found[0].copy->key, kKey);
    EXPECT_EQ(found[0].copy->text, "a\r\n");
    EXPECT_FALSE(fs::exists(crashedRun / (RecoveryFileName(kKey) + ".~kestrun-abc123")));
    // Claimed copies are not claimed twice, not even by a second start.
    EXPECT_TRUE(next.ClaimCopiesOfEndedRuns().empty());
    {
        TJournal another(root);
        EXPECT_TRUE(another.ClaimCopiesOfEndedRuns().empty());
    }
    // A copy kept (not answered) keeps its folder.
    next.ReleaseEndedRuns();
    EXPECT_TRUE(fs::exists(found[0].file));
    found = next.ClaimCopiesOfEndedRuns();
    ASSERT_EQ(found.size(), 1u);
    next.Discard(found[0]);
    next.ReleaseEndedRuns();
    EXPECT_FALSE(fs::exists(crashedRun));

    clean.RemoveRun();
    EXPECT_TRUE(Copies(root).empty());
    EXPECT_TRUE(fs::is_empty(root));
}

TEST(JournalRuns, ADamagedCopyIsReportedAndKept) {
    TempDir dir;
    const fs::path root = dir.path / "journal";
    fs::path file;
    {
        TJournal crashed(root);
        crashed.Write(kKey, "a\r\nb\r\n");
        file = crashed.RunFolder() / RecoveryFileName(kKey);
    }
    const std::string whole = Slurp(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - 5);
    TJournal next(root);
    std::vector<TFoundCopy> found = next.ClaimCopiesOfEndedRuns();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].copy);
    EXPECT_NE(found[0].error.find(PathForMessage(file)), std::string::npos);
    next.ReleaseEndedRuns();
    EXPECT_TRUE(fs::exists(file));
}

// Start-up reads a copy's file as the decoder reads its bytes: a patch
// record cut off within its first word, or damaged there, ends the copy, and
// the text up to it is offered.
TEST(JournalRuns, ARecordCutOrDamagedInItsFirstWordEndsTheCopy) {
    TempDir dir;
    const fs::path root = dir.path / "journal";
    const std::string patched = "a\r\nX\r\nc\r\n";
    const std::string record = EncodeRecoveryPatch(3, 0, "Y\r\n");
    struct Case {
        std::string name;
        std::string after;  // what follows the first, whole record
    };
    std::vector<Case> cases;
    for (std::size_t n = 1; n <= 6; ++n) cases.push_back({"cut after " + std::to_string(n), record.substr(0, n)});
    for (std::size_t at = 0; at < 6; ++at) {
        std::string damaged = record;
        damaged[at] = char(damaged[at] ^ 0x04);
        cases.push_back({"damaged byte " + std::to_string(at), damaged});
    }
    std::vector<fs::path> files;
    for (const Case& c : cases) {
        TRecoveryKey key = kKey;
        key.module = c.name;
        TJournal crashed(root);
        crashed.Write(key, "a\r\nb\r\nc\r\n");
        const fs::path file = crashed.RunFolder() / RecoveryFileName(key);
        std::ofstream(file, std::ios::binary | std::ios::app) << EncodeRecoveryPatch(1, 1, "X\r\n") + c.after;
        files.push_back(file);
    }
    TJournal next(root);
    const std::vector<TFoundCopy> found = next.ClaimCopiesOfEndedRuns();
    ASSERT_EQ(found.size(), cases.size());
    for (const TFoundCopy& f : found) {
        const auto at = std::find(files.begin(), files.end(), f.file);
        ASSERT_NE(at, files.end()) << f.file;
        const Case& c = cases[std::size_t(at - files.begin())];
        ASSERT_TRUE(f.copy) << c.name << ": " << f.error;
        EXPECT_EQ(f.copy->key.module, c.name);
        EXPECT_EQ(f.copy->text, patched) << c.name;
    }
    next.ReleaseEndedRuns();
}

// Whatever else lies in the journal's folder is never followed, opened,
// locked or removed: a link to a folder named like a run, a folder of another
// name, a pipe or a link to a device named like a copy, files of other names.
TEST(JournalRuns, OnlyWhatTheProgramWroteIsTouched) {
    TempDir dir;
    const fs::path root = dir.path / "journal", outside = dir.path / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    fs::path run;
    {
        TJournal crashed(root);
        crashed.Write(kKey, "a\r\n");
        run = crashed.RunFolder();
    }
    TRecoveryKey other = kKey, zero = kKey;
    other.module = "fifo.pua";
    zero.module = "zero.pua";
    const fs::path ownTemp = run / (RecoveryFileName(kKey) + ".~kestrun-abc123");
    std::ofstream(ownTemp) << "half";
    std::ofstream(run / "notes.txt") << "mine";
    fs::create_directories(run / "sub");
    ASSERT_EQ(::mkfifo((run / RecoveryFileName(other)).c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", run / RecoveryFileName(zero));
    fs::create_symlink(outside / "keep.txt", run / "link.recovery");
    fs::create_symlink(outside, root / "000000000000001-1");
    fs::create_directories(root / "photos");
    std::ofstream(root / "photos" / "a.jpg") << "jpg";
    fs::create_directories(root / "000000000000002-2");
    fs::create_symlink(outside / "lock", root / "000000000000002-2" / "lock");

    TJournal next(root);
    std::vector<TFoundCopy> found = next.ClaimCopiesOfEndedRuns();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(found[0].copy);
    EXPECT_EQ(found[0].copy->key, kKey);
    EXPECT_FALSE(fs::exists(ownTemp));
    const std::vector<fs::path> foreign = {root / "000000000000001-1",
                                           root / "000000000000002-2" / "lock",
                                           run / RecoveryFileName(zero),
                                           run / RecoveryFileName(other),
                                           run / "link.recovery",
                                           run / "notes.txt",
                                           run / "sub",
                                           root / "photos"};
    auto sorted = [](std::vector<fs::path> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(next.Foreign()), sorted(foreign));
    next.Discard(found[0]);
    next.ReleaseEndedRuns();
    for (const fs::path& p : foreign) EXPECT_TRUE(fs::symlink_status(p).type() != fs::file_type::not_found) << p;
    EXPECT_FALSE(fs::exists(run / "lock"));
    EXPECT_EQ(Slurp(outside / "keep.txt"), "keep");
    EXPECT_EQ(Slurp(root / "photos" / "a.jpg"), "jpg");
    EXPECT_FALSE(fs::exists(outside / "lock"));
    EXPECT_FALSE(fs::exists(root / "photos" / "lock"));
}

// A copy's header that claims more text than its file holds, or a file too
// large to offer, is reported by name and passed over; the copies of other
// runs still come. The huge files are sparse: they take no room on disk.
TEST(JournalRuns, ACopyOfAnImpossibleLengthIsReportedByName) {
    TempDir dir;
    const fs::path root = dir.path / "journal";
    constexpr std::uint64_t kTerabyte = std::uint64_t(1) << 40;
    struct Case {
        const char* name;
        std::uint64_t claimed;  // text length in the header
        std::uint64_t after;    // the file's size after the header
        std::string error;      // what the message says after the path
    };
    const Case cases[] = {
        {"small file claiming a terabyte", kTerabyte, 10, Cp("\" повреждена"_cp)},
        {"sparse terabyte claiming five bytes", 5, kTerabyte, Cp("\" повреждена"_cp)},
        {"sparse terabyte as its header says", kTerabyte, kTerabyte + 22, Cp("\" слишком велика"_cp)},
    };
    std::vector<fs::path> files;
    for (const Case& c : cases) {
        TRecoveryKey key = kKey;
        key.module = c.name;
        TJournal crashed(root);
        crashed.Write(key, "a");
        const fs::path file = crashed.RunFolder() / RecoveryFileName(key);
        const std::string whole = EncodeRecoveryCopy(key, "");
        const std::string head = whole.substr(0, whole.find("text ")) + "text " + std::to_string(c.claimed) + "\n";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << head;
        fs::resize_file(file, head.size() + c.after);
        files.push_back(file);
    }
    TRecoveryKey good = kKey;
    good.module = "good.pua";
    {
        TJournal crashed(root);
        crashed.Write(good, "g\r\n");
    }
    TJournal next(root);
    const std::vector<TFoundCopy> found = next.ClaimCopiesOfEndedRuns();
    ASSERT_EQ(found.size(), 4u);
    std::size_t offered = 0;
    for (const TFoundCopy& f : found) {
        if (f.copy) {
            EXPECT_EQ(f.copy->key, good);
            ++offered;
            continue;
        }
        const auto at = std::find(files.begin(), files.end(), f.file);
        ASSERT_NE(at, files.end()) << f.file;
        const Case& c = cases[at - files.begin()];
        EXPECT_NE(f.error.find(PathForMessage(f.file) + c.error), std::string::npos) << c.name << ": " << f.error;
    }
    EXPECT_EQ(offered, 1u);
    next.ReleaseEndedRuns();
    for (const fs::path& f : files) EXPECT_TRUE(fs::exists(f));
}

TEST(JournalWriter, KeepsTheOrderOfWritesAndRemovals) {
    TempDir dir;
    TJournal journal(dir.path);
    TRecoveryKey other = kKey;
    other.module = "b.pua";
    {
        TJournalWriter writer(journal);
        for (int i = 0; i < 50; ++i) writer.Write(kKey, {"v" + std::to_string(i), {}});
        writer.Write(other, {"b", {}});
        writer.Remove(other);
        writer.Flush();
        EXPECT_EQ(DecodeRecoveryCopy(Slurp(journal.RunFolder() / RecoveryFileName(kKey)), "x").text, "v49\r\n");
        EXPECT_FALSE(fs::exists(journal.RunFolder() / RecoveryFileName(other)));
        // A write after a removal that still waits comes after it.
        writer.Write(other, {"b1", {}});
        writer.Remove(other);
        writer.Write(other, {"b2", {}});
        writer.Remove(kKey);
        EXPECT_EQ(writer.TakeError(), "");
    }  // the writer finishes its work before it ends
    EXPECT_EQ(DecodeRecoveryCopy(Slurp(journal.RunFolder() / RecoveryFileName(other)), "x").text, "b2\r\n");
    EXPECT_FALSE(fs::exists(journal.RunFolder() / RecoveryFileName(kKey)));
}

TEST(JournalWriter, ReportsAFailedWrite) {
    TempDir dir;
    std::ofstream(dir.path / "file") << "not a folder";
    TJournal journal(dir.path / "file" / "journal");
    TJournalWriter writer(journal);
    writer.Write(kKey, {"a", {}});
    writer.Flush();
    EXPECT_NE(writer.TakeError(), "");
    EXPECT_EQ(writer.TakeError(), "");  // taken once
}
