#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMdiArea>

#include "completion/CompletionProposal.h"
#include "completion/Vocabulary.h"
#include "editor/EditorWindows.h"
#include "highlight/SynGeneralLexer.h"
#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "platform/Dialogs.h"
#include "tests/support/EditorFixture.h"
#include "workspace/Workspace.h"

namespace {

class Completion : public EditorFixture {
protected:
    TVocabulary vocabulary{syn, ws};
    TSynCompletionProposal proposal{vocabulary, dialogs};
    TStringList baseitems, baseinserts, basekeywords;

    void Context(TEditorContext& c) override {
        c.refreshVocabulary = [this](TEditorWindow* w) { Refresh(w); };
        c.completionTarget = [this](TEditorWindow* w) { proposal.SetEditor(w->editor); };
    }

    void SetUp() override {
        EditorFixture::SetUp();
        vocabulary.LoadFixedVocabulary();
        baseitems = vocabulary.Items();
        baseinserts = vocabulary.Inserts();
        basekeywords = syn.KeywordList();
    }

    void TearDown() override {
        proposal.SetEditor(nullptr);
        EditorFixture::TearDown();
    }

    void Refresh(TEditorWindow* w) { vocabulary.RefreshVocabulary(w, baseitems, baseinserts, basekeywords); }

    // A current project, its first module the main one, the others in the
    // modules group; their texts are scanned as reading a project does. Each
    // scan sorts the tree, so the files are in before; unless `sorted` is
    // false: then they come after, in the given order.
    int AddProject(const std::string& title, std::vector<std::pair<std::string, TStringList>> modules,
                   bool sorted = true) {
        const int number = EditorFixture::AddProject(title);
        if (!sorted)
            for (auto& [name, lines] : modules) vocabulary.ParseModuleText(lines);
        bool first = true;
        for (auto& [name, lines] : modules) {
            ws.AddFile(number, first ? TGroup::Main : TGroup::Modules, name, lines);
            first = false;
        }
        if (sorted)
            for (auto& [name, lines] : modules) vocabulary.ParseModuleText(lines);
        return number;
    }

    TEditorWindow* Open(const std::string& module, int number) {
        windows->OpenModule(module, number);
        TEditorWindow* w = windows->FindEditorWindow(module, number, false);
        w->editor->setFocus();
        return w;
    }

    static void Type(TEditorWindow* w, const std::string& codePageText) {
        for (QChar c : ToQt(codePageText)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w->editor, &press);
        }
    }

