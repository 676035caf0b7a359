/*
 * Shares one spell checker among all editors and runs project-wide checks. Dictionaries load once
 * per folder list on a background thread. A 20 ms poll notices when the load is done, builds the
 * checker with the names, project words and user words gathered meanwhile, and has every attached
 * editor recheck. Each editor's TEditorProofreader calls back through the owner interface for the
 * checker and its context menu. A project check runs in event-loop steps of about 20 ms each, and
 * a generation counter drops the steps of a check that a newer one replaced.
 */
#include "spelling/Proofreader.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

#include "editor/EditorWindows.h"
#include "editor/SynEdit.h"
#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "platform/Exception.h"
#include "quest/QuestIndex.h"
#include "spelling/EditorProofreader.h"
#include "workspace/Workspace.h"

namespace fs = std::filesystem;
using Sci = QsciScintillaBase;

namespace {

// How long one step of a project's check may keep the event loop.
constexpr qint64 kProjectStepMs = 20;
// Lines checked between two looks at the clock.
constexpr std::size_t kProjectLines = 256;

// One load of the dictionaries per process and folder list, on a thread of
// its own; every proofreader shares it (a test program makes many windows).
std::shared_future<std::shared_ptr<const TDictionaries>> SharedLoad(const std::vector<fs::path>& folders) {
    static std::mutex mutex;
    static std::map<std::vector<fs::path>, std::shared_future<std::shared_ptr<const TDictionaries>>> loads;
    const std::lock_guard<std::mutex> lock(mutex);
    // A default-constructed future is not valid, so the first request for a folder list starts the
    // load, and later requests under the mutex get the same shared future.
    auto& load = loads[folders];
    if (!load.valid()) load = std::async(std::launch::async, [folders] { return LoadDictionaries(folders); }).share();
    return load;
}

}  // namespace

// The state of one project check between steps: the module list, the results so far, and where the
// current module's check stands (line and prose state), so each step resumes where the last one
// stopped.
struct TProofreader::TProjectRun {
    const TWorkspace* workspace = nullptr;
    const TEditorWindows* windows = nullptr;
    std::vector<std::string> names;  // the modules to check
    TProjectSpelling result;
    std::unique_ptr<TProjectProofreading> reading;
    std::size_t line = 0;  // the next line of the module being checked
    TProseState state;
    bool taken = false;  // the module being checked has its text in result.texts
};

TProofreader::TProofreader(const TSynGeneralSyn& syn, std::vector<fs::path> dictionaryFolders, QObject* parent)
    : QObject(parent),
      syn_(syn),
      folders_(std::move(dictionaryFolders)),
      available_(HasRussianDictionary(folders_)),
      loadPoll_(new QTimer(this)) {
    loadPoll_->setInterval(20);
    connect(loadPoll_, &QTimer::timeout, this, [this] { LoadProgress(); });
}

TProofreader::~TProofreader() = default;

QString TProofreader::Problem() const {
    if (!available_) return ToQt(MissingDictionaryMessage());
    return checker_ ? ToQt(checker_->Problem()) : QString();
}

void TProofreader::SetEnabled(bool on) {
    // Spelling stays off without a Russian dictionary, whatever is asked.
    enabled_ = on && available_;
    // The dictionaries (25 MB, a few tenths of a second) wait for an editor
    // that needs them: a start without a module pays nothing for them.
    ForEachEditor([this](TEditorProofreader& e) {
        // Load returns at once after its first call, so calling it once per editor costs nothing
        // more.
        if (enabled_) Load();
        e.SetSpelling(enabled_);
    });
}

void TProofreader::Attach(TSynEdit* editor) {
    // An editor that already has a proofreading is skipped, so attaching it twice adds nothing.
    if (!editor || TEditorProofreader::Of(editor)) return;
    auto* proofreading = new TEditorProofreader(*this, editor);
    editors_.push_back(proofreading);
    if (!enabled_) return;
    Load();
    proofreading->SetSpelling(true);
}

void TProofreader::ForEachEditor(const std::function<void(TEditorProofreader&)>& action) {
    // Editors deleted since (their QPointer is now null) are dropped first; the loop runs over a
    // copy, so an action that changes editors_ does not disturb it.
    std::erase_if(editors_, [](const QPointer<TEditorProofreader>& e) { return e.isNull(); });
    for (const auto& e : std::vector<QPointer<TEditorProofreader>>(editors_))
        if (e) action(*e);
}

