#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMdiArea>

#include "editor/ChangedLines.h"
#include "editor/EditorWindows.h"
#include "highlight/SynGeneralLexer.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "tests/support/EditorFixture.h"
#include "workspace/Workspace.h"

namespace {

class EditorWindows : public EditorFixture {
protected:
    int refreshes = 0;

    void Context(TEditorContext& c) override {
        c.refreshVocabulary = [this](TEditorWindow*) { ++refreshes; };
    }

    // A current project with one module text.
    int AddProject(const std::string& title, const std::string& module, TStringList lines) {
        const int number = EditorFixture::AddProject(title);
        ws.AddFile(number, TGroup::Main, module, std::move(lines));
        return number;
    }

    static void Type(TEditorWindow* w, const QString& text) {
        w->editor->setFocus();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w->editor, &press);
        }
    }

    static void Key(TEditorWindow* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(w->editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(w->editor, &release);
    }

    std::vector<std::string> Order() {
        std::vector<std::string> out;
        for (TEditorWindow* w : windows->Windows()) out.push_back(w->Caption() + "/" + std::to_string(w->Tag()));
        return out;
    }
};

}  // namespace

TEST_F(EditorWindows, KeyTableRunsTheEditorsCommands) {
    int a = AddProject("P", "m.pua", {"x"});
    windows->OpenModule("m.pua", a);
    TSynEdit* e = windows->Windows()[0]->editor;
    QsciCommandSet* set = e->standardCommands();
    const int C = Qt::CTRL, S = Qt::SHIFT, A = Qt::ALT;
    struct Case {
        int key;
        QsciCommand::Command command;
    };
    const Case cases[] = {
        {Qt::Key_Up | C, QsciCommand::LineScrollUp},
        {Qt::Key_Left | C | S, QsciCommand::WordLeftExtend},
        {Qt::Key_PageDown | C, QsciCommand::StutteredPageDown},
        {Qt::Key_Home, QsciCommand::Home},
        {Qt::Key_End | C | S, QsciCommand::DocumentEndExtend},
        {Qt::Key_Insert, QsciCommand::EditToggleOvertype},
        {Qt::Key_Insert | C, QsciCommand::SelectionCopy},
        {Qt::Key_C | C, QsciCommand::SelectionCopy},
        {Qt::Key_Delete | S, QsciCommand::SelectionCut},
        {Qt::Key_Insert | S, QsciCommand::Paste},
        {Qt::Key_Backspace | S, QsciCommand::DeleteBack},
        {Qt::Key_Backspace | C, QsciCommand::DeleteWordLeft},
        {Qt::Key_Backspace | A, QsciCommand::Undo},
        {Qt::Key_Z | C | S, QsciCommand::Redo},
        {Qt::Key_Backspace | A | S, QsciCommand::Redo},
        {Qt::Key_Return | S, QsciCommand::Newline},
        {Qt::Key_I | C | S, QsciCommand::Tab},
        {Qt::Key_U | C | S, QsciCommand::Backtab},
        {Qt::Key_T | C, QsciCommand::DeleteWordRightEnd},
        {Qt::Key_Y | C, QsciCommand::LineDelete},
        {Qt::Key_Y | C | S, QsciCommand::DeleteLineRight},
        {Qt::Key_A | C, QsciCommand::SelectAll},
    };
    for (const auto& c : cases) {
        QsciCommand* cmd = set->boundTo(c.key);
        ASSERT_NE(cmd, nullptr) << QKeySequence(c.key).toString().toStdString();
        EXPECT_EQ(cmd->command(), c.command) << QKeySequence(c.key).toString().toStdString();
    }
    // Free for the completion list and the main menu.
    for (int key : {Qt::Key_Space | C, Qt::Key_N | C, Qt::Key_S | C, Qt::Key_O | C, Qt::Key_L | C | S})
        EXPECT_EQ(set->boundTo(key), nullptr) << QKeySequence(key).toString().toStdString();
}

