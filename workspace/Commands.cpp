#include "workspace/Commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/HostPath.h"
#include "platform/ModuleName.h"
#include "workspace/ProjectFile.h"

namespace fs = std::filesystem;

namespace {

// A typed or chosen name that cannot be a file of the project is refused
// where it is given, before anything changes, not at the next save.
// Whether a file is still one of the project's (a question may have removed it).
bool ListsFile(const TProject& p, const TProjectItem* file) {
    for (const auto& group : p.groups)
        for (const auto& f : group)
            if (f.get() == file) return true;
    return false;
}

void CheckName(std::string_view name) {
    if (std::string error = ModuleNameError(name); !error.empty()) throw Exception(error);
}

void CheckFree(const TProject& p, std::string_view name, const TProjectItem* except = nullptr) {
    if (auto taken = NameTakenInProject(p, name, except)) throw Exception(FileTakenError(name));
}

// The folder of the project file, where its modules are written; the chosen
// folder while the project has never been saved.
std::string ModulesFolder(const TProject& p) {
    if (p.filename.empty()) return p.dir;
    return fs::path(p.filename).parent_path().string();
}

bool SameFileOnDisk(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::optional<fs::path> HostPathOrNone(const std::string& dir, std::string_view name) {
    try {
        return HostPath(dir, name);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// What the user says of a file that is in the way of a new file of the
// project: replace it, choose another name, or stop. Free when nothing is
// there, or when it is the very file being added.
enum class TInTheWay { Free, Replace, Rename, Stop };
TInTheWay FileInTheWay(TCommandHost& host, const fs::path& file, std::string_view name,
                       const fs::path* adding = nullptr) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec)) || ec) return TInTheWay::Free;
    if (adding && SameFileOnDisk(*adding, file)) return TInTheWay::Free;
    switch (host.dialogs->Confirm(ReplaceQuestion(name, TOnDisk::Other))) {
        case TAnswer::Yes:
            return TInTheWay::Replace;
        case TAnswer::No:
            return TInTheWay::Rename;
        default:
            return TInTheWay::Stop;
    }
}

// The stamp of a file the user chose to replace: the save then replaces it
// without asking again, unless someone writes it meanwhile.
TFileStamp StampToReplace(const fs::path& file) {
    TFileStamp stamp;
    ReadWholeFile(file, &stamp);
    return stamp;
}

// The files of a project in the tree's order, groups as the tree shows them.
template <class F>
void ForEachFile(const TProject& p, F&& f) {
    for (TGroup g : p.groupOrder)
        for (const auto& file : p.groups[std::size_t(g)]) f(*file);
}

// Asks for a file to add to the current project and checks its name; the
// chosen host path and the project's name for it, or nothing at Cancel.
// `rename` lets the user name a copy whose name the project has already.
struct TChosenFile {
    std::string path;  // as the dialog returned it
    std::string name;  // the project's name for it
    std::int32_t project = 0;
};
std::optional<TChosenFile> ChooseFile(TCommandHost& host, bool rename) {
    TWorkspace& ws = *host.workspace;
    if (!ws.Current()) return std::nullopt;
    // The dialog starts on the files the command is for (modules, or every
    // file for content: pictures, sounds), in the project's folder.
    host.openDialog->filterIndex = rename ? 1 : 2;
    host.openDialog->initialDir = ws.Current()->dir;
    if (!host.dialogs->Execute(*host.openDialog)) return std::nullopt;
    const TProject* p = ws.Current();
    if (!p) return std::nullopt;
    TChosenFile chosen{host.openDialog->fileName, {}, p->number};
    chosen.name = codepage::FromUtf8(fs::path(chosen.path).filename().string());
    CheckName(chosen.name);
    if (!rename) {
        CheckFree(*p, chosen.name);
        return chosen;
    }
    // Another folder's file of a name the project already has would replace
    // that module on disk: the user names the copy instead.
    while (NameTakenInProject(*p, chosen.name)) {
        const std::string prompt =
            FillIn("Файл \"%s\" уже есть в проекте. Введите другое название модуля"_cp, chosen.name);
        if (!host.dialogs->InputQuery("Название модуля"_cp, prompt, chosen.name)) return std::nullopt;
        CheckName(chosen.name);
        p = ws.Current();
        if (!p) return std::nullopt;
        chosen.project = p->number;
    }
    return chosen;
}

}  // namespace

