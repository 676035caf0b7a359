#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "platform/CodePage.h"
#include "workspace/Workspace.h"

namespace {

std::int32_t Add(TWorkspace& ws, std::string_view title) {
    TProjectInfo info;
    info.title = std::string(title);
    return ws.AddProject(info).number;
}

std::vector<std::string> Titles(const TWorkspace& ws) {
    std::vector<std::string> out;
    for (const TProject* p : ws.TreeOrder()) out.push_back(p->title);
    return out;
}

std::vector<std::string> Names(const TProject& p, TGroup group) {
    std::vector<std::string> out;
    for (const auto& item : p.groups[std::size_t(group)]) out.push_back(item->name);
    return out;
}

std::vector<std::string> GroupLabels(const TProject& p) {
    std::vector<std::string> out;
    for (TGroup g : p.groupOrder) out.push_back(GroupLabel(g));
    return out;
}

// Writes down what it is told, one line a notification, with what the
// workspace holds at that moment.
class TRecorder : public TWorkspaceListener {
public:
    explicit TRecorder(TWorkspace& ws) : ws_(ws) { ws_.AddListener(this); }
    ~TRecorder() override { ws_.RemoveListener(this); }

    std::vector<std::string> Take() { return std::exchange(log_, {}); }

    void ProjectAdded(const TProject& p) override { Log("added " + p.title, p); }
    void ProjectRemoving(const TProject& p) override { Log("removing " + p.title, p); }
    void ProjectRetitled(const TProject& p) override { Log("retitled " + p.title, p); }
    void FileAdded(const TProject& p, const TProjectItem& f) override { Log("file added " + f.name, p); }
    void FileRenamed(const TProject& p, const TProjectItem& f) override { Log("file renamed " + f.name, p); }
    void FileRemoving(const TProject& p, const TProjectItem& f) override {
        // Told before it goes: the file is still in its project.
        Log("file removing " + f.name + (p.File(f.name) == &f ? " (held)" : " (gone)"), p);
    }
    void CurrentChanged(const TProject* before, const TProject* now) override {
        log_.push_back("current " + (before ? before->title : "-") + " > " + (now ? now->title : "-"));
    }
    void ExpandedChanged(const TProject& p, TBranch b) override {
        log_.push_back("expanded " + p.title + " " + std::to_string(int(b)) + "=" +
                       std::to_string(p.expanded[std::size_t(b)]));
    }
    void Reordered() override { log_.push_back("reordered"); }

private:
    // Whether the project is among the open ones (the project number) as it is told.
    void Log(std::string line, const TProject& p) {
        log_.push_back(std::move(line) + (ws_.Find(p.number) == &p ? "" : " (not open)"));
    }

