#pragma once
// The quest checks: faults of a quest that its runner finds only when a
// player walks into them. Each becomes a warning of the quest index, with
// its place in the line, so the outline lists it and the editor underlines
// it.
//
// Plain C++; texts are code-page bytes.

#include <string>
#include <string_view>
#include <vector>

#include "quest/QuestIndex.h"

// Adds to index.warnings (whose calls, file calls and declarations are
// gathered already):
//   a room declared again, under a name that an earlier room line has,
//     in the same module or another;
//   a room name, or a location of btn, btnl or proc, with a word that mixes
//     Latin and Cyrillic letters (a Latin "o" typed for the Cyrillic one);
//   with `projectFiles`: include, cfile or dfile naming a file that is no
//     module or content file of the project (SameFileName);
// then orders all warnings by module, line and column.
void AddQuestChecks(TQuestIndex& index, const std::vector<std::string>* projectFiles);

// Whether two file names of a project name one file, as the program finds
// files on disk: "\" and "/" are one separator, a leading "./" is nothing,
// and letter case is ignored, Latin and Cyrillic (Windows, where the
// quests are written, ignores it, and so does the program's look-up).
bool SameFileName(std::string_view a, std::string_view b);

// Whether a run of letters of `text` mixes Latin and Cyrillic letters.
bool MixesAlphabets(std::string_view text);
