#pragma once
// TVocabulary: the completion vocabulary as the main window holds it, joined
// to the open projects (the tree is sorted after every scan, the refresh
// scans the current project's modules) and to Qt (waiting window messages run
// during a scan).
//
// While a scan lets messages run, only events that are not user input are
// handled (QEventLoop::ExcludeUserInputEvents): keys, clicks and menu
// commands wait until the scan is over, so no command can change the lists or
// the project being scanned. What still arrives (a close request of the main
// window from the window manager, timers) must look at Scanning() and leave
// the lists and projects alone, or hand its work to AfterScan().
//
// The refresh on Enter gives the lists a full rescan would give, but keeps
// what each module of the current project declared from the last refresh:
// the window's module is taken and rescanned only where its editor changed,
// another module only when its text is no longer the one scanned, and the
// lists are rebuilt only when a declaration, the tree's order or the lists
// themselves changed meanwhile.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "completion/ModuleScan.h"

class TEditorWindow;
class TWorkspace;
struct TProjectItem;

class TVocabulary : public TModuleScan {
public:
    TVocabulary(TSynGeneralSyn& keywords, TWorkspace& workspace);

    // Rebuilds the lists: the base copies, then the declarations of the
    // current project's modules, the window's own text taken first into its
    // module. Does nothing while a scan is running.
    void RefreshVocabulary(TEditorWindow* window, const TStringList& baseitems, const TStringList& baseinserts,
                           const TStringList& basekeywords);

    // Runs `work` now, or, while a scan is running, from the event loop once
    // the scan is over.
    void AfterScan(std::function<void()> work);

    // Module lines the last refresh read (taken from an editor or scanned).
    std::size_t LinesRead() const { return linesRead_; }

private:
    // What the last refresh found in one module of the current project.
    struct TModuleRecord {
        TDeclarations rows;                    // its declarations, in line order
        std::size_t lineCount = 0;             // lines of the text they were found in
        std::uint64_t textHash = 0;            // that text's hash, when hashed
        bool hashed = false;                   // false: the text came from its window, which vouches for it
        std::uint64_t version = 0;             // changes when the rows change; never 0
        const TProjectItem* module = nullptr;  // the module whose text a window gave it; nullptr: hashed
        std::uint64_t revision = 0;            // that module's revision then
        bool used = false;                     // found by the refresh under way
    };
    using TModuleKey = std::pair<std::string, std::int32_t>;  // module name, project number

    void ScanFinished();
    // Has the window give its text to its module and brings the module's
    // record up to date: the changed lines alone when the record was made
    // from the module's text as it stood. The module; nullptr.
    const TProjectItem* TakeWindowText(TEditorWindow* window);
    // Rescans a module's whole text into its record.
    void ScanWhole(TModuleRecord& record, const TStringList& lines);
    // A new version for rows that differ from `before`.
    void Versioned(TModuleRecord& record, const TDeclarations& before);

    TWorkspace& workspace_;                       // open projects and their module texts
    std::vector<std::function<void()>> waiting_;  // AfterScan work held back by a running scan

    std::map<TModuleKey, TModuleRecord> modules_;  // records of the current project's modules
    std::int32_t recordsProject_ = 0;              // the project the records belong to
    std::uint64_t nextVersion_ = 1;                // next record version to hand out
    // What the lists were last built from: the project, each scanned module's
    // version in order, the lists' revision and keywords after the build.
    std::int32_t builtProject_ = -1;
    std::vector<std::uint64_t> builtFrom_;
    std::uint64_t builtRevision_ = 0;
    std::uint64_t builtKeywords_ = 0;
    std::size_t builtKeywordCount_ = 0;
    TStringList builtBaseItems_, builtBaseInserts_, builtBaseKeywords_;  // the base copies they began with
    std::size_t linesRead_ = 0;                                          // see LinesRead()
};