TEST_F(EditorWindows, KeysOutsideScintillasMap) {
    int a = AddProject("P", "m.pua", {"first", "second (x)", "third"});
    windows->OpenModule("m.pua", a);
    TEditorWindow* w = windows->Windows()[0];
    TSynEdit* e = w->editor;
    e->SetCaretXY(1, 0);
    Key(w, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);  // set bookmark 3
    e->SetCaretXY(2, 0);
    Key(w, Qt::Key_3, Qt::ControlModifier);  // go to it
    int line, col;
    e->CaretXY(line, col);
    EXPECT_EQ(line, 1);
    Key(w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e->SelectionMode(), TSynEdit::TSelectionMode::Column);
    Key(w, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e->SelectionMode(), TSynEdit::TSelectionMode::Line);
    Key(w, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e->SelectionMode(), TSynEdit::TSelectionMode::Normal);
    e->SetCaretXY(1, 7);  // on "("
    Key(w, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    e->CaretXY(line, col);
    EXPECT_EQ(col, 9);  // on the matching bracket
    // Ctrl+M breaks the line like Enter.
    e->SetCaretXY(0, 5);
    Key(w, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(e->lines(), 4);
    EXPECT_FALSE(w->Edited() == false);
    EXPECT_EQ(refreshes, 0);  // only Enter refreshes the vocabulary
    Key(w, Qt::Key_Return);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(EditorWindows, SettingsAndGutterCountingFromZero) {
    int a = AddProject("P", "m.pua", {"a", "b"});
    windows->OpenModule("m.pua", a);
    TSynEdit* e = windows->Windows()[0]->editor;
    EXPECT_EQ(e->tabWidth(), 8);
    EXPECT_TRUE(e->autoIndent());
    EXPECT_FALSE(e->indentationsUseTabs());
    char text[16] = {};
    e->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, 0UL, static_cast<void*>(text));
    EXPECT_STREQ(text, "0");
    e->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, 1UL, static_cast<void*>(text));
    EXPECT_STREQ(text, "1");
}

TEST_F(EditorWindows, LinesComeBackByteForByte) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n') all.push_back(char(b));
    const TStringList cases[] = {
        {all, "  trailing  ", "", "\t\x98\xA8\xB8"}, {}, {""}, {"", ""}, {"x", ""},
    };
    for (const auto& lines : cases) {
        TSynEdit e;
        e.SetLines(lines);
        EXPECT_EQ(e.Lines(), lines);
    }
}

TEST_F(EditorWindows, WhatEntersIsInTheCodePage) {
    int a = AddProject("P", "m.pua", {"  a  "});
    windows->OpenModule("m.pua", a);
    TEditorWindow* w = windows->Windows()[0];
    TSynEdit* e = w->editor;
    EXPECT_FALSE(w->Edited());
    QApplication::clipboard()->setText(QStringLiteral("я中😀ё"));
    e->SetCaretXY(0, 5);
    e->paste();
    Type(w, QStringLiteral("€Ω "));
    EXPECT_TRUE(w->Edited());
    EXPECT_EQ(e->Lines(), TStringList{Cp("  a  я??ё€?"_cp)});  // trailing blanks of an edited line go
    EXPECT_EQ(e->text(), QStringLiteral("  a  я??ё€? "));
}

TEST_F(EditorWindows, TrailingBlanksGoOnlyFromEditedLines) {
    int a = AddProject("P", "m.pua", {"one  ", "two  ", "three  "});
    windows->OpenModule("m.pua", a);
    TEditorWindow* w = windows->Windows()[0];
    w->editor->SetCaretXY(1, 5);
    Type(w, QStringLiteral("x "));
    w->editor->SetCaretXY(2, 0);  // leaving the line trims it in view too
    QApplication::processEvents();
    EXPECT_EQ(w->editor->Lines(), (TStringList{"one  ", "two  x", "three  "}));
    EXPECT_EQ(w->editor->text(1), QStringLiteral("two  x\n"));
}

TEST_F(EditorWindows, CloseQuestionWithEachAnswer) {
    struct Case {
        const char* answer;
        bool typed;
        bool closes;
        bool kept;
        bool modified;
    };
    const Case cases[] = {
        {"", false, true, false, false},
        {"yes", true, true, true, true},
        {"no", true, true, false, false},
        {"cancel", true, false, false, false},
    };
    for (const auto& c : cases) {
        while (!ws.Projects().empty()) ws.RemoveProject(ws.Projects().back()->number);
        dialogs.asked.clear();
        int n = AddProject("P", Cp("модуль.pua"_cp), {"old"});
        windows->OpenModule(Cp("модуль.pua"_cp), n);
        TEditorWindow* w = windows->Windows()[0];
        if (c.typed) Type(w, QStringLiteral("new "));
        if (*c.answer) dialogs.answers = {c.answer};
        EXPECT_EQ(w->close(), c.closes) << c.answer;
        QApplication::processEvents();
        if (c.typed) {
            EXPECT_EQ(dialogs.asked,
                      std::vector<std::string>{"confirm: " + Cp("Текст \"модуль.pua\" изменен. Сохранить?"_cp)});
        } else {
            EXPECT_TRUE(dialogs.asked.empty());
        }
        EXPECT_EQ(Module(n, Cp("модуль.pua"_cp)).lines, c.kept ? TStringList{"new old"} : TStringList{"old"})
            << c.answer;
        EXPECT_EQ(ws.Find(n)->modified, c.modified) << c.answer;
        EXPECT_EQ(ws.Find(n)->node.empty(), c.closes) << c.answer;
        EXPECT_EQ(windows->Windows().size(), c.closes ? 0u : 1u) << c.answer;
        if (!c.closes) {
            EXPECT_TRUE(w->Edited());
            w->MarkKept();
            w->close();
            QApplication::processEvents();
        }
    }
}

