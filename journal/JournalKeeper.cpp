#include "journal/JournalKeeper.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <map>

#include "editor/ChangedLines.h"
#include "editor/EditorWindows.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/HostPath.h"
#include "platform/ModuleName.h"
#include "platform/StringList.h"
#include "workspace/Commands.h"
#include "workspace/ProjectFile.h"
#include "workspace/Workspace.h"

namespace fs = std::filesystem;

namespace {

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string HostForMessage(const std::string& hostPath) { return PathForMessage(fs::path(hostPath)); }

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}

// When a copy was last written, as the question shows it.
std::int64_t CopyTime(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return 0;
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string TimeForMessage(std::int64_t ns) {
    const std::time_t t = std::time_t(ns / 1000000000);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
    return text;
}

// Whether the module's file was written after the copy: by another program
// since the crash, so restoring the copy would undo that.
bool ChangedSinceCopy(const TRecoveryCopy& copy, std::int64_t copyTime) {
    try {
        const fs::path file = HostPath(copy.key.folder, copy.saved.empty() ? copy.key.module : copy.saved);
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return false;
        return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec > copyTime;
    } catch (const Exception&) {
        return false;
    }
}

// The folder the module names of a project are relative to.
std::string ModulesFolderOf(const TProject& p) {
    return p.filename.empty() ? p.dir : fs::path(p.filename).parent_path().string();
}

// The module's name as the project file on disk lists it, when it differs
// from the name it has now (renamed since the last save). Empty when it is
// the same or not known.
std::string SavedNameOf(const TProject& p, const TProjectItem* module) {
    if (!module || p.filename.empty()) return {};
    // The name the project file lists, kept through renames; none for a
    // module added since (whatever file it was made over).
    const std::string& saved = module->savedName;
    return saved == module->name ? std::string() : saved;
}

}  // namespace

TJournalWriter::TSnapshot SnapshotOf(const TSynEdit& editor) {
    TJournalWriter::TSnapshot snapshot;
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (length > 0) {
        // The document's own buffer, made contiguous: one copy, no conversion.
        const char* doc =
            reinterpret_cast<const char*>(editor.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
        snapshot.document.assign(doc, std::size_t(length));
    }
    snapshot.editedLines = editor.EditedLines();
    return snapshot;
}

TJournalKeeper::TJournalKeeper(TWorkspace& workspace, TEditorWindows& editors, TCommandHost& host, TDialogs& dialogs,
                               fs::path root, QObject* parent)
    : QObject(parent),
      workspace_(workspace),
      editors_(editors),
      host_(host),
      dialogs_(dialogs),
      root_(std::move(root)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Guard(dialogs_, [&] { WriteChanges(); }); });
}

TJournalKeeper::~TJournalKeeper() = default;

void TJournalKeeper::SetRoot(fs::path root) {
    if (!journal_) root_ = std::move(root);
}

TJournal& TJournalKeeper::Files() {
    if (!journal_) journal_ = std::make_unique<TJournal>(root_);
    return *journal_;
}

TJournalWriter& TJournalKeeper::Writer() {
    // A failure is reported as soon as it happens, not at the next change:
    // the next change may be long in coming.
    if (!writer_)
        writer_ = std::make_unique<TJournalWriter>(Files(), [this] {
            QMetaObject::invokeMethod(
                this, [this] { Guard(dialogs_, [&] { ReportWriteError(); }); }, Qt::QueuedConnection);
        });
    return *writer_;
}

void TJournalKeeper::TextChanged(TEditorWindow* window) {
    if (std::find(changed_.begin(), changed_.end(), window) == changed_.end()) changed_.emplace_back(window);
    const auto now = std::chrono::steady_clock::now();
    if (!timer_.isActive()) {
        firstChange_ = now;
        timer_.start(kQuietMs);
    } else if (now - firstChange_ + std::chrono::milliseconds(kQuietMs) <= std::chrono::milliseconds(kMaxDelayMs)) {
        timer_.start(kQuietMs);  // still typing: wait for a pause, but not past the longest delay
    }
}

std::optional<TJournalKeeper::TProjectId> TJournalKeeper::ProjectId(int number) const {
    const TProject* p = workspace_.Find(number);
    if (!p) return std::nullopt;
    return TProjectId{p->filename, p->dir};
}

std::optional<TRecoveryKey> TJournalKeeper::KeyOf(TEditorWindow* window) const {
    auto id = ProjectId(window->Tag());
    if (!id) return std::nullopt;
    return TRecoveryKey{id->first, id->second, window->Caption()};
}

