#pragma once
// The workspace commands over a scripted host (tests/support/ScriptedHost.h)
// in a temporary folder: what a command does to the model, to the files on
// disk and which questions it asks, without a window.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "platform/ErrorGuard.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "tests/support/ScriptedHost.h"
#include "tests/support/TestFiles.h"
#include "workspace/Commands.h"

namespace fs = std::filesystem;

class CommandTest : public ::testing::Test {
protected:
    fs::path dir;
    TScriptedHost scripted;
    TScriptedDialogs& dialogs = scripted.dialogs;
    TCommandHost& host = scripted.host;
    const std::string kNew = Cp("новый.pua"_cp);

    CommandTest() {
        std::string t = (fs::temp_directory_path() / "kestrun-commands-XXXXXX").string();
        dir = ::mkdtemp(t.data());
    }
    ~CommandTest() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs a command as the main window's handlers do: inside the error guard.
    template <class F>
    void Run(F&& f) {
        Guard(dialogs, std::forward<F>(f));
    }

    // A new project in a folder `sub`, as "Проект → Новый" makes it.
    const TProject& New(const std::string& sub = "p") {
        fs::create_directories(dir / sub);
        Run([&] { NewProject(host, (dir / sub).string()); });
        return *Ws().Projects().back();
    }
    // The current project saved as Ctrl+S and "Сохранить как" save it.
    void SaveCurrent() {
        if (const TProject* p = Ws().Current()) Run([&] { SaveProject(host, p->number, p->filename); });
    }
    void SaveCurrentAs() {
        if (const TProject* p = Ws().Current()) Run([&] { SaveProject(host, p->number, std::string()); });
    }

    TWorkspace& Ws() { return scripted.workspace; }
    const TProject& Project(std::size_t i) { return *Ws().Projects().at(i); }
    std::size_t ProjectCount() { return Ws().Projects().size(); }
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
    std::vector<std::string> Asked() { return scripted.Asked(); }
    // The editor windows, "module/project number", front first.
    std::vector<std::string> Windows() { return scripted.Windows(); }

    // What the tree shows of a project: its groups' labels, a group's files.
    static std::vector<std::string> GroupLabels(const TProject& p) {
        std::vector<std::string> out;
        for (TGroup g : p.groupOrder) out.push_back(GroupLabel(g));
        return out;
    }
    static std::vector<std::string> Names(const TProject& p, TGroup group) {
        std::vector<std::string> out;
        for (const auto& file : p.groups[std::size_t(group)]) out.push_back(file->name);
        return out;
    }
    // The tree's nodes as the commands see them, and the label each shows.
    static TNode RootOf(const TProject& p) { return {TNode::Root, p.number}; }
    static TNode GroupOf(const TProject& p, TGroup group) { return {TNode::Group, p.number, group}; }
    static TNode FileOf(const TProject& p, std::string_view name) {
        const TProjectItem* file = p.File(name);
        if (!file) throw std::logic_error("no file " + std::string(name));
        return {TNode::File, p.number, file->group, file};
    }
    std::string Label(const TNode& node) {
        switch (node.kind) {
            case TNode::Root:
                return Ws().Find(node.project)->title;
            case TNode::Group:
                return GroupLabel(node.group);
            case TNode::File:
                return node.file->name;
            default:
                return {};
        }
    }

    static fs::path Kitchen() { return fs::path(KESTRUN_TEST_DATA).parent_path() / "app" / "data" / "kitchen"; }
};
