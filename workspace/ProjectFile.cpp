#include "workspace/ProjectFile.h"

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

const char* FlagOf(TGroup group) {
    switch (group) {
        case TGroup::Main:
            return "main";
        case TGroup::Modules:
            return "module";
        case TGroup::Content:
            return "media";
    }
    return "";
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

TStringList ProjectFileLines(const TProject& p) {
    TStringList lines;
    lines.push_back("<project title=\"" + XmlEscape(p.title) + "\" author=\"" + XmlEscape(p.author) + "\" created=\"" +
                    XmlEscape(p.created) + "\">");
    for (TGroup g : p.groupOrder)
        for (const auto& file : p.groups[std::size_t(g)]) lines.push_back(FileLine(FlagOf(g), file->name));
    lines.push_back("</project>");
    return lines;
}

bool WriteProjectFile(TCommandHost& host, std::int32_t number, const std::string& path) {
    TWorkspace& ws = *host.workspace;
    if (!ws.Exists(number)) return false;
    if (host.takeEditorTexts) host.takeEditorTexts(number);
    const TProject* p = ws.Find(number);
    if (!p) return false;
    const std::string base = Folder(path);
    TStringList lines = ProjectFileLines(*p);

    struct TModuleFile {
        fs::path file;
        const TProjectItem* module;
    };
    std::vector<TModuleFile> modules;
    std::vector<fs::path> targets{fs::path(path)};
    // Every failure is collected: one module that cannot be written must not
    // keep the others, or the project file, from being saved.
    std::vector<std::string> failures;
    for (const TProjectItem* module : p->Modules()) {
        try {
            const fs::path file = HostPath(base, module->name);
            targets.push_back(file);
            modules.push_back({file, module});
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
            SaveLinesToFile(m.file, m.module->lines);
        } catch (...) {
            failures.push_back(ErrorMessage(std::current_exception()));
        }
    }
    try {
        SaveLinesToFile(path, lines);
        ws.SetFileName(number, path);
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
    ws.SetModified(number, false);
    if (host.editorTextsSaved) host.editorTextsSaved(number);
    return true;
}

bool SaveProject(TCommandHost& host, std::int32_t number, const std::string& path) {
    if (!path.empty()) return WriteProjectFile(host, number, path);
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
    // The project file must not land on one of the project's own files.
    if (auto taken = ProjectFileTaken(*p, name)) throw Exception(FileTakenError(*taken));
    return WriteProjectFile(host, number, name);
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
    TRef<TXmlDDocument> doc(new TXmlDDocument());
    LoadProjectDocument(*doc, path);
    TXmlDElement* root = doc->DocumentElement();
    if (!root) return;

    const std::int32_t previous = ws.CurrentNumber();
    TProjectInfo info;
    info.number = how.number;
    info.title = root->GetAttribute("title", "");
    info.author = root->GetAttribute("author", "");
    info.created = root->GetAttribute("created", "");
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
    try {
        TXmlDNodeList* children = root->ChildNodes();
        for (int32_t k = 0; k < children->Count(); ++k) {
            TXmlDNode* child = children->Item(k);
            if (child->NodeType() != ntElement) continue;
            auto* element = static_cast<TXmlDElement*>(child);
            if (element->TagName() != "file") continue;
            const std::string flag = element->GetAttribute("flag", "");
            const std::string name = element->GetText();
            if (!ws.Exists(number)) return;  // closed meanwhile
            if (flag == "main" || flag == "module") {
                fs::path file = HostPath(dir, name);
                TStringList lines = LoadLinesFromFile(file);
                targets.push_back(std::move(file));
                if (host.parseModuleText) host.parseModuleText(lines);
                if (!ws.Exists(number)) return;
                ws.AddFile(number, flag == "main" ? TGroup::Main : TGroup::Modules, name, std::move(lines));
                if (flag == "main") {
                    mainName = name;
                    hasMain = true;
                }
            } else if (flag == "media") {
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
    if (how.tempTargets)
        how.tempTargets->insert(how.tempTargets->end(), targets.begin(), targets.end());
    else
        RemoveStaleTempFiles(targets);
    if (openmain && hasMain && host.openModuleMaximized) host.openModuleMaximized(mainName, ws.CurrentNumber());
}
