#pragma once
// Editor windows in a frame of their own, over a workspace and scripted
// dialogs, without the main window: the ground of the editor tests.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "editor/EditorWindows.h"
#include "highlight/SynGeneralLexer.h"
#include "tests/support/ScriptedDialogs.h"
#include "workspace/Workspace.h"

class EditorFixture : public ::testing::Test {
protected:
    QMdiArea area;
    TWorkspace ws;
    TScriptedDialogs dialogs;
    TSynGeneralSyn syn;
    std::unique_ptr<TEditorWindows> windows;

    // What a test adds to the windows' context (refresh, completion target).
    virtual void Context(TEditorContext&) {}

    void SetUp() override {
        TEditorContext c;
        c.workspace = &ws;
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

    // A new project, made current.
    std::int32_t AddProject(std::string_view title) {
        TProjectInfo info;
        info.title = std::string(title);
        const std::int32_t number = ws.AddProject(info).number;
        ws.SetCurrent(number);
        return number;
    }
    // A module of a project; it must be there.
    const TProjectItem& Module(std::int32_t number, std::string_view name) {
        const TProjectItem* m = ws.FindModule(number, name);
        if (!m) throw std::runtime_error("no module " + std::string(name));
        return *m;
    }
};