namespace {

// A project file written is one the user may want to open again.
bool Written(TCommandHost& host, bool written, const std::string& file) {
    if (written) host.workspace->NoteRecent(file);
    return written;
}

}  // namespace

bool SaveProject(TCommandHost& host, std::int32_t number, const std::string& path) {
    if (!path.empty()) return Written(host, WriteProjectFile(host, number, path), path);
    const TProject* p = host.workspace->Find(number);
    if (!p) return false;
    host.saveDialog->initialDir = p->dir;
    if (!host.dialogs->Execute(*host.saveDialog)) return false;
    std::string name = host.saveDialog->fileName;
    const std::size_t last = name.find_last_of("/\\:");
    const std::string finalPart = last == std::string::npos ? name : name.substr(last + 1);
    if (finalPart.find('.') == std::string::npos) name += ".xml";
    p = host.workspace->Find(number);
    if (!p) return false;
    // The project file must not land on one of the project's own files, nor
    // on the file of another open project, which would lose its text too.
    if (auto taken = ProjectFileTaken(*p, name)) throw Exception(FileTakenError(*taken));
    if (const TProject* other = host.workspace->FindByFile(name); other && other->number != number)
        throw Exception(
            FillIn(FillIn("Файл \"%s\" - файл открытого проекта \"%s\"."_cp, PathForMessage(name)), other->title));
    return Written(host, WriteProjectFile(host, number, name), name);
}

void OpenProjectFile(TCommandHost& host, const std::string& path) {
    TWorkspace& ws = *host.workspace;
    // A project open already, under whatever path or link, comes to the
    // front: two copies of one project would overwrite each other's files.
    if (const TProject* open = ws.FindByFile(path)) {
        const std::int32_t number = open->number;
        ws.SetCurrent(number);
        if (host.showProject) host.showProject(number);
        if (host.editors && host.editors->FrontProjectEditor(number)) return;
        const TProject* p = ws.Find(number);
        if (!p) return;
        const auto& main = p->groups[std::size_t(TGroup::Main)];
        if (!main.empty() && host.editors) host.editors->OpenModuleMaximized(main.front()->name, number);
        return;
    }
    ReadProjectFile(host, path, true);
    if (ws.FindByFile(path)) ws.NoteRecent(path);
}

void OpenFile(TCommandHost& host, const std::string& path) {
    const fs::path file(path);
    if (!fs::exists(file)) throw Exception(FileOpenError(file, ENOENT));
    if (codepage::FromUtf8(file.extension().string()) == ".xml" || file.extension() == ".XML") {
        OpenProjectFile(host, path);
        return;
    }
    // A module opens with the project in its folder that lists it.
    const std::string name = codepage::FromUtf8(file.filename().string());
    std::vector<fs::path> projects;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
        const std::string ext = entry.path().extension().string();
        if ((ext == ".xml" || ext == ".XML") && entry.is_regular_file(ec)) projects.push_back(entry.path());
    }
    std::sort(projects.begin(), projects.end());
    for (const fs::path& project : projects) {
        const auto listed = ModuleListedIn(project.string(), name);
        if (!listed) continue;
        OpenProjectFile(host, project.string());
        const TProject* p = host.workspace->FindByFile(project.string());
        if (p && host.editors) host.editors->OpenModule(*listed, p->number);
        return;
    }
    host.dialogs->ShowMessage(FillIn("Модуль \"%s\" не входит ни в один проект в своей папке. Откройте его проект."_cp,
                                     PathForMessage(file)));
}

void OpenFiles(TCommandHost& host, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) Guard(*host.dialogs, [&] { OpenFile(host, path); });
}