TEST_F(EditorWindows, ExitQuestionMarksTheWindowsOwnProject) {
    int a = AddProject("A", "m.pua", {"a"});
    int b = AddProject("B", "m.pua", {"b"});
    windows->OpenModule("m.pua", a);
    windows->OpenModule("m.pua", b);
    ws.SetCurrent(b);
    TEditorWindow* wa = windows->FindEditorWindow("m.pua", a, false);
    Type(wa, QStringLiteral("1"));
    TEditorWindow* wb = windows->FindEditorWindow("m.pua", b, false);
    Type(wb, QStringLiteral("2"));

    dialogs.answers = {"cancel"};  // wb is first: most recently activated
    EXPECT_FALSE(windows->ConfirmEditorChanges());
    EXPECT_TRUE(wb->Edited());  // Cancel changes nothing and ends the questions
    EXPECT_TRUE(wa->Edited());
    EXPECT_FALSE(ws.Find(a)->modified);

    dialogs.answers = {"no", "yes"};
    EXPECT_TRUE(windows->ConfirmEditorChanges());
    EXPECT_TRUE(wb->Edited());  // No leaves it to the exit to drop
    EXPECT_FALSE(wa->Edited());
    EXPECT_TRUE(ws.Find(a)->modified);   // A's window said Yes
    EXPECT_FALSE(ws.Find(b)->modified);  // not the current project
    EXPECT_EQ(Module(a, "m.pua").lines, TStringList{"1a"});
    EXPECT_EQ(Module(b, "m.pua").lines, TStringList{"b"});
    EXPECT_EQ(windows->Windows().size(), 2u);  // the exit question never closes
    EXPECT_EQ(dialogs.answers.size(), 0u);
}

// The window's mark follows the text the module holds: undo back to it
// leaves nothing to ask about, redo past it marks the window again; after
// the module took the text (a Yes at the exit question) that text is the
// point; once the module changed behind the editor, undo never reaches it.
TEST_F(EditorWindows, UndoBackToTheModulesTextLeavesNothingToAsk) {
    const int n = AddProject("P", "m.pua", {"old"});
    windows->OpenModule("m.pua", n);
    TEditorWindow* w = windows->Windows()[0];
    auto undo = [&] { Key(w, Qt::Key_Z, Qt::ControlModifier); };
    auto redo = [&] { Key(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); };
    EXPECT_FALSE(w->Edited());
    Type(w, QStringLiteral("a"));
    EXPECT_TRUE(w->Edited());
    undo();
    EXPECT_FALSE(w->Edited());
    EXPECT_TRUE(windows->ConfirmEditorChanges());  // asks nothing
    EXPECT_TRUE(dialogs.asked.empty());
    redo();
    EXPECT_TRUE(w->Edited());

    // A Yes at the exit question: the module holds "aold", the new point.
    dialogs.answers = {"yes"};
    EXPECT_TRUE(windows->ConfirmEditorChanges());
    EXPECT_FALSE(w->Edited());
    Type(w, QStringLiteral("b"));
    undo();
    EXPECT_FALSE(w->Edited());
    EXPECT_EQ(Module(n, "m.pua").lines, TStringList{"aold"});
    undo();  // back to "old", which the module no longer holds
    EXPECT_TRUE(w->Edited());
    redo();
    EXPECT_FALSE(w->Edited());

    // The module changed behind the window (a save took another text):
    // reaching the old point is no longer the module's text.
    Type(w, QStringLiteral("c"));
    ws.SetText(Module(n, "m.pua"), {"other"});
    undo();
    EXPECT_TRUE(w->Edited());
    w->MarkKept();
}

