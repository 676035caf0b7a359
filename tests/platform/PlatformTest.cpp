/*
 * Tests the platform layer. It covers code-page and UTF-8 conversion (plain and bulk), CRLF line
 * splitting and joining, and mapping Windows-style project names to host paths, including
 * case-insensitive lookup and refusing symbolic links that lead out of the project. It also covers
 * Russian system error texts, atomic writes with their step hook, copies, stale temporary files,
 * module-name checks and keys, and file stamps. Each file test works in its own TempDir. The two
 * hook tests share file-level globals with the function they pass to SetWriteFaultHook, and both
 * reset the hook to nullptr before they end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/CodePage.h"
#include "platform/CodePageBulk.h"
#include "platform/ErrorGuard.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/HostLookup.h"
#include "platform/HostPath.h"
#include "platform/ModuleName.h"
#include "platform/StringList.h"
#include "platform/SystemError.h"
#include "tests/support/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
struct TempDir {
    // The folder mkdtemp created, with its trailing X's replaced by a unique suffix.
    fs::path path;
    TempDir() {
        // mkdtemp writes into its argument, so the template must be a modifiable copy.
        std::string tmpl = (fs::temp_directory_path() / "kestrun-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    // remove_all runs even when an ASSERT leaves the test early, so nothing stays behind in the
    // temporary folder.
    ~TempDir() { fs::remove_all(path); }
};

// Reads the whole file in binary mode, so CR and LF bytes come back unchanged. A file that cannot
// be opened gives an empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes as given, in binary mode with no line-end translation, replacing any earlier
// content.
void Spit(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary);
    out << s;
}

}  // namespace

TEST(CodePage, LiteralAndUtf8RoundTrip) {
    // A _cp literal turns the UTF-8 source text into code-page bytes, one byte per letter, as the
    // expected bytes show.
    EXPECT_EQ("Ёё АЯая"_cp, std::string_view("\xA8\xB8 \xC0\xDF\xE0\xFF"));
    EXPECT_EQ("№ «»"_cp, std::string_view("\xB9 \xAB\xBB"));
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(char(b));
    // Every one of the 256 bytes survives the trip to UTF-8 and back, so no byte is lost on the
    // way.
    EXPECT_EQ(codepage::FromUtf8(codepage::ToUtf8(all)), all);
    // Characters the code page cannot store, and broken UTF-8, become "?".
    EXPECT_EQ(codepage::FromUtf8("a\xE4\xB8\xAD"
                                 "b\xF0\x9F\x98\x80"
                                 "c\xFF"
                                 "d\xD0"),
              "a?b?c?d?");
}

// The bulk conversions take Russian text sixteen bytes at a time and fall
// back character by character: every way a block can start, end or be cut
// must give what the plain conversions give.
TEST(CodePage, BulkConversionsAgreeWithThePlainOnes) {
    const std::vector<std::string> pieces = {"а",
                                             "я",
                                             "А",
                                             "Я",
                                             "п",
                                             "р",
                                             "Ё",
                                             "ё",
                                             "№",
                                             "—",
                                             "€",
                                             "a",
                                             " ",
                                             "\n",  // letters around the D0/D1 split
                                             "\xD0",
                                             "\xD1",
                                             "\x80",
                                             "\xBF",
                                             "\xD0\x8F",
                                             "\xD1\x90",  // cut, stray, outside А..я
                                             "\xE2\x80",
                                             "\xF0\x9F\x98\x80",
                                             "\xC3\xA9",
                                             "\xD0\xD0\x90",  // cut three-byte, emoji, é, lead twice
                                             "ABCDEFGHIJKLMNOP"};
    // The fixed seed makes all 20000 rounds the same on every run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string utf8, bytes;
        // count ranges from 0 to 47 pieces, so empty input occurs, and longer inputs cross several
        // sixteen-byte blocks at varying offsets.
        const int count = int(random() % 48);
        for (int k = 0; k < count; ++k) utf8 += pieces[random() % pieces.size()];
        // Three times in four the byte lies in 0xC0..0xFF (0xC0 plus 0..63). Otherwise it is any
        // byte, because char keeps only the low eight bits of random().
        for (int k = 0; k < count; ++k) bytes += char(random() % 4 ? 0xC0 + random() % 64 : random());
        // ASSERT stops at the first mismatch, and the failing input is printed with it.
        ASSERT_EQ(codepage::FromUtf8Bulk(utf8), codepage::FromUtf8(utf8)) << utf8;
        ASSERT_EQ(codepage::ToUtf8Bulk(bytes), codepage::ToUtf8(bytes)) << bytes;
    }
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    // The bulk conversions alone round-trip all 256 bytes.
    EXPECT_EQ(codepage::FromUtf8Bulk(codepage::ToUtf8Bulk(all)), all);
}

TEST(StringList, SplitsEveryLineEnd) {
    struct Case {
        std::string text;
        TStringList lines;
    };
    // Each of CRLF, LF and CR ends a line, and a final line end adds no empty line. "a\n\r\nb"
    // holds two ends in a row and so has an empty line between them. The NUL case needs an
    // explicit length because a plain literal would stop at the NUL.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\r\nb", {"a", "", "b"}},
        {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
    // JoinLines ends every line with CRLF, the last one included, so an empty line becomes a bare
    // CRLF.
    EXPECT_EQ(JoinLines({"\xCF\xF0\xE8", "", "b"}), "\xCF\xF0\xE8\r\n\r\nb\r\n");
}

TEST(StringList, FileRoundTripKeepsEveryByteButLineEnds) {
    TempDir dir;
    TStringList lines;
    std::string all;
    // Every byte except NUL, CR and LF is included, so the line keeps every byte that cannot split
    // it.
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n') all.push_back(char(b));
    // The trailing spaces on the last line must survive the trip as well.
    lines = {all, "", "\xCC\xEE\xE4\xF3\xEB\xFC  "};
    fs::path file = dir.path / "модуль.pua";
    SaveLinesToFile(file, lines);
    EXPECT_EQ(LoadLinesFromFile(file), lines);
    // The file holds exactly the joined text: CRLF after each line and no other change.
    EXPECT_EQ(Slurp(file), JoinLines(lines));
}

TEST(HostPath, AcceptsNamesInsideAndRefusesOthers) {
    struct Case {
        std::string name;
        bool inside;
    };
    // Both separators are accepted, and ".." is allowed as long as it never climbs above the
    // project folder. Absolute names, drive letters (even drive-relative "c:x.pua") and names that
    // resolve to the folder itself are refused.
    const Case cases[] = {
        {"main.pua", true},     {"lib\\util.pua", true},
        {"lib/util.pua", true}, {"a\\..\\b.pua", true},
        {".\\b.pua", true},     {"", false},
        {"..\\x.pua", false},   {"a\\..\\..\\x.pua", false},
        {"/etc/passwd", false}, {"\\x.pua", false},
        {"C:\\x.pua", false},   {"c:x.pua", false},
        {"..", false},          {".", false},
        {"a\\..", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsNameInsideProject(c.name), c.inside) << c.name;
    // Backslashes become host separators and the code-page name becomes UTF-8. A trailing slash on
    // the root gives no doubled separator.
    EXPECT_EQ(HostPath("/home/u/proj/", Cp("lib\\утилиты.pua"_cp)), fs::path("/home/u/proj/lib/утилиты.pua"));
    EXPECT_EQ(HostPath("/home/u/proj", "a.pua"), fs::path("/home/u/proj/a.pua"));
    // A name that leaves the folder must throw Exception with this message; FAIL catches the case
    // where it does not throw.
    try {
        HostPath("/p", "..\\..\\etc\\passwd");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), Cp("Имя \"..\\..\\etc\\passwd\" указывает за пределы папки проекта."_cp));
    }
}

// Names of a project made on Windows as they may lie on this disk: unpacked
// without name conversion (code-page bytes) or in another letter case.
TEST(HostPath, FindsWindowsNamesOnDisk) {
    TempDir dir;
    const fs::path d = dir.path;
    // The name as it lies on disk is the code-page bytes themselves, not their UTF-8 form.
    const std::string rawMain = Cp("главный.pua"_cp);  // the bytes as Windows wrote them
    Spit(d / rawMain, "m");
    Spit(d / "Комнаты.PUA", "r");
    fs::create_directories(d / "LIB");
    Spit(d / "LIB" / "Util.pua", "u");
    Spit(d / "same.pua", "exact");
    // same.pua and SAME.pua both exist, so an exact match must be preferred over a
    // case-insensitive one.
    Spit(d / "SAME.pua", "other case");
    fs::create_directories(d / Cp("Картинки"_cp));
    Spit(d / Cp("Картинки"_cp) / "kitchen.png", "p");
    struct Case {
        std::string name;
        fs::path expected;
    };
    // Existing entries are found in any letter case and under either encoding. A name with nothing
    // on disk, in whole or in part, falls back to the UTF-8 spelling of each missing part, and
    // ".." is resolved before the lookup.
    const Case cases[] = {
        {Cp("главный.pua"_cp), d / rawMain},
        {Cp("комнаты.pua"_cp), d / "Комнаты.PUA"},
        {"lib\\util.pua", d / "LIB" / "Util.pua"},
        {"lib/UTIL.PUA", d / "LIB" / "Util.pua"},
        {"same.pua", d / "same.pua"},  // the exact name first
        {Cp("картинки\\KITCHEN.png"_cp), d / Cp("Картинки"_cp) / "kitchen.png"},
        {Cp("новый.pua"_cp), d / "новый.pua"},  // nothing yet: the UTF-8 name
        {Cp("нет\\ещё\\файл.pua"_cp), d / "нет" / "ещё" / "файл.pua"},
        {"a\\..\\lib\\util.pua", d / "LIB" / "Util.pua"},
    };
    for (const auto& c : cases) EXPECT_EQ(HostPath(d.string(), c.name), c.expected) << codepage::ToUtf8(c.name);
    // LowerCaseCp lowers Cyrillic capitals of the code page, including Ё, Ђ and Ї, as well as
    // Latin letters.
    EXPECT_EQ(LowerCaseCp(Cp("ЁЖИК Ђ Ї Abc"_cp)), Cp("ёжик ђ ї abc"_cp));
}

TEST(HostPath, SymbolicLinksOutOfTheFolderAreRefused) {
    TempDir dir;
    const fs::path project = dir.path / "p";
    const fs::path elsewhere = dir.path / "elsewhere";
    fs::create_directories(project / "inner");
    fs::create_directories(elsewhere);
    Spit(elsewhere / "important.txt", "keep");
    // "v" is a folder link that leads out of the project, "linked.pua" is a file link that leads
    // out, and "alias" is a link that stays inside.
    fs::create_directory_symlink(elsewhere, project / "v");
    fs::create_symlink(elsewhere / "important.txt", project / "linked.pua");
    fs::create_directory_symlink(project / "inner", project / "alias");
    // Names through "v" are refused even when the file does not exist yet (new.pua) or is spelled
    // in another case.
    for (const char* name : {"v\\important.txt", "v\\new.pua", "V\\IMPORTANT.TXT", "linked.pua"}) {
        try {
            HostPath(project.string(), name);
            ADD_FAILURE() << name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), Cp("Имя \""_cp) + name + Cp("\" указывает за пределы папки проекта."_cp));
        }
    }
    // A link that stays inside is accepted, and the result keeps the link's name rather than its
    // target.
    EXPECT_EQ(HostPath(project.string(), "alias\\m.pua"), project / "alias" / "m.pua");
    // The project folder itself may be reached through a link.
    fs::create_directory_symlink(project, dir.path / "link-to-p");
    // A root reached through a link is fine: the result is built on the root as given, not on its
    // real path.
    EXPECT_EQ(HostPath((dir.path / "link-to-p").string(), "inner\\m.pua"), dir.path / "link-to-p" / "inner" / "m.pua");
    // The file outside the project still holds its old content.
    EXPECT_EQ(Slurp(elsewhere / "important.txt"), "keep");
}

TEST(HostPath, NameInProjectIsRelativeWithBackslashes) {
    TempDir dir;
    fs::create_directories(dir.path / "картинки");
    Spit(dir.path / "картинки" / "кухня.png", "x");
    // NameInProject gives the path relative to the root, with backslashes, in code-page bytes.
    EXPECT_EQ(NameInProject(dir.path.string(), dir.path / "картинки" / "кухня.png"), Cp("картинки\\кухня.png"_cp));
    // A file outside the root gives an empty string.
    EXPECT_EQ(NameInProject((dir.path / "картинки").string(), dir.path / "other.png"), "");
}

// Every reason the system may give reads in Russian, never in English.
TEST(SystemError, EveryReasonIsRussian) {
    // Each errno from 1 to 133 must have a non-empty text.
    for (int err = 1; err < 134; ++err) {
        const std::string text = SystemErrorText(err);
        ASSERT_FALSE(text.empty()) << err;
        int latin = 0;
        // In the default C locale isalpha counts only ASCII letters, so code-page Cyrillic bytes
        // do not count as latin.
        for (char c : text) latin += std::isalpha(static_cast<unsigned char>(c)) ? 1 : 0;
        EXPECT_EQ(latin, 0) << err << ": " << codepage::ToUtf8(text);
    }
    EXPECT_EQ(SystemErrorText(ENAMETOOLONG), Cp("Слишком длинное имя файла."_cp));
    EXPECT_EQ(SystemErrorText(ENOTDIR), Cp("Часть пути не является папкой."_cp));
    // Zero means no error and gives no text.
    EXPECT_EQ(SystemErrorText(0), "");

    // As the user meets them: a name too long, a folder that is a file.
    TempDir dir;
    Spit(dir.path / "file", "x");
    try {
        // A 300-character name exceeds the limit on a single file name, so the save fails with
        // ENAMETOOLONG. The reason follows the file part of the message after ". ".
        SaveLinesToFile(dir.path / std::string(300, 'a'), {"x"});
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find(Cp(". Слишком длинное имя файла."_cp)), std::string::npos)
            << codepage::ToUtf8(e.Message());
    }
    try {
        // The path runs through a regular file, so the load fails with ENOTDIR.
        LoadLinesFromFile(dir.path / "file" / "x.pua");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find(Cp(". Часть пути не является папкой."_cp)), std::string::npos)
            << codepage::ToUtf8(e.Message());
    }
    try {
        // The filesystem library's own exception is turned by ErrorMessage into the same Russian
        // form, naming the path.
        fs::create_directories(dir.path / "file" / "sub");
        ADD_FAILURE();
    } catch (...) {
        // ErrorMessage takes the exception as an exception_ptr, so the catch-all handler works for
        // any exception type.
        const std::string message = ErrorMessage(std::current_exception());
        EXPECT_EQ(message, Cp("Ошибка при работе с файлом \""_cp) + (dir.path / "file" / "sub").string() +
                               Cp("\". Часть пути не является папкой."_cp));
    }
}

namespace {
// The step at which FailHook throws. nullptr lets every step pass.
const char* failAt = nullptr;
void FailHook(const char* step) {
    // WriteFileAtomic calls the hook with the name of each step, so throwing here makes exactly
    // that step fail.
    if (failAt && std::string(step) == failAt) throw Exception("injected");
}
}  // namespace

TEST(Files, FailedWriteLeavesOldFileWholeAndNoLitter) {
    TempDir dir;
    fs::path file = dir.path / "проект.xml";
    Spit(file, "old text");
    SetWriteFaultHook(FailHook);
    // Each of the four steps fails in turn. Afterwards the old content is still whole, and the
    // folder holds only the one file, with no temporary file left over.
    for (const char* step : {"open", "write", "sync", "rename"}) {
        failAt = step;
        EXPECT_THROW(WriteFileAtomic(file, "new text that is longer"), Exception) << step;
        EXPECT_EQ(Slurp(file), "old text") << step;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1) << step;
    }
    failAt = nullptr;
    SetWriteFaultHook(nullptr);
    // Without the hook the same call succeeds and replaces the content.
    WriteFileAtomic(file, "new");
    EXPECT_EQ(Slurp(file), "new");
}

// A save replaces the file by a new one: it keeps the old one's mode, owner
// and group (owner and group where the user may set them: the test changes
// them as the administrator only).
TEST(Files, ASaveKeepsModeOwnerAndGroup) {
    TempDir d;
    const fs::path f = d.path / "m.pua";
    SaveLinesToFile(f, {"a"});
    // The save must carry this mode over to the new file. Ownership can only be changed as root,
    // so that part runs as root only.
    ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
    const bool root = ::getuid() == 0;
    if (root) ASSERT_EQ(::chown(f.c_str(), 4321, 1234), 0);
    SaveLinesToFile(f, {"b"});
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    // The mask 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the
    // file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 1234u);
    }
    EXPECT_EQ(LoadLinesFromFile(f), TStringList{"b"});
}

TEST(Files, ErrorsCarryTheFileName) {
    TempDir dir;
    try {
        ReadWholeFile(dir.path / "нет.pua");
        FAIL();
    } catch (const Exception& e) {
        // rfind with position 0 returning 0 means the message begins with this text.
        EXPECT_EQ(e.Message().rfind(Cp("Не удается открыть файл \""_cp), 0), 0u);
        EXPECT_NE(e.Message().find(Cp("нет.pua\"."_cp)), std::string::npos);
    }
    // The target's folder does not exist, and reading a folder as a file fails too.
    EXPECT_THROW(WriteFileAtomic(dir.path / "нет" / "a.txt", "x"), Exception);
    EXPECT_THROW(ReadWholeFile(dir.path), Exception);
}

TEST(Files, CopyKeepsModificationTimeAndRefusesItself) {
    TempDir dir;
    fs::path src = dir.path / "кухня.png";
    std::string data(200000, '\0');
    // The bytes vary and include zeros, so an exact comparison catches any dropped or changed
    // byte.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    Spit(src, data);
    // A fixed time far from now, so the copy's time cannot match it by chance.
    auto old = fs::file_time_type(std::chrono::seconds(1'000'000'000));
    fs::last_write_time(src, old);

    fs::create_directories(dir.path / "proj");
    fs::path dst = dir.path / "proj" / "кухня.png";
    CopyFileKeepDate(src, dst);
    EXPECT_EQ(Slurp(dst), data);
    EXPECT_EQ(fs::last_write_time(dst), old);

    // Onto itself, by the same name, another spelling and a hard link.
    fs::create_hard_link(src, dir.path / "link.png");
    // The same file reached by name, by a path with ".", and by a hard link must each be refused,
    // and the source must be unchanged after each attempt.
    for (fs::path same : {src, dir.path / "." / "кухня.png", dir.path / "link.png"}) {
        EXPECT_THROW(CopyFileKeepDate(src, same), Exception) << same;
        EXPECT_EQ(Slurp(src), data);
    }
    // A missing source throws and leaves the existing target as it was.
    EXPECT_THROW(CopyFileKeepDate(dir.path / "нет.png", dst), Exception);
    EXPECT_EQ(Slurp(dst), data);
}

TEST(ErrorGuard, ShowsTheMessageAndGoesOn) {
    TScriptedDialogs dialogs;
    // Guard returns true when the body returns and false when it throws. Each failure is shown
    // through the dialogs.
    EXPECT_TRUE(Guard(dialogs, [] {}));
    EXPECT_FALSE(Guard(dialogs, [] { throw Exception(Cp("XML: ошибка"_cp)); }));
    EXPECT_FALSE(Guard(dialogs, [] { throw std::runtime_error("plain"); }));
    // A value that is not an exception at all still reaches the dialogs, with the fixed "unknown
    // error" text.
    EXPECT_FALSE(Guard(dialogs, [] { throw 42; }));
    ASSERT_EQ(dialogs.asked.size(), 3u);
    EXPECT_EQ(dialogs.asked[0], "error: " + Cp("XML: ошибка"_cp));
    EXPECT_EQ(dialogs.asked[1], "error: plain");
    EXPECT_EQ(dialogs.asked[2], "error: " + Cp("Неизвестная ошибка."_cp));
}

namespace {
std::vector<std::string> writeSteps;
std::vector<std::string> tempsSeen;
fs::path watchedFolder;
// Records every step name. At "write" it also lists every folder entry other than the target,
// which catches the temporary file while it exists.
void RecordStep(const char* step) {
    writeSteps.push_back(step);
    if (std::string(step) == "write")
        for (const auto& e : fs::directory_iterator(watchedFolder))
            if (e.path().filename() != "a.pua") tempsSeen.push_back(e.path().filename().string());
}
}  // namespace

TEST(Files, TemporaryFileCarriesOurNameAndTheFolderIsSynced) {
    TempDir dir;
    watchedFolder = dir.path;
    writeSteps.clear();
    tempsSeen.clear();
    SetWriteFaultHook(RecordStep);
    WriteFileAtomic(dir.path / "a.pua", "x");
    SetWriteFaultHook(nullptr);
    // The folder is synced after the rename, so the new name survives a power loss.
    EXPECT_EQ(writeSteps, (std::vector<std::string>{"open", "write", "sync", "rename", "syncdir"}));
    // Exactly one temporary file existed during the write, and IsTempFileOf recognises it as
    // belonging to a.pua.
    ASSERT_EQ(tempsSeen.size(), 1u);
    EXPECT_TRUE(IsTempFileOf(tempsSeen[0], "a.pua")) << tempsSeen[0];
    EXPECT_EQ(Slurp(dir.path / "a.pua"), "x");
}

TEST(Files, StaleTemporaryFilesOfTheTargetsGoAndNothingElse) {
    TempDir dir;
    const fs::path sub = dir.path / "lib";
    fs::create_directories(sub);
    const std::string mod = "новый.pua";
    struct Case {
        fs::path path;
        bool removed;
    };
    // A stale file is the target's name plus ".~kestrun-" plus exactly six letters or digits,
    // lying in the target's own folder. Each case changes one of these conditions.
    const Case cases[] = {
        {dir.path / (mod + ".~kestrun-a1B2c3"), true},
        {dir.path / "p.xml.~kestrun-ZZZZZZ", true},
        {sub / "util.pua.~kestrun-000000", true},
        {dir.path / (mod + ".~kestrun-a1B2c"), false},    // one letter short
        {dir.path / (mod + ".~kestrun-a1B2c3x"), false},  // one too many
        {dir.path / (mod + ".~kestrun-a1B2c!"), false},   // not a letter or digit
        {dir.path / "other.pua.~kestrun-a1B2c3", false},  // not a file of the targets
        {dir.path / (mod + ".~a1B2c3"), false},           // another program's pattern
        {dir.path / "util.pua.~kestrun-000000", false},   // the target lies in lib/
        {dir.path / mod, false},
    };
    for (const auto& c : cases) Spit(c.path, "old");
    // A folder and a link that match the pattern must stay: only regular files are removed.
    fs::create_directory(dir.path / "p.xml.~kestrun-dir000");                // a folder
    fs::create_symlink(dir.path / mod, dir.path / "p.xml.~kestrun-lnk000");  // a link
    // The last target lies in a folder that does not exist, and passing it must not throw.
    RemoveStaleTempFiles({dir.path / mod, dir.path / "p.xml", sub / "util.pua", dir.path / "нет" / "x.pua"});
    for (const auto& c : cases) EXPECT_EQ(fs::exists(c.path), !c.removed) << c.path;
    EXPECT_TRUE(fs::is_directory(dir.path / "p.xml.~kestrun-dir000"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "p.xml.~kestrun-lnk000"));
}

// Both separators split alike, and what lies between them stays as written
// until it is resolved: HostPath and the keys of names both build on this.
TEST(ModuleName, NamesSplitIntoTheirFolders) {
    using Parts = std::vector<std::string_view>;
    struct Case {
        std::string name;
        Parts parts, resolved;
    };
    // NameParts splits on both separators and keeps empty and "." parts, so "" gives one empty
    // part. ResolvedNameParts drops empty and "." parts, lets ".." remove the part before it, and
    // drops a ".." that has nothing to remove: "..\\..\\a/b/.." gives {"a"}.
    const Case cases[] = {
        {"", {""}, {}},
        {"a.pua", {"a.pua"}, {"a.pua"}},
        {"lib\\util.pua", {"lib", "util.pua"}, {"lib", "util.pua"}},
        {"lib/sub\\a.pua", {"lib", "sub", "a.pua"}, {"lib", "sub", "a.pua"}},
        {"lib\\", {"lib", ""}, {"lib"}},
        {"\\a", {"", "a"}, {"a"}},
        {"a\\\\b", {"a", "", "b"}, {"a", "b"}},
        {".\\a\\.\\b", {".", "a", ".", "b"}, {"a", "b"}},
        {"a\\..\\b", {"a", "..", "b"}, {"b"}},
        {"..\\..\\a/b/..", {"..", "..", "a", "b", ".."}, {"a"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameParts(c.name), c.parts) << c.name;
        EXPECT_EQ(ResolvedNameParts(c.name), c.resolved) << c.name;
    }
}

TEST(ModuleName, NamesThatCannotBeFilesAreRefused) {
    const std::string longest = [] {
        std::string s;
        for (int i = 0; i < 117; ++i) s += Cp("ж"_cp);  // 234 bytes in UTF-8
        return s + ".pua";  // 238, and with the temporary name's suffix 254: one byte to spare
    }();
    struct Case {
        std::string name;
        std::string error;
    };
    const Case cases[] = {
        {"a.pua", ""},
        {Cp("lib\\комнаты.pua"_cp), ""},
        {"lib/./a.pua", ""},
        {longest, ""},
        {"", Cp("Имя файла не может быть пустым."_cp)},
        {".", Cp("Имя \".\" указывает за пределы папки проекта."_cp)},
        {"lib\\", Cp("Имя \"lib\\\" не является именем файла."_cp)},
        {"lib/.", Cp("Имя \"lib/.\" не является именем файла."_cp)},
        {"..\\a.pua", Cp("Имя \"..\\a.pua\" указывает за пределы папки проекта."_cp)},
        {"??.pua", Cp("В имени \"??.pua\" есть символы, недопустимые в имени файла."_cp)},  // 日本.pua
        {"ab:c.pua", Cp("В имени \"ab:c.pua\" есть символы, недопустимые в имени файла."_cp)},
        {"a*.pua", Cp("В имени \"a*.pua\" есть символы, недопустимые в имени файла."_cp)},
        {std::string("a\0b", 3),
         Cp("В имени \""_cp) + std::string("a\0b", 3) + Cp("\" есть символы, недопустимые в имени файла."_cp)},
        {Cp("ж"_cp) + longest, Cp("Имя \"ж"_cp) + longest + Cp("\" слишком длинное."_cp)},
    };
    // An empty error string means the name is accepted.
    for (const auto& c : cases) EXPECT_EQ(ModuleNameError(c.name), c.error) << c.name;
}

// A name longer than any path may be is called too long, wherever it comes
// from (typed, or listed by a project file), never "outside the folder"; the
// message shows its beginning only.
TEST(ModuleName, AHugeNameIsTooLong) {
    TempDir dir;
    std::string folders;
    // Each folder is 4 bytes, so 2500 of them make 10000 bytes before "x.pua".
    for (int i = 0; i < 2500; ++i) folders += "abc\\";
    const std::string names[] = {std::string(10000, 'a'), folders + "x.pua"};
    for (const std::string& name : names) {
        // The message shows the first 100 bytes followed by "...". ModuleNameError and HostPath
        // must give the same message.
        const std::string expected = Cp("Имя \""_cp) + name.substr(0, 100) + Cp("...\" слишком длинное."_cp);
        EXPECT_EQ(ModuleNameError(name), expected) << name.substr(0, 20);
        try {
            HostPath(dir.path.string(), name);
            ADD_FAILURE() << name.substr(0, 20);
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), expected) << name.substr(0, 20);
        }
    }
}

TEST(ModuleName, KeysMatchWhereTheFileSystemWould) {
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"lib\\util.pua", "lib/util.pua", true},
        {"lib\\util.pua", "LIB\\Util.PUA", true},
        {"lib\\util.pua", "lib\\.\\util.pua", true},
        {"lib\\util.pua", "x\\..\\lib\\util.pua", true},
        {"lib\\util.pua", "lib\\\\util.pua", true},
        {Cp("Комнаты.pua"_cp), Cp("кОМНАТЫ.pua"_cp), true},
        {Cp("Ёлка.pua"_cp), Cp("ёлка.pua"_cp), true},
        {Cp("елка.pua"_cp), Cp("ёлка.pua"_cp), false},
        {"a.pua", "b.pua", false},
        {"lib\\util.pua", "util.pua", false},
    };
    // Keys are equal when the names resolve to the same parts, ignoring case and separator. Ё and
    // ё match, but е and ё stay distinct.
    for (const auto& c : cases) EXPECT_EQ(ModuleNameKey(c.a) == ModuleNameKey(c.b), c.same) << c.a << " / " << c.b;
}

// A file rewritten in place within the file system's clock step keeps its
// size and time: the stamp taken then cannot tell, so the bytes are read;
// once the clock has moved on, a stamp settled by the bytes needs no reading.
TEST(FileStamps, ARewriteWithinTheClockStepIsSeen) {
    TempDir dir;
    const fs::path file = dir.path / "m.pua";
    { std::ofstream(file, std::ios::binary) << "abc\r\n"; }
    TFileStamp stamp;
    ReadWholeFile(file, &stamp);
    // The stamp was taken within the clock step of the file's time, so size and time alone cannot
    // prove the file unchanged.
    EXPECT_TRUE(Racy(stamp));
    // No one has touched the file yet, so it compares Same even though the stamp is racy.
    EXPECT_EQ(CompareWithDisk(file, stamp), TOnDisk::Same);
    // Another program writes the same length in place; the clock has not
    // moved (its time set back to what the stamp saw).
    { std::ofstream(file, std::ios::binary | std::ios::in) << "xyz\r\n"; }
    // The first entry leaves the access time alone. The second sets the modification time back to
    // the stamp's, split into seconds and nanoseconds: 5000000123 ns becomes {5, 123}.
    struct timespec times[2] = {{0, UTIME_OMIT},
                                {time_t(stamp.mtimeNs / 1000000000), long(stamp.mtimeNs % 1000000000)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // Size and time match the stamp, yet the result is Changed, because for a racy stamp the bytes
    // are compared.
    EXPECT_EQ(CompareWithDisk(file, stamp), TOnDisk::Changed);
    // A stamp cannot be settled for content that no longer matches it.
    EXPECT_FALSE(SettledStamp(file, stamp));

    // Long ago: the time alone proves it, once settled.
    const struct timespec old[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    // Moves the file's time far back, so a stamp taken now lies well past the file's clock step.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    ReadWholeFile(file, &stamp);
    EXPECT_FALSE(Racy(stamp));  // taken long after the file's time
    EXPECT_EQ(CompareWithDisk(file, stamp), TOnDisk::Same);
    TFileStamp early = stamp;
    // Making the stamp's taken time equal the file's time makes it racy again.
    early.takenNs = early.mtimeNs;  // as if taken in the file's own clock step
    ASSERT_TRUE(Racy(early));
    // The file is unchanged, so SettledStamp returns a new stamp that is no longer racy and needs
    // no reading from now on.
    const auto settled = SettledStamp(file, early);
    ASSERT_TRUE(settled);
    EXPECT_FALSE(Racy(*settled));
}