namespace {

// What a text read as Windows-1251 looks like it really is, when it is no
// such text: "двоичные данные" (a zero byte), "UTF-8" (letters beyond ASCII,
// all in valid UTF-8 sequences); else nullptr.
const char* NotWindows1251(const TStringList& lines) {
    bool multibyte = false, valid = true;
    for (const std::string& line : lines) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            if (c == 0) return "двоичные данные";
            if (c < 0x80 || !valid) continue;
            const std::size_t length = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
            bool ok = length != 0 && i + length <= line.size();
            for (std::size_t k = 1; ok && k < length; ++k)
                ok = (static_cast<unsigned char>(line[i + k]) & 0xC0) == 0x80;
            if (!ok) valid = false;
            if (ok) {
                multibyte = true;
                i += length - 1;
            }
        }
    }
    return valid && multibyte ? "UTF-8" : nullptr;
}

}  // namespace

void ReloadChangedFiles(TCommandHost& host) {
    TWorkspace& ws = *host.workspace;
    struct TChanged {
        std::int32_t number;
        std::string name;
    };
    std::vector<TChanged> changed;
    for (const auto& p : ws.Projects())
        for (const TProjectItem* m : p->Modules()) {
            if (!m->disk.known) continue;
            if (CompareWithDisk(m->disk.path, m->disk) == TOnDisk::Changed)
                changed.push_back({p->number, m->name});
            else if (auto settled = SettledStamp(m->disk.path, m->disk))
                ws.SettleDisk(*m, std::move(*settled));
        }
    for (const TChanged& c : changed) {
        const TProjectItem* m = ws.FindModule(c.number, c.name);
        if (!m) continue;
        // Unsaved text stays: the next save asks before it replaces the
        // other program's version.
        if ((host.editors && host.editors->EditorHoldsUnsavedText(*m)) ||
            (!m->HoldsDiskText() && HashBytes(JoinLines(m->lines)) != m->disk.hash))
            continue;
        TFileStamp stamp;
        TStringList lines;
        try {
            lines = LoadLinesFromFile(m->disk.path, &stamp);
        } catch (const Exception&) {
            continue;  // gone or unreadable again: the save will say so
        }
        // Bytes that are no Windows-1251 text (UTF-8 from another editor, a
        // binary file) would come in garbled: the user chooses, once per
        // version of the file, and the text in the program stays meanwhile.
        if (const char* what = NotWindows1251(lines)) {
            const TFileStamp& last = m->notReadAgain;
            if (last.known && last.dev == stamp.dev && last.ino == stamp.ino && last.size == stamp.size &&
                last.mtimeNs == stamp.mtimeNs)
                continue;
            const std::string name = m->name;
            const TAnswer a = host.dialogs->Confirm(
                FillIn(FillIn("Файл \"%s\" изменён другой программой, но это не текст в кодировке Windows-1251 "
                              "(похоже на %s). Прочитать его всё равно?"_cp,
                              name),
                       codepage::FromUtf8(what)));
            // The question may have run anything: looked up again.
            m = ws.FindModule(c.number, c.name);
            if (!m) continue;
            if (a != TAnswer::Yes) {
                ws.SetNotReadAgain(*m, std::move(stamp));
                continue;
            }
        }
        ws.SetText(*m, std::move(lines));
        ws.SetDisk(*m, std::move(stamp));
        if (host.editors) host.editors->RefillEditor(*m);
    }
}