TEST_F(EditorWindows, AWindowTheUserEmptiedStaysEmptyWhenOpenedAgain) {
    int a = AddProject("A", "m.pua", {"one", "two"});
    windows->OpenModule("m.pua", a);
    TEditorWindow* w = windows->FindEditorWindow("m.pua", a, false);
    w->editor->selectAll();
    w->editor->removeSelectedText();
    ASSERT_TRUE(w->editor->Empty());
    windows->OpenModule("m.pua", a);
    EXPECT_EQ(windows->FindEditorWindow("m.pua", a, false), w);
    EXPECT_TRUE(w->editor->Empty());
    EXPECT_TRUE(w->Edited());
    w->editor->undo();  // the history is still there
    EXPECT_EQ(w->editor->Lines(), (TStringList{"one", "two"}));
}

TEST_F(EditorWindows, LookupAndOrderWithASharedModuleName) {
    const std::string name = Cp("новый.pua"_cp);
    int a = AddProject("A", name, {"a"});
    int b = AddProject("B", name, {"b"});
    windows->OpenModule(name, a);
    windows->OpenModule(name, b);
    EXPECT_EQ(Order(), (std::vector<std::string>{name + "/2", name + "/1"}));
    EXPECT_EQ(windows->FindEditorWindow(name, a, false)->editor->Lines(), TStringList{"a"});
    EXPECT_EQ(Order(), (std::vector<std::string>{name + "/1", name + "/2"}));
    EXPECT_EQ(windows->FindEditorWindow(name, -1, false)->Tag(), a);  // the more recently activated
    EXPECT_EQ(windows->FindEditorWindow(name, 3, false), nullptr);
    EXPECT_EQ(windows->FindEditorWindow(Cp("Новый.pua"_cp), -1, false), nullptr);

    // Opening again: one window, its text kept even when the entry differs.
    TEditorWindow* wb = windows->FindEditorWindow(name, b, false);
    Type(wb, QStringLiteral("x"));
    ws.SetText(Module(b, name), {"changed"});
    windows->OpenModule(name, b);
    EXPECT_EQ(windows->Windows().size(), 2u);
    EXPECT_EQ(wb->editor->Lines(), TStringList{"xb"});
    EXPECT_TRUE(wb->Edited());

    // A name of another project only: nothing happens.
    ws.AddFile(a, TGroup::Modules, "only-a.pua", {"c"});
    windows->OpenModule("only-a.pua", b);
    EXPECT_EQ(windows->Windows().size(), 2u);

    // Closing one project's windows leaves the other's.
    wb->MarkKept();
    windows->CloseProjectEditors(b);
    QApplication::processEvents();
    EXPECT_EQ(Order(), (std::vector<std::string>{name + "/1"}));
}

TEST_F(EditorWindows, CancelInOneWindowLeavesItOpenWhileOthersClose) {
    int a = AddProject("A", "1.pua", {"a"});
    ws.AddFile(a, TGroup::Modules, "2.pua", {"b"});
    ws.AddFile(a, TGroup::Modules, "3.pua", {"c"});
    for (const char* m : {"1.pua", "2.pua", "3.pua"}) windows->OpenModule(m, a);
    Type(windows->FindEditorWindow("2.pua", a, false), QStringLiteral("x"));
    dialogs.answers = {"cancel"};
    windows->CloseAllEditors();
    QApplication::processEvents();
    EXPECT_EQ(Order(), std::vector<std::string>{"2.pua/1"});
}

#include <filesystem>
#include <fstream>
#include <iterator>

#include "workspace/Commands.h"
#include "workspace/ProjectFile.h"

