#include "completion/Vocabulary.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidgetItem>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

#include "editor/EditorWindow.h"
#include "workspace/ProjectList.h"

namespace {

// Tells texts apart: a module whose hash is unchanged is taken as unchanged.
std::uint64_t HashLines(const TStringList& lines) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ lines.size();
    for (const std::string& line : lines) {
        h ^= std::hash<std::string_view>{}(line) + line.size();
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    return h;
}

bool SameRows(TDeclarations::const_iterator a, TDeclarations::const_iterator aEnd, TDeclarations::const_iterator b,
              TDeclarations::const_iterator bEnd) {
    return std::equal(a, aEnd, b, bEnd,
                      [](const TDeclaration& x, const TDeclaration& y) { return x.item == y.item && x.insert == y.insert; });
}

// Replaces [at, at + count) of `v` by `by`, moving what follows once.
template <class T>
void Splice(std::vector<T>& v, std::size_t at, std::size_t count, std::vector<T>&& by) {
    const std::size_t common = std::min(count, by.size());
    std::move(by.begin(), by.begin() + std::ptrdiff_t(common), v.begin() + std::ptrdiff_t(at));
    if (by.size() > count)
        v.insert(v.begin() + std::ptrdiff_t(at + common), std::make_move_iterator(by.begin() + std::ptrdiff_t(common)),
                 std::make_move_iterator(by.end()));
    else
        v.erase(v.begin() + std::ptrdiff_t(at + common), v.begin() + std::ptrdiff_t(at + count));
}

}  // namespace

TVocabulary::TVocabulary(TSynGeneralSyn& keywords, TProjectList& list) : TModuleScan(keywords), list_(list) {
    processMessages = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    sortTree = [this] {
        list_.SortTree();
        if (!Scanning()) ScanFinished();
    };
}

void TVocabulary::Versioned(TModuleRecord& record, const TDeclarations& before) {
    if (record.version == 0 || !SameRows(before.begin(), before.end(), record.rows.begin(), record.rows.end()))
        record.version = nextVersion_++;
}

void TVocabulary::ScanWhole(TModuleRecord& record, const TStringList& lines) {
    TDeclarations before = std::move(record.rows);
    record.rows.clear();
    CollectDeclarations(lines, 0, lines.size(), record.rows);
    record.lineCount = lines.size();
    linesRead_ += lines.size();
    Versioned(record, before);
}

