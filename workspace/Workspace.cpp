/*
 * Holds the open projects, their files and module texts, and tells every registered listener of
 * each change made through its setters. projects_ owns each project, while treeOrder_ keeps raw
 * pointers to the same projects in tree order; AddProject and RemoveProject update both together.
 * Adding, renaming or retitling clears inOrder_, and SortTree restores the order by CompareLabels.
 * A TSortAtEnd object can hold that sort back until it ends. Every text change takes the next
 * value of lastRevision_, so a revision names one state of one text for the whole run.
 */
#include "workspace/Workspace.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "platform/CodePage.h"

namespace {

// Alphabetical weight of a byte: letters of either case weigh the same,
// Latin before Cyrillic, Ё right after Е, everything else before letters.
int Weight(unsigned char b) {
    // ASCII lowercase is folded to uppercase first, so 'b' and 'B' both weigh 0x101.
    if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
    if (b >= 'A' && b <= 'Z') return 0x100 + (b - 'A');
    // Е (k = 5) weighs 0x20A and Ж (k = 6) weighs 0x20E, because letters after Е are pushed up by
    // 2; Ё at 0x20B falls between them.
    if (b == 0xA8 || b == 0xB8) return 0x200 + 2 * 5 + 1;  // Ё, ё
    // The lowercase upper half, 0xE0 to 0xFF, folds onto 0xC0 to 0xDF, so both cases of a Cyrillic
    // letter get the same k.
    if (b >= 0xE0) b = static_cast<unsigned char>(b - 0x20);
    if (b >= 0xC0) {
        int k = b - 0xC0;
        return 0x200 + 2 * k + (k > 5 ? 2 : 0);
    }
    // Any other byte keeps its value, below 0x100, so digits and punctuation sort before every
    // letter.
    return b;
}

bool LabelLess(std::string_view a, std::string_view b) { return CompareLabels(a, b) < 0; }

template <class It, class Key>
bool Sorted(It first, It last, Key key) {
    // Callers test this first, so that they sort and tell Reordered only when the order is
    // actually wrong.
    return std::is_sorted(first, last, [&](const auto& a, const auto& b) { return LabelLess(key(a), key(b)); });
}

template <class It, class Key>
void SortBy(It first, It last, Key key) {
    // A stable sort keeps items with identical labels in their present order, so a sort never
    // reshuffles them.
    std::stable_sort(first, last, [&](const auto& a, const auto& b) { return LabelLess(key(a), key(b)); });
}

// Whether the file is one of the project's, by address alone.
bool Holds(const TProject& p, const TProjectItem& file) {
    // The item is compared by address only and never read, so a reference to a file the project no
    // longer holds is simply not found.
    for (const auto& group : p.groups)
        for (const auto& item : group)
            if (item.get() == &file) return true;
    return false;
}

std::string_view ItemName(const std::unique_ptr<TProjectItem>& item) { return item->name; }
std::string_view ProjectTitle(const TProject* p) { return p->title; }

}  // namespace

