#include "workspace/Commands.h"

#include <QTreeWidget>
#include <filesystem>
#include <sys/stat.h>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/HostPath.h"
#include "platform/ModuleName.h"
#include "workspace/ProjectFile.h"

namespace fs = std::filesystem;

namespace {

std::string Fill(std::string_view pattern, std::string_view arg) {
    std::string out(pattern);
    auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, arg);
    return out;
}

// A typed or chosen name that cannot be a file of the project is refused
// where it is given, before anything changes, not at the next save.
void CheckName(std::string_view name) {
    if (std::string error = ModuleNameError(name); !error.empty()) throw Exception(error);
}

void CheckFree(const TProjectList& list, const project& p, std::string_view name,
               const QTreeWidgetItem* except = nullptr) {
    if (auto taken = NameTakenInProject(list, p, name, except)) throw Exception(FileTakenError(name));
}

// The folder of the project file, where its modules are written; the chosen
// folder while the project has never been saved.
std::string ModulesFolder(const project& p) {
    if (p.filename.empty()) return p.dir;
    return fs::path(p.filename).parent_path().string();
}

bool SameFileOnDisk(const fs::path& a, const fs::path& b) {
    struct stat sa {}, sb {};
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

// The file nodes of a project with the folder each is written in.
template <class F>
void ForEachFileNode(const project& p, F&& f) {
    for (QTreeWidgetItem* group : {p.mainnode, p.modulesnode, p.contentnode})
        if (group)
            for (int i = 0; i < group->childCount(); ++i) f(group->child(i), group == p.contentnode);
}

bool IsGroupNode(const project& p, const QTreeWidgetItem* n) {
    return n == p.mainnode || n == p.modulesnode || n == p.contentnode;
}

}  // namespace

void NewProject(TCommandHost& host, const std::string& folder) {
    TProjectList& list = *host.list;
    int i = list.AppendProject();
    list.projects[std::size_t(i)].number = list.NextProjectNumber();
    const std::string date = host.today ? host.today() : std::string();
    const std::string title = Cp("Проект от "_cp) + date;
    project& p = list.projects[std::size_t(i)];
    p.projectnode = list.AddRootNode(title);
    p.created = date;
    p.title = title;
    p.author = "-";
    p.filename.clear();
    p.dir = folder;
    p.mainnode = list.AddChildNode(p.projectnode, MainGroupLabel(), kImageGroup);
    const std::string module = Cp("новый.pua"_cp);
    list.AddChildNode(p.mainnode, module, kImageFile);
    list.memtexts.push_back({{}, module, p.number});
    p.modulesnode = list.AddChildNode(p.projectnode, ModulesGroupLabel(), kImageGroup);
    p.contentnode = list.AddChildNode(p.projectnode, ContentGroupLabel(), kImageGroup);
    const int number = p.number;
    list.SetCurrentProject(number);
    if (host.openNewModule) host.openNewModule(module, number);
}

void CloseProject(TCommandHost& host, int number) {
    TProjectList& list = *host.list;
    if (!list.ProjectExists(number)) return;
    // A window whose question was cancelled stays, and so does its project.
    if (host.closeProjectEditors && !host.closeProjectEditors(number)) return;
    // The windows' questions may have run anything; look the project up again.
    int i = list.ProjectIndex(number);
    if (i < 0) return;
    if (list.projects[std::size_t(i)].modified) {
        // Text kept at a window's Yes, or changed properties, are saved or
        // dropped as the user says, never dropped unasked.
        list.SetCurrentProject(number);
        switch (host.dialogs->Confirm(Fill("Сохранить проект \"%s\"?"_cp, list.projects[std::size_t(i)].title))) {
        case TAnswer::Yes:
            if (!SaveProject(host, list.projects[std::size_t(i)].filename)) return;
            break;
        case TAnswer::No: break;
        default: return;
        }
        i = list.ProjectIndex(number);
        if (i < 0) return;
    }
    host.dialogs->ShowMessage(Fill("Проект \"%s\" был закрыт."_cp, list.projects[std::size_t(i)].title));
    i = list.ProjectIndex(number);
    if (i < 0) return;
    delete list.projects[std::size_t(i)].projectnode;
    std::erase_if(list.memtexts, [number](const memtext& m) { return m.number == number; });
    list.RemoveProject(number);
    if (host.orphanProjectEditors) host.orphanProjectEditors(number);
    list.current = 0;
    if (!list.projects.empty()) list.SetCurrentProject(list.projects.front().number);
}

void ApplyProperties(TCommandHost& host, std::string_view title, std::string_view author) {
    project* p = host.list->Current();
    if (!p) return;
    p->author = std::string(author);
    p->title = std::string(title);
    p->modified = true;
    TProjectList::SetNodeLabel(p->projectnode, title);
    host.list->SortSiblings(p->projectnode);
}

void CreateModule(TCommandHost& host) {
    TProjectList& list = *host.list;
    if (!list.Current()) return;
    std::string name;
    if (!host.dialogs->InputQuery("Название модуля"_cp, "Введите название модуля"_cp, name)) return;
    CheckName(name);
    project* p = list.Current();
    if (!p) return;
    CheckFree(list, *p, name);
    const int number = p->number;
    list.memtexts.push_back({{}, name, number});
    if (host.parseModuleText) host.parseModuleText({});
    p = list.Current();
    if (p && p->number == number) list.AddChildNode(p->modulesnode, name, kImageFile);
}

