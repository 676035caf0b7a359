#pragma once
// `kestrunide --check PROJECT.xml`: a project's quest warnings and the words
// its proofreader flags, one a line, for a script or a build to read without
// a window. The project is read as the program reads it, with its own
// dictionary and the user's, and nothing is written.
//
// Plain C++ (no Qt): it runs where no display is.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

// What a check found at one place of a module.
struct TCheckFinding {
    int module = 0;          // index into the modules read, the main module first
    int line = 0;            // 0-based
    std::size_t column = 0;  // 0-based, code-page characters
    std::string kind;        // "spelling", "mixed", "name", "quest"
    std::string text;        // the word or the warning, code page
};

struct TCheckOptions {
    std::filesystem::path project;                         // the project file
    bool names = false;                                    // report names too
    std::vector<std::filesystem::path> dictionaryFolders;  // where the spelling dictionaries are
    std::filesystem::path userDictionary;                  // the user's word list; empty: none
};

// The check's exit codes.
enum : int { kCheckClean = 0, kCheckFound = 1, kCheckUnreadable = 2 };

// Reads the project and checks it: the findings in module, line and column
// order go to `out` as "MODULE:LINE:COLUMN: KIND: «TEXT»" (UTF-8, line and
// column from 1), what kept something from being read to `err`. Returns one
// of the exit codes.
int RunProjectCheck(const TCheckOptions& options, std::ostream& out, std::ostream& err);

// The command line after "--check" (PROJECT.xml [--names]); the user's
// dictionary is where the program keeps it. Returns the exit code.
int RunCheckCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