namespace {

// A module by its project and name: the windows' questions may run anything.
struct TModuleRef {
    std::int32_t project = 0;
    std::string name;
};

// The modules whose windows hold text the user typed and has not saved.
std::vector<TModuleRef> ModulesWithUnsavedWindows(TCommandHost& host) {
    std::vector<TModuleRef> out;
    for (const auto& p : host.workspace->Projects())
        for (const TProjectItem* m : p->Modules())
            if (host.editors->EditorHoldsUnsavedText(*m)) out.push_back({p->number, m->name});
    return out;
}

// A module file written alone, without its project file, and the file as
// the decision saw it: the module's own stamp, or the one the user agreed
// to replace.
struct TModuleAlone {
    TModuleRef module;
    fs::path file;
    std::optional<TFileStamp> agreed;
};

// What becomes of the text the user kept at a window's Yes in a project he
// then does not save. His Yes was to keep that text, and No to the project
// cannot take it back unsaid: the module file is written alone, through the
// same safe writer as a save, when the project file on disk lists it (so it
// is opened with its project again). One it does not list (a new module, a
// project never saved) cannot be written alone without a file no project
// knows: it is named in `unwritten`, for the message before the program
// ends. A file someone else wrote since is replaced only when the user says
// so. False at Cancel.
bool DecideModulesAlone(TCommandHost& host, const std::vector<TModuleRef>& kept,
                        const std::vector<std::int32_t>& toSave, std::vector<TModuleAlone>& write,
                        TStringList& unwritten) {
    TWorkspace& ws = *host.workspace;
    for (const TModuleRef& ref : kept) {
        if (std::find(toSave.begin(), toSave.end(), ref.project) != toSave.end()) continue;
        const TProject* p = ws.Find(ref.project);
        const TProjectItem* m = p ? p->Module(ref.name) : nullptr;
        if (!m || m->HoldsDiskText()) continue;
        std::optional<fs::path> file;
        if (!p->filename.empty() && m->missing.empty() && ModuleListedIn(p->filename, m->name))
            file = HostPathOrNone(ModulesFolder(*p), m->name);
        if (!file) {
            unwritten.push_back(FillIn(FillIn("\"%s\" (проект \"%s\")"_cp, m->name), p->title));
            continue;
        }
        const std::string bytes = JoinLines(m->lines);
        const TOnDisk state = CompareWithDisk(*file, m->disk);
        if (state == TOnDisk::Same && HashBytes(bytes) == m->disk.hash) continue;
        std::optional<TFileStamp> agreed;
        if (state == TOnDisk::Changed || state == TOnDisk::Other) {
            const std::string name = m->name;
            const TAnswer a = host.dialogs->Confirm(ReplaceQuestion(name, state));
            if (a == TAnswer::Cancel) return false;
            if (a == TAnswer::No) continue;
            try {
                agreed = StampToReplace(*file);
            } catch (const Exception&) {
                continue;  // gone meanwhile: asked again when it is written
            }
        }
        write.push_back({ref, *file, std::move(agreed)});
    }
    return true;
}

// Writes the module files decided on; every failure is reported in one
// error, which keeps the program running with the text still in the modules.
// A file another program wrote after the decision (while a later question
// was on screen) is asked about again; false at Cancel.
bool WriteModulesAlone(TCommandHost& host, const std::vector<TModuleAlone>& write) {
    TWorkspace& ws = *host.workspace;
    std::string failures;
    for (const TModuleAlone& w : write) {
        const TProject* p = ws.Find(w.module.project);
        const TProjectItem* m = p ? p->Module(w.module.name) : nullptr;
        if (!m) continue;
        const TOnDisk state = CompareWithDisk(w.file, w.agreed ? *w.agreed : m->disk);
        if (state == TOnDisk::Changed || state == TOnDisk::Other) {
            const TAnswer a = host.dialogs->Confirm(ReplaceQuestion(w.module.name, state));
            if (a == TAnswer::Cancel) return false;
            if (a == TAnswer::No) continue;
            p = ws.Find(w.module.project);
            m = p ? p->Module(w.module.name) : nullptr;
            if (!m) continue;
        }
        try {
            ws.SetDisk(*m, SaveLinesToFile(w.file, m->lines));
        } catch (...) {
            failures += (failures.empty() ? "" : "\n") + ErrorMessage(std::current_exception());
        }
    }
    if (!failures.empty()) throw Exception(failures);
    return true;
}

}  // namespace

