#include "workspace/Commands.h"

#include <QTreeWidget>
#include <filesystem>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/HostPath.h"

namespace {

std::string Fill(std::string_view pattern, std::string_view arg) {
    std::string out(pattern);
    auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, arg);
    return out;
}

// A typed or chosen name that would put a file outside the project folder is
// refused before anything changes. An empty name is let through: it is a
// legal label, and the save names the problem if it is never renamed.
void CheckName(std::string_view name) {
    if (!name.empty() && !IsNameInsideProject(name)) throw Exception(NameOutsideProjectError(name));
}

// The chosen file copied into the project folder under its own name; the
// name as the project file will hold it.
std::string CopyIntoProject(const project& p, const std::string& chosen) {
    const std::filesystem::path source(chosen);
    std::string name = codepage::FromUtf8(source.filename().string());
    CheckName(name);
    CopyFileKeepDate(source, HostPath(p.dir, name));
    return name;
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

void CloseProject(TCommandHost& host) {
    TProjectList& list = *host.list;
    if (!list.Current()) return;
    const int number = list.current;
    if (host.closeProjectEditors) host.closeProjectEditors(number);
    // The windows' questions may have run anything; look the project up again.
    int i = list.ProjectIndex(number);
    if (i < 0) return;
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
    const std::string name = CopyIntoProject(*p, chosen);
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
    const std::string name = CopyIntoProject(*p, host.openDialog->fileName);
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
    if (!label.empty() && !IsNameInsideProject(label)) {
        std::string refused = label;
        label = oldLabel;
        throw Exception(NameOutsideProjectError(refused));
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
