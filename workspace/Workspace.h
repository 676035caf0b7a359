#pragma once
// TWorkspace: the open projects, the files each project file lists, and the
// text of every module as the program last took it from its editor window or
// read it from disk. It is the one owner of the user's text in memory: the
// project tree, the editor windows, the panels and the state file are its
// views and clients, and change it only through the operations below, which
// tell every listener what changed.
//
// Plain C++: no widget, no Qt; the commands and the project and state file
// readers and writers work on it alone.

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/StringList.h"

// The three groups of a project's files, as the tree shows them.
enum class TGroup { Main = 0, Modules = 1, Content = 2 };

// The nodes of a project's branch whose expansion the state file records.
enum class TBranch { Root = 0, Main = 1, Modules = 2, Content = 3 };

// Which lines of a module's text changed since someone who reads it line by
// line (the vocabulary's scan) last marked it: the lines at the start and at
// the end that no change has touched since.
struct TTextMark {
    bool set = false;            // marked at all
    std::uint64_t revision = 0;  // the text's revision when marked
    std::size_t lineCount = 0;   // its line count then
    std::size_t head = 0;        // lines at the start untouched since
    std::size_t tail = 0;        // lines at the end untouched since
};

// The readers of module texts that keep what they found between readings
// and rescan only what changed; each has a mark of its own.
enum TMarkReader : std::size_t { kVocabularyReader = 0, kQuestReader = 1, kTextReaders = 2 };

// One file of a project, as its project file lists it.
struct TProjectItem {
    std::string name;  // relative file name as the project file stores it (code page); the tree label
    TGroup group = TGroup::Main;
    TStringList lines;                          // a module's text, one string per line; content files have none
    std::uint64_t revision = 0;                 // changes with every change of `lines`; unique in the run
    std::array<TTextMark, kTextReaders> marks;  // by reader: what changed since its MarkText
    // The file as this program last read or wrote it, and the revision of
    // the text that it held then: a save writes only what differs, and
    // never replaces what someone else wrote meanwhile unasked.
    TFileStamp disk;
    std::uint64_t diskRevision = 0;
    // Why the module's file could not be read when the project was opened
    // (it is kept in the project file but never written); empty: it was.
    std::string missing;
    // A version of the file the user chose not to read again (it was no
    // Windows-1251 text): not asked about twice.
    TFileStamp notReadAgain;
    // The name the project file on disk lists it under (code page), which a
    // rename does not change until the next save; empty: not listed there.
    std::string savedName;
    // Whether `lines` is what the file held when last read or written.
    bool HoldsDiskText() const { return disk.known && revision == diskRevision; }
};

// One open project.
struct TProject {
    bool modified = false;    // changes not yet written to the project file
    std::int32_t number = 0;  // unique among open projects; tag of its editor windows
    std::string dir;          // project folder (host path)
    std::string node;         // module whose editor window was last opened or activated; empty: none
    std::string filename;     // project file (host path); empty until the first save
    std::string title;        // title, also the root node's label
    std::string author;       // author's name
    std::string created;      // creation date in the short date format of its day
    // The files of each group (indexed by TGroup), in the order the tree shows them.
    std::array<std::vector<std::unique_ptr<TProjectItem>>, 3> groups;
    // The groups in the order the tree shows them under the root.
    std::array<TGroup, 3> groupOrder{TGroup::Main, TGroup::Modules, TGroup::Content};
    std::array<bool, 4> expanded{};  // by TBranch: what the user left expanded
    TFileStamp disk;                 // the project file as last read or written
    std::uint64_t listed = 0;        // a hash of its lines (ProjectFileLines) then, in any order

    // The module or content file of that name in any group; nullptr.
    const TProjectItem* File(std::string_view name) const;
    // The module of that name (main group or modules); nullptr.
    const TProjectItem* Module(std::string_view name) const;
    // The main module and the other modules, in the order the tree shows them.
    std::vector<const TProjectItem*> Modules() const;
};

// What a new project starts with.
struct TProjectInfo {
    std::int32_t number = 0;  // 0: the next free number
    std::string dir, filename, title, author, created;
};

// The fixed labels of the group nodes, in the code page.
std::string GroupLabel(TGroup group);  // "Главный", "Модули", "Контент"

// Alphabetical order of tree labels (code page): negative, 0 or positive.
// Letters of either case weigh the same, Latin before Cyrillic, Ё right after
// Е; case only breaks ties, so the order never depends on the system's locale.
int CompareLabels(std::string_view a, std::string_view b);

// What a view or client of the workspace is told. Removals are told before
// the thing goes, everything else after it happened.
class TWorkspaceListener {
public:
    virtual ~TWorkspaceListener() = default;
    virtual void ProjectAdded(const TProject&) {}
    virtual void ProjectRemoving(const TProject&) {}
    virtual void ProjectRetitled(const TProject&) {}
    virtual void FileAdded(const TProject&, const TProjectItem&) {}
    virtual void FileRenamed(const TProject&, const TProjectItem&) {}
    virtual void FileRemoving(const TProject&, const TProjectItem&) {}
    // A file became missing or was found again.
    virtual void FileMissingChanged(const TProject&, const TProjectItem&) {}
    virtual void CurrentChanged(const TProject* /*before*/, const TProject* /*now*/) {}
    virtual void ExpandedChanged(const TProject&, TBranch) {}
    // The order of projects, groups or files changed.
    virtual void Reordered() {}
};

