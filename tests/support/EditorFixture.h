#pragma once
// Editor windows in a frame of their own, over a project list and scripted
// dialogs, without the main window: the ground of the editor tests.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <memory>

#include "editor/EditorWindows.h"
#include "highlight/SynGeneralLexer.h"
#include "tests/support/ScriptedDialogs.h"
#include "workspace/ProjectList.h"

class EditorFixture : public ::testing::Test {
protected:
    QTreeWidget tree;
    QMdiArea area;
    TProjectList list{&tree};
    TScriptedDialogs dialogs;
    TSynGeneralSyn syn;
    std::unique_ptr<TEditorWindows> windows;

    // What a test adds to the windows' context (refresh, completion target).
    virtual void Context(TEditorContext&) {}

    void SetUp() override {
        TEditorContext c;
        c.list = &list;
        c.dialogs = &dialogs;
        c.makeLexer = [this](QsciScintilla* e) -> QsciLexer* { return new TSynGeneralLexer(syn, e); };
        Context(c);
        windows = std::make_unique<TEditorWindows>(&area, c);
        area.resize(800, 600);
        area.show();
    }

    void TearDown() override {
        for (auto* sub : area.subWindowList()) delete sub;
    }
};