void TProofreader::Load() {
    // loading_ stays valid once set (get on a shared_future keeps it), so a second call starts no
    // second load.
    if (loading_.valid() || !available_) return;
    loading_ = SharedLoad(folders_);
    loadPoll_->start();
    // Polled once at once, so a load that another proofreader already finished is picked up
    // without waiting for the timer.
    LoadProgress();
}

void TProofreader::LoadProgress() {
    // wait_for with zero only asks whether the load is done; when it is not, the timer asks again.
    if (checker_ || !loading_.valid() || loading_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    loadPoll_->stop();
    checker_ = std::make_unique<TSpellChecker>(loading_.get());
    checker_->SetVocabulary([this](std::string_view word) { return syn_.IsKeyword(word); });
    checker_->SetNames(names_);
    checker_->SetProjectWords(projectWords_);
    for (const std::string& word : userWords_) checker_->Accept(word);
    // The fingerprint is taken now, so that FollowIndex reacts only to vocabulary changes made
    // after this point.
    vocabularyFingerprint_ = syn_.KeywordsFingerprint();
    emit Ready();
    ForEachEditor([](TEditorProofreader& e) { e.RecheckAll(); });
}

void TProofreader::WaitUntilLoaded() {
    Load();
    if (!loading_.valid()) return;
    loading_.wait();
    LoadProgress();
}

TSpellChecker& TProofreader::Checker() {
    if (!checker_) WaitUntilLoaded();
    // With no dictionary available no load starts, so an empty dictionary set backs the checker
    // and callers always get one.
    if (!checker_) checker_ = std::make_unique<TSpellChecker>(std::make_shared<TDictionaries>());
    return *checker_;
}

void TProofreader::UseUserDictionary(fs::path file) {
    userDictionary_ = TUserDictionary(std::move(file));
    userWords_.clear();
    try {
        userWords_ = userDictionary_.Read();
    } catch (const Exception& e) {
        if (failed) failed(e.Message());
    }
    if (!checker_) return;
    // A checker built later takes userWords_ in LoadProgress; one that already exists gets them
    // here.
    for (const std::string& word : userWords_) checker_->Accept(word);
    ForEachEditor([](TEditorProofreader& e) { e.RecheckFlagged(); });
}

void TProofreader::SetCheckNames(bool on) {
    if (on == checkNames_) return;
    checkNames_ = on;
    ForEachEditor([](TEditorProofreader& e) { e.RecheckAll(); });
}

void TProofreader::FollowProject(int number) {
    const TProject* project = workspace_ ? workspace_->Find(number) : nullptr;
    const std::string file = project ? project->filename : std::string();
    // Nothing changed: same number, same file.
    if (number == projectNumber_ && file == projectFile_) return;
    std::vector<std::string> words;
    try {
        // Same project under a new file: the old dictionary's words are merged into the new one,
        // and a project saved for the first time writes the words it gathered without a file.
        if (number == projectNumber_ && !file.empty()) {
            // The same project under another file name (saved as, or saved
            // for the first time): its words go with it.
            if (!projectFile_.empty())
                CarryProjectDictionary(projectFile_, file);
            else if (!projectWords_.empty())
                TProjectDictionary(ProjectDictionaryPath(file)).Add(projectWords_);
        }
        if (!file.empty()) words = TProjectDictionary(ProjectDictionaryPath(file)).Read();
    } catch (const Exception& e) {
        if (failed) failed(e.Message());
    }
    // A project without a file keeps its words only in memory, kept while the number stays the
    // same; another project without a file starts empty.
    if (number == projectNumber_ && file.empty()) words = projectWords_;
    projectNumber_ = number;
    projectFile_ = file;
    projectWords_ = std::move(words);
    // Editors recheck only when SetProjectWords reports true.
    if (checker_ && checker_->SetProjectWords(projectWords_))
        ForEachEditor([](TEditorProofreader& e) { e.RecheckAll(); });
}

void TProofreader::AddToProjectDictionary(const std::string& word) {
    // The current project is followed first, so the word goes to that project's list and file.
    if (workspace_) FollowProject(workspace_->CurrentNumber());
    if (word.empty() || std::find(projectWords_.begin(), projectWords_.end(), word) != projectWords_.end()) return;
    projectWords_.push_back(word);
    Checker().SetProjectWords(projectWords_);
    ForEachEditor([](TEditorProofreader& e) { e.RecheckFlagged(); });
    // A project not saved yet gets the file with its first save.
    if (projectFile_.empty()) return;
    try {
        TProjectDictionary(ProjectDictionaryPath(projectFile_)).Add({word});
    } catch (const Exception& e) {
        if (failed) failed(e.Message());
    }
}

void TProofreader::FollowIndex(const TQuestIndex& index, int number, const TEditorWindows& windows,
                               std::uint64_t vocabularyFingerprint) {
    FollowProject(number);
    TWordSet names;
    for (const TQuestDeclaration& d : index.declarations) AddNameWords(names, d.name);
    // names_ keeps the set for a checker built later, because the local copy is moved into the
    // current one below.
    bool changed = names != names_;
    if (changed) names_ = names;
    if (checker_) {
        checker_->SetNames(std::move(names));
        // A changed fingerprint means the keywords changed, which also calls for every line again.
        if (vocabularyFingerprint != vocabularyFingerprint_) {
            vocabularyFingerprint_ = vocabularyFingerprint;
            checker_->VocabularyChanged();
            changed = true;
        }
        if (changed) ForEachEditor([](TEditorProofreader& e) { e.RecheckAll(); });
    }

    // The warnings of each module go to its windows.
    for (TEditorWindow* w : windows.WindowsOf(number)) {
        TEditorProofreader* proofreading = TEditorProofreader::Of(w->editor);
        if (!proofreading) continue;
        std::vector<TWarningPlace> places;
        // A warning goes to a window when its module's name in the index equals the window's
        // caption; module numbers outside the index's range are skipped.
        for (const TQuestWarning& warning : index.warnings)
            if (std::size_t(warning.module) < index.modules.size() &&
                index.modules[std::size_t(warning.module)] == w->Caption())
                places.push_back({warning.line, warning.column, warning.length, warning.text});
        proofreading->SetWarnings(std::move(places));
    }
}

QList<QAction*> TProofreader::MenuActions(TEditorProofreader& editor, long position, QObject* parent) {
    QList<QAction*> actions;
    long start = 0, end = 0;
    TSpelling spelling = TSpelling::Correct;
    // No entries unless spelling is on, the checker exists, and the position is on a flagged word.
    if (!enabled_ || !checker_ || !editor.FlaggedAt(position, start, end, spelling)) return actions;
    const std::string word = editor.TextOf(start, end);
    if (spelling == TSpelling::MixedAlphabets) {
        auto* title = new QAction(QStringLiteral("Смешанные алфавиты"), parent);
        title->setEnabled(false);
        actions.push_back(title);
    }
    const std::vector<std::string> suggestions = checker_->Suggest(word);
    QPointer<TEditorProofreader> target(&editor);
    for (const std::string& suggestion : suggestions) {
        auto* replace = new QAction(ToQt(suggestion), parent);
        QFont bold = replace->font();
        bold.setBold(true);
        replace->setFont(bold);
        // The range and the word are captured by value, and the QPointer turns null if the editor
        // is deleted before the action fires.
        connect(replace, &QAction::triggered, this, [target, start, end, word, suggestion] {
            // Only the word the menu was made for is replaced.
            if (!target || target->TextOf(start, end) != word) return;
            TSynEdit* e = target->Editor();
            e->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(start), end);
            e->replaceSelectedText(ToQt(suggestion));
        });
        actions.push_back(replace);
    }
    if (suggestions.empty()) {
        auto* none = new QAction(QStringLiteral("Нет вариантов"), parent);
        none->setEnabled(false);
        actions.push_back(none);
    }
    // The name title goes to the front, before the suggestions; a mixed-alphabet word's title was
    // pushed first instead.
    if (spelling == TSpelling::Name) {
        auto* title = new QAction(QStringLiteral("Имя"), parent);
        title->setEnabled(false);
        actions.push_front(title);
    }
    // Mixed-alphabet words get no dictionary entries, only "ignore all"; the project dictionary
    // entry also needs a current project in the workspace.
    if (spelling != TSpelling::MixedAlphabets && workspace_ && workspace_->Find(workspace_->CurrentNumber())) {
        auto* add = new QAction(QStringLiteral("Добавить в словарь проекта"), parent);
        connect(add, &QAction::triggered, this, [this, word] { AddToProjectDictionary(word); });
        actions.push_back(add);
    }
    if (spelling != TSpelling::MixedAlphabets) {
        auto* add = new QAction(QStringLiteral("Добавить в словарь"), parent);
        connect(add, &QAction::triggered, this, [this, word] { AddToDictionary(word); });
        actions.push_back(add);
    }
    auto* ignore = new QAction(QStringLiteral("Пропустить все"), parent);
    connect(ignore, &QAction::triggered, this, [this, word] { IgnoreAll(word); });
    actions.push_back(ignore);
    return actions;
}