// A line the editor can lay out in time is edited as any; a longer one gets
// the layout cache of the whole text; beyond what it can lay out, the module
// opens read-only, that line cut, with one message naming it, and the
// window's text never reaches the module.
TEST_F(EditorWindows, LongLinesAreLaidOutOnceAndTheLongestOpenReadOnly) {
    struct Case {
        std::size_t length;
        long cache;
        bool cut;
    };
    const Case cases[] = {
        {100, QsciScintillaBase::SC_CACHE_CARET, false},
        {kLongLine + 1, QsciScintillaBase::SC_CACHE_DOCUMENT, false},
        {kLongestEditableLine, QsciScintillaBase::SC_CACHE_DOCUMENT, false},
        {kLongestEditableLine + 1, QsciScintillaBase::SC_CACHE_DOCUMENT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        dialogs.asked.clear();
        const std::string name = Cp("длинный.pua"_cp);
        const TStringList lines = {"p('a')", std::string(c.length, 'x'), Cp("конец"_cp)};
        const int n = AddProject("P", name, lines);
        windows->OpenModule(name, n);
        TEditorWindow* w = windows->FindEditorWindow(name, n, false);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->editor->SendScintilla(QsciScintillaBase::SCI_GETLAYOUTCACHE), c.cache);
        EXPECT_EQ(w->editor->SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE), QsciScintillaBase::SC_WRAP_NONE);
        EXPECT_EQ(w->ShowsCutText(), c.cut);
        EXPECT_EQ(w->editor->isReadOnly(), c.cut);
        const std::uint64_t revision = Module(n, name).revision;
        Key(w, Qt::Key_Down);
        Key(w, Qt::Key_End);
        Type(w, QStringLiteral("жж"));
        if (!c.cut) {
            EXPECT_TRUE(dialogs.asked.empty());
            EXPECT_TRUE(w->Edited());
            continue;
        }
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0], Cp("message: Строка 2 модуля \"длинный.pua\" длиннее 1 МБ: модуль открыт только "
                                       "для чтения, а строка показана не целиком. Сохранение проекта оставит модуль "
                                       "как есть."_cp));
        EXPECT_FALSE(w->Edited());
        EXPECT_EQ(w->editor->text(1).size(), int(kLongestEditableLine + 4));  // cut, "...", LF
        w->TakeText();
        EXPECT_TRUE(w->ModuleHoldsText());
        EXPECT_EQ(Module(n, name).revision, revision);
        EXPECT_EQ(Module(n, name).lines, lines);
    }
}

// Saving a project whose module was opened read-only for a long line leaves
// the module file's bytes as they were: what the window shows never reaches it.
TEST_F(EditorWindows, ASaveLeavesAModuleWithAnOverlongLineByteForByte) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("long-line-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string bytes = "p('a')\r\n" + std::string(kLongestEditableLine + 10, 'y') + "\r\nend   \r\n\r\n";
    const std::string name = Cp("длинный.pua"_cp);
    {
        std::ofstream(folder / std::filesystem::u8path("длинный.pua"), std::ios::binary) << bytes;
        std::ofstream(folder / "p.xml", std::ios::binary)
            << Cp("<project title=\"t\"><file flag=\"main\">"_cp) << name << "</file></project>";
    }
    TCommandHost host;
    host.workspace = &ws;
    host.dialogs = &dialogs;
    host.editors = windows.get();
    ReadProjectFile(host, (folder / "p.xml").string(), false);
    const int n = ws.CurrentNumber();
    windows->OpenModule(name, n);
    TEditorWindow* w = windows->FindEditorWindow(name, n, false);
    ASSERT_TRUE(w && w->ShowsCutText());
    Type(w, QStringLiteral("z"));
    ws.SetModified(n, true);
    EXPECT_TRUE(WriteProjectFile(host, n, (folder / "p.xml").string()));
    std::ifstream in(folder / std::filesystem::u8path("длинный.pua"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), bytes);
    std::filesystem::remove_all(folder);
}