void TJournalKeeper::WriteWindow(TEditorWindow* window) {
    auto key = KeyOf(window);
    auto last = std::find_if(lastKey_.begin(), lastKey_.end(), [&](const auto& e) { return e.first == window; });
    // A renamed module or a project saved under a new name: the old copy is
    // out of date once the new one is asked for.
    if (last != lastKey_.end() && (!key || last->second != *key)) {
        Writer().Remove(last->second);
        written_.erase(last->second);
        lastKey_.erase(last);
        last = lastKey_.end();
    }
    if (!key) return;
    // A cut copy of its module is no text of the user's: a copy of it would
    // take the place of the text it stands for.
    if (window->ShowsCutText()) return;
    TTrack& track = TrackOf(window);
    // Patches go to a copy this window wrote under this key, whole so far,
    // and no other window's.
    const bool shared = std::count_if(lastKey_.begin(), lastKey_.end(),
                                      [&](const auto& e) { return e.second == *key && e.first != window; }) > 0;
    // The copy must still be there: a patch of a copy someone removed
    // would be lost with it. (One still waiting to be written counts as
    // missing, and is written whole again: the newer whole copy takes the
    // waiting one's place.)
    std::error_code ec;
    const bool continued = last != lastKey_.end() && written_.count(*key) && !shared && !Writer().TakeBroken(*key) &&
                           fs::is_regular_file(Files().RunFolder() / RecoveryFileName(*key), ec);
    if (continued && track.changes->Clean()) return;  // nothing changed since that copy
    std::optional<TJournalWriter::TSnapshot> patch;
    if (continued) patch = PatchOf(window, track);
    if (patch) {
        track.patched += patch->document.size();
        ++track.patches;
        Writer().Write(*key, std::move(*patch));
    } else {
        TJournalWriter::TSnapshot whole = SnapshotOf(*window->editor);
        if (const TProject* p = workspace_.Find(window->Tag())) whole.saved = SavedNameOf(*p, window->Module());
        track.whole = whole.document.size();
        track.lineBreaks = whole.document.find('\r') != std::string::npos;
        track.patched = 0;
        track.patches = 0;
        Writer().Write(*key, std::move(whole));
    }
    track.changes->Taken();
    written_.insert(*key);
    if (last == lastKey_.end()) lastKey_.emplace_back(window, *key);
}

TJournalKeeper::TTrack& TJournalKeeper::TrackOf(TEditorWindow* window) {
    std::erase_if(tracks_, [](const TTrack& t) { return t.window.isNull() || t.changes.isNull(); });
    for (TTrack& t : tracks_)
        if (t.window == window) return t;
    // Made with the window's first copy, which is whole: it counts from there.
    return tracks_.emplace_back(TTrack{window, new TChangedLines(window->editor)});
}

std::optional<TJournalWriter::TSnapshot> TJournalKeeper::PatchOf(TEditorWindow* window, TTrack& track) const {
    TChangedLines& changes = *track.changes;
    const TSynEdit& editor = *window->editor;
    // An empty document has a line the copy's text has not: whole copies
    // are cheap then anyway.
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (changes.Whole() || track.whole == 0 || track.lineBreaks || length == 0 || track.patches >= kMaxPatches)
        return std::nullopt;
    const std::size_t count = std::size_t(editor.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    const std::size_t head = changes.Head(), tail = changes.Tail();
    if (head >= count || head + tail > count) return std::nullopt;
    const std::size_t end = count - tail;
    const long from = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, head);
    // Up to the line break that ends the last changed line.
    const long to = end < count ? editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, end) - 1 : length;
    const std::size_t bytes = to > from ? std::size_t(to - from) : 0;
    if (track.patched + bytes > std::max(kPatchRoom, track.whole / 4)) return std::nullopt;
    TJournalWriter::TSnapshot patch;
    patch.patch = true;
    patch.head = head;
    patch.tail = tail;
    patch.lines = end - head;
    if (bytes > 0)
        patch.document.assign(reinterpret_cast<const char*>(
                                  editor.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, from, long(bytes))),
                              bytes);
    for (std::size_t line = head; line < end; ++line)
        if (editor.LineEdited(long(line))) patch.editedLines.push_back(long(line - head));
    return patch;
}

void TJournalKeeper::WriteChanges() {
    std::erase_if(lastKey_, [](const auto& e) { return e.first.isNull(); });
    std::vector<QPointer<TEditorWindow>> changed;
    changed.swap(changed_);
    for (TEditorWindow* w : editors_.Windows())
        if (std::find(changed.begin(), changed.end(), w) != changed.end() && w->Edited()) WriteWindow(w);
    ReportWriteError();
}

