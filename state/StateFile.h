#pragma once
// The workspace state file: which projects are open under which numbers,
// which of their branches are expanded, which editor windows are open with
// their caret, and where the main window stands. Written at every close of
// the main window, read at its first activation.

#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/StringList.h"

struct TCommandHost;
class TEditorWindows;

// The main window's place: the tree's width, the window's size, position on
// the screen and state (0 normal, 1 minimized, 2 maximized).
struct TMainWindowState {
    int leftside = 0;
    int width = 256;
    int height = 256;
    int top = 0;
    int left = 0;
    int state = 0;
    int firstLine = 0;     // the number shown for a text's first line: 0 or 1
    bool tabs = false;     // the editor windows shown as tabs
    bool spelling = true;  // "Проверка орфографии" as the user left it
    std::string panels;    // where the panels stand (the window's own record, base64); empty: as built
};

struct TStateHost {
    TCommandHost* commands = nullptr;   // the project list and the project reader's needs
    TEditorWindows* editors = nullptr;  // the editor windows, in their order
    std::function<TMainWindowState()> mainWindow;
    std::function<void(const TMainWindowState&)> setMainWindow;
    // Project elements a failed restore got through already (their number
    // and file): a retry passes over them instead of opening them twice.
    // Those that could not be opened are among them: reported once.
    std::set<std::pair<int, std::string>> restored;
    // Window and main window elements (by their place among the root's
    // children) a failed restore has applied already.
    std::set<int> windowsRestored;
};

TStringList StateFileLines(TStateHost& host);
void WriteStateFile(TStateHost& host, const std::string& path);
// A missing file restores nothing and is no error (the first start).
void ReadStateFile(TStateHost& host, const std::string& path);

// Where the state file lives: "last.xml" in `programDir` when one exists there
// and may be written (a portable installation), else in `configDir`, the
// user's configuration folder for the program.
std::string StateFilePath(const std::string& programDir, const std::string& configDir);

// Reading of the values: decimal integers (an optional sign), and Booleans
// as numbers (true unless 0) or the words True and False. Anything else fails
// with a message naming the value.
int StateInteger(const std::string& text);
bool StateBoolean(const std::string& text);
