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

#include <functional>
#include <vector>

#include "editor/ModuleScan.h"

class TEditorWindow;
class TProjectList;

class TVocabulary : public TModuleScan {
public:
    TVocabulary(TSynGeneralSyn& keywords, TProjectList& list);

    // Rebuilds the lists: the base copies, then the declarations of the
    // current project's modules, the window's own text taken first into its
    // module entry. Does nothing while a scan is running.
    void RefreshVocabulary(TEditorWindow* window, const TStringList& baseitems, const TStringList& baseinserts,
                           const TStringList& basekeywords);

    // Runs `work` now, or, while a scan is running, from the event loop once
    // the scan is over.
    void AfterScan(std::function<void()> work);

private:
    void ScanFinished();

    TProjectList& list_;                          // open projects and their module texts
    std::vector<std::function<void()>> waiting_;  // AfterScan work held back by a running scan
};