bool ConfirmExit(TCommandHost& host) {
    TWorkspace& ws = *host.workspace;
    // The state is written before any question; its failure does not keep
    // the user from ending the program.
    if (host.writeState) Guard(*host.dialogs, host.writeState);
    // Every question comes before anything is closed or saved, so that Cancel
    // in any of them leaves the windows and projects as they are.
    std::vector<TModuleRef> kept;
    // An exit cancelled after a window's Yes saved nothing: that window asks
    // again at its close, so that a later No to its project cannot drop
    // the text the user meant to keep.
    struct TAskAgain {
        TCommandHost& host;
        const std::vector<TModuleRef>& kept;
        bool ended = false;
        ~TAskAgain() {
            if (ended) return;
            for (const TModuleRef& ref : kept)
                if (const TProjectItem* m = host.workspace->FindModule(ref.project, ref.name); m && !m->HoldsDiskText())
                    host.editors->AskAgain(*m);
        }
    } askAgain{host, kept};
    if (host.editors) {
        kept = ModulesWithUnsavedWindows(host);
        const bool confirmed = host.editors->ConfirmEditorChanges();
        // A window that holds its text no longer was answered Yes.
        std::erase_if(kept, [&](const TModuleRef& ref) {
            const TProjectItem* m = ws.FindModule(ref.project, ref.name);
            return !m || host.editors->EditorHoldsUnsavedText(*m);
        });
        if (!confirmed) return false;
    } else {
        askAgain.ended = true;
    }
    std::vector<std::int32_t> toSave;
    for (std::size_t i = 0; i < ws.Projects().size(); ++i) {
        const TProject& p = *ws.Projects()[i];
        ws.SetCurrent(p.number);
        if (!p.modified) continue;
        const TAnswer a = host.dialogs->Confirm(FillIn("Сохранить проект \"%s\"?"_cp, p.title));
        if (a == TAnswer::Cancel) return false;
        if (a == TAnswer::Yes) toSave.push_back(p.number);
    }
    std::vector<TModuleAlone> alone;
    TStringList unwritten;
    if (!DecideModulesAlone(host, kept, toSave, alone, unwritten)) return false;
    {
        const bool aside = std::exchange(host.windowTextsAside, true);
        struct TBack {
            TCommandHost& host;
            bool aside;
            ~TBack() { host.windowTextsAside = aside; }
        } back{host, aside};
        for (std::int32_t number : toSave) {
            const TProject* p = ws.Find(number);
            if (!p) continue;
            ws.SetCurrent(number);
            const std::string fileBefore = p->filename;
            // A save that fails or whose dialog is cancelled keeps the
            // program running, every window open, the project modified.
            if (!SaveProject(host, number, p->filename)) return false;
            if (host.projectSaved) host.projectSaved(number, fileBefore);
        }
    }
    if (!WriteModulesAlone(host, alone)) return false;
    if (!unwritten.empty())
        host.dialogs->ShowMessage(
            Cp("Текст этих модулей не сохранен: их проекты не сохранены, а в файлах проектов их нет:"_cp) +
            MessageLines(unwritten));
    askAgain.ended = true;
    if (host.editors) host.editors->CloseEditorsUnasked();
    return true;
}

void NewProject(TCommandHost& host, const std::string& folder) {
    TWorkspace& ws = *host.workspace;
    const std::string date = host.today ? host.today() : std::string();
    TProjectInfo info;
    info.title = Cp("Проект от "_cp) + date;
    info.created = date;
    info.author.assign(1, '-');  // not = "-": g++ 12 warns wrongly there (its bug 105329)
    info.dir = folder;
    const std::int32_t number = ws.AddProject(info).number;
    const std::string module = Cp("новый.pua"_cp);
    ws.AddFile(number, TGroup::Main, module);
    ws.SetCurrent(number);
    if (host.editors) host.editors->OpenNewModule(module, number);
}

void CloseProject(TCommandHost& host, int number) {
    TWorkspace& ws = *host.workspace;
    if (!ws.Exists(number)) return;
    std::vector<TModuleRef> kept;
    if (host.editors) {
        kept = ModulesWithUnsavedWindows(host);
        std::erase_if(kept, [&](const TModuleRef& ref) { return ref.project != number; });
        std::vector<std::uint64_t> before;
        for (const TModuleRef& ref : kept) before.push_back(ws.FindModule(ref.project, ref.name)->revision);
        // A window whose question was cancelled stays, and so does its project.
        if (!host.editors->CloseProjectEditors(number)) return;
        // A window answered Yes gave its text to its module; one answered No
        // left the module as it was.
        std::size_t k = 0;
        std::erase_if(kept, [&](const TModuleRef& ref) {
            const std::uint64_t was = before[k++];
            const TProjectItem* m = ws.FindModule(ref.project, ref.name);
            return !m || m->revision == was || host.editors->EditorHoldsUnsavedText(*m);
        });
    }
    // The windows' questions may have run anything; look the project up again.
    const TProject* p = ws.Find(number);
    if (!p) return;
    if (p->modified) {
        // Text kept at a window's Yes, or changed properties, are saved or
        // dropped as the user says, never dropped unasked.
        ws.SetCurrent(number);
        switch (host.dialogs->Confirm(FillIn("Сохранить проект \"%s\"?"_cp, p->title))) {
            case TAnswer::Yes:
                if (!SaveProject(host, number, p->filename)) return;
                break;
            case TAnswer::No: {
                // As at the exit: the Yes just given to a window is not
                // taken back by the No to its project.
                std::vector<TModuleAlone> alone;
                TStringList unwritten;
                if (!DecideModulesAlone(host, kept, {}, alone, unwritten)) return;
                if (!WriteModulesAlone(host, alone)) return;
                if (!unwritten.empty())
                    host.dialogs->ShowMessage(
                        Cp("Текст этих модулей не сохранен: их проекты не сохранены, а в файлах проектов их нет:"_cp) +
                        MessageLines(unwritten));
                break;
            }
            default:
                return;
        }
        p = ws.Find(number);
        if (!p) return;
    }
    host.dialogs->ShowMessage(FillIn("Проект \"%s\" был закрыт."_cp, p->title));
    if (!ws.Exists(number)) return;
    ws.RemoveProject(number);
    ws.SetCurrent(0);
    if (!ws.Projects().empty()) ws.SetCurrent(ws.Projects().front()->number);
}