    static void Key(TEditorWindow* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(w->editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(w->editor, &release);
    }

    std::vector<std::string> ShownItems() const {
        std::vector<std::string> out;
        for (const auto& e : proposal.Shown()) out.push_back(e.first);
        return out;
    }

    static std::string Line(TEditorWindow* w, std::size_t n) { return w->editor->Lines().at(n); }
};

TEST_F(Completion, FiltersByTheTypedWordAndInsertsTheItemText) {
    int a = AddProject("A", {{"m.pua", {""}}});
    TEditorWindow* w = Open("m.pua", a);
    ASSERT_EQ(proposal.Editor(), w->editor);

    Type(w, "x = string.f");
    Key(w, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(proposal.Active());
    EXPECT_EQ(ShownItems(), (std::vector<std::string>{"string.find", "string.format"}));
    EXPECT_EQ(proposal.Shown()[1].second, "string.format(formatstring, e1, e2, ...)");
    EXPECT_EQ(proposal.Position(), 0);
    EXPECT_EQ(proposal.Form()->width(), 262);

    Type(w, "O");  // the list follows typing and deleting, A-Z in any case
    EXPECT_EQ(ShownItems(), (std::vector<std::string>{"string.format"}));
    Key(w, Qt::Key_Backspace);
    EXPECT_EQ(ShownItems().size(), 2u);
    Key(w, Qt::Key_Down);
    EXPECT_EQ(proposal.Position(), 1);

    w->MarkKept();
    Key(w, Qt::Key_Return);
    EXPECT_FALSE(proposal.Active());
    EXPECT_EQ(Line(w, 0), "x = string.format");
    EXPECT_EQ(w->editor->Lines().size(), 1u);  // Enter chose, it made no new line
    EXPECT_TRUE(w->Edited());
}

TEST_F(Completion, EndOfTokenCharactersEscapeAndLeavingTheWord) {
    int a = AddProject("A", {{"m.pua", {""}}});
    TEditorWindow* w = Open("m.pua", a);

    Type(w, "str");
    Key(w, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(proposal.Active());
    Type(w, "(");  // inserts the selected entry, then the character
    EXPECT_FALSE(proposal.Active());
    EXPECT_EQ(Line(w, 0), "string.byte(");

    Key(w, Qt::Key_Space, Qt::ControlModifier);  // the typed word is empty after "("
    EXPECT_EQ(proposal.Shown().size(), vocabulary.Items().size());
    Key(w, Qt::Key_Escape);
    EXPECT_FALSE(proposal.Active());
    EXPECT_EQ(Line(w, 0), "string.byte(");

    Type(w, "ma");
    Key(w, Qt::Key_Space, Qt::ControlModifier);
    Key(w, Qt::Key_Backspace);
    Key(w, Qt::Key_Backspace);
    EXPECT_TRUE(proposal.Active());
    Key(w, Qt::Key_Backspace);  // back past where the word began
    EXPECT_FALSE(proposal.Active());
    EXPECT_EQ(Line(w, 0), "string.byte");

    Type(w, " zzz");
    Key(w, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(proposal.Shown().empty());
    EXPECT_FALSE(proposal.Active());  // nothing matches: no empty list
    Key(w, Qt::Key_Return);           // nothing to choose: Enter breaks the line
    EXPECT_FALSE(proposal.Active());
    EXPECT_EQ(w->editor->Lines(), (TStringList{"string.byte zzz", ""}));
}

TEST_F(Completion, ClosesWhenNothingMatchesAndDrawsTheSelectedEntryReadably) {
    int a = AddProject("A", {{"m.pua", {""}}});
    TEditorWindow* w = Open("m.pua", a);
    Type(w, "string.f");
    Key(w, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(proposal.Active());
    ASSERT_EQ(proposal.Position(), 0);

    // Pixels of the parameters' blue in each row: none on the highlight.
    const QImage image = proposal.Form()->grab().toImage();
    auto bluePixels = [&](int row) {
        const QRect rect = proposal.Form()
                               ->visualRect(proposal.Form()->model()->index(row, 0))
                               .translated(proposal.Form()->viewport()->pos());
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() < 60 && c.green() < 60 && c.blue() > 180) ++count;
            }
        return count;
    };
    EXPECT_GT(bluePixels(1), 0);
    EXPECT_EQ(bluePixels(0), 0);

    Type(w, "oq");  // "string.foq" begins no entry
    EXPECT_FALSE(proposal.Active());
    EXPECT_EQ(Line(w, 0), "string.foq");
}

TEST_F(Completion, CyrillicRoomNamesAreChosenWhole) {
    int a = AddProject("A", {{"m.pua", {Cp(":Кухня"_cp), "function f(x)"}}});
    TEditorWindow* w = Open("m.pua", a);
    w->editor->SetLines({""});
    Type(w, Cp("pln(Ку"_cp));
    Key(w, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(ShownItems(), (std::vector<std::string>{Cp("Кухня"_cp)}));
    EXPECT_EQ(proposal.Shown()[0].second, RoomDisplayPrefix() + Cp("Кухня"_cp));
    Key(w, Qt::Key_Tab);
    EXPECT_EQ(Line(w, 0), Cp("pln(Кухня"_cp));
    Type(w, ")");
    EXPECT_EQ(Line(w, 0), Cp("pln(Кухня)"_cp));
}

TEST_F(Completion, CyrillicFunctionNamesAreChosenWhole) {
    int a = AddProject("A", {{"m.pua", {Cp("function осмотреть(где)"_cp), "end"}}});
    TEditorWindow* w = Open("m.pua", a);
    w->editor->SetLines({""});
    Type(w, Cp("о"_cp));
    Key(w, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(ShownItems(), (std::vector<std::string>{Cp("осмотреть"_cp)}));
    EXPECT_EQ(proposal.Shown()[0].second, Cp("осмотреть(где)"_cp));
    Key(w, Qt::Key_Tab);
    EXPECT_EQ(Line(w, 0), Cp("осмотреть"_cp));
}

// A location being written in quotes is completed from the rooms alone,
// the name put after the quote.
TEST_F(Completion, RoomsCompleteAQuotedLocation) {
    int a = AddProject(
        "A", {{"m.pua",
               {Cp(":кухня"_cp), Cp("function кликнуть()"_cp), Cp(":коридор"_cp), Cp(":зал"_cp), "function kick()"}}});
    TEditorWindow* w = Open("m.pua", a);
    struct Case {
        const char* typed;
        std::vector<std::string> shown;
        int down;           // Down presses before Tab
        const char* after;  // the line after Tab
    } cases[] = {
        {"btn(\"к", {Cp("кухня"_cp), Cp("коридор"_cp)}, 1, "btn(\"коридор"},
        {"proc('з", {Cp("зал"_cp)}, 0, "proc('зал"},
        {"btn(\"", {Cp("кухня"_cp), Cp("коридор"_cp), Cp("зал"_cp)}, 2, "btn(\"зал"},
        {"x = \"a\" .. \"ко", {Cp("коридор"_cp)}, 0, "x = \"a\" .. \"коридор"},
        // Without the quote, functions as well.
        {"p(к", {Cp("кухня"_cp), Cp("кликнуть"_cp), Cp("коридор"_cp)}, 1, "p(кликнуть"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        w->editor->SetLines({""});
        Type(w, codepage::FromUtf8(c.typed));
        Key(w, Qt::Key_Space, Qt::ControlModifier);
        ASSERT_EQ(ShownItems(), c.shown);
        for (int k = 0; k < c.down; ++k) Key(w, Qt::Key_Down);
        Key(w, Qt::Key_Tab);
        EXPECT_FALSE(proposal.Active());
        EXPECT_EQ(Line(w, 0), codepage::FromUtf8(c.after));
    }
    // A quoted word no room begins with opens nothing, however many
    // functions it would match.
    w->editor->SetLines({""});
    Type(w, "btn(\"ki");
    Key(w, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(proposal.Active());
    // Deleting the quote leaves the location: the list closes.
    w->editor->SetLines({""});
    Type(w, "btn(\"");
    Key(w, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(proposal.Active());
    Key(w, Qt::Key_Backspace);
    EXPECT_FALSE(proposal.Active());
}

TEST_F(Completion, FollowsTheLastActivatedEditor) {
    int a = AddProject("A", {{"m.pua", {""}}, {"n.pua", {""}}});
    TEditorWindow* m = Open("m.pua", a);
    TEditorWindow* n = Open("n.pua", a);
    EXPECT_EQ(proposal.Editor(), n->editor);
    Type(n, "p");
    Key(n, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(proposal.Active());
    proposal.SetEditor(m->editor);  // what activating m does
    EXPECT_FALSE(proposal.Active());
    Type(m, "pl");
    Key(m, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(ShownItems(), (std::vector<std::string>{"pln"}));
    delete m;  // a closed editor leaves the pop-up without one
    EXPECT_EQ(proposal.Editor(), nullptr);
}

TEST_F(Completion, RefreshKeepsOnlyTheCurrentProjectsDeclarations) {
    AddProject("B", {{"b.pua", {"function bfunc(x)", ":bhall"}}});
    // The tree as it stands when the refresh starts: not sorted yet.
    int a = AddProject("A",
                       {{"main.pua", {"function amain()"}},
                        {Cp("ф.pua"_cp), {Cp(":кухня"_cp)}},
                        {"z.pua", {"function zfunc()"}},
                        {"c.pua", {"function cfunc()"}}},
                       false);
    EXPECT_TRUE(syn.IsKeyword("BFUNC"));
    EXPECT_TRUE(syn.IsKeyword("ZFUNC"));
    const auto& modules = ws.Current()->groups[std::size_t(TGroup::Modules)];
    ASSERT_EQ(modules.front()->name, Cp("ф.pua"_cp));
    TEditorWindow* w = Open("z.pua", a);
    w->editor->SetLines({"function typed(y)"});
    w->MarkKept();

    Refresh(w);
    const TStringList declared(vocabulary.Items().begin() + 117, vocabulary.Items().end());
    // Tree order as it stood: the main module, then the modules' nodes.
    EXPECT_EQ(declared, (TStringList{"amain", Cp("кухня"_cp), "typed", "cfunc"}));
    EXPECT_EQ(vocabulary.Inserts().size(), vocabulary.Items().size());
    EXPECT_FALSE(syn.IsKeyword("BFUNC"));
    EXPECT_FALSE(syn.IsKeyword("zfunc"));
    EXPECT_TRUE(syn.IsKeyword("TYPED"));
    EXPECT_TRUE(syn.IsKeyword("GETN"));
    EXPECT_EQ(Module(a, "z.pua").lines, (TStringList{"function typed(y)"}));
    EXPECT_FALSE(w->Edited());
    // The tree is sorted afterwards.
    EXPECT_EQ(modules.front()->name, "c.pua");

    ws.SetCurrent(0);  // no current project: the fixed vocabulary alone
    Refresh(w);
    EXPECT_EQ(vocabulary.Items(), baseitems);
    EXPECT_EQ(syn.KeywordList(), basekeywords);
}

// What runs while a refresh lets messages through cannot change the lists:
// a second refresh is refused, work handed to AfterScan waits for the end.
TEST_F(Completion, NothingChangesTheListsDuringAScan) {
    TStringList big;
    for (int i = 0; i < 20000; ++i) big.push_back("  local v" + std::to_string(i) + " = " + std::to_string(i));
    big.push_back("function last()");
    AddProject("A", {{"main.pua", big}});
    vocabulary.messageInterval = std::chrono::steady_clock::duration::zero();
    int hooks = 0, afterWork = 0;
    vocabulary.processMessages = [&] {
        ++hooks;
        EXPECT_TRUE(vocabulary.Scanning());
        Refresh(nullptr);
        vocabulary.AfterScan([&] { ++afterWork; });
    };
    Refresh(nullptr);
    EXPECT_GT(hooks, 0);
    EXPECT_EQ(vocabulary.Items().size(), 118u);
    EXPECT_EQ(vocabulary.Items().back(), "last");
    EXPECT_EQ(afterWork, 0);
    QApplication::processEvents();
    EXPECT_EQ(afterWork, hooks);
    vocabulary.AfterScan([&] { ++afterWork; });  // no scan: at once
    EXPECT_EQ(afterWork, hooks + 1);
}

}  // namespace

namespace {

// The refresh on Enter takes only the changed lines and rescans only them,
// and its lists are still those a refresh from nothing makes of the same
// modules: after every edit of the table both are compared, and the module
// entry with the editor's whole text.
TEST_F(Completion, RefreshAfterEachEditEqualsAFullRescan) {
    TStringList big;
    for (int i = 0; i < 300; ++i) {
        if (i % 10 == 0)
            big.push_back("function f" + std::to_string(i) + "(a, b) -- " + std::to_string(i));
        else if (i % 10 == 5)
            big.push_back(Cp(":комната"_cp) + std::to_string(i));
        else
            big.push_back("  pln('" + std::to_string(i) + "')   ");
    }
    const int a = AddProject(
        "A", {{"main.pua", {"function amain()"}}, {"big.pua", big}, {"other.pua", {"function other()", ":hall"}}});
    const int b = AddProject("B", {{"b.pua", {"function bfunc()"}}});
    ws.SetCurrent(a);
    TEditorWindow* w = Open("big.pua", a);
    QsciScintilla* e = w->editor;
    auto entry = [&](const char* name) -> const TStringList& { return Module(a, name).lines; };
    auto remove = [e](int from, int to) {  // whole lines [from, to)
        e->setSelection(from, 0, to, 0);
        e->removeSelectedText();
    };

    // What the refresh may read, whether the lists stay; kTreeMoved: a
    // refresh sorts the tree back, so the rescan from nothing runs first and
    // the edit is made again for ours.
    enum TExpect { kAny, kFewLines, kListsKept, kTreeMoved };
    struct Case {
        const char* edit;
        std::function<void()> apply;
        TExpect expect;
    };
    const std::vector<Case> cases = {
        {"first refresh", [] {}, kAny},
        {"nothing changed", [] {}, kListsKept},
        {"typing in a body line", [&] { e->insertAt("abc", 12, 3); }, kListsKept},
        {"Enter inside a declaration",
         [&] {
             e->setCursorPosition(40, 12);
             e->setFocus();
             Key(w, Qt::Key_Return);
         },
         kFewLines},
        {"a declaration typed", [&] { e->insertAt("function typed(q)\n", 50, 0); }, kFewLines},
        {"a declaring line removed", [&] { remove(20, 21); }, kFewLines},
        {"undo", [&] { e->undo(); }, kFewLines},
        {"redo", [&] { e->redo(); }, kFewLines},
        {"lines pasted", [&] { e->insertAt(ToQt(Cp(":зал\nfunction p1(x)\n\n:"_cp)), 100, 0); }, kFewLines},
        {"a room renamed", [&] { e->insertAt("x", 105, 3); }, kFewLines},
        // A save or a close question takes the text between two refreshes.
        {"edited, kept, edited",
         [&] {
             e->insertAt("function kept2()\n", 72, 0);
             w->TakeText();
             e->insertAt("function kept3()\n", 80, 0);
         },
         kFewLines},
        {"trailing blanks left behind",
         [&] {
             e->insertAt("y   ", 31, 0);
             e->setCursorPosition(31, 4);
             Key(w, Qt::Key_Down);
         },
         kFewLines},
        {"a line joined to the next",
         [&] {
             const long end = e->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, 59);
             e->SendScintilla(QsciScintilla::SCI_DELETERANGE, end,
                              e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 60) - end);
         },
         kFewLines},
        {"first line changed", [&] { e->insertAt("function first()\n", 0, 0); }, kFewLines},
        {"last line removed", [&] { remove(e->lines() - 2, e->lines() - 1); }, kFewLines},
        {"edits far apart",
         [&] {
             e->insertAt("z", 2, 0);
             e->insertAt("z", e->lines() - 3, 0);
         },
         kAny},
        {"kept into the module, then edited",
         [&] {
             w->TakeText();
             e->insertAt("function kept()\n", 70, 0);
         },
         kFewLines},
        {"another module's text changed", [&] { ws.SetText(Module(a, "other.pua"), {"function changed()"}); }, kAny},
        {"a module added",
         [&] {
             ws.AddFile(a, TGroup::Modules, "added.pua", {"function added()"});
             vocabulary.ParseModuleText({"function added()"});
         },
         kAny},
        // A module taken out and put back goes last, until the tree is sorted.
        {"the tree's order changed",
         [&] {
             const TStringList lines = entry("added.pua");
             ws.RemoveFile(a, Module(a, "added.pua"));
             ws.AddFile(a, TGroup::Modules, "added.pua", lines);
             ASSERT_EQ(ws.Current()->groups[std::size_t(TGroup::Modules)].back()->name, "added.pua");
         },
         kTreeMoved},
        {"the other project current", [&] { ws.SetCurrent(b); }, kAny},
        {"back to the first",
         [&] {
             ws.SetCurrent(a);
             e->insertAt("q", 3, 0);
         },
         kAny},
        {"a CR typed", [&] { e->insertAt("a\rfunction cr()", 8, 0); }, kAny},
        {"after the CR", [&] { e->insertAt("function aftercr()\n", 9, 0); }, kAny},
        {"text filled anew", [&] { w->editor->SetLines(big); }, kAny},
        {"after the fill", [&] { e->insertAt("function again()\n", 9, 0); }, kFewLines},
        {"text emptied", [&] { e->clear(); }, kAny},
        {"typed into the empty text", [&] { e->insertAt("function only()", 0, 0); }, kAny},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        c.apply();
        const std::uint64_t revision = vocabulary.Revision();
        TSynGeneralSyn freshSyn;
        TVocabulary fresh(freshSyn, ws);
        if (c.expect == kTreeMoved) {
            fresh.RefreshVocabulary(nullptr, baseitems, baseinserts, basekeywords);
            c.apply();  // the fresh refresh sorted the tree again
        }
        Refresh(w);
        EXPECT_EQ(entry("big.pua"), w->editor->Lines());
        if (c.expect == kFewLines || c.expect == kListsKept) EXPECT_LT(vocabulary.LinesRead(), 12u);
        if (c.expect == kListsKept) EXPECT_EQ(vocabulary.Revision(), revision);

        if (c.expect != kTreeMoved) fresh.RefreshVocabulary(nullptr, baseitems, baseinserts, basekeywords);
        EXPECT_EQ(vocabulary.Items(), fresh.Items());
        EXPECT_EQ(vocabulary.Inserts(), fresh.Inserts());
        EXPECT_EQ(syn.KeywordList(), freshSyn.KeywordList());
    }
}

}  // namespace