// Weights decide first, then length, then raw bytes. "ab" against "ABC": equal weights over two
// bytes, so the shorter "ab" comes first. "ABC" against "abc": equal weights and lengths, so the
// byte compare puts "ABC" first (0x41 < 0x61). The result is 0 only for identical strings.
int CompareLabels(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int wa = Weight(static_cast<unsigned char>(a[i])), wb = Weight(static_cast<unsigned char>(b[i]));
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string GroupLabel(TGroup group) {
    switch (group) {
        case TGroup::Main:
            return Cp("Главный"_cp);
        case TGroup::Modules:
            return Cp("Модули"_cp);
        case TGroup::Content:
            return Cp("Контент"_cp);
    }
    // Reached only for a value outside the three enumerators; it gives an empty label.
    return {};
}

const TProjectItem* TProject::File(std::string_view name) const {
    for (const auto& group : groups)
        for (const auto& item : group)
            if (item->name == name) return item.get();
    return nullptr;
}

// Content files are skipped even when one has the asked name.
const TProjectItem* TProject::Module(std::string_view name) const {
    for (TGroup g : {TGroup::Main, TGroup::Modules})
        for (const auto& item : groups[std::size_t(g)])
            if (item->name == name) return item.get();
    return nullptr;
}

std::vector<const TProjectItem*> TProject::Modules() const {
    std::vector<const TProjectItem*> out;
    // Following groupOrder makes the list match what the tree shows.
    for (TGroup g : groupOrder) {
        if (g == TGroup::Content) continue;
        for (const auto& item : groups[std::size_t(g)]) out.push_back(item.get());
    }
    return out;
}

TWorkspace::TWorkspace() = default;
TWorkspace::~TWorkspace() = default;

void TWorkspace::AddListener(TWorkspaceListener* listener) { listeners_.push_back(listener); }

void TWorkspace::RemoveListener(TWorkspaceListener* listener) { std::erase(listeners_, listener); }

template <class F>
void TWorkspace::Tell(F&& f) {
    // A listener may go while it is told (a window closed by a view): a copy.
    const std::vector<TWorkspaceListener*> listeners = listeners_;
    // Each listener is checked against the live list before it is called, so one removed during
    // the round is not called. One added during the round waits for the next change.
    for (TWorkspaceListener* l : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
}

const TProject* TWorkspace::Find(std::int32_t number) const {
    // The ones asked for are most often the newest (reading a project,
    // restoring thousands): from the end. A 0 stands for no project.
    if (number == 0) return nullptr;
    for (std::size_t i = projects_.size(); i-- > 0;)
        if (projects_[i]->number == number) return projects_[i].get();
    return nullptr;
}

TProject* TWorkspace::Mutable(std::int32_t number) { return const_cast<TProject*>(Find(number)); }

const TProject* TWorkspace::FindByTitle(std::string_view title) const {
    for (const auto& p : projects_)
        if (p->title == title) return p.get();
    return nullptr;
}

// An exact string match is tried first. Only then does the filesystem compare paths, which costs
// I/O. With the error_code overload, an error such as a missing file yields false, not an
// exception.
const TProject* TWorkspace::FindByFile(const std::string& path) const {
    if (path.empty()) return nullptr;
    for (const auto& p : projects_)
        if (p->filename == path) return p.get();
    std::error_code ec;
    for (const auto& p : projects_)
        if (!p->filename.empty() && std::filesystem::equivalent(p->filename, path, ec)) return p.get();
    return nullptr;
}

// With numbers 3 and 7 the result is 8. If the largest is INT32_MAX and the others are 1, 2 and 4,
// the scan counts next up to 3 and stops at 4, giving 3. Zero and negative numbers are never taken
// into account.
std::int32_t TWorkspace::NextProjectNumber() const {
    std::int32_t largest = 0;
    for (const auto& p : projects_)
        if (p->number > largest) largest = p->number;
    if (largest < INT32_MAX) return largest + 1;
    // A number restored from a state file may leave no room above it: the
    // smallest positive number no project has.
    std::vector<std::int32_t> taken;
    for (const auto& p : projects_)
        if (p->number > 0) taken.push_back(p->number);
    std::sort(taken.begin(), taken.end());
    std::int32_t next = 1;
    for (std::int32_t n : taken) {
        if (n > next) break;
        if (n == next) ++next;
    }
    return next;
}

// The returned reference stays valid until RemoveProject, because the unique_ptr keeps the
// project's address fixed while projects_ grows. Listeners are told only after both vectors hold
// the project.
const TProject& TWorkspace::AddProject(const TProjectInfo& info) {
    auto p = std::make_unique<TProject>();
    p->number = info.number != 0 ? info.number : NextProjectNumber();
    p->dir = info.dir;
    p->filename = info.filename;
    p->title = info.title;
    p->author = info.author;
    p->created = info.created;
    TProject& added = *p;
    projects_.push_back(std::move(p));
    treeOrder_.push_back(&added);
    inOrder_ = false;
    Tell([&](TWorkspaceListener& l) { l.ProjectAdded(added); });
    return added;
}

// Listeners first hear that the current project is gone, then ProjectRemoving while the project
// still exists. The pointer leaves treeOrder_ before projects_ destroys the project, so treeOrder_
// never holds a dangling pointer.
void TWorkspace::RemoveProject(std::int32_t number) {
    TProject* p = Mutable(number);
    if (!p) return;
    if (current_ == number) {
        current_ = 0;
        Tell([&](TWorkspaceListener& l) { l.CurrentChanged(p, nullptr); });
    }
    Tell([&](TWorkspaceListener& l) { l.ProjectRemoving(*p); });
    std::erase(treeOrder_, p);
    std::erase_if(projects_, [p](const std::unique_ptr<TProject>& q) { return q.get() == p; });
}

void TWorkspace::Reserve(std::size_t projects) {
    projects_.reserve(projects_.size() + projects);
    treeOrder_.reserve(treeOrder_.size() + projects);
}

void TWorkspace::SetModified(std::int32_t number, bool modified) {
    if (TProject* p = Mutable(number)) p->modified = modified;
}

void TWorkspace::SetFileName(std::int32_t number, const std::string& filename) {
    if (TProject* p = Mutable(number)) p->filename = filename;
}

// After this, every file's savedName is its current name, except files in leftOut, which get an
// empty name meaning not listed in the project file.
void TWorkspace::SetProjectDisk(std::int32_t number, TFileStamp stamp, std::uint64_t listed,
                                const std::set<const TProjectItem*>& leftOut) {
    TProject* p = Mutable(number);
    if (!p) return;
    p->disk = std::move(stamp);
    p->listed = listed;
    for (auto& group : p->groups)
        for (auto& item : group) item->savedName = leftOut.count(item.get()) ? std::string() : item->name;
}

void TWorkspace::SetCurrentNode(std::int32_t number, std::string_view node) {
    if (TProject* p = Mutable(number)) p->node = std::string(node);
}

void TWorkspace::SetTitle(std::int32_t number, std::string_view title) {
    TProject* p = Mutable(number);
    if (!p || p->title == title) return;
    p->title = std::string(title);
    inOrder_ = false;
    Tell([&](TWorkspaceListener& l) { l.ProjectRetitled(*p); });
}

void TWorkspace::SetAuthor(std::int32_t number, std::string_view author) {
    if (TProject* p = Mutable(number)) p->author = std::string(author);
}

void TWorkspace::SetExpanded(std::int32_t number, TBranch branch, bool expanded) {
    TProject* p = Mutable(number);
    // Setting the same state again tells no one.
    if (!p || p->expanded[std::size_t(branch)] == expanded) return;
    p->expanded[std::size_t(branch)] = expanded;
    Tell([&](TWorkspaceListener& l) { l.ExpandedChanged(*p, branch); });
}

void TWorkspace::SetCurrent(std::int32_t number) {
    // Both projects are looked up by number, so either can be nullptr when no project has that
    // number.
    const TProject* before = Find(current_);
    current_ = number;
    const TProject* now = Find(number);
    Tell([&](TWorkspaceListener& l) { l.CurrentChanged(before, now); });
}

const TProjectItem* TWorkspace::AddFile(std::int32_t number, TGroup group, std::string_view name, TStringList lines) {
    TProject* p = Mutable(number);
    if (!p) return nullptr;
    auto item = std::make_unique<TProjectItem>();
    item->name = std::string(name);
    item->group = group;
    item->lines = std::move(lines);
    // Pre-increment means the first revision is 1, so a diskRevision of 0 never matches a real
    // text.
    item->revision = ++lastRevision_;
    TProjectItem& added = *item;
    // The file goes at the end of its group; only a later sort puts it in place.
    p->groups[std::size_t(group)].push_back(std::move(item));
    inOrder_ = false;
    Tell([&](TWorkspaceListener& l) { l.FileAdded(*p, added); });
    return &added;
}

void TWorkspace::RenameFile(std::int32_t number, const TProjectItem& file, std::string_view name) {
    TProject* p = Mutable(number);
    if (!p || !Holds(*p, file)) return;
    // The cast is sound because every item is created non-const by AddFile and owned by the
    // workspace.
    auto& item = const_cast<TProjectItem&>(file);
    item.name = std::string(name);
    inOrder_ = false;
    Tell([&](TWorkspaceListener& l) { l.FileRenamed(*p, item); });
}

void TWorkspace::RemoveFile(std::int32_t number, const TProjectItem& file) {
    TProject* p = Mutable(number);
    if (!p) return;
    // Looked for by address alone: a file removed already (a stale
    // reference from a view) is not read.
    for (auto& group : p->groups) {
        auto it = std::find_if(group.begin(), group.end(), [&](const auto& item) { return item.get() == &file; });
        if (it == group.end()) continue;
        // Listeners are told while the item still exists, and it is erased right after; the method
        // returns at the first group that held it.
        Tell([&](TWorkspaceListener& l) { l.FileRemoving(*p, file); });
        group.erase(it);
        return;
    }
}

const TProjectItem* TWorkspace::FindModule(std::int32_t number, std::string_view name) const {
    const TProject* p = Find(number);
    return p ? p->Module(name) : nullptr;
}

void TWorkspace::SetDisk(const TProjectItem& file, TFileStamp stamp, bool holdsText) {
    auto& item = const_cast<TProjectItem&>(file);
    item.disk = std::move(stamp);
    // Zero never equals a revision, so with holdsText false HoldsDiskText becomes false while the
    // stamp is still recorded.
    item.diskRevision = holdsText ? item.revision : 0;
}

void TWorkspace::SettleDisk(const TProjectItem& file, TFileStamp stamp) {
    const_cast<TProjectItem&>(file).disk = std::move(stamp);
}

void TWorkspace::SetNotReadAgain(const TProjectItem& file, TFileStamp stamp) {
    const_cast<TProjectItem&>(file).notReadAgain = std::move(stamp);
}

void TWorkspace::SetMissing(std::int32_t number, const TProjectItem& file, std::string reason) {
    TProject* p = Mutable(number);
    auto& item = const_cast<TProjectItem&>(file);
    // No listener is told when the reason is unchanged.
    if (!p || item.missing == reason) return;
    item.missing = std::move(reason);
    Tell([&](TWorkspaceListener& l) { l.FileMissingChanged(*p, item); });
}

void TWorkspace::SetText(const TProjectItem& module, TStringList lines) {
    auto& item = const_cast<TProjectItem&>(module);
    item.lines = std::move(lines);
    item.revision = ++lastRevision_;
    // Zero head and tail means no line counts as untouched, so each reader rescans the whole text.
    for (TTextMark& mark : item.marks) mark.head = mark.tail = 0;
}

void TWorkspace::SpliceText(const TProjectItem& module, std::size_t at, std::size_t count, TStringList by) {
    auto& item = const_cast<TProjectItem&>(module);
    auto& lines = item.lines;
    at = std::min(at, lines.size());
    count = std::min(count, lines.size() - at);
    for (TTextMark& mark : item.marks) {
        mark.head = std::min(mark.head, at);
        mark.tail = std::min(mark.tail, lines.size() - at - count);
    }
    // Moves what follows once: the common part is assigned in place.
    const std::size_t common = std::min(count, by.size());
    std::move(by.begin(), by.begin() + std::ptrdiff_t(common), lines.begin() + std::ptrdiff_t(at));
    if (by.size() > count)
        lines.insert(lines.begin() + std::ptrdiff_t(at + common),
                     std::make_move_iterator(by.begin() + std::ptrdiff_t(common)), std::make_move_iterator(by.end()));
    else
        lines.erase(lines.begin() + std::ptrdiff_t(at + common), lines.begin() + std::ptrdiff_t(at + count));
    item.revision = ++lastRevision_;
}

void TWorkspace::MarkText(const TProjectItem& module, TMarkReader reader) {
    auto& item = const_cast<TProjectItem&>(module);
    // Head and tail are both the full line count, so every line counts as untouched at this
    // revision.
    item.marks[reader] = {true, item.revision, item.lines.size(), item.lines.size(), item.lines.size()};
}

void TWorkspace::SortTree() {
    // While a TSortAtEnd is alive, the request is only recorded; the last TSortAtEnd to end runs
    // it.
    if (sortHeld_ > 0) {
        sortDue_ = true;
        return;
    }
    // inOrder_ lets repeated calls skip every check when nothing was added, renamed or retitled.
    if (inOrder_) return;
    bool changed = false;
    if (!Sorted(treeOrder_.begin(), treeOrder_.end(), ProjectTitle)) {
        SortBy(treeOrder_.begin(), treeOrder_.end(), ProjectTitle);
        changed = true;
    }
    for (auto& p : projects_) {
        auto label = [](TGroup g) { return GroupLabel(g); };
        if (!Sorted(p->groupOrder.begin(), p->groupOrder.end(), label)) {
            SortBy(p->groupOrder.begin(), p->groupOrder.end(), label);
            changed = true;
        }
        for (auto& group : p->groups)
            if (!Sorted(group.begin(), group.end(), ItemName)) {
                SortBy(group.begin(), group.end(), ItemName);
                changed = true;
            }
    }
    inOrder_ = true;
    // Listeners hear of the new order once, however many levels changed.
    if (changed) Tell([](TWorkspaceListener& l) { l.Reordered(); });
}

void TWorkspace::SortProjects() {
    // inOrder_ is left alone here, so a later SortTree still checks every level.
    if (Sorted(treeOrder_.begin(), treeOrder_.end(), ProjectTitle)) return;
    SortBy(treeOrder_.begin(), treeOrder_.end(), ProjectTitle);
    Tell([](TWorkspaceListener& l) { l.Reordered(); });
}

void TWorkspace::SortGroup(std::int32_t number, TGroup group) {
    TProject* p = Mutable(number);
    if (!p) return;
    auto& items = p->groups[std::size_t(group)];
    if (Sorted(items.begin(), items.end(), ItemName)) return;
    SortBy(items.begin(), items.end(), ItemName);
    Tell([](TWorkspaceListener& l) { l.Reordered(); });
}

TWorkspace::TSortAtEnd::TSortAtEnd(TWorkspace& workspace) : workspace_(workspace) { ++workspace_.sortHeld_; }

TWorkspace::TSortAtEnd::~TSortAtEnd() {
    // Only the object that brings the count to zero sorts, and only if a sort was asked for
    // meanwhile.
    if (--workspace_.sortHeld_ > 0 || !workspace_.sortDue_) return;
    workspace_.sortDue_ = false;
    workspace_.SortTree();
}

void TWorkspace::NoteRecent(const std::string& file) {
    if (file.empty()) return;
    // Removing the file first means a file noted again moves to the front rather than appearing
    // twice. The list is then cut to kRecentProjects.
    ForgetRecent(file);
    recent_.insert(recent_.begin(), file);
    if (recent_.size() > kRecentProjects) recent_.resize(kRecentProjects);
}

void TWorkspace::ForgetRecent(const std::string& file) { std::erase(recent_, file); }