void TProofreader::AddToDictionary(const std::string& word) {
    // Accepted for this run even when the list cannot be written: the user
    // is told, and the word stops being flagged either way.
    AcceptWord(word);
    try {
        userDictionary_.Add(word);
    } catch (const Exception& e) {
        if (failed) failed(e.Message());
    }
}

// Accepts the word only for this run; unlike AddToDictionary, it writes nothing.
void TProofreader::IgnoreAll(const std::string& word) { AcceptWord(word); }

void TProofreader::AcceptWord(const std::string& word) {
    Checker().Accept(word);
    ForEachEditor([](TEditorProofreader& e) { e.RecheckFlagged(); });
}

void TProofreader::CheckProject(const TWorkspace& workspace, const TEditorWindows& windows, int number) {
    // Each new check raises generation_ and replaces project_, so steps queued for an older check
    // see another generation and return.
    const unsigned generation = ++generation_;
    project_ = std::make_unique<TProjectRun>();
    project_->workspace = &workspace;
    project_->windows = &windows;
    project_->result.number = number;
    // Without dictionaries or a project, the run still takes one step, which reports the problem
    // through projectChecked with no modules.
    if (!available_) {
        project_->result.problem = MissingDictionaryMessage();
    } else if (const TProject* p = workspace.Find(number)) {
        for (const TProjectItem* module : p->Modules()) project_->names.push_back(module->name);
        // The project's dictionary is followed only for the workspace this proofreader watches.
        if (&workspace == workspace_) FollowProject(number);
        Load();
    } else {
        project_->result.problem = Cp("Нет текущего проекта"_cp);
    }
    QTimer::singleShot(0, this, [this, generation] { ProjectStep(generation); });
}