    TWorkspace& ws_;
    std::vector<std::string> log_;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST(Workspace, Numbering) {
    struct Case {
        const char* name;
        std::vector<int> closeAfterTwo;
        std::int32_t third;
    };
    const Case cases[] = {
        {"nothing closed", {}, 3},
        {"largest closed", {2}, 2},
        {"smaller closed", {1}, 3},
        {"both closed", {1, 2}, 1},
    };
    for (const auto& c : cases) {
        TWorkspace ws;
        EXPECT_EQ(Add(ws, "A"), 1) << c.name;
        EXPECT_EQ(Add(ws, "B"), 2) << c.name;
        for (int n : c.closeAfterTwo) ws.RemoveProject(n);
        EXPECT_EQ(Add(ws, "C"), c.third) << c.name;
        EXPECT_EQ(ws.Projects().back()->title, "C") << c.name;
    }
}

TEST(Workspace, NumbersNeverOverflow) {
    struct Case {
        std::vector<std::int32_t> numbers;
        std::int32_t next;
    };
    const Case cases[] = {
        {{INT32_MAX}, 1},
        {{1, INT32_MAX, 2}, 3},
        {{2, INT32_MAX}, 1},
        {{INT32_MAX - 1}, INT32_MAX},
    };
    for (const auto& c : cases) {
        TWorkspace ws;
        for (std::int32_t n : c.numbers) {
            TProjectInfo info;
            info.number = n;
            EXPECT_EQ(ws.AddProject(info).number, n);
        }
        EXPECT_EQ(ws.NextProjectNumber(), c.next) << c.numbers.size();
        EXPECT_EQ(ws.AddProject({}).number, c.next) << c.numbers.size();  // no number: the next free one
    }
}

TEST(Workspace, LookupsAreExact) {
    TWorkspace ws;
    Add(ws, Cp("Квест"_cp));
    Add(ws, Cp("квест"_cp));
    Add(ws, Cp("Квест"_cp));
    const auto& projects = ws.Projects();
    EXPECT_EQ(ws.FindByTitle(Cp("Квест"_cp)), projects[0].get());
    EXPECT_EQ(ws.FindByTitle(Cp("квест"_cp)), projects[1].get());
    EXPECT_EQ(ws.FindByTitle(Cp("Квест "_cp)), nullptr);
    EXPECT_EQ(ws.Find(3), projects[2].get());
    EXPECT_EQ(ws.Find(4), nullptr);
    EXPECT_EQ(ws.Find(0), nullptr);
    EXPECT_TRUE(ws.Exists(2));
    EXPECT_FALSE(ws.Exists(0));

    const TProjectItem* upper1 = ws.AddFile(1, TGroup::Main, Cp("Модуль.pua"_cp), {"1"});
    const TProjectItem* lower2 = ws.AddFile(2, TGroup::Modules, Cp("модуль.pua"_cp), {"2"});
    const TProjectItem* upper2 = ws.AddFile(2, TGroup::Modules, Cp("Модуль.pua"_cp), {"3"});
    const TProjectItem* content = ws.AddFile(1, TGroup::Content, Cp("картинка.png"_cp));
    EXPECT_EQ(ws.AddFile(4, TGroup::Modules, "x.pua"), nullptr);  // no such project
    struct Case {
        std::string name;
        std::int32_t number;
        const TProjectItem* found;
    };
    const Case cases[] = {
        {Cp("Модуль.pua"_cp), -1, nullptr},  // a module is found in its own project only
        {Cp("Модуль.pua"_cp), 1, upper1},   {Cp("Модуль.pua"_cp), 2, upper2},
        {Cp("модуль.pua"_cp), 2, lower2},   {Cp("модуль.pua"_cp), INT32_MIN, nullptr},
        {Cp("модуль.pua"_cp), 1, nullptr},  {Cp("Модуль.pu"_cp), 1, nullptr},
        {Cp("Модуль.pua"_cp), 0, nullptr},  {Cp("картинка.png"_cp), 1, nullptr},  // content is no module
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ws.FindModule(c.number, c.name), c.found) << c.number;
        if (const TProject* p = ws.Find(c.number)) {
            EXPECT_EQ(p->Module(c.name), c.found) << c.number;
        }
    }
    EXPECT_EQ(ws.Find(1)->File(Cp("картинка.png"_cp)), content);
    EXPECT_EQ(ws.Find(1)->File(Cp("Модуль.pua"_cp)), upper1);
    EXPECT_EQ(ws.Find(2)->File(Cp("картинка.png"_cp)), nullptr);
    EXPECT_EQ(upper2->lines, Lines{"3"});
    EXPECT_EQ(upper2->group, TGroup::Modules);
}

TEST(Workspace, CurrentProject) {
    TWorkspace ws;
    Add(ws, "A");
    Add(ws, "B");
    Add(ws, "C");
    TRecorder rec(ws);
    EXPECT_EQ(ws.CurrentNumber(), 0);
    EXPECT_EQ(ws.Current(), nullptr);
    ws.SetCurrent(1);
    EXPECT_EQ(ws.Current(), ws.Find(1));
    ws.SetCurrent(3);
    EXPECT_EQ(ws.Current()->title, "C");
    ws.SetCurrent(7);  // no such project: none is current, the number still follows
    EXPECT_EQ(ws.CurrentNumber(), 7);
    EXPECT_EQ(ws.Current(), nullptr);
    EXPECT_EQ(rec.Take(), (Lines{"current - > A", "current A > C", "current C > -"}));

    // The current project was closed: nothing is current, and the next
    // change has nothing to tell of what was before.
    ws.SetCurrent(2);
    ws.RemoveProject(2);
    EXPECT_EQ(ws.CurrentNumber(), 0);
    EXPECT_EQ(ws.Current(), nullptr);
    ws.SetCurrent(1);
    EXPECT_EQ(rec.Take(), (Lines{"current - > B", "current B > -", "removing B", "current - > A"}));
    // Another project closed leaves the current one alone.
    ws.RemoveProject(3);
    EXPECT_EQ(ws.CurrentNumber(), 1);
}

TEST(Workspace, SortingProjectsGroupsAndFiles) {
    TWorkspace ws;
    const std::int32_t n = Add(ws, Cp("Яблоко"_cp));
    Add(ws, "apple");
    for (const char* name : {"юг.pua", "b.pua", "Ёж.pua", "ель.pua", "A.pua"})
        ws.AddFile(n, TGroup::Modules, codepage::FromUtf8(name));
    const TProject& p = *ws.Find(n);
    // Nothing moves until a sort is asked for.
    EXPECT_EQ(Titles(ws), (Lines{Cp("Яблоко"_cp), "apple"}));
    EXPECT_EQ(GroupLabels(p),
              (Lines{GroupLabel(TGroup::Main), GroupLabel(TGroup::Modules), GroupLabel(TGroup::Content)}));
    EXPECT_EQ(Names(p, TGroup::Modules).front(), Cp("юг.pua"_cp));

    TRecorder rec(ws);
    ws.SortTree();
    EXPECT_EQ(rec.Take(), Lines{"reordered"});
    // Latin before Cyrillic, case only breaks ties, Ё right after Е.
    EXPECT_EQ(Titles(ws), (Lines{"apple", Cp("Яблоко"_cp)}));
    EXPECT_EQ(GroupLabels(p),
              (Lines{GroupLabel(TGroup::Main), GroupLabel(TGroup::Content), GroupLabel(TGroup::Modules)}));
    EXPECT_EQ(Names(p, TGroup::Modules), (Lines{"A.pua", "b.pua", Cp("ель.pua"_cp), Cp("Ёж.pua"_cp), Cp("юг.pua"_cp)}));
    // The opening order stays as it was.
    EXPECT_EQ(ws.Projects()[0]->number, n);
    // The modules in the order the tree shows them, groups and files alike.
    ws.AddFile(n, TGroup::Main, "main.pua");
    std::vector<std::string> modules;
    for (const TProjectItem* m : p.Modules()) modules.push_back(m->name);
    EXPECT_EQ(modules, (Lines{"main.pua", "A.pua", "b.pua", Cp("ель.pua"_cp), Cp("Ёж.pua"_cp), Cp("юг.pua"_cp)}));

    // A retitled project moves among the projects alone.
    ws.AddFile(n, TGroup::Modules, "0.pua");
    ws.SetTitle(n, "0");
    ws.SortProjects();
    EXPECT_EQ(Titles(ws), (Lines{"0", "apple"}));
    EXPECT_EQ(Names(p, TGroup::Modules).back(), "0.pua");
    ws.SortGroup(n, TGroup::Modules);
    EXPECT_EQ(Names(p, TGroup::Modules).front(), "0.pua");
    EXPECT_EQ(rec.Take(), (Lines{"file added main.pua", "file added 0.pua", "retitled 0", "reordered", "reordered"}));
    // In order already: nothing moves, nobody is told.
    ws.SortProjects();
    ws.SortGroup(n, TGroup::Modules);
    ws.SortTree();
    ws.SortTree();
    EXPECT_EQ(rec.Take(), Lines{});
}

TEST(Workspace, CompareLabels) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"a", "B", -1},    {"B", "a", 1},   // letters of either case weigh the same
        {"a", "A", 1},     {"A", "a", -1},  // case breaks ties
        {"z", "а", -1},                     // Latin before Cyrillic
        {"е", "ё", -1},    {"ё", "ж", -1},  // Ё right after Е
        {"Ё", "е", 1},     {"ё", "Е", 1},  {"ЕЖ", "ёа", -1}, {"я", "Я", 1},
        {"Яа", "яб", -1},  {"1", "a", -1}, {"_", "a", -1},  // other characters before letters
        {"ab", "abc", -1}, {"", "", 0},    {"юг", "юг", 0},
    };
    for (const auto& c : cases) {
        const std::string a = codepage::FromUtf8(c.a), b = codepage::FromUtf8(c.b);
        EXPECT_EQ(CompareLabels(a, b), c.order) << c.a << " " << c.b;
        EXPECT_EQ(CompareLabels(b, a), -c.order) << c.a << " " << c.b;
    }
}

