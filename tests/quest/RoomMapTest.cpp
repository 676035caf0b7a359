// The room map panel's layout program under a time limit: a stand-in for
// "dot" that never finishes, or one that answers only the simpler engine.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "quest/RoomMapPanel.h"
#include "tests/support/EditorFixture.h"

namespace fs = std::filesystem;

namespace {

class RoomMap : public EditorFixture {
protected:
    fs::path folder = fs::path(::testing::TempDir()) / ("room-map-" + std::to_string(::getpid()));
    fs::path log = folder / "calls";
    std::unique_ptr<TRoomMapPanel> map;

    void SetUp() override {
        EditorFixture::SetUp();
        fs::remove_all(folder);
        fs::create_directories(folder);
        map = std::make_unique<TRoomMapPanel>(ws, *windows);
        map->show();
    }
    void TearDown() override {
        map.reset();
        fs::remove_all(folder);
        EditorFixture::TearDown();
    }

    // A layout program that records its arguments and process id, then
    // answers sfdp with a one-box layout and sleeps for every other engine
    // (or for both, `sfdpToo`).
    void FakeLayoutProgram(bool sfdpToo) {
        const fs::path script = folder / "fake-dot";
        std::ofstream out(script);
        out << "#!/bin/sh\necho \"$$ $*\" >> '" << log.string() << "'\n";
        if (!sfdpToo)
            out << "if [ \"$1\" = -Ksfdp ]; then cat >/dev/null; printf 'graph 1 2 1\\nnode n0 1 0.5 1 0.5\\nstop\\n'; "
                   "exit 0; fi\n";
        out << "exec sleep 60\n";
        out.close();
        fs::permissions(script, fs::perms::owner_all);
        map->layoutProgram = QString::fromStdString(script.string());
    }
    // Each call of the layout program: its process id, then its arguments.
    std::vector<std::string> Calls() {
        std::ifstream in(log);
        std::vector<std::string> calls;
        for (std::string line; std::getline(in, line);) calls.push_back(line);
        return calls;
    }
    static std::string Arguments(const std::string& call) { return call.substr(call.find(' ') + 1); }

    // A quest of one room with `exits` arrows back to itself.
    void ShowQuest(int exits) {
        lines.clear();
        lines.push_back(":a");
        for (int i = 0; i < exits; ++i) lines.push_back("btn('a', 'x')");
        map->ShowIndex(BuildQuestIndex({{"m.pua", &lines}}), 1);
    }
    void WaitWhileLaying(int ms) {
        for (int i = 0; i < ms / 10 && map->Laying(); ++i) QTest::qWait(10);
    }
    bool SceneShows(const QString& text) {
        for (QGraphicsItem* item : map->view->scene()->items())
            if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(item); t && t->text() == text) return true;
        return false;
    }

    TStringList lines;
};

// While the program runs, the note counts the seconds.
TEST_F(RoomMap, TheNoteSaysHowLongTheLayoutRuns) {
    FakeLayoutProgram(true);
    ShowQuest(1);
    ASSERT_TRUE(map->Laying());
    EXPECT_TRUE(map->layoutNote->isVisible());
    EXPECT_EQ(map->layoutNote->text(), QStringLiteral("Раскладка карты… 0 с"));
    const QString second = QStringLiteral("Раскладка карты… 1 с");
    for (int i = 0; i < 500 && map->layoutNote->text() != second; ++i) QTest::qWait(10);
    EXPECT_EQ(map->layoutNote->text(), second);
    EXPECT_TRUE(map->Laying());
}

// dot that overruns the limit is killed and sfdp tried; when that overruns
// too, it is killed as well and the map says it stopped.
TEST_F(RoomMap, ALayoutPastTheTimeLimitIsKilledAndSaysSo) {
    FakeLayoutProgram(true);
    map->layoutTimeLimitMs = 300;
    ShowQuest(1);
    WaitWhileLaying(10000);
    ASSERT_FALSE(map->Laying());
    const QString stopped = QStringLiteral("Раскладка карты остановлена: не уложилась в 0.3 с");
    EXPECT_EQ(map->layoutNote->text(), stopped);
    EXPECT_TRUE(map->layoutNote->isVisible());
    EXPECT_TRUE(SceneShows(stopped));

    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(Arguments(calls[0]), "-Tplain");
    EXPECT_EQ(Arguments(calls[1]), "-Ksfdp -Goverlap=prism -Tplain");
    // Neither program is left running.
    for (const std::string& call : calls) {
        const pid_t pid = std::stoi(call);
        for (int i = 0; i < 300 && ::kill(pid, 0) == 0; ++i) QTest::qWait(10);
        EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << call;
    }
}

// When dot overruns and sfdp does not, the map is drawn and says why it is
// the simpler layout.
TEST_F(RoomMap, AfterDotOverrunsSfdpDrawsTheMap) {
    FakeLayoutProgram(false);
    map->layoutTimeLimitMs = 300;
    ShowQuest(1);
    WaitWhileLaying(10000);
    ASSERT_FALSE(map->Laying());
    EXPECT_EQ(map->layoutNote->text(), QStringLiteral("Упрощённая раскладка: dot не уложился в 0.3 с"));
    EXPECT_EQ(map->view->scene()->items().size(), 2);  // the box and its caption
}

// Up to the guard the map is dot's; past it, sfdp's from the start, and the
// drawn map says it is the simpler layout.
TEST_F(RoomMap, APastTheGuardGoesStraightToTheSimplerEngine) {
    FakeLayoutProgram(false);
    struct Case {
        int exits;
        const char* first;
        bool simple;
    };
    for (const Case c : {Case{int(kDotLargestMap), "-Tplain", false},
                         Case{int(kDotLargestMap) + 1, "-Ksfdp -Goverlap=prism -Tplain", true}}) {
        SCOPED_TRACE(c.exits);
        fs::remove(log);
        ShowQuest(c.exits);
        for (int i = 0; i < 300 && Calls().empty(); ++i) QTest::qWait(10);
        ASSERT_FALSE(Calls().empty());
        EXPECT_EQ(Arguments(Calls()[0]), c.first);
        if (!c.simple) continue;  // dot's stand-in sleeps; the next case's layout replaces it
        WaitWhileLaying(5000);
        ASSERT_FALSE(map->Laying());
        EXPECT_EQ(map->layoutNote->text(), QStringLiteral("Упрощённая раскладка: больше 300 переходов"));
        EXPECT_TRUE(map->layoutNote->isVisible());
        EXPECT_FALSE(map->view->scene()->items().isEmpty());
    }
}

}  // namespace