class TWorkspace {
public:
    TWorkspace();
    ~TWorkspace();
    TWorkspace(const TWorkspace&) = delete;
    TWorkspace& operator=(const TWorkspace&) = delete;

    void AddListener(TWorkspaceListener* listener);
    void RemoveListener(TWorkspaceListener* listener);

    // Projects.
    // The open projects, in the order they were created or opened.
    const std::vector<std::unique_ptr<TProject>>& Projects() const { return projects_; }
    // The open projects in the order the tree shows them.
    const std::vector<TProject*>& TreeOrder() const { return treeOrder_; }
    const TProject* Find(std::int32_t number) const;
    bool Exists(std::int32_t number) const { return Find(number) != nullptr; }
    // First project whose title equals the text exactly; nullptr.
    const TProject* FindByTitle(std::string_view title) const;
    // The project read from or saved to that project file, under whatever
    // path or link it is named (host path); nullptr.
    const TProject* FindByFile(const std::string& path) const;
    // One more than the largest number in use; when the largest leaves no
    // room for one more, the smallest positive number not in use.
    std::int32_t NextProjectNumber() const;
    // Adds a project with empty groups; the caller vouches that a number it
    // gives is free.
    const TProject& AddProject(const TProjectInfo& info);
    // The project and every text of it go.
    void RemoveProject(std::int32_t number);
    // Room for that many projects at once (a restore of thousands).
    void Reserve(std::size_t projects);

    // Project fields.
    void SetModified(std::int32_t number, bool modified);
    void SetFileName(std::int32_t number, const std::string& filename);
    void SetCurrentNode(std::int32_t number, std::string_view node);
    void SetTitle(std::int32_t number, std::string_view title);
    void SetAuthor(std::int32_t number, std::string_view author);
    void SetExpanded(std::int32_t number, TBranch branch, bool expanded);
    // The project file was read or written: its stamp, and the hash of the
    // lines it stands for; every file but those left out of it is listed
    // there under the name it has now.
    void SetProjectDisk(std::int32_t number, TFileStamp stamp, std::uint64_t listed,
                        const std::set<const TProjectItem*>& leftOut = {});

    // The current project: the one the menu commands act on; 0: none.
    std::int32_t CurrentNumber() const { return current_; }
    const TProject* Current() const { return Find(current_); }
    void SetCurrent(std::int32_t number);

    // Files.
    const TProjectItem* AddFile(std::int32_t number, TGroup group, std::string_view name, TStringList lines = {});
    void RenameFile(std::int32_t number, const TProjectItem& file, std::string_view name);
    void RemoveFile(std::int32_t number, const TProjectItem& file);
    // The module of that name in that project (main group or modules); nullptr.
    const TProjectItem* FindModule(std::int32_t number, std::string_view name) const;

    // Module texts. The whole text, or lines [at, at + count) replaced by `by`.
    void SetText(const TProjectItem& module, TStringList lines);
    void SpliceText(const TProjectItem& module, std::size_t at, std::size_t count, TStringList by);
    // Every line of the module's text counts as untouched, for that reader,
    // from now on.
    void MarkText(const TProjectItem& module, TMarkReader reader = kVocabularyReader);
    // The file has just been read or written holding the module's text as
    // it stands; or, with `holdsText` false, the user chose to replace that
    // file with the text.
    void SetDisk(const TProjectItem& file, TFileStamp stamp, bool holdsText = true);
    // The same file and bytes, stamped again (see SettledStamp).
    void SettleDisk(const TProjectItem& file, TFileStamp stamp);
    void SetNotReadAgain(const TProjectItem& file, TFileStamp stamp);
    // Why the file cannot be read; empty: it was read after all.
    void SetMissing(std::int32_t number, const TProjectItem& file, std::string reason);

    // Order. Sorts every level by label, when something was added or renamed
    // since the order was last found right.
    void SortTree();
    // Sorts the projects alone, or one group of a project.
    void SortProjects();
    void SortGroup(std::int32_t number, TGroup group);
    // While one is alive SortTree only notes that a sort is due, and the last
    // to go sorts once: opening or restoring projects reads many modules, each
    // of which asks for a sort, and only the final order is seen.
    class TSortAtEnd {
    public:
        explicit TSortAtEnd(TWorkspace& workspace);
        ~TSortAtEnd();
        TSortAtEnd(const TSortAtEnd&) = delete;
        TSortAtEnd& operator=(const TSortAtEnd&) = delete;

    private:
        TWorkspace& workspace_;
    };

    // The project files opened or saved last, newest first, at most
    // kRecentProjects (the state file keeps them).
    static constexpr std::size_t kRecentProjects = 10;
    const std::vector<std::string>& Recent() const { return recent_; }
    void NoteRecent(const std::string& file);
    void ForgetRecent(const std::string& file);

private:
    TProject* Mutable(std::int32_t number);
    template <class F>
    void Tell(F&& f);

    std::vector<std::unique_ptr<TProject>> projects_;  // in the order they were created or opened
    std::vector<TProject*> treeOrder_;                 // the same, in the order the tree shows them
    std::int32_t current_ = 0;                         // number of the current project; 0: none
    std::vector<TWorkspaceListener*> listeners_;       // told of every change, in the order they came
    int sortHeld_ = 0;                                 // TSortAtEnd objects alive
    bool sortDue_ = false;                             // SortTree was asked for while held
    bool inOrder_ = true;              // every level was in order and nothing was added or renamed since
    std::uint64_t lastRevision_ = 0;   // the last revision handed to a text
    std::vector<std::string> recent_;  // project files, newest first
};