// Sorts asked for while a TSortAtEnd is alive wait for the last one to go;
// a sort after a rename sees the new name.
TEST(Workspace, SortHeldToTheEndAndRenameThenSort) {
    TWorkspace ws;
    Add(ws, "b");
    TRecorder rec(ws);
    std::int32_t a = 0;
    {
        TWorkspace::TSortAtEnd outer(ws);
        {
            TWorkspace::TSortAtEnd inner(ws);
            a = Add(ws, "a");
            ws.SortTree();
        }
        ws.AddFile(a, TGroup::Modules, "z.pua");
        ws.AddFile(a, TGroup::Modules, "c.pua");
        ws.SortTree();
        EXPECT_EQ(Titles(ws), (Lines{"b", "a"}));
        EXPECT_EQ(Names(*ws.Find(a), TGroup::Modules), (Lines{"z.pua", "c.pua"}));
    }
    EXPECT_EQ(Titles(ws), (Lines{"a", "b"}));
    const TProject& p = *ws.Find(a);
    EXPECT_EQ(Names(p, TGroup::Modules), (Lines{"c.pua", "z.pua"}));
    // One sort at the end, however many were asked for.
    EXPECT_EQ(rec.Take(), (Lines{"added a", "file added z.pua", "file added c.pua", "reordered"}));

    // Held with nothing asked for: nothing to do when the hold ends.
    { TWorkspace::TSortAtEnd idle(ws); }
    EXPECT_EQ(rec.Take(), Lines{});

    const TProjectItem* c = p.Module("c.pua");
    ws.RenameFile(a, *c, Cp("я.pua"_cp));
    EXPECT_EQ(c->name, Cp("я.pua"_cp));
    EXPECT_EQ(p.Module("c.pua"), nullptr);
    EXPECT_EQ(p.Module(Cp("я.pua"_cp)), c);
    EXPECT_EQ(Names(p, TGroup::Modules), (Lines{Cp("я.pua"_cp), "z.pua"}));  // renamed in place
    ws.SortTree();
    EXPECT_EQ(Names(p, TGroup::Modules), (Lines{"z.pua", Cp("я.pua"_cp)}));
    ws.SortTree();  // in order already: nothing moves
    EXPECT_EQ(Names(p, TGroup::Modules), (Lines{"z.pua", Cp("я.pua"_cp)}));
    EXPECT_EQ(rec.Take(), (Lines{"file renamed " + Cp("я.pua"_cp), "reordered"}));

    // A rename that leaves the order right moves nothing and tells no reorder.
    ws.RenameFile(a, *c, Cp("ящик.pua"_cp));
    ws.SortTree();
    EXPECT_EQ(Names(p, TGroup::Modules), (Lines{"z.pua", Cp("ящик.pua"_cp)}));
    EXPECT_EQ(rec.Take(), (Lines{"file renamed " + Cp("ящик.pua"_cp)}));
}

