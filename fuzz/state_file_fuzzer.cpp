// libFuzzer target: arbitrary bytes as the workspace state file, read with
// no editor windows; "$DIR" in them stands for a folder holding a small
// project "p.xml". The read either fails with the program's exception or
// ends; the main window's place it gives is always within a desktop's reach.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "platform/Exception.h"
#include "state/StateFile.h"
#include "workspace/Commands.h"
#include "workspace/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    static const std::filesystem::path file = [] {
        auto f = fuzz::Folder() / "state";
        std::filesystem::create_directories(f);
        // A project a state file may name ("$DIR/p.xml").
        fuzz::WriteFile(f / "p.xml", "<project title=\"t\"><file name=\"a.pua\" main=\"1\"/></project>");
        fuzz::WriteFile(f / "a.pua", ":start\r\n");
        return f / "last.xml";
    }();
    std::string bytes(reinterpret_cast<const char*>(Data), Size);
    const std::string dir = file.parent_path().string();
    for (std::size_t at = 0; (at = bytes.find("$DIR", at)) != std::string::npos; at += dir.size())
        bytes.replace(at, 4, dir);
    fuzz::WriteFile(file, bytes);
    TWorkspace ws;
    fuzz::TQuietDialogs dialogs;
    TCommandHost commands;
    commands.workspace = &ws;
    commands.dialogs = &dialogs;
    TStateHost host;
    host.commands = &commands;
    host.setMainWindow = [](const TMainWindowState& m) {
        constexpr int far = 32767;
        fuzz::Check(m.width >= 1 && m.width <= far && m.height >= 1 && m.height <= far, "window size");
        fuzz::Check(m.top >= -far && m.top <= far && m.left >= -far && m.left <= far, "window place");
        fuzz::Check(m.state >= 0 && m.state <= 2 && m.leftside >= 0 && m.leftside <= far, "window state");
    };
    try {
        ReadStateFile(host, file.string());
    } catch (const Exception&) {
    }
    return 0;
}
