#pragma once
// The quest navigator's commands: go to declaration, back and forward
// through the places jumps left, going to a line, the outline and the room
// map panels.

class TActionRegistry;
class TDeclarationJump;
class TDialogs;
class TEditorWindows;
class TOutlinePanel;
class TRoomMapPanel;
class TWorkspace;

void AddQuestActions(TActionRegistry& registry, TWorkspace& workspace, TEditorWindows& windows,
                     TDeclarationJump& declarationJump, TOutlinePanel& outline, TRoomMapPanel& roomMap,
                     TDialogs& dialogs);