TEST(Workspace, TextsAndRevisions) {
    TWorkspace ws;
    const std::int32_t n = Add(ws, "P");
    const TProjectItem& m = *ws.AddFile(n, TGroup::Main, "m.pua", {"a", "b", "c"});
    const TProjectItem& other = *ws.AddFile(n, TGroup::Modules, "o.pua", {"x"});
    const std::uint64_t otherRevision = other.revision;
    TRecorder rec(ws);
    std::uint64_t revision = m.revision;
    ws.SetText(m, {"1", "2", "3", "4", "5"});
    EXPECT_EQ(m.lines, (Lines{"1", "2", "3", "4", "5"}));
    EXPECT_NE(m.revision, revision);

    // [at, at + count) replaced; a range past the end is cut at the end.
    struct Case {
        const char* name;
        std::size_t at, count;
        Lines by;
        Lines after;
    };
    const Case cases[] = {
        {"same count", 1, 2, {"x", "y"}, {"1", "x", "y", "4", "5"}},
        {"more lines", 1, 1, {"x", "y", "z"}, {"1", "x", "y", "z", "3", "4", "5"}},
        {"fewer lines", 1, 3, {"x"}, {"1", "x", "5"}},
        {"removed", 0, 4, {}, {"5"}},
        {"inserted", 2, 0, {"x", "y"}, {"1", "2", "x", "y", "3", "4", "5"}},
        {"at the end", 5, 0, {"x"}, {"1", "2", "3", "4", "5", "x"}},
        {"count past the end", 3, 9, {"x"}, {"1", "2", "3", "x"}},
        {"start past the end", 9, 1, {"x"}, {"1", "2", "3", "4", "5", "x"}},
        {"everything", 0, 5, {"all"}, {"all"}},
    };
    for (const auto& c : cases) {
        ws.SetText(m, {"1", "2", "3", "4", "5"});
        revision = m.revision;
        ws.SpliceText(m, c.at, c.count, c.by);
        EXPECT_EQ(m.lines, c.after) << c.name;
        EXPECT_NE(m.revision, revision) << c.name;
    }
    // Every change is a new revision, even to the same text; the other
    // module is untouched.
    revision = m.revision;
    ws.SetText(m, m.lines);
    EXPECT_NE(m.revision, revision);
    revision = m.revision;
    ws.SpliceText(m, 0, 1, {"all"});
    EXPECT_NE(m.revision, revision);
    EXPECT_EQ(other.lines, Lines{"x"});
    EXPECT_EQ(other.revision, otherRevision);
    EXPECT_NE(other.revision, m.revision);  // revisions are never shared: a module made anew cannot pass for an old one
    EXPECT_EQ(rec.Take(), Lines{});         // texts are no news to the listeners
}

