#include "editor/Vocabulary.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidgetItem>

#include <string>

#include "editor/EditorWindow.h"
#include "workspace/ProjectList.h"

TVocabulary::TVocabulary(TSynGeneralSyn& keywords, TProjectList& list) : TModuleScan(keywords), list_(list) {
    processMessages = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    sortTree = [this] {
        list_.SortTree();
        if (!Scanning()) ScanFinished();
    };
}

void TVocabulary::RefreshVocabulary(TEditorWindow* window, const TStringList& baseitems, const TStringList& baseinserts,
                                    const TStringList& basekeywords) {
    // A refresh inside a scan would replace module texts under the scan's feet.
    if (Scanning()) return;
    Assign(baseitems, baseinserts, basekeywords);
    if (window) {
        const int entry = window->ModuleEntry();
        if (entry >= 0) list_.memtexts[std::size_t(entry)].lines = window->editor->Lines();
    }
    const project* current = list_.Current();
    if (!current) return;

    // The file nodes in tree order, read before scanning: the order must not
    // change under the loop, and the tree is sorted once, at the end, not
    // after every module.
    std::vector<std::string> labels;
    for (QTreeWidgetItem* group : {current->mainnode, current->modulesnode}) {
        if (!group) continue;
        for (int i = 0; i < group->childCount(); ++i) labels.push_back(TProjectList::NodeLabel(group->child(i)));
    }
    const std::int32_t number = current->number;
    {
        TScanGuard guard(*this);
        for (const std::string& label : labels) {
            const int entry = list_.FindModuleText(label, number);
            if (entry >= 0) ScanLines(list_.memtexts[std::size_t(entry)].lines);
        }
    }
    list_.SortTree();
    ScanFinished();
}

void TVocabulary::AfterScan(std::function<void()> work) {
    if (!work) return;
    if (!Scanning()) return work();
    waiting_.push_back(std::move(work));
}

void TVocabulary::ScanFinished() {
    if (waiting_.empty()) return;
    // From the event loop: the handler that started the scan is still on the
    // stack and may use what the work would close or remove.
    for (auto& work : waiting_) QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
    waiting_.clear();
}