void TJournalKeeper::ReportWriteError() {
    if (!writer_) return;
    const std::string error = writer_->TakeError();
    if (error.empty() || errorShown_) return;
    errorShown_ = true;
    dialogs_.ShowError(Cp("Не удается сохранить копию несохраненного текста. "_cp) + error);
}

void TJournalKeeper::ForgetWindow(TEditorWindow* window) {
    changed_.erase(std::remove(changed_.begin(), changed_.end(), window), changed_.end());
    auto last = std::find_if(lastKey_.begin(), lastKey_.end(), [&](const auto& e) { return e.first == window; });
    std::optional<TRecoveryKey> key = KeyOf(window);
    if (last != lastKey_.end()) {
        key = last->second;
        lastKey_.erase(last);
    }
    if (key && written_.erase(*key)) Writer().Remove(*key);
}

void TJournalKeeper::Answered(TEditorWindow* window, bool kept) {
    if (kept) {
        // The text now waits in the module's entry for the project's save:
        // its copy must hold it as it is at this moment.
        changed_.erase(std::remove(changed_.begin(), changed_.end(), window), changed_.end());
        WriteWindow(window);
    } else {
        ForgetWindow(window);
        // The close may yet be cancelled (a later window's question, the
        // project's): a window still open with its text needs its copy back.
        QTimer::singleShot(0, this, [this, w = QPointer<TEditorWindow>(window)] {
            if (!w || !w->Edited() || ended_) return;
            const auto open = editors_.Windows();
            if (std::find(open.begin(), open.end(), w.data()) != open.end()) TextChanged(w);
        });
    }
}

