#pragma once
// Writing a project (its project file together with its module files) and
// reading one into the workspace: the format of ProjectFormat.h, with the
// questions and the windows' part that come with a save or an open.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "workspace/ProjectFormat.h"

struct TCommandHost;

// The question before a file someone else wrote (Changed) or a file this
// program never read (Other) is replaced.
std::string ReplaceQuestion(std::string_view name, TOnDisk state);

// Writes a project's modules and then its project file at `path`
// (a host path). Every file replaces its old version atomically; the windows
// of the project give their text first. Only files whose text differs from
// what this program last read or wrote there are written; one that someone
// else wrote since, or a file this program never read that is in the way, is
// asked about first (Yes replaces it, No keeps it and the text unsaved,
// Cancel stops the save before anything is written). Every file that can be
// written is; the ones that could not are reported in one error, and then the
// project and its windows stay modified as they were; a module never written
// is left out of the project file then. No to replacing a file the project
// never read or wrote (Save As into another quest's folder) writes nothing:
// no project file may name another's file; it is reported as not saved. A
// file another program writes while the save's questions are open is asked
// about before it is written. True when everything was written.
bool WriteProjectFile(TCommandHost& host, std::int32_t number, const std::string& path);

// Makes every folder along the path; true when they all exist at the end.
bool CreateFolderPath(const std::string& path);

// Adds the project of a project file and makes it current; opens its main
// module in a maximised window when `openmain`. A project whose modules cannot
// all be read, or whose file names a module outside its folder, is taken out
// again and the error passed on: nothing is left half-read that a later save
// could write back without the missing text.
//
// A caller reading many projects in a row (the workspace restore) may give
// the number to open under (0: the next free one; the caller vouches that no
// open project has it), and may collect the files whose stale temporary files
// are to go in `tempTargets` and sweep them once at the end: one look through
// a folder per project would grow with every project beside it.
struct TProjectReading {
    std::int32_t number = 0;
    std::vector<std::filesystem::path>* tempTargets = nullptr;
};
void ReadProjectFile(TCommandHost& host, const std::string& path, bool openmain, const TProjectReading& how = {});
