/*
 * These tests restore the program's saved state through ReadStateFile and check which projects,
 * numbers, files and editor windows result. Each fixture instance makes its own temporary folder
 * and wires the workspace and the scripted dialogs into a command host, and that host into the
 * state host the reader uses. Project writes a project folder with one module. StateOf builds a
 * state document whose k-th entry points at project k, under a number given as text. The windows
 * fixture adds an MDI area and editor windows, so that window entries can be restored as well.
 */
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "editor/EditorWindows.h"
#include "platform/CodePage.h"
#include "state/StateFile.h"
#include "tests/support/ScriptedDialogs.h"
#include "workspace/Commands.h"
#include "workspace/ProjectFile.h"
#include "workspace/Workspace.h"

namespace fs = std::filesystem;

namespace {

// The members are constructed in declaration order; the constructor body then links host to
// commands and commands to ws and dialogs.
class StateRestore : public ::testing::Test {
protected:
    fs::path dir;
    TWorkspace ws;
    TScriptedDialogs dialogs;
    TCommandHost commands;
    TStateHost host;

    StateRestore() {
        std::string tmpl = (fs::temp_directory_path() / "kestrun-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        commands.workspace = &ws;
        commands.dialogs = &dialogs;
        host.commands = &commands;
    }
    ~StateRestore() override { fs::remove_all(dir); }

    // Binary mode, so "\r\n" in module text is written byte for byte.
    static void Spit(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

    // Project `k` in a folder of its own, with one main module.
    std::string Project(int k) {
        const fs::path folder = dir / ("p" + std::to_string(k));
        fs::create_directories(folder);
        Spit(folder / "m.pua", "x\r\n");
        Spit(folder / "p.xml",
             "<project title=\"P" + std::to_string(k) + "\"><file flag=\"main\">m.pua</file></project>");
        return (folder / "p.xml").string();
    }

    // Numbers are kept as text so a case can store negative, duplicate or edge values as written.
    std::string StateOf(const std::vector<std::string>& numbers, const std::string& tail = "") {
        std::string state = "<state>";
        for (std::size_t k = 0; k < numbers.size(); ++k)
            state += "<project number=\"" + numbers[k] + "\" filename=\"" + Project(int(k)) + "\"></project>";
        return state + tail + "</state>";
    }

    void Restore(const std::string& state) {
        Spit(dir / "last.xml", state);
        ReadStateFile(host, (dir / "last.xml").string());
    }

    std::vector<std::int32_t> Numbers() const {
        std::vector<std::int32_t> out;
        for (const auto& p : ws.Projects()) out.push_back(p->number);
        return out;
    }
};

}  // namespace

TEST_F(StateRestore, NumbersAreKeptWhereFreeAndOtherwiseNumberedAsANewProjectWouldBe) {
    // The number a project is given decides which windows find it: it must
    // be what opening the projects one by one would give.
    const std::int32_t top = INT32_MAX;
    struct TCase {
        std::vector<std::int32_t> open;  // open before the restore
        std::vector<std::string> stored;
        std::vector<std::int32_t> expected;  // open ones first
    } cases[] = {
        {{}, {"4", "2", "9"}, {4, 2, 9}},
        {{}, {"2147483646", "0", "-5", "2147483647", "3", "3"}, {top - 1, top, 1, 2, 3, 4}},
        {{5}, {"5", "6", "2"}, {5, 6, 7, 2}},
        {{top}, {"1", "-1", "1"}, {top, 1, 2, 3}},
    };
    for (const TCase& c : cases) {
        while (!ws.Projects().empty()) ws.RemoveProject(ws.Projects().back()->number);
        ws.SetCurrent(0);
        host.restored.clear();
        // Opens a project already holding number n, which the restore must then respect.
        for (std::int32_t n : c.open) ReadProjectFile(commands, Project(100), false, {n});
        Restore(StateOf(c.stored));
        EXPECT_EQ(Numbers(), c.expected) << c.stored.size();
        // For example, with 5 open and 5, 6, 2 stored, stored 5 is taken and becomes 6, 6 is now
        // taken and becomes 7, and 2 is free and kept. In the last case numbering wraps past
        // INT32_MAX to 1.
        EXPECT_EQ(ws.CurrentNumber(), c.expected.back());
        // Each project's module is found under the number it ended up with.
        for (std::int32_t n : c.expected) {
            const TProject* p = ws.Find(n);
            ASSERT_NE(p, nullptr) << n;
            EXPECT_EQ(p->Modules().size(), 1u) << n;
            const TProjectItem* m = ws.FindModule(n, "m.pua");
            ASSERT_NE(m, nullptr) << n;
            EXPECT_EQ(m->lines, TStringList{"x"}) << n;
        }
        EXPECT_TRUE(dialogs.asked.empty());
    }
}

TEST_F(StateRestore, StaleTemporaryFilesOfRestoredProjectsGoEvenWhenABadValueEndsThePass) {
    const std::string a = Project(1), b = Project(2);
    const std::string stale = ".~kestrun-Ab12Cd";
    // Temporary files beside both project files and beside project a's module.
    for (const std::string& file : {a, b, (fs::path(a).parent_path() / "m.pua").string()}) Spit(file + stale, "half");
    // other.pua is not a module of project b, so its temporary file must stay.
    Spit(fs::path(b).parent_path() / ("other.pua" + stale), "not ours");
    const std::string state = "<state><project number=\"1\" filename=\"" + a +
                              "\"></project><project number=\"2\" filename=\"" + b +
                              "\"><item name=\"x\" expanded=\"maybe\"/></project></state>";
    EXPECT_ANY_THROW(Restore(state));
    // The throw ends the pass, yet both projects are open and their temporary files are removed.
    EXPECT_EQ(ws.Projects().size(), 2u);
    EXPECT_FALSE(fs::exists(a + stale));
    EXPECT_FALSE(fs::exists(b + stale));
    EXPECT_FALSE(fs::exists(fs::path(a).parent_path() / ("m.pua" + stale)));
    EXPECT_TRUE(fs::exists(fs::path(b).parent_path() / ("other.pua" + stale)));
}

TEST_F(StateRestore, AProjectFileWithoutAProjectLeavesTheOthersAsTheyWere) {
    const std::string a = Project(1);
    Spit(dir / "empty.xml", "<?xml version=\"1.0\"?>\r\n");
    Restore("<state><project number=\"3\" filename=\"" + a + "\"></project><project number=\"7\" filename=\"" +
            (dir / "empty.xml").string() + "\"><item name=\"P1\" expanded=\"-1\"/></project></state>");
    EXPECT_EQ(Numbers(), std::vector<std::int32_t>{3});
    EXPECT_EQ(ws.CurrentNumber(), 3);
    // Project 3's expanded flags stay at their defaults, all false.
    EXPECT_EQ(ws.Projects()[0]->expanded, (std::array<bool, 4>{}));
    EXPECT_TRUE(dialogs.asked.empty());
}

namespace {

// The restore with editor windows to open.
class StateRestoreWindows : public StateRestore {
protected:
    QMdiArea area;
    // Declared after area, so the windows are destroyed before the area they live in.
    std::unique_ptr<TEditorWindows> windows;

