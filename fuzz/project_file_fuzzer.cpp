// libFuzzer target: arbitrary bytes as a project file, read into a fresh
// workspace beside two module files that exist. The read either adds one
// project, or fails with the program's exception and leaves no project
// behind. What was read is written back as a project file and read again: the
// same title, author, date and files in the same groups.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "platform/Exception.h"
#include "workspace/Commands.h"
#include "workspace/ProjectFile.h"
#include "workspace/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    static const std::filesystem::path folder = [] {
        auto f = fuzz::Folder() / "project";
        std::filesystem::create_directories(f);
        fuzz::WriteFile(f / "a.pua", ":start\r\nbtn('b', 'x')\r\n");
        fuzz::WriteFile(f / "b.pua", "function f(x)\r\n");
        return f;
    }();
    const std::filesystem::path file = folder / "p.xml";
    fuzz::WriteFile(file, std::string_view(reinterpret_cast<const char*>(Data), Size));
    TWorkspace ws;
    fuzz::TQuietDialogs dialogs;
    TCommandHost host;
    host.workspace = &ws;
    host.dialogs = &dialogs;
    try {
        ReadProjectFile(host, file.string(), false);
    } catch (const Exception&) {
        fuzz::Check(ws.Projects().empty(), "a failed read left a project");
        return 0;
    }
    fuzz::Check(ws.Projects().size() <= 1, "one file made more than one project");
    if (ws.Projects().empty()) return 0;
    const TProject& first = *ws.Projects().front();
    const std::filesystem::path again = folder / "again.xml";
    std::string text;
    for (const std::string& line : ProjectFileLines(first)) text += line + "\r\n";
    fuzz::WriteFile(again, text);
    TWorkspace ws2;
    host.workspace = &ws2;
    try {
        ReadProjectFile(host, again.string(), false);
    } catch (const Exception&) {
        fuzz::Broken("a project file written from a project cannot be read back");
    }
    fuzz::Check(ws2.Projects().size() == 1, "the written project file made no project");
    const TProject& second = *ws2.Projects().front();
    fuzz::Check(second.title == first.title && second.author == first.author && second.created == first.created,
                "the project's properties changed on the way");
    for (std::size_t g = 0; g < first.groups.size(); ++g) {
        fuzz::Check(first.groups[g].size() == second.groups[g].size(), "a group lost or gained files");
        for (std::size_t k = 0; k < first.groups[g].size(); ++k)
            fuzz::Check(first.groups[g][k]->name == second.groups[g][k]->name, "a file's name changed");
    }
    return 0;
}
