#include "workspace/Commands.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/HostPath.h"
#include "platform/ModuleName.h"
#include "workspace/ProjectFile.h"

namespace fs = std::filesystem;

namespace {

// A typed or chosen name that cannot be a file of the project is refused
// where it is given, before anything changes, not at the next save.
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
    if (host.openNewModule) host.openNewModule(module, number);
}

void CloseProject(TCommandHost& host, int number) {
    TWorkspace& ws = *host.workspace;
    if (!ws.Exists(number)) return;
    // A window whose question was cancelled stays, and so does its project.
    if (host.closeProjectEditors && !host.closeProjectEditors(number)) return;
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
            case TAnswer::No:
                break;
            default:
                return;
        }
        p = ws.Find(number);
        if (!p) return;
    }
    host.dialogs->ShowMessage(FillIn("Проект \"%s\" был закрыт."_cp, p->title));
    if (!ws.Exists(number)) return;
    ws.RemoveProject(number);
    if (host.orphanProjectEditors) host.orphanProjectEditors(number);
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
    if (!host.dialogs->InputQuery("Название модуля"_cp, "Введите название модуля"_cp, name)) return;
    CheckName(name);
    const TProject* p = ws.Current();
    if (!p) return;
    CheckFree(*p, name);
    const std::int32_t number = p->number;
    if (host.parseModuleText) host.parseModuleText({});
    if (ws.Exists(number)) ws.AddFile(number, TGroup::Modules, name);
}

void AddModule(TCommandHost& host) {
    auto chosen = ChooseFile(host, true);
    if (!chosen) return;
    TWorkspace& ws = *host.workspace;
    const TProject* p = ws.Find(chosen->project);
    if (!p) return;
    CopyFileKeepDate(chosen->path, HostPath(p->dir, chosen->name));
    TStringList lines = LoadLinesFromFile(chosen->path);
    if (host.parseModuleText) host.parseModuleText(lines);
    if (ws.Exists(chosen->project)) ws.AddFile(chosen->project, TGroup::Modules, chosen->name, std::move(lines));
}

void AddContent(TCommandHost& host) {
    auto chosen = ChooseFile(host, false);
    if (!chosen) return;
    TWorkspace& ws = *host.workspace;
    const TProject* p = ws.Find(chosen->project);
    if (!p) return;
    CopyFileKeepDate(chosen->path, HostPath(p->dir, chosen->name));
    ws.AddFile(chosen->project, TGroup::Content, chosen->name);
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
    // Also when it is the project's last module already: its window may be
    // behind another project's, and the double click must show it.
    if (c && host.openModule) host.openModule(label, c->number);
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
    const TProjectItem* module = p->Module(oldLabel);
    if (!module) {
        label = oldLabel;
        return;
    }
    std::string error = ModuleNameError(label);
    if (error.empty() && NameTakenInProject(*p, label, node.file)) error = FileTakenError(label);
    if (!error.empty()) {
        label = oldLabel;
        throw Exception(error);
    }
    const std::int32_t number = p->number;
    if (host.renameEditor) host.renameEditor(oldLabel, number, label);
    // The window's rename may have run anything: looked up again.
    p = ws.Find(number);
    module = p ? p->Module(oldLabel) : nullptr;
    if (!module) return;
    if (p->node == oldLabel) ws.SetCurrentNode(number, label);
    ws.RenameFile(number, *module, label);
}

void RemoveNode(TCommandHost& host, const TNode& node) {
    TWorkspace& ws = *host.workspace;
    if (node.kind != TNode::File) return;  // none, a root or a group
    if (const TProject* c = ws.Current(); c && c->number == node.project && node.group == TGroup::Main) return;
    if (node.group != TGroup::Content && host.closeRemovedModule) {
        const std::string name = node.file->name;
        if (!host.closeRemovedModule(name, node.project)) return;
        // The question may have run anything: the module is looked up again.
        const TProject* p = ws.Find(node.project);
        const TProjectItem* module = p ? p->Module(name) : nullptr;
        if (module) ws.RemoveFile(node.project, *module);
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