// A window refers to its module: it follows a rename, loses the module when
// it is removed, and loses its project when that goes; a later module or
// project of the same name and number is not its own.
TEST_F(EditorWindows, AWindowFollowsItsModuleThroughTheWorkspace) {
    const int a = AddProject("P", Cp("кухня.pua"_cp), {"x"});
    ws.AddFile(a, TGroup::Modules, "b.pua", {"b"});
    windows->OpenModule(Cp("кухня.pua"_cp), a);
    windows->OpenModule("b.pua", a);
    TEditorWindow* w = windows->WindowOf(ws.FindModule(a, Cp("кухня.pua"_cp)));
    ASSERT_NE(w, nullptr);
    const TProjectItem* module = w->Module();
    const std::vector<TEditorWindow*> before = windows->Windows();

    ws.RenameFile(a, *module, Cp("зал.pua"_cp));
    EXPECT_EQ(w->Caption(), Cp("зал.pua"_cp));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("зал.pua"));
    EXPECT_EQ(w->Module(), module);
    EXPECT_EQ(windows->WindowOf(module), w);
    EXPECT_EQ(windows->Windows(), before);  // a query brings nothing forward

    // Typing the module does not hold is the text as the user sees it.
    Type(w, QStringLiteral("ё"));
    TStringList held;
    EXPECT_EQ(&windows->TextAsSeen(*module, held), &held);
    EXPECT_EQ(held, TStringList{Cp("ёx"_cp)});
    const TProjectItem* b = ws.FindModule(a, "b.pua");
    EXPECT_EQ(&windows->TextAsSeen(*b, held), &b->lines);

    TEditorWindow* wb = windows->WindowOf(b);
    ws.RemoveFile(a, *b);
    EXPECT_EQ(wb->Module(), nullptr);
    ws.AddFile(a, TGroup::Modules, "b.pua", {"new"});
    EXPECT_EQ(windows->WindowOf(ws.FindModule(a, "b.pua")), wb);  // its name again: it shows that one

    w->MarkKept();
    wb->MarkKept();
    ws.RemoveProject(a);
    EXPECT_EQ(w->Module(), nullptr);
    EXPECT_EQ(w->Tag(), 0);
    const int again = AddProject("P", Cp("зал.pua"_cp), {"y"});
    EXPECT_EQ(again, a);
    EXPECT_EQ(windows->WindowOf(ws.FindModule(again, Cp("зал.pua"_cp))), nullptr);
}

// Ctrl+Tab walks the windows in the order of last use while Ctrl is held;
// the release of Ctrl puts the window reached first, the others keeping
// their order; Ctrl+Shift+Tab walks the other way.
TEST_F(EditorWindows, CtrlTabWalksTheOrderOfLastUseUntilCtrlGoesUp) {
    const int n = AddProject("P", "a.pua", {"a"});
    for (const char* m : {"b.pua", "c.pua", "d.pua"}) ws.AddFile(n, TGroup::Modules, m, {m});
    for (const char* m : {"a.pua", "b.pua", "c.pua", "d.pua"}) windows->OpenModule(m, n);
    const std::string tag = "/" + std::to_string(n);
    ASSERT_EQ(Order(), (std::vector<std::string>{"d.pua" + tag, "c.pua" + tag, "b.pua" + tag, "a.pua" + tag}));
    auto active = [&] { return static_cast<TEditorWindow*>(windows->Area()->activeSubWindow())->Caption(); };
    auto releaseCtrl = [&] {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(windows->Area(), &release);
    };
    windows->Walk(1);
    EXPECT_EQ(active(), "c.pua");
    windows->Walk(1);
    EXPECT_EQ(active(), "b.pua");
    releaseCtrl();
    EXPECT_EQ(Order(), (std::vector<std::string>{"b.pua" + tag, "d.pua" + tag, "c.pua" + tag, "a.pua" + tag}));
    windows->Walk(-1);
    EXPECT_EQ(active(), "a.pua");
    releaseCtrl();
    EXPECT_EQ(Order(), (std::vector<std::string>{"a.pua" + tag, "b.pua" + tag, "d.pua" + tag, "c.pua" + tag}));
    // One press and release: the two last used, back and forth.
    windows->Walk(1);
    releaseCtrl();
    EXPECT_EQ(active(), "b.pua");
    windows->Walk(1);
    releaseCtrl();
    EXPECT_EQ(active(), "a.pua");
}

// A module whose line holds a CR (which ends an editor line but not a line of
// the module) is taken whole; an edit after a take still counts as a change,
// or the edit would never reach the module, nor its recovery copy (whose
// writer skips a window where nothing changed since its last copy).
TEST_F(EditorWindows, AnEditOfATextHoldingACrIsAChange) {
    const int n = AddProject("P", "m.pua", {"a\rb", "c"});
    windows->OpenModule("m.pua", n);
    TEditorWindow* w = windows->Windows()[0];
    TChangedLines copied(w->editor);  // as the journal keeps one per window (made after the fill)
    for (const char* typed : {"x", "y"}) {
        copied.Taken();
        EXPECT_TRUE(copied.Clean());
        w->editor->SetCaretXY(2, 0);
        Type(w, QString::fromLatin1(typed));
        EXPECT_FALSE(copied.Clean()) << typed;
        EXPECT_FALSE(w->ModuleHoldsText()) << typed;
        windows->TakeEditorTexts(n);
        EXPECT_EQ(Module(n, "m.pua").lines.back(), std::string(typed) + (typed[0] == 'y' ? "xc" : "c")) << typed;
    }
    w->MarkKept();
}
