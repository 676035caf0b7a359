#pragma once
// A main window with scripted dialogs, a fixed date and a temporary folder,
// for tests that drive the program through its handlers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "app/MainWindow.h"
#include "dialogs/PropertiesDialog.h"
#include "platform/CodePage.h"
#include "platform/ErrorGuard.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "kestrun-app-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

class AppTest : public ::testing::Test {
protected:
    TScriptedDialogs dialogs;
    std::unique_ptr<TMainWindow> owned = std::make_unique<TMainWindow>(&dialogs);
    TMainWindow& mainWindow = *owned;
    TPropertiesDialog propertiesDialog;
    TempDir dir;
    const std::string kNew = Cp("новый.pua"_cp);

    void SetUp() override {
        mainWindow.AttachPropertiesDialog(&propertiesDialog);
        mainWindow.Host().today = [] { return std::string("14.12.2026"); };
        mainWindow.SetStateFilePath((dir.path / "last.xml").string());
    }
    void TearDown() override { propertiesDialog.hide(); }

    // Runs a handler as the window does: inside the error guard.
    template <class F>
    void Run(F&& f) {
        Guard(dialogs, std::forward<F>(f));
    }

    const TProject& New(const std::string& sub = "p") {
        fs::create_directories(dir.path / sub);
        dialogs.answers.push_back((dir.path / sub).string());
        Run([&] { mainWindow.Run("project.new"); });
        return *Ws().Projects().back();
    }

    // The workspace and its projects, in the order they were opened.
    TWorkspace& Ws() { return mainWindow.Workspace(); }
    const TProject& Project(std::size_t i) { return *Ws().Projects().at(i); }
    std::size_t ProjectCount() { return Ws().Projects().size(); }
    // The nodes the tree shows for a project.
    QTreeWidgetItem* RootNode(const TProject& p) { return mainWindow.Tree().RootNode(p.number); }
    QTreeWidgetItem* GroupNode(const TProject& p, TGroup group) { return mainWindow.Tree().GroupNode(p.number, group); }
    QTreeWidgetItem* FileNode(const TProject& p, std::string_view name) {
        return mainWindow.Tree().FileNode(p.File(name));
    }
    // A module of a project by name; nullptr.
    const TProjectItem* Module(const TProject& p, std::string_view name) { return p.Module(name); }
    // Every module of every project: projects in the order they were opened,
    // each project's modules in tree order.
    std::vector<const TProjectItem*> AllModules() {
        std::vector<const TProjectItem*> out;
        for (const auto& p : Ws().Projects())
            for (const TProjectItem* m : p->Modules()) out.push_back(m);
        return out;
    }

    // What was asked and shown since the last call.
    std::vector<std::string> Asked() {
        auto out = std::move(dialogs.asked);
        dialogs.asked.clear();
        return out;
    }

    static std::vector<std::string> Labels(QTreeWidgetItem* parent) {
        std::vector<std::string> out;
        for (int i = 0; i < parent->childCount(); ++i) out.push_back(TProjectTree::Label(parent->child(i)));
        return out;
    }

    std::vector<std::string> Windows() {
        std::vector<std::string> out;
        for (TEditorWindow* w : mainWindow.Editors().Windows())
            out.push_back(w->Caption() + "/" + std::to_string(w->Tag()));
        return out;
    }

    static fs::path Kitchen() { return fs::path(KESTRUN_TEST_DATA) / "data" / "kitchen"; }
};
