#pragma once
// TProofreader: the program's one proofreader. It owns the spelling
// checker and the user's dictionary, gives every editor its proofreading
// (EditorProofreader.h), turns it on and off with the "Проверка
// орфографии" switch, keeps the current project's names out of the flagged
// words, underlines the quest warnings in the modules' windows, and checks a
// whole project from the event loop.
//
// The dictionaries take a few tenths of a second to load: they load on
// another thread when the first editor needs them, once per process.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/StringList.h"
#include "spelling/EditorProofreader.h"
#include "spelling/ProjectDictionary.h"
#include "spelling/Proofreading.h"
#include "spelling/SpellChecker.h"
#include "spelling/UserDictionary.h"

class QAction;
class QTimer;
class TEditorWindows;
class TSynEdit;
class TWorkspace;
struct TQuestIndex;

// The flagged words of a whole project, with the texts they were found in.
struct TProjectSpelling {
    int number = 0;                    // the project
    std::vector<std::string> modules;  // names, in the order checked
    std::vector<TStringList> texts;    // each module's text as checked
    std::vector<TFlaggedWord> words;   // the errors, the most frequent first
    std::vector<TFlaggedWord> names;   // the names, apart, the most frequent first
    std::size_t places = 0;            // flagged places of `words` in all
    std::string problem;               // why nothing could be checked; empty when it was
};

class TProofreader : public QObject, public TEditorProofreaderOwner {
    Q_OBJECT
public:
    // `syn`: the highlighter, whose token classes say what is prose and
    // whose keyword list (the vocabulary's names) is never flagged;
    // `dictionaryFolders`: where the spelling dictionaries are looked for.
    TProofreader(const TSynGeneralSyn& syn, std::vector<std::filesystem::path> dictionaryFolders,
                 QObject* parent = nullptr);
    ~TProofreader() override;

    // Whether a Russian dictionary is installed, and if not, why the switch
    // is off (what to install).
    bool Available() const { return available_; }
    QString Problem() const;
    // The switch; never on without a dictionary.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);

    // "Проверять имена": names the dictionaries do not know are underlined
    // (quietly) in the editors; off, they are not.
    bool CheckNames() const override { return checkNames_; }
    void SetCheckNames(bool on);

    // The workspace whose current project's dictionary is used: read with
    // the project, written by "Добавить в словарь проекта", carried along
    // when the project file is saved under another name.
    void UseWorkspace(const TWorkspace* workspace) { workspace_ = workspace; }
    // The dictionary of the project it follows now; empty when none.
    std::filesystem::path ProjectDictionaryFile() const { return ProjectDictionaryPath(projectFile_); }
    // Adds a word (a whole group of the project's list at once) to the
    // current project's dictionary.
    void AddToProjectDictionary(const std::string& word);

    // Gives a new editor its proofreading.
    void Attach(TSynEdit* editor);
    // The dictionaries are loaded (they load on first need).
    bool Loaded() const override { return checker_ != nullptr; }
    // Waits for the dictionaries (tests, and whoever cannot go on without).
    void WaitUntilLoaded() override;
    TSpellChecker& Checker() override;
    const TSynGeneralSyn& Highlighter() const override { return syn_; }
    const TUserDictionary& UserDictionary() const { return userDictionary_; }
    // The user's word list; its words are accepted. A list that cannot be
    // read is told through `failed`, and counts as empty.
    void UseUserDictionary(std::filesystem::path file);

    // The current project's quest index changed: its names are never
    // flagged, and its warnings are underlined in its modules' windows.
    // `vocabularyFingerprint` tells whether the completion vocabulary's
    // names changed too.
    void FollowIndex(const TQuestIndex& index, int number, const TEditorWindows& windows,
                     std::uint64_t vocabularyFingerprint);

    // The entries the editor's context menu gets for a flagged word at a
    // document position: up to eight suggestions (asked of the dictionary
    // now, never before: a Russian word's cost tens of milliseconds),
    // "Добавить в словарь проекта", "Добавить в словарь", "Пропустить все";
    // none elsewhere.
    QList<QAction*> MenuActions(TEditorProofreader& editor, long position, QObject* parent) override;
    // The commands behind them (a word in the code page).
    void AddToDictionary(const std::string& word);
    void IgnoreAll(const std::string& word);

    // Checks a whole project in steps from the event loop; a check already
    // running ends first. `finished` gets the result.
    void CheckProject(const TWorkspace& workspace, const TEditorWindows& windows, int number);
    bool CheckingProject() const { return project_ != nullptr; }
    std::function<void(const TProjectSpelling&)> projectChecked;

    // Where a failure of a menu command is told (the program's error guard).
    std::function<void(const std::string& message)> failed;
    // True while the module texts must not be read (a scan is running).
    std::function<bool()> busy;

signals:
    // The dictionaries are loaded.
    void Ready();

private:
    // Starts loading the dictionaries, if nobody has yet.
    void Load();
    // Polls the load; on its end makes the checker.
    void LoadProgress();
    void ForEachEditor(const std::function<void(TEditorProofreader&)>& action);
    void AcceptWord(const std::string& word);
    // The project dictionary of project `number` as its project file is
    // named now: read anew when the project or its file changed (words of
    // the old file carried to the new one).
    void FollowProject(int number);
    void ProjectStep(unsigned generation);

    const TSynGeneralSyn& syn_;
    std::vector<std::filesystem::path> folders_;  // where the dictionaries are
    bool available_ = false;                      // a Russian dictionary is there
    bool enabled_ = false;                        // the switch
    std::shared_future<std::shared_ptr<const TDictionaries>> loading_;
    std::unique_ptr<TSpellChecker> checker_;  // once the dictionaries are loaded
    QTimer* loadPoll_;                        // looks at the load until it ends
    TUserDictionary userDictionary_{{}};
    std::vector<std::string> userWords_;                 // the user's words, accepted once the checker exists
    std::vector<QPointer<TEditorProofreader>> editors_;  // every editor's proofreading
    TWordSet names_;                                     // the current project's names
    bool checkNames_ = false;                            // "Проверять имена"
    const TWorkspace* workspace_ = nullptr;              // where the projects' files are named
    int projectNumber_ = 0;                              // the project whose dictionary is in use
    std::string projectFile_;                            // its project file when the dictionary was read
    std::vector<std::string> projectWords_;              // its words, also those not written yet
    std::uint64_t vocabularyFingerprint_ = 0;            // of the vocabulary the verdicts were made with

    // The project being checked.
    struct TProjectRun;
    std::unique_ptr<TProjectRun> project_;
    unsigned generation_ = 0;  // which run a queued step belongs to
};
