#pragma once
// What a quest is made of, gathered from a project's module texts: its rooms
// and functions (by the same rules as the completion vocabulary's scan), the
// btn/btnl/proc calls whose location is a literal, and the locations that name
// no room. The outline, go to declaration and the room map read it.
//
// Plain C++; texts are code-page bytes, one byte per character.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StringList.h"

// One module's text, as the editor shows it where a window is open.
struct TQuestModule {
    std::string name;                    // the module's name (tree label)
    const TStringList* lines = nullptr;  // its text; not owned, must outlive the build
};

enum class TDeclarationKind { Room, Function };

struct TQuestDeclaration {
    TDeclarationKind kind = TDeclarationKind::Room;
    std::string name;     // a room's name, or a function's item text
    std::string display;  // what the outline shows: ":name", or the function as the pop-up shows it
    int module = 0;       // index into the modules the index was built from
    int line = 0;         // 0-based line
    // A room: where ":name" stands in its line (the editor underlines it).
    std::size_t column = 0, length = 0;

    bool operator==(const TQuestDeclaration&) const = default;
};

// btn(location, …), btnl(location, …) or proc(location) with a literal location.
struct TRoomCall {
    int module = 0;
    int line = 0;                        // 0-based
    int from = -1;                       // the room it stands in (index into rooms), -1: above every room of its module
    std::string location;                // the literal's text
    int target = -1;                     // the room it names (index into rooms), -1: none
    std::size_t column = 0, length = 0;  // where the literal stands in its line, quotes included

    bool operator==(const TRoomCall&) const = default;
};

// include(name), cfile(name) or dfile(name) with a literal name.
struct TFileCall {
    int module = 0;
    int line = 0;                        // 0-based
    std::size_t column = 0, length = 0;  // where the literal stands in its line, quotes included
    std::string name;                    // the literal's text

    bool operator==(const TFileCall&) const = default;
};

struct TQuestWarning {
    int module = 0;
    int line = 0;      // 0-based
    std::string text;  // "Нет комнаты \"…\"", in the code page
    // What the warning is about in its line (the editor underlines it);
    // length 0: the line as a whole.
    std::size_t column = 0, length = 0;
};

struct TQuestIndex {
    std::vector<std::string> modules;             // module names, in the order given
    std::vector<TQuestDeclaration> declarations;  // rooms and functions, by module and line
    std::vector<int> rooms;                       // indices of the rooms among the declarations
    std::vector<TRoomCall> calls;                 // in module and line order
    std::vector<bool> reached;                    // per room: some call names it (or it is the quest's start)
    std::vector<TFileCall> fileCalls;             // in module and line order
    // One per call whose location names no room, then the quest checks'
    // (QuestChecks.h): by module and line.
    std::vector<TQuestWarning> warnings;

    // The room of that exact name (the first one), else the function with
    // that item text; nullptr when none.
    const TQuestDeclaration* FindDeclaration(std::string_view name) const;
    // "module:line: text", the line counted from 1.
    std::string WarningLine(const TQuestWarning& warning) const;
};

// The index of a project's modules, the main module first (its first room is
// where the quest starts, reached without a call), with the quest checks'
// warnings; `projectFiles`, the names of the project's modules and content
// files, lets the file names of include, cfile and dfile be checked too.
TQuestIndex BuildQuestIndex(const std::vector<TQuestModule>& modules,
                            const std::vector<std::string>* projectFiles = nullptr);

// What one module's lines declare and call, kept by a reader that refreshes
// often (the outline, on every pause in typing), so that a change rescans
// the lines it touched instead of the module. BuildQuestIndex is
// ScanModuleFacts of every module, then LinkQuestIndex.
struct TModuleFacts {
    std::vector<TQuestDeclaration> declarations;  // in line order; module 0
    std::vector<TRoomCall> calls;                 // in line order; module 0, from and target unset
    std::vector<TFileCall> fileCalls;             // in line order; module 0
    // Per line, and once more for the end: whether it starts inside a { }
    // comment (a call there is no call).
    std::vector<bool> brace{false};

    bool operator==(const TModuleFacts&) const = default;
};
// Line n of a module's text.
using TLineSource = std::function<std::string_view(std::size_t)>;
TModuleFacts ScanModuleFacts(const TStringList& lines);
// The facts brought up to date after the module's lines between the first
// `head` and the last `tail` were replaced: it has `count` lines now.
// Whether anything the index is made of changed (a line moved counts).
bool UpdateModuleFacts(TModuleFacts& facts, std::size_t head, std::size_t tail, std::size_t count,
                       const TLineSource& line);
// The index of modules by their names and facts (nullptr: a module with no
// text), in the order given.
// `projectFiles` as for BuildQuestIndex.
TQuestIndex LinkQuestIndex(std::vector<std::string> names, const std::vector<const TModuleFacts*>& facts,
                           const std::vector<std::string>* projectFiles = nullptr);

// Whether `name` contains `filter`, letters compared without regard to case
// (Latin and Cyrillic of the code page). An empty filter matches everything.
bool MatchesFilter(std::string_view name, std::string_view filter);

// The name a caret at `column` of `line` stands on: the text of a string
// literal it is inside, else the word around it (ASCII letters, digits, "_"
// and every character of the code page's upper half). Empty when none.
std::string NameAt(std::string_view line, std::size_t column);

// Lines of `lines` that contain `find` (letter case counts), each with the
// column of its first hit.
struct TLineHit {
    int line = 0;  // 0-based
    std::size_t column = 0;
};
std::vector<TLineHit> FindInLines(const TStringList& lines, std::string_view find);
