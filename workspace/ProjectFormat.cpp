/*
 * Turns a project's record into the lines of its project file, and reads such a file back into its
 * title, author, date and grouped file names. One switch maps groups to flags, and the reverse
 * lookup reuses it, so writing and reading agree on the words. Reading loads the whole file into
 * memory first and falls back to the XML library's own file loading when that fails.
 * ModuleListedIn builds on the reader and turns a failed read into no answer.
 */
#include "workspace/ProjectFormat.h"

#include <cstdint>

#include "platform/Exception.h"
#include "platform/ModuleName.h"
#include "xml/XUtils.h"
#include "xml/XXmlDom.h"

namespace {

std::string FileLine(std::string_view flag, std::string_view name) {
    // Both the flag and the name are escaped, so a quote, ampersand or angle bracket in a file
    // name cannot break the element.
    return "<file flag=\"" + XmlEscape(flag) + "\">" + XmlEscape(name) + "</file>";
}

// A project file is small: read at once and parsed from memory, without a
// buffered file's seeks (thousands of them at a restore). One that cannot be
// read so goes the usual way, which says why.
void LoadProjectDocument(TXmlDDocument& doc, const std::string& path, TFileStamp& stamp) {
    std::string bytes;
    try {
        bytes = ReadWholeFile(path, &stamp);
    } catch (const Exception&) {
        // The stamp is not filled on this path.
        doc.LoadFromFile(path);
        return;
    }
    TMemoryStream stream(std::move(bytes));
    doc.LoadFromStream(stream);
}

}  // namespace

const char* ProjectFileFlag(TGroup group) {
    switch (group) {
        case TGroup::Main:
            return "main";
        case TGroup::Modules:
            return "module";
        case TGroup::Content:
            return "media";
    }
    // A value outside the three groups gets an empty flag, which no group has, so reading it back
    // yields nothing.
    return "";
}

std::optional<TGroup> GroupOfProjectFileFlag(std::string_view flag) {
    // The comparison is exact: "module" gives Modules, but "Module" gives no group.
    for (TGroup g : {TGroup::Main, TGroup::Modules, TGroup::Content})
        if (flag == ProjectFileFlag(g)) return g;
    return std::nullopt;
}

TStringList ProjectFileLines(const TProject& p, const std::set<const TProjectItem*>& leaveOut) {
    TStringList lines;
    lines.push_back("<project title=\"" + XmlEscape(p.title) + "\" author=\"" + XmlEscape(p.author) + "\" created=\"" +
                    XmlEscape(p.created) + "\">");
    // Groups are written in the order groupOrder lists them, and a group missing from it is not
    // written. Left-out items are matched by pointer, not by name.
    for (TGroup g : p.groupOrder)
        for (const auto& file : p.groups[std::size_t(g)])
            if (!leaveOut.count(file.get())) lines.push_back(FileLine(ProjectFileFlag(g), file->name));
    lines.push_back("</project>");
    return lines;
}

std::optional<TProjectFileContents> ReadProjectFileContents(const std::string& path) {
    TRef<TXmlDDocument> doc(new TXmlDDocument());
    TProjectFileContents contents;
    LoadProjectDocument(*doc, path, contents.stamp);
    TXmlDElement* root = doc->DocumentElement();
    // A document with no root element gives no contents at all, not an empty list.
    if (!root) return std::nullopt;
    contents.title = root->GetAttribute("title", "");
    contents.author = root->GetAttribute("author", "");
    contents.created = root->GetAttribute("created", "");
    TXmlDNodeList* children = root->ChildNodes();
    for (int32_t k = 0; k < children->Count(); ++k) {
        TXmlDNode* child = children->Item(k);
        // Text and comment nodes between the file elements are passed over.
        if (child->NodeType() != ntElement) continue;
        auto* element = static_cast<TXmlDElement*>(child);
        if (element->TagName() != "file") continue;
        // A missing flag reads as empty, so that file is dropped like one with an unknown flag.
        if (auto group = GroupOfProjectFileFlag(element->GetAttribute("flag", "")))
            contents.files.push_back({*group, element->GetText()});
    }
    return contents;
}

std::optional<std::string> ModuleListedIn(const std::string& projectFile, std::string_view module) {
    try {
        const auto contents = ReadProjectFileContents(projectFile);
        if (!contents) return std::nullopt;
        const std::string key = ModuleNameKey(module);
        for (const TProjectFileEntry& file : contents->files)
            if (file.group != TGroup::Content && ModuleNameKey(file.name) == key) return file.name;
    } catch (const std::exception&) {
        // unreadable or no project file: it lists nothing
    }
    return std::nullopt;
}