void TVocabulary::TakeWindowText(TEditorWindow* window, int entry) {
    memtext& module = list_.memtexts[std::size_t(entry)];
    TChangedLines& changes = *window->changes;
    TSynEdit& editor = *window->editor;
    TModuleRecord& record = modules_[{module.name, module.number}];
    record.used = true;
    const bool own = !changes.Whole() && record.version != 0 && record.taker == &changes &&
                     record.version == changes.takenAs;
    if (own && changes.Clean()) return;  // the entry holds the editor's text already

    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const std::size_t count = std::size_t(editor.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    const std::size_t head = changes.Head(), tail = changes.Tail();
    // An empty editor has one line but no module line; a change of most of
    // the text is read faster whole.
    const bool partial = own && length > 0 && !module.lines.empty() && head + tail <= count &&
                         head + tail <= module.lines.size() && head + tail <= record.lineCount &&
                         count - head - tail <= count / 2 + 16;
    if (!partial) {
        module.lines = editor.Lines();
        ScanWhole(record, module.lines);
    } else {
        const std::size_t fresh = count - head - tail;
        Splice(module.lines, head, module.lines.size() - head - tail, editor.Lines(long(head), long(fresh)));
        linesRead_ += fresh;
        // The rows of the untouched lines stay; those of the lines between go.
        auto byLine = [](const TDeclaration& d, std::size_t line) { return d.line < line; };
        auto& rows = record.rows;
        const auto from = std::lower_bound(rows.begin(), rows.end(), head, byLine);
        const auto to = std::lower_bound(from, rows.end(), record.lineCount - tail, byLine);
        const std::size_t at = std::size_t(from - rows.begin()), gone = std::size_t(to - from);
        TDeclarations found;
        CollectDeclarations(module.lines, head, head + fresh, found);
        const bool same = SameRows(from, to, found.begin(), found.end());
        for (auto it = to; it != rows.end(); ++it) it->line = it->line - record.lineCount + module.lines.size();
        Splice(rows, at, gone, std::move(found));
        record.lineCount = module.lines.size();
        if (!same) record.version = nextVersion_++;
    }
    record.hashed = false;
    record.taker = &changes;
    changes.Taken();
    changes.takenAs = record.version;
}

void TVocabulary::RefreshVocabulary(TEditorWindow* window, const TStringList& baseitems, const TStringList& baseinserts,
                                    const TStringList& basekeywords) {
    // A refresh inside a scan would replace module texts under the scan's feet.
    if (Scanning()) return;
    linesRead_ = 0;
    for (auto& [key, record] : modules_) record.used = false;
    int windowEntry = -1;
    if (window) {
        windowEntry = window->ModuleEntry();
        if (windowEntry >= 0) TakeWindowText(window, windowEntry);
    }
    const project* current = list_.Current();
    const std::int32_t number = current ? current->number : 0;

    // The records of the file nodes in tree order, read before scanning: the
    // order must not change under the loop, and the tree is sorted once, at
    // the end, not after every module.
    std::vector<TModuleRecord*> plan;
    if (current) {
        std::unordered_map<std::string_view, std::size_t> entries;  // the first entry of each name (FindModuleText)
        for (std::size_t i = 0; i < list_.memtexts.size(); ++i)
            if (list_.memtexts[i].number == number) entries.emplace(list_.memtexts[i].name, i);
        std::vector<std::size_t> order;
        for (QTreeWidgetItem* group : {current->mainnode, current->modulesnode}) {
            if (!group) continue;
            for (int i = 0; i < group->childCount(); ++i) {
                const auto found = entries.find(TProjectList::NodeLabel(group->child(i)));
                if (found != entries.end()) order.push_back(found->second);
            }
        }
        TScanGuard guard(*this);
        for (std::size_t entry : order) {
            const memtext& module = list_.memtexts[entry];
            TModuleRecord& record = modules_[{module.name, number}];
            if (int(entry) != windowEntry) {
                const std::uint64_t hash = HashLines(module.lines);
                if (!record.hashed || record.textHash != hash || record.lineCount != module.lines.size() ||
                    record.version == 0) {
                    ScanWhole(record, module.lines);
                    record.textHash = hash;
                    record.hashed = true;
                    record.taker = nullptr;
                }
            }
            record.used = true;
            plan.push_back(&record);
        }
    }

    // The lists again only when what they are made of changed.
    std::vector<std::uint64_t> from;
    from.reserve(plan.size());
    for (const TModuleRecord* record : plan) from.push_back(record->version);
    const bool same = builtProject_ == number && from == builtFrom_ && Revision() == builtRevision_ &&
                      Keywords().KeywordsFingerprint() == builtKeywords_ &&
                      Keywords().Keywords().size() == builtKeywordCount_ && baseitems == builtBaseItems_ &&
                      baseinserts == builtBaseInserts_ && basekeywords == builtBaseKeywords_;
    if (!same) {
        Assign(baseitems, baseinserts, basekeywords);
        for (const TModuleRecord* record : plan)
            for (const TDeclaration& row : record->rows) AddEntry(row.item, row.insert);
        builtProject_ = number;
        builtFrom_ = std::move(from);
        builtRevision_ = Revision();
        builtKeywords_ = Keywords().KeywordsFingerprint();
        builtKeywordCount_ = Keywords().Keywords().size();
        if (builtBaseItems_ != baseitems) builtBaseItems_ = baseitems;
        if (builtBaseInserts_ != baseinserts) builtBaseInserts_ = baseinserts;
        if (builtBaseKeywords_ != basekeywords) builtBaseKeywords_ = basekeywords;
    }
    std::erase_if(modules_, [](const auto& entry) { return !entry.second.used; });
    if (!current) return;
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