// What changed since the mark: the lines at both ends that no splice
// touched, as a reader of the text line by line needs them; a whole new text
// leaves nothing untouched.
TEST(Workspace, TextMarkKeepsTheUntouchedEnds) {
    TWorkspace ws;
    const std::int32_t n = ws.AddProject({}).number;
    const TProjectItem& m =
        *ws.AddFile(n, TGroup::Modules, "m.pua", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    EXPECT_FALSE(m.marks[kVocabularyReader].set);
    ws.MarkText(m);
    EXPECT_EQ(m.marks[kVocabularyReader].revision, m.revision);
    EXPECT_EQ(m.marks[kVocabularyReader].lineCount, 10u);
    ws.SpliceText(m, 3, 1, {"3a", "3b"});  // lines 0-2 and 4-9 untouched
    EXPECT_EQ(m.marks[kVocabularyReader].head, 3u);
    EXPECT_EQ(m.marks[kVocabularyReader].tail, 6u);
    ws.SpliceText(m, 8, 2, {});  // the old 7 and 8 removed: 9 alone is left at the end
    EXPECT_EQ(m.marks[kVocabularyReader].head, 3u);
    EXPECT_EQ(m.marks[kVocabularyReader].tail, 1u);
    EXPECT_EQ(m.lines, (Lines{"0", "1", "2", "3a", "3b", "4", "5", "6", "9"}));
    ws.SetText(m, {"new"});
    EXPECT_EQ(m.marks[kVocabularyReader].head + m.marks[kVocabularyReader].tail, 0u);
    ws.MarkText(m);
    EXPECT_EQ(m.marks[kVocabularyReader].head, 1u);
}

TEST(Workspace, ListenersAreToldOfEveryChange) {
    TWorkspace ws;
    TRecorder rec(ws);
    const std::int32_t a = Add(ws, "A");
    const std::int32_t b = Add(ws, "B");
    const TProjectItem& m = *ws.AddFile(a, TGroup::Modules, "m.pua", {"x"});
    ws.AddFile(a, TGroup::Content, "c.png");
    ws.RenameFile(a, m, "n.pua");
    ws.SetTitle(a, "A2");
    ws.SetTitle(a, "A2");  // no change: nothing told
    ws.SetExpanded(a, TBranch::Modules, true);
    ws.SetExpanded(a, TBranch::Modules, true);  // no change
    ws.SetExpanded(a, TBranch::Root, true);
    ws.SetExpanded(a, TBranch::Modules, false);
    ws.SetExpanded(9, TBranch::Root, true);  // no such project
    ws.SetCurrent(b);
    ws.SortTree();
    ws.RemoveFile(a, m);
    ws.RemoveFile(a, m);  // gone already: nothing told
    ws.RemoveProject(b);
    ws.RemoveProject(b);
    EXPECT_EQ(rec.Take(),
              (Lines{"added A", "added B", "file added m.pua", "file added c.png", "file renamed n.pua", "retitled A2",
                     "expanded A2 2=1", "expanded A2 0=1", "expanded A2 2=0", "current - > B", "reordered",
                     "file removing n.pua (held)", "current B > -", "removing B"}));
    const TProject& p = *ws.Find(a);
    EXPECT_EQ(p.Module("n.pua"), nullptr);
    EXPECT_EQ(Names(p, TGroup::Content), Lines{"c.png"});
    EXPECT_EQ(p.expanded, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(Titles(ws), Lines{"A2"});

    // Fields that no view shows change without a word.
    ws.SetModified(a, true);
    ws.SetFileName(a, "/p/a.xml");
    ws.SetCurrentNode(a, "n.pua");
    ws.SetAuthor(a, Cp("Автор"_cp));
    EXPECT_TRUE(p.modified);
    EXPECT_EQ(p.filename, "/p/a.xml");
    EXPECT_EQ(p.node, "n.pua");
    EXPECT_EQ(p.author, Cp("Автор"_cp));
    EXPECT_EQ(rec.Take(), Lines{});
}

// A listener that is removed while the workspace tells of a change (a view
// closed by another view) is told no more, that change included.
TEST(Workspace, AListenerRemovedWhileTellingIsToldNoMore) {
    TWorkspace ws;
    TRecorder second(ws);
    struct TCloser : TWorkspaceListener {
        TWorkspace* ws = nullptr;
        TWorkspaceListener* other = nullptr;
        void ProjectAdded(const TProject&) override { ws->RemoveListener(other); }
    } closer;
    closer.ws = &ws;
    closer.other = &second;
    ws.RemoveListener(&second);
    ws.AddListener(&closer);
    ws.AddListener(&second);
    Add(ws, "A");
    EXPECT_EQ(second.Take(), Lines{});
    ws.AddListener(&second);
    ws.RemoveListener(&closer);
    Add(ws, "B");
    EXPECT_EQ(second.Take(), Lines{"added B"});
    ws.RemoveListener(&closer);
}

// A file named with the wrong project, or removed already, is left alone:
// the operations go by the file's address, never read a file that is gone.
TEST(Workspace, FilesOfAnotherProjectAreLeftAlone) {
    TWorkspace ws;
    const std::int32_t a = ws.AddProject({}).number, b = ws.AddProject({}).number;
    const TProjectItem& m = *ws.AddFile(a, TGroup::Modules, "m.pua");
    ws.RenameFile(b, m, "n.pua");
    ws.RemoveFile(b, m);
    EXPECT_EQ(ws.FindModule(a, "m.pua"), &m);
    ws.RemoveFile(a, m);
    EXPECT_EQ(ws.FindModule(a, "m.pua"), nullptr);
}