void ApplyProperties(TCommandHost& host, std::string_view title, std::string_view author) {
    TWorkspace& ws = *host.workspace;
    const TProject* p = ws.Current();
    if (!p) return;
    const std::int32_t number = p->number;
    ws.SetAuthor(number, author);
    ws.SetTitle(number, title);
    ws.SetModified(number, true);
    ws.SortProjects();
}

void CreateModule(TCommandHost& host) {
    TWorkspace& ws = *host.workspace;
    if (!ws.Current()) return;
    std::string name;
    std::string prompt = Cp("Введите название модуля"_cp);
    std::optional<TFileStamp> replacing;
    std::int32_t number = 0;
    for (;;) {
        if (!host.dialogs->InputQuery("Название модуля"_cp, prompt, name)) return;
        CheckName(name);
        const TProject* p = ws.Current();
        if (!p) return;
        CheckFree(*p, name);
        number = p->number;
        // A file of that name that the project does not list is someone's
        // work: never emptied at the next save unasked.
        const fs::path file = HostPath(ModulesFolder(*p), name);
        const TInTheWay what = FileInTheWay(host, file, name);
        if (what == TInTheWay::Stop) return;
        if (what == TInTheWay::Rename) {
            prompt = FillIn("Файл \"%s\" уже есть в папке проекта. Введите другое название модуля"_cp, name);
            continue;
        }
        if (what == TInTheWay::Replace) replacing = StampToReplace(file);
        break;
    }
    if (host.parseModuleText) host.parseModuleText({});
    if (!ws.Exists(number)) return;
    const TProjectItem* added = ws.AddFile(number, TGroup::Modules, name);
    if (added && replacing) ws.SetDisk(*added, *replacing, false);
}

namespace {

// The place in the project's folder for a chosen file: a file in the way is
// replaced, or the copy named otherwise, as the user says. False at Cancel.
bool PlaceChosenFile(TCommandHost& host, TChosenFile& chosen, fs::path& dest) {
    TWorkspace& ws = *host.workspace;
    const fs::path source(chosen.path);
    for (;;) {
        const TProject* p = ws.Find(chosen.project);
        if (!p) return false;
        dest = HostPath(p->dir, chosen.name);
        const TInTheWay what = FileInTheWay(host, dest, chosen.name, &source);
        if (what == TInTheWay::Stop) return false;
        if (what != TInTheWay::Rename) return true;
        const std::string prompt =
            FillIn("Файл \"%s\" уже есть в папке проекта. Введите другое название"_cp, chosen.name);
        if (!host.dialogs->InputQuery("Название файла"_cp, prompt, chosen.name)) return false;
        CheckName(chosen.name);
        p = ws.Find(chosen.project);
        if (!p) return false;
        CheckFree(*p, chosen.name);
    }
}

// The chosen file in the project's folder: copied there unless it is there.
void CopyChosenFile(const TChosenFile& chosen, const fs::path& dest) {
    if (!SameFileOnDisk(chosen.path, dest)) CopyFileKeepDate(chosen.path, dest);
}

}  // namespace

