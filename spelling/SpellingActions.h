#pragma once
// The proofreader's commands: the switch of the editors' underlines and the
// check of a whole project.

#include <functional>

class TActionRegistry;
class TProofreader;

struct TSpellingActions {
    // Turns the underlines on or off as the user wants them (the state file
    // keeps the wish, also without a dictionary).
    std::function<void(bool on)> setSpelling;
    // Lists every flagged word of the current project.
    std::function<void()> checkProject;
};

void AddSpellingActions(TActionRegistry& registry, TProofreader& proofreader, TSpellingActions actions);
