#include "completion/Vocabulary.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

#include "editor/EditorWindow.h"
#include "workspace/Workspace.h"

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
    return std::equal(a, aEnd, b, bEnd, [](const TDeclaration& x, const TDeclaration& y) {
        return x.item == y.item && x.insert == y.insert;
    });
}

}  // namespace

TVocabulary::TVocabulary(TSynGeneralSyn& keywords, TWorkspace& workspace)
    : TModuleScan(keywords), workspace_(workspace) {
    processMessages = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    sortTree = [this] {
        workspace_.SortTree();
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

const TProjectItem* TVocabulary::TakeWindowText(TEditorWindow* window) {
    const TProjectItem* module = window->Module();
    if (!module) return nullptr;
    TModuleRecord& record = modules_[{module->name, window->Tag()}];
    record.used = true;
    window->TakeText();
    // The record was made from the module's text at its mark: what changed
    // since (this take, or a save's or a close question's before it) is
    // rescanned alone.
    const TTextMark& mark = module->marks[kVocabularyReader];
    const TStringList& lines = module->lines;
    const bool known = record.version != 0 && record.module == module && mark.set && mark.revision == record.revision &&
                       mark.lineCount == record.lineCount;
    if (known && module->revision == record.revision) return module;
    const std::size_t head = mark.head, tail = mark.tail;
    // A change of most of the text is read faster whole.
    const bool partial = known && head + tail <= lines.size() && lines.size() - head - tail <= lines.size() / 2 + 16;
    if (!partial) {
        ScanWhole(record, lines);
    } else {
        const std::size_t fresh = lines.size() - head - tail;
        linesRead_ += fresh;
        // The rows of the untouched lines stay; those of the lines between go.
        auto byLine = [](const TDeclaration& d, std::size_t line) { return d.line < line; };
        auto& rows = record.rows;
        const auto from = std::lower_bound(rows.begin(), rows.end(), head, byLine);
        const auto to = std::lower_bound(from, rows.end(), record.lineCount - tail, byLine);
        const std::size_t at = std::size_t(from - rows.begin()), gone = std::size_t(to - from);
        TDeclarations found;
        CollectDeclarations(lines, head, head + fresh, found);
        const bool same = SameRows(from, to, found.begin(), found.end());
        for (auto it = to; it != rows.end(); ++it) it->line = it->line - record.lineCount + lines.size();
        // The found rows take the places of the gone ones; what follows moves
        // at most once (a big module has tens of thousands of rows).
        const std::size_t common = std::min(gone, found.size());
        std::move(found.begin(), found.begin() + std::ptrdiff_t(common), rows.begin() + std::ptrdiff_t(at));
        if (found.size() > gone)
            rows.insert(rows.begin() + std::ptrdiff_t(at + common),
                        std::make_move_iterator(found.begin() + std::ptrdiff_t(common)),
                        std::make_move_iterator(found.end()));
        else
            rows.erase(rows.begin() + std::ptrdiff_t(at + common), rows.begin() + std::ptrdiff_t(at + gone));
        record.lineCount = lines.size();
        if (!same) record.version = nextVersion_++;
    }
    workspace_.MarkText(*module);
    record.hashed = false;
    record.module = module;
    record.revision = module->revision;
    return module;
}

void TVocabulary::RefreshVocabulary(TEditorWindow* window, const TStringList& baseitems, const TStringList& baseinserts,
                                    const TStringList& basekeywords) {
    // A refresh inside a scan would replace module texts under the scan's feet.
    if (Scanning()) return;
    linesRead_ = 0;
    for (auto& [key, record] : modules_) record.used = false;
    const TProjectItem* windowModule = window ? TakeWindowText(window) : nullptr;
    const TProject* current = workspace_.Current();
    const std::int32_t number = current ? current->number : 0;

    // The records of the modules in tree order, read before scanning: the
    // order must not change under the loop, and the tree is sorted once, at
    // the end, not after every module.
    std::vector<TModuleRecord*> plan;
    if (current) {
        const std::vector<const TProjectItem*> order = current->Modules();
        TScanGuard guard(*this);
        for (const TProjectItem* module : order) {
            TModuleRecord& record = modules_[{module->name, number}];
            if (module != windowModule) {
                const std::uint64_t hash = HashLines(module->lines);
                if (!record.hashed || record.textHash != hash || record.lineCount != module->lines.size() ||
                    record.version == 0) {
                    ScanWhole(record, module->lines);
                    record.textHash = hash;
                    record.hashed = true;
                    record.module = nullptr;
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
    workspace_.SortTree();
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