void TProofreader::ProjectStep(unsigned generation) {
    if (generation != generation_ || !project_) return;
    TProjectRun& run = *project_;
    const bool checking = run.result.problem.empty();
    if (checking && (!checker_ || (busy && busy()))) {
        // The dictionaries are still loading, or a scan holds the texts.
        LoadProgress();
        // The step polls LoadProgress itself and tries again in 20 ms.
        QTimer::singleShot(20, this, [this, generation] { ProjectStep(generation); });
        return;
    }
    QElapsedTimer clock;
    clock.start();
    TProjectSpelling& result = run.result;
    if (checking && !run.reading) run.reading = std::make_unique<TProjectProofreading>(*checker_, true);
    // Each pass takes a module when none is in hand, then checks up to kProjectLines of its lines;
    // after the last module is finished it breaks. For example, a 600-line module is read as
    // 0–256, 256–512 and 512–600.
    while (checking && result.modules.size() <= run.names.size()) {
        if (!run.taken) {
            if (result.modules.size() == run.names.size()) break;
            const std::string& name = run.names[result.modules.size()];
            TStringList text;
            if (const TProjectItem* module = run.workspace->FindModule(result.number, name)) {
                TStringList held;
                const TStringList& seen = run.windows->TextAsSeen(*module, held);
                // TextAsSeen either fills held or returns a text kept elsewhere; held is moved,
                // and the other is copied.
                text = &seen == &held ? std::move(held) : seen;
            }
            result.modules.push_back(name);
            result.texts.push_back(std::move(text));
            run.taken = true;
            run.line = 0;
            run.state = TProseState{};
        }
        const int module = int(result.modules.size()) - 1;
        const TStringList& text = result.texts.back();
        const std::size_t to = std::min(text.size(), run.line + kProjectLines);
        run.reading->CheckLines(module, text, run.line, to, run.state);
        run.line = to;
        // Finishing a module clears taken, so the next pass takes the next name or, after the
        // last, breaks.
        if (run.line >= text.size()) run.taken = false;
        // The clock is checked only between chunks, so a step can run past kProjectStepMs by up to
        // one chunk.
        if (clock.elapsed() >= kProjectStepMs) {
            QTimer::singleShot(0, this, [this, generation] { ProjectStep(generation); });
            return;
        }
    }
    // Names go to a list of their own; other flagged words add their places to result.places.
    if (run.reading)
        for (TFlaggedWord& word : run.reading->Result()) {
            if (word.spelling == TSpelling::Name) {
                result.names.push_back(std::move(word));
            } else {
                result.places += word.places.size();
                result.words.push_back(std::move(word));
            }
        }
    // project_ is released before the callback, so a callback that starts a new check replaces
    // nothing still in use.
    const std::unique_ptr<TProjectRun> done = std::move(project_);
    if (projectChecked) projectChecked(done->result);
}
