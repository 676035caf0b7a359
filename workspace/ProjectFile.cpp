#include "workspace/ProjectFile.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/HostPath.h"
#include "workspace/Commands.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

namespace fs = std::filesystem;

namespace {

const char* FlagOf(const project& p, const QTreeWidgetItem* parent) {
    if (parent == p.mainnode) return "main";
    if (parent == p.modulesnode) return "module";
    if (parent == p.contentnode) return "media";
    return nullptr;
}

std::string FileLine(std::string_view flag, std::string_view name) {
    return "<file flag=\"" + XmlEscape(flag) + "\">" + XmlEscape(name) + "</file>";
}

std::string Folder(const std::string& path) {
    std::string dir = fs::path(path).parent_path().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// A project file is small: read at once and parsed from memory, without a
// buffered file's seeks (thousands of them at a restore). One that cannot be
// read so goes the usual way, which says why.
void LoadProjectDocument(TXmlDDocument& doc, const std::string& path) {
    std::string bytes;
    try {
        bytes = ReadWholeFile(path);
    } catch (const Exception&) {
        doc.LoadFromFile(path);
        return;
    }
    TMemoryStream stream(std::move(bytes));
    doc.LoadFromStream(stream);
}

}  // namespace

TStringList ProjectFileLines(TCommandHost& host) {
    project* p = host.list->Current();
    if (!p) return {};
    TStringList lines;
    lines.push_back("<project title=\"" + XmlEscape(p->title) + "\" author=\"" + XmlEscape(p->author) +
                    "\" created=\"" + XmlEscape(p->created) + "\">");
    for (QTreeWidgetItemIterator it(host.list->Tree()); *it; ++it)
        if (const char* flag = FlagOf(*p, (*it)->parent())) lines.push_back(FileLine(flag, TProjectList::NodeLabel(*it)));
    lines.push_back("</project>");
    return lines;
}

bool WriteProjectFile(TCommandHost& host, const std::string& path) {
    TProjectList& list = *host.list;
    project* p = list.Current();
    if (!p) return false;
    const int number = p->number;
    if (host.takeEditorTexts) host.takeEditorTexts(number);
    p = list.Current();
    if (!p) return false;
    const std::string base = Folder(path);
    TStringList lines = ProjectFileLines(host);

    struct TModuleFile {
        fs::path file;
        int entry;
    };
    std::vector<TModuleFile> modules;
    std::vector<fs::path> targets{fs::path(path)};
    // Every failure is collected: one module that cannot be written must not
    // keep the others, or the project file, from being saved.
    std::vector<std::string> failures;
    for (QTreeWidgetItemIterator it(list.Tree()); *it; ++it) {
        QTreeWidgetItem* node = *it;
        if (node->parent() != p->mainnode && node->parent() != p->modulesnode) continue;
        const std::string label = TProjectList::NodeLabel(node);
        try {
            const fs::path file = HostPath(base, label);
            targets.push_back(file);
            const int e = list.FindModuleText(label, number);
            if (e >= 0) modules.push_back({file, e});
        } catch (...) {
            failures.push_back(ErrorMessage(std::current_exception()));
        }
    }
    RemoveStaleTempFiles(targets);
    // The modules first, the project file last: a save killed half-way
    // leaves the old project file, which lists what is on disk.
    for (const TModuleFile& m : modules) {
        try {
            const std::string folder = m.file.parent_path().string();
            if (!fs::is_directory(folder)) CreateFolderPath(folder);
            SaveLinesToFile(m.file, list.memtexts[std::size_t(m.entry)].lines);
        } catch (...) {
            failures.push_back(ErrorMessage(std::current_exception()));
        }
    }
    try {
        SaveLinesToFile(path, lines);
        p->filename = path;
    } catch (...) {
        failures.push_back(ErrorMessage(std::current_exception()));
    }
    // Only a save that wrote everything counts: until then the project and
    // its windows stay modified, so the text is asked about again.
    if (!failures.empty()) {
        std::string message;
        for (const std::string& f : failures) message += (message.empty() ? "" : "\n") + f;
        throw Exception(message);
    }
    p->modified = false;
    if (host.editorTextsSaved) host.editorTextsSaved(number);
    return true;
}

bool SaveProject(TCommandHost& host, const std::string& path) {
    if (!path.empty()) return WriteProjectFile(host, path);
    project* p = host.list->Current();
    if (!p) return false;
    host.saveDialog->initialDir = p->dir;
    if (!host.dialogs->Execute(*host.saveDialog)) return false;
    std::string name = host.saveDialog->fileName;
    const std::size_t last = name.find_last_of("/\\:");
    const std::string finalPart = last == std::string::npos ? name : name.substr(last + 1);
    if (finalPart.find('.') == std::string::npos) name += ".xml";
    p = host.list->Current();
    if (!p) return false;
    // The project file must not land on one of the project's own files.
    if (auto taken = ProjectFileTaken(*host.list, *p, name)) throw Exception(FileTakenError(*taken));
    return WriteProjectFile(host, name);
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
    TProjectList& list = *host.list;
    TProjectList::TSortAtEnd sortOnce(list);
    TRef<TXmlDDocument> doc(new TXmlDDocument());
    LoadProjectDocument(*doc, path);
    TXmlDElement* root = doc->DocumentElement();
    if (!root) return;

    const int previous = list.current;
    int i = list.AppendProject();
    list.projects[std::size_t(i)].number = how.number != 0 ? how.number : list.NextProjectNumber();
    const int number = list.projects[std::size_t(i)].number;
    {
        project& p = list.projects[std::size_t(i)];
        p.title = root->GetAttribute("title", "");
        p.author = root->GetAttribute("author", "");
        p.created = root->GetAttribute("created", "");
        p.filename = path;
        p.dir = Folder(path);
        p.projectnode = list.AddRootNode(p.title);
        p.mainnode = list.AddChildNode(p.projectnode, MainGroupLabel(), kImageGroup);
        p.modulesnode = list.AddChildNode(p.projectnode, ModulesGroupLabel(), kImageGroup);
        p.contentnode = list.AddChildNode(p.projectnode, ContentGroupLabel(), kImageGroup);
    }
    list.SetCurrentProject(number);

    std::string mainName;
    bool hasMain = false;
    // What interrupted saves of the project may have left temporary files of.
    std::vector<fs::path> targets{fs::path(path)};
    try {
        TXmlDNodeList* children = root->ChildNodes();
        for (int32_t k = 0; k < children->Count(); ++k) {
            TXmlDNode* child = children->Item(k);
            if (child->NodeType() != ntElement) continue;
            auto* element = static_cast<TXmlDElement*>(child);
            if (element->TagName() != "file") continue;
            const std::string flag = element->GetAttribute("flag", "");
            const std::string name = element->GetText();
            const int at = list.ProjectIndex(number);
            if (at < 0) return;  // closed meanwhile
            project& p = list.projects[std::size_t(at)];
            if (flag == "main" || flag == "module") {
                fs::path file = HostPath(p.dir, name);
                TStringList lines = LoadLinesFromFile(file);
                targets.push_back(std::move(file));
                list.AddChildNode(flag == "main" ? p.mainnode : p.modulesnode, name, kImageFile);
                if (host.parseModuleText) host.parseModuleText(lines);
                list.memtexts.push_back({std::move(lines), name, number});
                if (flag == "main") {
                    mainName = name;
                    hasMain = true;
                }
            } else if (flag == "media") {
                list.AddChildNode(p.contentnode, name, kImageFile);
                try {
                    targets.push_back(HostPath(p.dir, name));
                } catch (const Exception&) {
                    // a name that leads out of the folder has nothing of ours to clear
                }
            }
        }
    } catch (...) {
        // Take the half-read project out again, as if it had never been
        // opened, and report why.
        const int at = list.ProjectIndex(number);
        if (at >= 0) {
            delete list.projects[std::size_t(at)].projectnode;
            std::erase_if(list.memtexts, [number](const memtext& m) { return m.number == number; });
            list.RemoveProject(number);
        }
        list.current = 0;
        if (list.ProjectExists(previous)) list.SetCurrentProject(previous);
        throw;
    }
    if (how.tempTargets)
        how.tempTargets->insert(how.tempTargets->end(), targets.begin(), targets.end());
    else
        RemoveStaleTempFiles(targets);
    if (openmain && hasMain && host.openModuleMaximized) host.openModuleMaximized(mainName, list.current);
}
