#pragma once
// The project and module commands as the menus and the tree's pop-up offer
// them: new, open, save, save as, create and add a module, add content,
// properties, close a project.

#include <cstdint>
#include <functional>
#include <string>

#include "workspace/Commands.h"

class TActionRegistry;

// What these commands need beyond the command host.
struct TProjectActions {
    TCommandHost* host = nullptr;
    // The tree's selected node (TNode::None without one).
    std::function<TNode()> selection;
    // Opens a project file, or a module with the project in its folder that
    // lists it (a project open already is brought forward).
    std::function<void(const std::string& path)> openFile;
    // Saves a project (an empty path asks for one); false when cancelled.
    // Also what keeps the journal in step with the save.
    std::function<bool(std::int32_t number, const std::string& path)> saveProject;
    // Closes a project with its questions.
    std::function<void(std::int32_t number)> closeProject;
    // Shows the current project's properties.
    std::function<void()> showProperties;
};

void AddProjectActions(TActionRegistry& registry, TProjectActions actions);
