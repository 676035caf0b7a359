// libFuzzer target: arbitrary bytes as a project file, read into a fresh
// workspace beside two module files that exist. The read either adds one
// project whose file lines can be made again, or fails with the program's
// exception and leaves no project behind.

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
    for (const auto& p : ws.Projects()) ProjectFileLines(*p);
    return 0;
}
