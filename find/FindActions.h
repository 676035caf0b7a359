#pragma once
// The find commands: find and replace in the front module, the next and the
// previous hit without the dialog, find in project and its panel.

class TActionRegistry;
class TEditorWindows;
class TFindReplace;
class TProjectSearch;

void AddFindActions(TActionRegistry& registry, TFindReplace& findReplace, TProjectSearch& projectSearch,
                    TEditorWindows& windows);
