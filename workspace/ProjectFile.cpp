#include "workspace/ProjectFile.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/HostPath.h"
#include "platform/ModuleName.h"
#include "workspace/CommandHost.h"

namespace fs = std::filesystem;

namespace {

std::string Folder(const std::string& path) {
    std::string dir = fs::path(path).parent_path().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

std::string ReplaceQuestion(std::string_view name, TOnDisk state) {
    return FillIn(state == TOnDisk::Changed ? "Файл \"%s\" изменён другой программой. Заменить его?"_cp
                                            : "Файл \"%s\" уже существует. Заменить его?"_cp,
                  name);
}

namespace {

// What a save does with one file.
enum class TWrite { Skip, Write, Keep };

bool SamePlace(const TFileStamp& disk, const fs::path& file) {
    return disk.known && fs::path(disk.path).lexically_normal() == file.lexically_normal();
}

// A project file stands for the same project whatever order its files are
// listed in: the tree sorts them after the file was read, and that alone is
// no change to write.
std::uint64_t ListedHash(TStringList lines) {
    std::sort(lines.begin(), lines.end());
    return HashBytes(JoinLines(lines));
}

std::string NotReplacedError(std::string_view name) {
    return FillIn("Файл \"%s\" не заменен. Проект не сохранен."_cp, name);
}

std::optional<TWrite> Ask(TCommandHost& host, std::string_view name, TOnDisk state) {
    switch (host.dialogs->Confirm(ReplaceQuestion(name, state))) {
        case TAnswer::Yes:
            return TWrite::Write;
        case TAnswer::No:
            return TWrite::Keep;
        default:
            return std::nullopt;
    }
}

// Whether a file is written: not when `unchanged` (what this program last
// read or wrote there is what it would write); asked when someone else wrote
// there since, or when a file this program never read is in the way. Nothing
// when the user cancels the save. `seen` is the file as decided on (unknown
// when there was none), for Recheck.
std::optional<TWrite> Decide(TCommandHost& host, const fs::path& file, std::string_view name, const TFileStamp& disk,
                             bool unchanged, TFileStamp& seen) {
    seen = disk;
    const TOnDisk state = CompareWithDisk(file, disk);
    if (unchanged && state != TOnDisk::Missing) return TWrite::Skip;  // a newer disk version stays
    if (state == TOnDisk::Same) return TWrite::Write;
    seen = {};
    if (state == TOnDisk::Missing) return TWrite::Write;
    try {
        ReadWholeFile(file, &seen);
    } catch (const Exception&) {
        seen = {};  // nothing to tell a later version by: asked again before it is written
    }
    return Ask(host, name, state);
}

// Right before a file is written: while the save's questions were on screen,
// another program may have written a file decided on before them. Asked
// (again) then; written unasked when it is still as seen, or gone.
std::optional<TWrite> Recheck(TCommandHost& host, const fs::path& file, std::string_view name, const TFileStamp& disk,
                              const TFileStamp& seen) {
    if (const TOnDisk now = CompareWithDisk(file, seen); now == TOnDisk::Same || now == TOnDisk::Missing)
        return TWrite::Write;
    const TOnDisk state = CompareWithDisk(file, disk);
    if (state == TOnDisk::Missing || state == TOnDisk::Same) return TWrite::Write;
    return Ask(host, name, state);
}

}  // namespace

bool WriteProjectFile(TCommandHost& host, std::int32_t number, const std::string& path) {
    TWorkspace& ws = *host.workspace;
    if (!ws.Exists(number)) return false;
    if (host.editors && !host.windowTextsAside) host.editors->TakeEditorTexts(number);
    const TProject* p = ws.Find(number);
    if (!p) return false;
    const std::string base = Folder(path);
    // A folder renamed or deleted while the project was open is not made
    // again under its old name: the user would not find the files there.
    if (std::error_code ec; !fs::is_directory(fs::path(base), ec))
        throw Exception(FillIn("Папка проекта \"%s\" не найдена. Проект не сохранен."_cp, PathForMessage(base)));

    struct TModuleFile {
        std::string name;
        fs::path file;
        TWrite what = TWrite::Write;
        TFileStamp seen;             // the file as decided on
        std::string bytes;           // what is written, as decided on: joined once
        std::uint64_t revision = 0;  // of the text they were joined from
    };
    std::vector<TModuleFile> modules;
    std::vector<fs::path> targets{fs::path(path)};
    // Every failure is collected: one module that cannot be written must not
    // keep the others, or the project file, from being saved.
    std::vector<std::string> failures;
    std::set<std::string> failed;  // modules that could not be written
    for (const TProjectItem* module : p->Modules()) {
        if (!module->missing.empty()) continue;  // listed, never written
        try {
            const fs::path file = HostPath(base, module->name);
            targets.push_back(file);
            modules.push_back({module->name, file});
        } catch (...) {
            failures.push_back(ErrorMessage(std::current_exception()));
            failed.insert(module->name);
        }
    }
    // Every question first: Cancel in any of them leaves every file as it was.
    for (TModuleFile& m : modules) {
        p = ws.Find(number);
        const TProjectItem* module = p ? p->Module(m.name) : nullptr;
        if (!module) return false;
        m.bytes = JoinLines(module->lines);
        m.revision = module->revision;
        // Text not changed here is never written, whatever line ends its
        // file has: the bytes it would be written as need not be the file's.
        // A text taken back whole from its window still is the file's, while
        // the file is: once another program wrote it, text typed back to
        // what this program last wrote is the user's, and asked about.
        const bool unchanged = SamePlace(module->disk, m.file) &&
                               (module->HoldsDiskText() || (HashBytes(m.bytes) == module->disk.hash &&
                                                            CompareWithDisk(m.file, module->disk) == TOnDisk::Same));
        auto what = Decide(host, m.file, m.name, module->disk, unchanged, m.seen);
        if (!what) return false;
        m.what = *what;
        if (m.what != TWrite::Write) std::string().swap(m.bytes);
    }
    p = ws.Find(number);
    if (!p) return false;
    const std::string projectName = PathForMessage(fs::path(path).filename());
    // The project file is decided as it would be written in full; a module
    // that cannot be written leaves it only when it never was written.
    // An unchanged project keeps its file as it is, however it was written.
    const bool samePlace = SamePlace(p->disk, path);
    const TStringList projectLines = ProjectFileLines(*p, {});
    std::optional<TWrite> projectWhat = TWrite::Skip;
    TFileStamp projectSeen = p->disk;
    if (p->modified || !samePlace || ListedHash(projectLines) != p->listed ||
        CompareWithDisk(path, p->disk) == TOnDisk::Missing)
        projectWhat = Decide(host, path, projectName, p->disk,
                             samePlace && HashBytes(JoinLines(projectLines)) == p->disk.hash, projectSeen);
    if (!projectWhat) return false;
    p = ws.Find(number);
    if (!p) return false;
    // A file this project never read or wrote, kept at No, is another's: a
    // project file naming it would hand it to the next open (or a recovery's
    // save) as the module's. The save is not done; the user may choose
    // another place, or replace it after all.
    for (const TModuleFile& m : modules) {
        const TProjectItem* module = p->Module(m.name);
        if (m.what == TWrite::Keep && module && !SamePlace(module->disk, m.file))
            throw Exception(NotReplacedError(m.name));
    }

    // A copied content file leaves its temporary file beside it too, when a
    // copy was cut short.
    for (const auto& file : p->groups[std::size_t(TGroup::Content)]) {
        try {
            targets.push_back(HostPath(base, file->name));
        } catch (const Exception&) {
            // a name that leads out of the folder has nothing of ours to clear
        }
    }
    RemoveStaleTempFiles(targets);
    bool kept = *projectWhat == TWrite::Keep;
    // The modules first, the project file last: a save killed half-way
    // leaves the old project file, which lists what is on disk.
    bool stopped = false;  // a question asked again ended the save: nothing more is written
    for (TModuleFile& m : modules) {
        const TProjectItem* module = p->Module(m.name);
        if (!module) continue;
        if (m.what == TWrite::Write) {
            const auto again = Recheck(host, m.file, m.name, module->disk, m.seen);
            // The question may have run anything.
            p = ws.Find(number);
            if (!p) return false;
            if (!again) {
                stopped = true;
                break;
            }
            m.what = *again;
            module = p->Module(m.name);
            if (!module) continue;
            if (m.what == TWrite::Keep && !SamePlace(module->disk, m.file)) {
                failures.push_back(NotReplacedError(m.name));
                stopped = true;
                break;
            }
        }
        if (m.what == TWrite::Keep) kept = true;
        // Text taken back whole from its window, unchanged: it is what the
        // file holds, and counts so when another program writes the file.
        if (m.what == TWrite::Skip && !module->HoldsDiskText() &&
            CompareWithDisk(m.file, module->disk) == TOnDisk::Same)
            ws.SetDisk(*module, module->disk);
        if (m.what != TWrite::Write) continue;
        try {
            const std::string folder = m.file.parent_path().string();
            if (!fs::is_directory(folder)) CreateFolderPath(folder);
            // The bytes the decision was made on, unless the text changed
            // while a question was open.
            ws.SetDisk(*module, module->revision == m.revision ? WriteFileAtomic(m.file, m.bytes)
                                                               : SaveLinesToFile(m.file, module->lines));
        } catch (...) {
            failures.push_back(ErrorMessage(std::current_exception()));
            failed.insert(m.name);
        }
    }
    // A module that could not be written where no file of it is would make
    // a project file that cannot be opened.
    std::set<const TProjectItem*> leaveOut;
    for (const TProjectItem* module : p->Modules()) {
        if (!failed.count(module->name)) continue;
        std::error_code ec;
        fs::path file;
        try {
            file = HostPath(base, module->name);
        } catch (const Exception&) {
            leaveOut.insert(module);
            continue;
        }
        if (!fs::exists(file, ec)) leaveOut.insert(module);
    }
    if (stopped) {
        projectWhat = TWrite::Keep;
        kept = true;
    } else if (*projectWhat == TWrite::Write || (*projectWhat == TWrite::Skip && !leaveOut.empty())) {
        const auto again = Recheck(host, path, projectName, p->disk, projectSeen);
        p = ws.Find(number);
        if (!p) return false;
        projectWhat = again.value_or(TWrite::Keep);
        if (*projectWhat == TWrite::Keep) kept = true;
    }
    if (*projectWhat == TWrite::Write || (*projectWhat == TWrite::Skip && !leaveOut.empty())) {
        try {
            const TStringList lines = ProjectFileLines(*p, leaveOut);
            ws.SetProjectDisk(number, SaveLinesToFile(path, lines), ListedHash(lines), leaveOut);
            ws.SetFileName(number, path);
        } catch (...) {
            failures.push_back(ErrorMessage(std::current_exception()));
        }
    } else if (*projectWhat == TWrite::Skip) {
        ws.SetFileName(number, path);
    }
    // Only a save that wrote everything counts: until then the project and
    // its windows stay modified, so the text is asked about again.
    if (!failures.empty()) {
        std::string message;
        for (const std::string& f : failures) message += (message.empty() ? "" : "\n") + f;
        throw Exception(message);
    }
    if (kept || !leaveOut.empty()) return false;
    ws.SetModified(number, false);
    if (host.editors && !host.windowTextsAside) host.editors->EditorTextsSaved(number);
    return true;
}

bool CreateFolderPath(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    if (trimmed.empty()) return false;
    std::error_code ec;
    fs::create_directories(trimmed, ec);
    return fs::is_directory(trimmed, ec);
}

void ReadProjectFile(TCommandHost& host, const std::string& path, bool openmain, const TProjectReading& how) {
    TWorkspace& ws = *host.workspace;
    TWorkspace::TSortAtEnd sortOnce(ws);
    auto contents = ReadProjectFileContents(path);
    if (!contents) return;

    const std::int32_t previous = ws.CurrentNumber();
    TProjectInfo info;
    info.number = how.number;
    info.title = std::move(contents->title);
    info.author = std::move(contents->author);
    info.created = std::move(contents->created);
    info.filename = path;
    info.dir = Folder(path);
    const TProject& added = ws.AddProject(info);
    const std::int32_t number = added.number;
    const std::string dir = added.dir;
    ws.SetCurrent(number);

    std::string mainName;
    bool hasMain = false;
    // What interrupted saves of the project may have left temporary files of.
    std::vector<fs::path> targets{fs::path(path)};
    // An entry that names a file listed already (the same name, another
    // spelling of it, or the same file on disk) is one entry: two entries of
    // one file would each write their own text over it.
    std::set<std::string> keys;
    std::set<std::pair<std::uint64_t, std::uint64_t>> filesRead;
    TStringList missing;   // why each module that could not be read was not
    TStringList repeated;  // each name once, however often it came again
    std::set<std::string> repeatedNames;
    auto repeat = [&](const std::string& name) {
        if (repeatedNames.insert(name).second) repeated.push_back(name);
    };
    try {
        for (const TProjectFileEntry& entry : contents->files) {
            const std::string& name = entry.name;
            if (!ws.Exists(number)) return;  // closed meanwhile
            if (!keys.insert(ModuleNameKey(name)).second) {
                repeat(name);
                continue;
            }
            if (entry.group != TGroup::Content) {
                fs::path file = HostPath(dir, name);
                TFileStamp stamp;
                TStringList lines;
                try {
                    lines = LoadLinesFromFile(file, &stamp);
                } catch (const Exception& e) {
                    // Kept as an entry, greyed: one file that cannot be read
                    // must not keep the others from the user, nor leave the
                    // project file at the next save.
                    const TProjectItem* added = ws.AddFile(number, entry.group, name);
                    if (added) ws.SetMissing(number, *added, e.what());
                    missing.push_back(e.what());
                    continue;
                }
                if (!filesRead.insert({stamp.dev, stamp.ino}).second) {
                    repeat(name);
                    continue;
                }
                targets.push_back(std::move(file));
                if (host.parseModuleText) host.parseModuleText(lines);
                if (!ws.Exists(number)) return;
                const TProjectItem* added = ws.AddFile(number, entry.group, name, std::move(lines));
                if (added) ws.SetDisk(*added, std::move(stamp));
                if (entry.group == TGroup::Main) {
                    mainName = name;
                    hasMain = true;
                }
            } else {
                ws.AddFile(number, TGroup::Content, name);
                try {
                    targets.push_back(HostPath(dir, name));
                } catch (const Exception&) {
                    // a name that leads out of the folder has nothing of ours to clear
                }
            }
        }
    } catch (...) {
        // Take the half-read project out again, as if it had never been
        // opened, and report why.
        ws.RemoveProject(number);
        ws.SetCurrent(0);
        if (ws.Exists(previous)) ws.SetCurrent(previous);
        throw;
    }
    // What the file stands for, however it was written: a save without a
    // change of it leaves it alone.
    if (const TProject* opened = ws.Find(number))
        ws.SetProjectDisk(number, contents->stamp, repeated.empty() ? ListedHash(ProjectFileLines(*opened)) : 0);
    if (!missing.empty() && host.dialogs)
        host.dialogs->ShowMessage(FillIn("Не все модули проекта \"%s\" удалось прочитать. Они показаны в дереве "
                                         "серым и остаются в проекте:"_cp,
                                         info.title) +
                                  MessageLines(missing));
    if (!repeated.empty() && host.dialogs)
        host.dialogs->ShowMessage(
            FillIn("В файле проекта \"%s\" одни и те же файлы названы несколько раз. Каждый открыт один раз:"_cp,
                   PathForMessage(fs::path(path).filename())) +
            MessageLines(repeated));
    if (how.tempTargets)
        how.tempTargets->insert(how.tempTargets->end(), targets.begin(), targets.end());
    else
        RemoveStaleTempFiles(targets);
    if (const TProject* opened = ws.Find(number); opened && hasMain) {
        const TProjectItem* main = opened->Module(mainName);
        hasMain = main && main->missing.empty();
    }
    if (openmain && hasMain && host.editors) host.editors->OpenModuleMaximized(mainName, ws.CurrentNumber());
}
