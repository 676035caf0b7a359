#include "state/StateFile.h"

#include <unistd.h>

#include <QMdiArea>
#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <vector>

#include "editor/EditorWindows.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "workspace/Commands.h"
#include "workspace/ProjectFile.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

namespace {

std::string Attr(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + XmlEscape(value) + "\"";
}

std::string Attr(std::string_view name, long value) { return Attr(name, std::to_string(value)); }

std::string Item(std::string_view label, bool expanded) {
    return "<item" + Attr("name", label) + Attr("expanded", expanded ? "-1" : "0") + "/>";
}

// The label of a branch's node: the title, or the group's fixed label.
std::string BranchLabel(const TProject& p, TBranch branch) {
    return branch == TBranch::Root ? p.title : GroupLabel(TGroup(int(branch) - 1));
}

constexpr TBranch kBranches[] = {TBranch::Root, TBranch::Main, TBranch::Modules, TBranch::Content};

int WindowState(const QWidget* w) {
    if (w->isMinimized()) return 1;
    if (w->isMaximized()) return 2;
    return 0;
}

bool SameWord(const std::string& a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The positive numbers of the open projects while a restore adds more: what
// the project list's own numbering would give, without a look through all
// projects for each one added. Numbers are only added meanwhile, so the
// smallest free one never goes down.
class TNumbersInUse {
public:
    explicit TNumbersInUse(const TWorkspace& workspace) {
        for (const auto& p : workspace.Projects())
            if (p->number > 0) taken_.insert(p->number);
    }
    bool Has(std::int32_t number) const { return taken_.count(number) > 0; }
    void Add(std::int32_t number) {
        if (number > 0) taken_.insert(number);
    }
    std::int32_t Next() {
        const std::int32_t largest = taken_.empty() ? 0 : *taken_.rbegin();
        if (largest < INT32_MAX) return largest + 1;
        while (taken_.count(smallestFree_)) ++smallestFree_;
        return smallestFree_;
    }

private:
    std::set<std::int32_t> taken_;
    std::int32_t smallestFree_ = 1;
};

}  // namespace

int StateInteger(const std::string& text) {
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || end != last)
        throw Exception("\"" + text + Cp("\" не является целым числом."_cp));
    return value;
}

bool StateBoolean(const std::string& text) {
    if (SameWord(text, "true")) return true;
    if (SameWord(text, "false")) return false;
    try {
        return StateInteger(text) != 0;
    } catch (const Exception&) {
        throw Exception("\"" + text + Cp("\" не является логическим значением."_cp));
    }
}

TStringList StateFileLines(TStateHost& host) {
    const TWorkspace& ws = *host.commands->workspace;
    TStringList lines{"<state>"};
    for (const auto& p : ws.Projects()) {
        lines.push_back("<project" + Attr("number", p->number) + Attr("dir", p->dir) + Attr("node", p->node) +
                        Attr("filename", p->filename) + ">");
        for (TBranch b : kBranches) lines.push_back(Item(BranchLabel(*p, b), p->expanded[std::size_t(b)]));
        lines.push_back("</project>");
    }
    if (host.editors) {
        QMdiSubWindow* active = host.editors->Area()->activeSubWindow();
        for (TEditorWindow* w : host.editors->Windows()) {
            int line = 0, column = 0;
            w->editor->CaretXY(line, column);
            const QRect r = w->geometry();
            lines.push_back("<window" + Attr("state", WindowState(w)) + Attr("caption", w->Caption()) +
                            Attr("tag", w->Tag()) + Attr("editorx", column + 1) + Attr("editory", line + 1) +
                            Attr("width", r.width()) + Attr("height", r.height()) + Attr("top", r.top()) +
                            Attr("left", r.left()) + Attr("active", w == active ? "-1" : "0") + "/>");
        }
    }
    const TMainWindowState m = host.mainWindow ? host.mainWindow() : TMainWindowState{};
    lines.push_back("<mainwindow" + Attr("leftside", m.leftside) + Attr("width", m.width) + Attr("height", m.height) +
                    Attr("top", m.top) + Attr("left", m.left) + Attr("state", m.state) +
                    Attr("firstline", m.firstLine) + Attr("tabs", m.tabs ? 1 : 0) +
                    Attr("spelling", m.spelling ? 1 : 0) + (m.panels.empty() ? "" : Attr("panels", m.panels)) + "/>");
    for (const std::string& file : ws.Recent()) lines.push_back("<recent" + Attr("filename", file) + "/>");
    lines.push_back("</state>");
    return lines;
}

