// libFuzzer target: arbitrary bytes as the workspace state file, restored
// into real editor windows (offscreen); "$DIR" in them stands for a folder
// holding a small project "p.xml" with modules "a.pua" and "b.pua". The read
// either fails with the program's exception or ends; every window it opens
// shows a module its project lists, with the caret inside the text, and the
// main window's place it gives, put onto the screen as the program puts it,
// is within a desktop's reach.

#include <QApplication>
#include <QMdiArea>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "app/WindowPlacement.h"
#include "editor/EditorWindows.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Exception.h"
#include "state/StateFile.h"
#include "workspace/Commands.h"
#include "workspace/Workspace.h"

namespace {

QApplication& Application() {
    static int argc = 1;
    static char name[] = "state_file_fuzzer";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    Application();
    static const std::filesystem::path file = [] {
        auto f = fuzz::Folder() / "state";
        std::filesystem::create_directories(f);
        // A project a state file may name ("$DIR/p.xml").
        fuzz::WriteFile(f / "p.xml",
                        "<project title=\"t\"><file flag=\"main\">a.pua</file>"
                        "<file flag=\"module\">b.pua</file></project>");
        fuzz::WriteFile(f / "a.pua", ":start\r\nbtn(\"b\", \"x\")\r\n");
        fuzz::WriteFile(f / "b.pua", "function f(x)\r\nend\r\n");
        return f / "last.xml";
    }();
    std::string bytes(reinterpret_cast<const char*>(Data), Size);
    const std::string dir = file.parent_path().string();
    for (std::size_t at = 0; (at = bytes.find("$DIR", at)) != std::string::npos; at += dir.size())
        bytes.replace(at, 4, dir);
    fuzz::WriteFile(file, bytes);
    TWorkspace ws;
    fuzz::TQuietDialogs dialogs;
    QMdiArea area;
    area.resize(800, 600);
    TEditorContext context;
    context.workspace = &ws;
    context.dialogs = &dialogs;
    auto windows = std::make_unique<TEditorWindows>(&area, context);
    TCommandHost commands;
    commands.workspace = &ws;
    commands.dialogs = &dialogs;
    commands.editors = windows.get();
    TStateHost host;
    host.commands = &commands;
    host.editors = windows.get();
    host.setMainWindow = [](const TMainWindowState& m) {
        constexpr int far = 32767;
        fuzz::Check(m.width >= 1 && m.width <= far && m.height >= 1 && m.height <= far, "window size");
        fuzz::Check(m.top >= -far && m.top <= far && m.left >= -far && m.left <= far, "window place");
        fuzz::Check(m.state >= 0 && m.state <= 2 && m.leftside >= 0 && m.leftside <= far, "window state");
        const QRect screen(0, 0, 1280, 1024);
        const QRect placed = FitOntoScreens(QRect(m.left, m.top, m.width, m.height), {screen});
        fuzz::Check(screen.contains(QPoint(placed.left() + 8, placed.top())) ||
                        screen.contains(QPoint(placed.right() - 8, placed.top())),
                    "the title bar is out of reach");
    };
    try {
        ReadStateFile(host, file.string());
    } catch (const Exception&) {
    }
    for (TEditorWindow* w : windows->Windows()) {
        fuzz::Check(ws.Exists(w->Tag()), "a window of no open project");
        fuzz::Check(w->Module() != nullptr, "a window of a module its project does not list");
        int line = 0, column = 0;
        w->editor->getCursorPosition(&line, &column);
        fuzz::Check(line >= 0 && line < w->editor->lines() && column <= w->editor->lineLength(line),
                    "the caret outside the text");
        w->MarkKept();
    }
    windows.reset();
    return 0;
}