void TJournalKeeper::DropKeys(const TProjectId& id) {
    for (auto it = written_.begin(); it != written_.end();) {
        if (it->projectFile == id.first && it->folder == id.second) {
            if (writer_) writer_->Remove(*it);
            it = written_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(lastKey_,
                  [&](const auto& e) { return e.second.projectFile == id.first && e.second.folder == id.second; });
}

void TJournalKeeper::ProjectSaved(const std::optional<TProjectId>& before, int number) {
    const TProject* p = workspace_.Find(number);
    if (!p || p->modified) return;  // not saved, or changed again
    for (TEditorWindow* w : editors_.WindowsOf(number))
        if (w->Edited()) return;
    if (before) DropKeys(*before);
    if (auto now = ProjectId(number)) DropKeys(*now);
}

void TJournalKeeper::ForgetProject(const std::optional<TProjectId>& id) {
    if (id) DropKeys(*id);
}

void TJournalKeeper::EndCleanly() {
    ended_ = true;
    timer_.stop();
    changed_.clear();
    if (!journal_) return;
    writer_.reset();  // finishes what it was asked, then stops
    journal_->RemoveRun();
    written_.clear();
    lastKey_.clear();
}

void TJournalKeeper::Flush() {
    if (writer_) writer_->Flush();
}

void TJournalKeeper::OfferRecovery() {
    if (offered_) return;
    offered_ = true;
    std::error_code ec;
    if (!fs::is_directory(root_, ec)) return;
    TJournal& journal = Files();
    std::vector<TFoundCopy> found = journal.ClaimCopiesOfEndedRuns();
    if (!journal.Foreign().empty()) {
        std::string text = Cp("В папке несохраненного текста \""_cp) + PathForMessage(root_) +
                           Cp("\" есть файлы и папки, которые программа не создавала. Они оставлены на месте:"_cp);
        TStringList names;
        for (const fs::path& p : journal.Foreign()) names.push_back(Quoted(PathForMessage(p)));
        text += MessageLines(names);
        dialogs_.ShowMessage(text);
    }
    std::vector<const TFoundCopy*> homeless;  // no project or module to go back to: listed and kept

    // One question per project, in the order the copies were found. Of two
    // copies of one module (two runs that both ended badly) the question
    // names both with their times; Yes restores the newest and keeps the
    // others, listed; No drops them all.
    std::vector<std::pair<TProjectId, std::vector<TFoundCopy*>>> projects;
    for (TFoundCopy& f : found) {
        if (!f.copy) {
            dialogs_.ShowError(f.error + Cp(" Текст из нее не восстановлен, копия оставлена на месте."_cp));
            continue;
        }
        const TProjectId id{f.copy->key.projectFile, f.copy->key.folder};
        auto it = std::find_if(projects.begin(), projects.end(), [&](const auto& p) { return p.first == id; });
        if (it == projects.end()) {
            projects.emplace_back(id, std::vector<TFoundCopy*>());
            it = projects.end() - 1;
        }
        it->second.push_back(&f);
    }
    std::vector<const TFoundCopy*> older;  // older copies of a module restored from a newer one: kept
    for (auto& [id, copies] : projects) {
        const std::string& projectFile = id.first;
        // Newest first: the question lists them so, and the newest of a
        // module is the one restored.
        std::map<const TFoundCopy*, std::int64_t> times;
        for (TFoundCopy* f : copies) times[f] = CopyTime(f->file);
        std::stable_sort(copies.begin(), copies.end(),
                         [&](const TFoundCopy* x, const TFoundCopy* y) { return times[x] > times[y]; });
        const bool newProject = projectFile.empty();
        if (newProject ? !fs::is_directory(id.second, ec) : !fs::is_regular_file(projectFile, ec)) {
            for (TFoundCopy* f : copies) homeless.push_back(f);
            continue;
        }
        std::string modules;
        for (TFoundCopy* f : copies) {
            if (!modules.empty()) modules += ", ";
            modules += Quoted(f->copy->key.module) + Cp(" от "_cp) + TimeForMessage(times[f]);
            if (!newProject && ChangedSinceCopy(*f->copy, times[f])) modules += Cp(", файл модуля изменен позже"_cp);
        }
        const std::string question = newProject ? Cp("Восстановить несохраненный текст нового проекта в папке "_cp) +
                                                      Quoted(HostForMessage(id.second)) + " (" + modules + ")?"
                                                : Cp("Восстановить несохраненный текст проекта "_cp) +
                                                      Quoted(HostForMessage(projectFile)) + " (" + modules + ")?";
        const TAnswer a = dialogs_.Confirm(question);
        if (a == TAnswer::Cancel) continue;  // kept, asked again at the next start
        if (a == TAnswer::No) {
            for (TFoundCopy* f : copies) journal.Discard(*f);
            continue;
        }
        try {
            RestoreProject(projectFile, id.second, copies, homeless, older);
        } catch (...) {
            ShowCurrentError(dialogs_);  // the copies stay for another try
        }
    }
    if (!older.empty()) {
        std::string text =
            Cp("Восстановлены самые новые копии. Более старые копии тех же модулей оставлены на "
               "месте, удалите их, когда они не будут нужны:"_cp);
        TStringList names;
        for (const TFoundCopy* f : older)
            names.push_back(Quoted(f->copy->key.module) + ": " + Quoted(PathForMessage(f->file)));
        dialogs_.ShowMessage(text + MessageLines(names));
    }
    if (!homeless.empty()) {
        std::string text =
            Cp("Несохраненный текст, проекта или модуля которого больше нет, не восстановлен. "
               "Копии оставлены на месте, удалите их, когда они не будут нужны:"_cp);
        for (const TFoundCopy* f : homeless) {
            const TRecoveryKey& k = f->copy->key;
            text += "\n" + Cp("модуль "_cp) + Quoted(k.module) + Cp(" проекта "_cp) +
                    Quoted(HostForMessage(k.projectFile.empty() ? k.folder : k.projectFile)) + ": " +
                    Quoted(PathForMessage(f->file));
        }
        dialogs_.ShowMessage(text);
    }
    journal.ReleaseEndedRuns();
}

void TJournalKeeper::RestoreProject(const std::string& projectFile, const std::string& folder,
                                    const std::vector<TFoundCopy*>& copies, std::vector<const TFoundCopy*>& homeless,
                                    std::vector<const TFoundCopy*>& older) {
    int number = 0;
    if (projectFile.empty()) {
        // A project that was never saved comes back as a new project in its
        // folder, its modules made again under their names.
        NewProject(host_, folder);
        if (!workspace_.Current()) throw Exception(FileOpenError(folder, 0));
        number = workspace_.CurrentNumber();
        for (TFoundCopy* f : copies) {
            const std::string& module = f->copy->key.module;
            if (workspace_.FindModule(number, module) || !ModuleNameError(module).empty()) continue;
            if (const TProject* p = workspace_.Find(number); p && NameTakenInProject(*p, module)) continue;
            workspace_.AddFile(number, TGroup::Modules, module);
        }
    } else {
        auto openNumber = [&]() -> int {
            for (const auto& p : workspace_.Projects())
                if (SameFile(p->filename, projectFile)) return p->number;
            return 0;
        };
        number = openNumber();
        if (!number) {
            ReadProjectFile(host_, projectFile, false);
            number = openNumber();
            if (!number) throw Exception(FileOpenError(projectFile, 0));
        }
        // A module added since the project file was last written is not in
        // it: it comes back as it was, a module of the project not saved
        // yet. (A project file written after the copy left it out on purpose.)
        for (TFoundCopy* f : copies) {
            const std::string& module = f->copy->key.module;
            if (!f->copy->saved.empty() || ModuleOfCopy(number, *f->copy) || !ModuleNameError(module).empty() ||
                CopyTime(projectFile) >= CopyTime(f->file))
                continue;
            if (const TProject* p = workspace_.Find(number); !p || NameTakenInProject(*p, module)) continue;
            workspace_.AddFile(number, TGroup::Modules, module);
            workspace_.SetModified(number, true);
        }
    }
    // The copies come newest first: the first of a module is restored, the
    // older ones are kept for the user to look at.
    std::set<std::string> restored;
    TStringList withoutWindow;  // restored into their modules only: a line too long to edit
    for (TFoundCopy* f : copies) {
        const TProjectItem* item = ModuleOfCopy(number, *f->copy);
        if (!item) {
            homeless.push_back(f);
            continue;
        }
        const std::string module = item->name;
        if (restored.count(module)) {
            older.push_back(f);
            continue;
        }
        TStringList lines = SplitLines(f->copy->text);
        const bool tooLong = std::any_of(lines.begin(), lines.end(),
                                         [](const std::string& line) { return line.size() > kLongestEditableLine; });
        if (!tooLong && host_.editors) host_.editors->OpenModule(module, number);
        TEditorWindow* w = editors_.WindowOf(item);
        if (tooLong || (w && w->ShowsCutText())) {
            // No window can hold the text whole: the module takes it, as a
            // window's text kept for the project's save, and its copy is
            // written from the module's text.
            restored.insert(module);
            RestoreIntoModule(number, *item, std::move(lines), f->copy->text);
            if (w) editors_.RefillEditor(*item);
            if (tooLong) withoutWindow.push_back(Quoted(module));
            Files().Discard(*f);
            continue;
        }
        if (!w) {
            homeless.push_back(f);
            continue;
        }
        restored.insert(module);
        w->editor->SetLines(lines);
        w->MarkEdited();
        // The text is this run's unsaved text now: its own copy is written
        // before the old one goes.
        WriteWindow(w);
        Writer().Flush();
        ReportWriteError();
        Files().Discard(*f);
    }
    if (!withoutWindow.empty())
        dialogs_.ShowMessage(
            Cp("Несохраненный текст этих модулей восстановлен, но в нем есть строка длиннее 1 МБ: он "
               "возвращен в проект без окна редактора, а окно модуля показывает его только для чтения и не "
               "целиком. Сохраните проект, чтобы записать этот текст в файлы модулей:"_cp) +
            MessageLines(withoutWindow));
}

void TJournalKeeper::RestoreIntoModule(int number, const TProjectItem& module, TStringList lines,
                                       const std::string& text) {
    workspace_.SetText(module, std::move(lines));
    workspace_.SetModified(number, true);
    const auto id = ProjectId(number);
    if (!id) return;
    const TRecoveryKey key{id->first, id->second, module.name};
    TJournalWriter::TSnapshot copy;
    copy.document = text;
    copy.fileText = true;
    if (const TProject* p = workspace_.Find(number)) copy.saved = SavedNameOf(*p, &module);
    Writer().Write(key, std::move(copy));
    written_.insert(key);
    Writer().Flush();
    ReportWriteError();
}

const TProjectItem* TJournalKeeper::ModuleOfCopy(int number, const TRecoveryCopy& copy) const {
    if (const TProjectItem* m = workspace_.FindModule(number, copy.key.module)) return m;
    // Renamed and killed before the project was saved: the project file
    // read again lists the module under the name it was saved with.
    if (copy.saved.empty()) return nullptr;
    if (const TProjectItem* m = workspace_.FindModule(number, copy.saved)) return m;
    // The same file under another spelling of its name.
    const TProject* p = workspace_.Find(number);
    if (!p) return nullptr;
    const std::string folder = ModulesFolderOf(*p);
    auto fileOf = [&](const std::string& name) {
        try {
            return HostPath(folder, name).string();
        } catch (const Exception&) {
            return std::string();
        }
    };
    const std::string file = fileOf(copy.saved);
    if (file.empty()) return nullptr;
    for (const TProjectItem* m : p->Modules())
        if (SameFile(fileOf(m->name), file)) return m;
    return nullptr;
}