void AddModule(TCommandHost& host) {
    auto chosen = ChooseFile(host, true);
    if (!chosen) return;
    fs::path dest;
    if (!PlaceChosenFile(host, *chosen, dest)) return;
    CopyChosenFile(*chosen, dest);
    TWorkspace& ws = *host.workspace;
    TFileStamp stamp;
    TStringList lines = LoadLinesFromFile(dest, &stamp);
    if (host.parseModuleText) host.parseModuleText(lines);
    if (!ws.Exists(chosen->project)) return;
    const TProjectItem* added = ws.AddFile(chosen->project, TGroup::Modules, chosen->name, std::move(lines));
    if (added) ws.SetDisk(*added, std::move(stamp));
}

void AddContent(TCommandHost& host) {
    auto chosen = ChooseFile(host, false);
    if (!chosen) return;
    fs::path dest;
    if (!PlaceChosenFile(host, *chosen, dest)) return;
    CopyChosenFile(*chosen, dest);
    TWorkspace& ws = *host.workspace;
    if (ws.Exists(chosen->project)) ws.AddFile(chosen->project, TGroup::Content, chosen->name);
}

void OpenNode(TCommandHost& host, const TNode& node) {
    TWorkspace& ws = *host.workspace;
    if (node.kind != TNode::File || !ws.Exists(node.project)) return;  // none, a root or a group
    // The project whose branch holds the node: titles need not be unique.
    if (node.project != ws.CurrentNumber()) {
        if (const TProject* c = ws.Current()) ws.SetCurrentNode(c->number, "");
        ws.SetCurrent(node.project);
    }
    const TProject* c = ws.Current();
    const std::string label = node.file->name;
    if (c && !node.file->missing.empty()) {
        // Perhaps it is back: read it now, or say again why not.
        TFileStamp stamp;
        TStringList lines = LoadLinesFromFile(HostPath(c->dir, label), &stamp);
        if (host.parseModuleText) host.parseModuleText(lines);
        c = ws.Current();
        const TProjectItem* module = c ? c->Module(label) : nullptr;
        if (!module) return;
        ws.SetText(*module, std::move(lines));
        ws.SetDisk(*module, std::move(stamp));
        ws.SetMissing(c->number, *module, {});
    }
    // Also when it is the project's last module already: its window may be
    // behind another project's, and the double click must show it.
    if (c && host.editors) host.editors->OpenModule(label, c->number);
}

void RenameNode(TCommandHost& host, const TNode& node, const std::string& oldLabel, std::string& label) {
    TWorkspace& ws = *host.workspace;
    const TProject* p = ws.Find(node.project);
    if (!p || node.kind == TNode::None || node.kind == TNode::Group ||
        (node.kind == TNode::File && node.group == TGroup::Content)) {
        label = oldLabel;
        return;
    }
    if (node.kind == TNode::Root) {
        ws.SetTitle(p->number, label);
        return;
    }
    // The module is the node's file, whatever its label says.
    const TProjectItem* module = node.file && ListsFile(*p, node.file) ? node.file : nullptr;
    if (!module) {
        label = oldLabel;
        return;
    }
    const std::string oldName = module->name;
    std::string error = ModuleNameError(label);
    if (error.empty() && NameTakenInProject(*p, label, node.file)) error = FileTakenError(label);
    if (!error.empty()) {
        label = oldLabel;
        throw Exception(error);
    }
    const std::int32_t number = p->number;
    // An unlisted file under the new name is replaced only when the user says
    // so; the module's own file under another spelling is no other file.
    std::optional<TFileStamp> replacing;
    {
        const std::string folder = ModulesFolder(*p);
        const fs::path file = HostPath(folder, label);
        auto own = HostPathOrNone(folder, oldName);
        if (!(own && SameFileOnDisk(*own, file))) {
            const TInTheWay what = FileInTheWay(host, file, label);
            if (what == TInTheWay::Rename || what == TInTheWay::Stop) {
                label = oldLabel;
                return;
            }
            if (what == TInTheWay::Replace) replacing = StampToReplace(file);
        }
        // The question may have run anything: looked up again.
        p = ws.Find(number);
        if (!p || !ListsFile(*p, module)) {
            label = oldLabel;
            return;
        }
    }
    // Its editor window follows the rename where it stands.
    if (p->node == oldName) ws.SetCurrentNode(number, label);
    ws.RenameFile(number, *module, label);
    if (replacing) ws.SetDisk(*module, *replacing, false);
    // The project file must learn the new name, or the next start looks for
    // the old one.
    ws.SetModified(number, true);
}