void AddModule(TCommandHost& host) {
    TProjectList& list = *host.list;
    if (!list.Current()) return;
    if (!host.dialogs->Execute(*host.openDialog)) return;
    project* p = list.Current();
    if (!p) return;
    const std::string chosen = host.openDialog->fileName;
    std::string name = codepage::FromUtf8(fs::path(chosen).filename().string());
    CheckName(name);
    // Another folder's file of a name the project already has would replace
    // that module on disk: the user names the copy instead.
    while (NameTakenInProject(list, *p, name)) {
        const std::string prompt = Fill("Файл \"%s\" уже есть в проекте. Введите другое название модуля"_cp, name);
        if (!host.dialogs->InputQuery("Название модуля"_cp, prompt, name)) return;
        CheckName(name);
        p = list.Current();
        if (!p) return;
    }
    CopyFileKeepDate(chosen, HostPath(p->dir, name));
    TStringList lines = LoadLinesFromFile(chosen);
    const int number = p->number;
    list.memtexts.push_back({lines, name, number});
    if (host.parseModuleText) host.parseModuleText(lines);
    int i = list.ProjectIndex(number);
    if (i >= 0) list.AddChildNode(list.projects[std::size_t(i)].modulesnode, name, kImageFile);
}

void AddContent(TCommandHost& host) {
    TProjectList& list = *host.list;
    if (!list.Current()) return;
    if (!host.dialogs->Execute(*host.openDialog)) return;
    project* p = list.Current();
    if (!p) return;
    const std::string chosen = host.openDialog->fileName;
    const std::string name = codepage::FromUtf8(fs::path(chosen).filename().string());
    CheckName(name);
    CheckFree(list, *p, name);
    CopyFileKeepDate(chosen, HostPath(p->dir, name));
    list.AddChildNode(p->contentnode, name, kImageFile);
}

void OpenNode(TCommandHost& host, QTreeWidgetItem* node) {
    TProjectList& list = *host.list;
    if (!node || !node->parent() || !node->parent()->parent()) return;  // none, a root or a group
    // The project whose branch holds the node: titles need not be unique.
    int found = list.HoldingProject(node);
    if (found < 0) return;
    if (list.projects[std::size_t(found)].number != list.current) {
        if (project* c = list.Current()) c->node.clear();
        list.SetCurrentProject(list.projects[std::size_t(found)].number);
    }
    project* c = list.Current();
    const std::string label = TProjectList::NodeLabel(node);
    if (c && c->node != label && host.openModule) host.openModule(label, c->number);
}

void RenameNode(TCommandHost& host, QTreeWidgetItem* node, const std::string& oldLabel, std::string& label) {
    TProjectList& list = *host.list;
    int h = list.HoldingProject(node);
    if (h < 0 || node->parent() == list.projects[std::size_t(h)].contentnode ||
        IsGroupNode(list.projects[std::size_t(h)], node)) {
        label = oldLabel;
        return;
    }
    project& p = list.projects[std::size_t(h)];
    if (node == p.projectnode) {
        p.title = label;
        return;
    }
    int e = list.FindModuleText(oldLabel, p.number);
    if (e < 0) {
        label = oldLabel;
        return;
    }
    std::string error = ModuleNameError(label);
    if (error.empty() && NameTakenInProject(list, p, label, node)) error = FileTakenError(label);
    if (!error.empty()) {
        label = oldLabel;
        throw Exception(error);
    }
    if (p.node == oldLabel) p.node = label;
    if (host.renameEditor) host.renameEditor(oldLabel, p.number, label);
    list.memtexts[std::size_t(e)].name = label;
}

void RemoveNode(TCommandHost& host, QTreeWidgetItem* node) {
    TProjectList& list = *host.list;
    if (!node || !node->parent()) return;
    if (const project* c = list.Current(); c && node->parent() == c->mainnode) return;
    if (!node->parent()->parent()) return;  // a group node
    int h = list.HoldingProject(node);
    if (h >= 0) {
        int e = list.FindModuleText(TProjectList::NodeLabel(node), list.projects[std::size_t(h)].number);
        if (e >= 0) {
            list.memtexts[std::size_t(e)].lines.clear();
            list.memtexts[std::size_t(e)].name = std::string(1, '\x03');
        }
    }
    delete node;
}

std::optional<std::string> NameTakenInProject(const TProjectList&, const project& p, std::string_view name,
                                              const QTreeWidgetItem* except) {
    const std::string key = ModuleNameKey(name);
    const std::string modules = ModulesFolder(p);
    std::optional<std::string> taken;
    ForEachFileNode(p, [&](const QTreeWidgetItem* node, bool content) {
        if (taken || node == except) return;
        std::string label = TProjectList::NodeLabel(node);
        if (ModuleNameKey(label) == key) {
            taken = std::move(label);
            return;
        }
        // Different names of one file: links, or a folder that ignores case.
        const std::string& folder = content ? p.dir : modules;
        auto mine = HostPathOrNone(folder, label);
        auto other = HostPathOrNone(folder, name);
        if (mine && other && SameFileOnDisk(*mine, *other)) taken = std::move(label);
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

std::optional<std::string> ProjectFileTaken(const TProjectList&, const project& p, const std::string& path) {
    const fs::path file(path);
    const std::string folder = file.parent_path().string();
    const std::string key = ModuleNameKey(codepage::FromUtf8(file.filename().string()));
    std::optional<std::string> taken;
    ForEachFileNode(p, [&](const QTreeWidgetItem* node, bool content) {
        if (taken) return;
        std::string label = TProjectList::NodeLabel(node);
        // Modules are written beside the new project file, content stays.
        auto mine = HostPathOrNone(content ? p.dir : folder, label);
        if ((!content && ModuleNameKey(label) == key) || (mine && SameFileOnDisk(*mine, file)))
            taken = std::move(label);
    });
    return taken;
}

std::string FileTakenError(std::string_view name) {
    return Fill("Файл \"%s\" уже есть в проекте."_cp, name);
}