void WriteStateFile(TStateHost& host, const std::string& path) {
    // The user's configuration folder may not exist yet at the first close.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    SaveLinesToFile(path, StateFileLines(host));
}

std::string StateFilePath(const std::string& programDir, const std::string& configDir) {
    namespace fs = std::filesystem;
    // A state file beside the program that may be written is a portable
    // installation's own and wins; otherwise the user's configuration folder.
    const fs::path beside = fs::path(programDir) / "last.xml";
    std::error_code ec;
    if (!programDir.empty() && fs::is_regular_file(beside, ec) && ::access(beside.c_str(), W_OK) == 0 &&
        ::access(fs::path(programDir).c_str(), W_OK) == 0)
        return beside.string();
    return (fs::path(configDir) / "last.xml").string();
}

void ReadStateFile(TStateHost& host, const std::string& path) {
    TWorkspace& ws = *host.commands->workspace;
    // No state file yet is the first start, not a fault: nothing to restore.
    std::error_code missing;
    if (std::filesystem::symlink_status(path, missing).type() == std::filesystem::file_type::not_found) return;
    TWorkspace::TSortAtEnd sortOnce(ws);
    TRef<TXmlDDocument> doc(new TXmlDDocument());
    doc->LoadFromFile(path);
    TXmlDElement* root = doc->DocumentElement();
    if (!root) return;
    TXmlDNodeList* children = root->ChildNodes();

    std::vector<std::string> problems;
    TNumbersInUse numbers(ws);
    // Room for all of them at once: thousands of records moved again at
    // every growth would cost more than reading them.
    {
        std::size_t stored = 0;
        for (int32_t k = 0; k < children->Count(); ++k)
            if (children->Item(k)->NodeType() == ntElement && children->Item(k)->GetNodeName() == "project") ++stored;
        ws.Reserve(stored);
    }
    // The folders are looked through for stale temporary files once, after
    // the projects are in, and also when a bad value ends the pass early.
    std::vector<std::filesystem::path> tempTargets;
    try {
        for (int32_t k = 0; k < children->Count(); ++k) {
            TXmlDNode* child = children->Item(k);
            if (child->NodeType() != ntElement || child->GetNodeName() != "project") continue;
            auto* element = static_cast<TXmlDElement*>(child);
            const std::string filename = element->GetAttribute("filename", "");
            // A project never saved has no file to read; its text, if any,
            // comes back through the journal's offer.
            if (filename.empty()) continue;
            const int n = StateInteger(element->GetAttribute("number"));
            if (host.restored.count({n, filename})) continue;
            // A project that cannot be opened (its file or a module gone) is
            // reported with the others after this pass and passed over; the
            // projects after it are restored all the same.
            host.restored.insert({n, filename});
            // Under its old number, so the windows written with it find it
            // again; never under a number another open project has. A number
            // with no room for one more after it is renumbered too.
            const std::int32_t number = n > 0 && n < INT32_MAX && !numbers.Has(n) ? n : numbers.Next();
            try {
                ReadProjectFile(*host.commands, filename, false, {number, &tempTargets});
            } catch (const Exception& e) {
                problems.push_back(e.Message());
                continue;
            }
            const TProject* p = ws.Find(number);
            if (!p) continue;  // an empty project file adds nothing
            numbers.Add(number);
            TXmlDNodeList* items = element->ChildNodes();
            for (int32_t j = 0; j < items->Count(); ++j) {
                TXmlDNode* node = items->Item(j);
                if (node->NodeType() != ntElement) continue;
                auto* item = static_cast<TXmlDElement*>(node);
                if (!StateBoolean(item->GetAttribute("expanded"))) continue;
                const std::string name = item->GetAttribute("name", "");
                for (TBranch b : kBranches) {
                    if (BranchLabel(*p, b) == name) {
                        ws.SetExpanded(number, b, true);
                        break;
                    }
                }
            }
        }
    } catch (...) {
        RemoveStaleTempFiles(tempTargets);
        throw;
    }
    RemoveStaleTempFiles(tempTargets);

    if (!problems.empty()) {
        // However many there are, the message stays within the screen.
        const std::string message = Cp("Не удалось восстановить проекты:"_cp) + MessageLines(problems);
        if (host.commands->dialogs) host.commands->dialogs->ShowError(message);
    }

    TStringList unlisted;             // windows of modules their projects do not list
    std::vector<std::string> recent;  // the recent project files, newest first
    for (int32_t k = 0; k < children->Count(); ++k) {
        TXmlDNode* child = children->Item(k);
        if (child->NodeType() != ntElement) continue;
        // What a failed restore did already is not done again at its retry:
        // windows closed since stay closed, carets stay where they went.
        if (host.windowsRestored.count(k)) continue;
        auto* element = static_cast<TXmlDElement*>(child);
        const std::string name = element->GetNodeName();
        if (name == "recent") {
            // Read in order, newest first: each noted goes behind those before.
            const std::string file = element->GetAttribute("filename", "");
            if (!file.empty() && std::find(recent.begin(), recent.end(), file) == recent.end() &&
                recent.size() < TWorkspace::kRecentProjects)
                recent.push_back(file);
            host.windowsRestored.insert(k);
        } else if (name == "mainwindow") {
            // Within what a desktop can hold (X11 counts in 16 bits), before
            // any sum of them is made: a file's number may be any integer.
            constexpr int kFarthest = 32767;
            auto number = [&](const char* name, const char* otherwise, int low) {
                return std::clamp(StateInteger(element->GetAttribute(name, otherwise)), low, kFarthest);
            };
            TMainWindowState m;
            m.width = number("width", "256", 1);
            m.height = number("height", "256", 1);
            m.top = number("top", "0", -kFarthest);
            m.left = number("left", "0", -kFarthest);
            m.state = number("state", "0", 0);
            if (m.state > 2) m.state = 0;
            m.leftside = number("leftside", "0", 0);
            m.firstLine = std::clamp(StateInteger(element->GetAttribute("firstline", "0")), 0, 1);
            m.tabs = StateBoolean(element->GetAttribute("tabs", "0"));
            m.spelling = StateBoolean(element->GetAttribute("spelling", "1"));
            m.panels = element->GetAttribute("panels", "");
            if (host.setMainWindow) host.setMainWindow(m);
            host.windowsRestored.insert(k);
        } else if (name == "window" && host.editors) {
            const int tag = StateInteger(element->GetAttribute("tag", "0"));
            const std::string caption = element->GetAttribute("caption", "");
            const int x = StateInteger(element->GetAttribute("editorx", "0"));
            const int y = StateInteger(element->GetAttribute("editory", "0"));
            if (!ws.Exists(tag)) continue;
            host.windowsRestored.insert(k);
            // A module its project no longer lists would get an empty window
            // whose text no save writes: it gets none, and the user is told.
            if (!ws.FindModule(tag, caption)) {
                unlisted.push_back(FillIn(FillIn("\"%s\" (проект \"%s\")"_cp, caption), ws.Find(tag)->title));
                continue;
            }
            host.editors->OpenModule(caption, tag);
            TEditorWindow* w = host.editors->FindEditorWindow(caption, tag, true);
            // The place it gets back when the user restores it from
            // maximised: the stored one, but wholly inside the editor area
            // (a stored left of -228 hid the gutter and the first columns).
            const QRect area = host.editors->Area()->viewport()->rect();
            auto attribute = [&](const char* name) {
                return std::clamp(StateInteger(element->GetAttribute(name, "0")), -32767, 32767);
            };
            const int width = std::clamp(attribute("width") > 0 ? attribute("width") : area.width() * 2 / 3,
                                         std::min(120, area.width()), std::max(120, area.width()));
            const int height = std::clamp(attribute("height") > 0 ? attribute("height") : area.height() * 2 / 3,
                                          std::min(80, area.height()), std::max(80, area.height()));
            w->setGeometry(std::clamp(attribute("left"), 0, std::max(0, area.width() - width)),
                           std::clamp(attribute("top"), 0, std::max(0, area.height() - height)), width, height);
            w->showMaximized();
            // The caret stays within the text: a column far beyond the line's
            // end would make the editor component fail.
            const int lines = std::max(1, w->editor->lines());
            const int line = std::clamp(y, 1, lines) - 1;
            QString text = w->editor->text(line);
            while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
            w->editor->SetCaretXY(line, std::clamp<long long>(x, 1, text.size() + 1) - 1);
        }
    }
    // Those opened in this run before the restore stay newest.
    if (ws.Recent().empty())
        for (auto it = recent.rbegin(); it != recent.rend(); ++it) ws.NoteRecent(*it);
    if (!unlisted.empty() && host.commands->dialogs)
        host.commands->dialogs->ShowMessage(Cp("Окна этих модулей не открыты: их нет в их проектах:"_cp) +
                                            MessageLines(unlisted));
}