    void SetUp() override {
        TEditorContext c;
        c.workspace = &ws;
        c.dialogs = &dialogs;
        windows = std::make_unique<TEditorWindows>(&area, c);
        area.resize(800, 600);
        host.editors = windows.get();
    }
    void TearDown() override {
        // Runs before the members are destroyed, deleting every subwindow while the editor windows
        // still exist.
        for (auto* sub : area.subWindowList()) delete sub;
    }
};

}  // namespace

// A window of a module its project does not list (removed, or the project
// file written by someone else since) would be an empty window whose text
// nothing saves: none opens, and one message names them all.
TEST_F(StateRestoreWindows, NoWindowOpensForAModuleItsProjectDoesNotList) {
    // Projects 1 and 2 list only m.pua. Tag 9 matches no project, and the window of project 2's
    // own m.pua is not stored, so only one window opens.
    Restore(StateOf({"1", "2"},
                    "<window tag=\"1\" caption=\"gone.pua\"/><window tag=\"1\" caption=\"m.pua\"/>"
                    "<window tag=\"2\" caption=\"other.pua\"/><window tag=\"9\" caption=\"m.pua\"/>"));
    std::vector<std::string> open;
    for (TEditorWindow* w : windows->Windows()) open.push_back(w->Caption() + "/" + std::to_string(w->Tag()));
    EXPECT_EQ(open, std::vector<std::string>{"m.pua/1"});
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{
                                 "message: " + Cp("Окна этих модулей не открыты: их нет в их проектах:\n\"gone.pua\" "
                                                  "(проект \"P0\")\n\"other.pua\" (проект \"P1\")"_cp)});
}