namespace {

// Text that no file holds: changed since it was last read or written (a text
// taken back whole from its window is still the file's), or a new module's
// typed text.
bool HoldsUnsavedText(const TProjectItem& m) {
    if (m.HoldsDiskText()) return false;
    if (m.disk.known) return HashBytes(JoinLines(m.lines)) != m.disk.hash;
    return !(m.lines.empty() || (m.lines.size() == 1 && m.lines[0].empty()));
}

}  // namespace

void RemoveNode(TCommandHost& host, const TNode& node) {
    TWorkspace& ws = *host.workspace;
    if (node.kind != TNode::File) return;  // none, a root or a group
    if (const TProject* c = ws.Current(); c && c->number == node.project && node.group == TGroup::Main) return;
    if (node.group != TGroup::Content) {
        const TProjectItem* module = node.file;
        // A window with typed text asks itself; text kept in the module
        // alone (its window closed with Yes, waiting for the project's save)
        // is asked about here, or it would go without a word.
        const bool windowAsks = host.editors && host.editors->EditorHoldsUnsavedText(*module);
        if (!windowAsks && HoldsUnsavedText(*module) &&
            host.dialogs->Confirm(
                FillIn("Текст \"%s\" изменен. Удалить модуль вместе с изменениями?"_cp, module->name)) != TAnswer::Yes)
            return;
        // The question may have run anything: the module must still be one
        // of the project's, before and after its window goes.
        if (const TProject* p = ws.Find(node.project); !p || !ListsFile(*p, module)) return;
        if (host.editors && !host.editors->CloseRemovedModule(*module)) return;
        const TProject* p = ws.Find(node.project);
        if (p && ListsFile(*p, module)) ws.RemoveFile(node.project, *module);
        return;
    }
    ws.RemoveFile(node.project, *node.file);
}

std::optional<std::string> NameTakenInProject(const TProject& p, std::string_view name, const TProjectItem* except) {
    const std::string key = ModuleNameKey(name);
    const std::string modules = ModulesFolder(p);
    std::optional<std::string> taken;
    ForEachFile(p, [&](const TProjectItem& file) {
        if (taken || &file == except) return;
        if (ModuleNameKey(file.name) == key) {
            taken = file.name;
            return;
        }
        // Different names of one file: links, or a folder that ignores case.
        const std::string& folder = file.group == TGroup::Content ? p.dir : modules;
        auto mine = HostPathOrNone(folder, file.name);
        auto other = HostPathOrNone(folder, name);
        if (mine && other && SameFileOnDisk(*mine, *other)) taken = file.name;
    });
    if (taken) return taken;
    if (!p.filename.empty()) {
        const std::string own = codepage::FromUtf8(fs::path(p.filename).filename().string());
        if (ModuleNameKey(own) == key) return own;
        auto other = HostPathOrNone(modules, name);
        if (other && SameFileOnDisk(*other, p.filename)) return own;
    }
    return std::nullopt;
}

std::optional<std::string> ProjectFileTaken(const TProject& p, const std::string& path) {
    const fs::path file(path);
    const std::string folder = file.parent_path().string();
    const std::string key = ModuleNameKey(codepage::FromUtf8(file.filename().string()));
    std::optional<std::string> taken;
    ForEachFile(p, [&](const TProjectItem& item) {
        if (taken) return;
        const bool content = item.group == TGroup::Content;
        // Modules are written beside the new project file, content stays.
        auto mine = HostPathOrNone(content ? p.dir : folder, item.name);
        if ((!content && ModuleNameKey(item.name) == key) || (mine && SameFileOnDisk(*mine, file))) taken = item.name;
    });
    return taken;
}

std::string FileTakenError(std::string_view name) { return FillIn("Файл \"%s\" уже есть в проекте."_cp, name); }
