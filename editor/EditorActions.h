#pragma once
// The editor's commands: copying, cutting and pasting in the front window,
// the editor windows' menu "Окна" and the editors' zoom; the "Правка" and
// "Вид" menus they open.

class TActionRegistry;
class TEditorWindows;
class TWorkspace;

void AddEditorActions(TActionRegistry& registry, TEditorWindows& windows, const TWorkspace& workspace);
