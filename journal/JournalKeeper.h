#pragma once
// TJournalKeeper: the unsaved-text journal (Journal.h) at work beside the
// editor windows. A few seconds after the last change (and at most every few
// seconds while the user keeps typing) every editor window with unsaved text
// hands a copy of its bytes to the journal's writer thread, which converts and
// writes it; typing waits for nothing but that copy of bytes. A save, a "No"
// to a window's save question and a clean exit remove the copies; at start,
// copies of a run that did not end cleanly are offered back once per project.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "journal/Journal.h"
#include "platform/StringList.h"

class TDialogs;
class TEditorWindow;
class TEditorWindows;
class TWorkspace;
struct TProjectItem;
struct TCommandHost;

class TChangedLines;
class TSynEdit;

// What the user-interface thread takes of an editor for a copy: its bytes
// and the lines the user edited, nothing converted.
TJournalWriter::TSnapshot SnapshotOf(const TSynEdit& editor);

class TJournalKeeper : public QObject {
    Q_OBJECT
public:
    // How long the text must rest before a copy is written, and how long
    // steady typing may put a copy off at most (milliseconds).
    static constexpr int kQuietMs = 2000;
    static constexpr int kMaxDelayMs = 5000;

    // `host` opens projects and modules for a recovery; `root` is the
    // journal's folder (the user's application data folder).
    TJournalKeeper(TWorkspace& workspace, TEditorWindows& editors, TCommandHost& host, TDialogs& dialogs,
                   std::filesystem::path root, QObject* parent = nullptr);
    ~TJournalKeeper() override;

    // Another folder for the journal; only before it is first used (tests).
    void SetRoot(std::filesystem::path root);

    // The user changed a window's text, or its name changed.
    void TextChanged(TEditorWindow* window);
    // A window's save question was answered: Yes (`kept`) leaves the text
    // unsaved in the module's entry, so its copy stays and is brought up to
    // date; No drops the text and its copy.
    void Answered(TEditorWindow* window, bool kept);
    // Which project a copy belongs to: project file and folder; nothing when
    // no project has that number.
    using TProjectId = std::pair<std::string, std::string>;
    std::optional<TProjectId> ProjectId(int number) const;
    // After a save of project `number`, known before as `before`: once no text
    // of it is unsaved any more, its copies go (under the old name too).
    void ProjectSaved(const std::optional<TProjectId>& before, int number);
    // A project closed: its unsaved text went with it, and so do its copies.
    void ForgetProject(const std::optional<TProjectId>& id);
    // The clean exit: every copy of this run goes.
    void EndCleanly();

    // The offer at start, once per run: copies left by runs that did not end
    // cleanly, one question per project.
    void OfferRecovery();

    // The timer's work: copies of the windows changed since the last time.
    void WriteChanges();
    // Waits until the writer has done everything asked so far (tests, exit).
    void Flush();
    // The journal's files (made on first use).
    TJournal& Files();

private:
    TJournalWriter& Writer();
    std::optional<TRecoveryKey> KeyOf(TEditorWindow* window) const;
    void WriteWindow(TEditorWindow* window);
    void ForgetWindow(TEditorWindow* window);
    void DropKeys(const TProjectId& id);
    void ReportWriteError();
    // The module of project `number` a recovered copy belongs to: by its
    // name, else by the name the project file on disk lists it under.
    const TProjectItem* ModuleOfCopy(int number, const TRecoveryCopy& copy) const;
    // A recovered text no editor window can hold whole goes into its module
    // (`lines`, from `text` as the copy held it): the project counts as
    // modified, and this run's copy is written from the text itself.
    void RestoreIntoModule(int number, const TProjectItem& module, TStringList lines, const std::string& text);
    // Puts the recovered copies of one project back into editor windows.
    void RestoreProject(const std::string& projectFile, const std::string& folder,
                        const std::vector<TFoundCopy*>& copies, std::vector<const TFoundCopy*>& homeless,
                        std::vector<const TFoundCopy*>& older);

    // Since a window's last whole copy: a big module's copy is brought up to
    // date by patches of the lines that changed, not written whole on every
    // pause in typing.
    struct TTrack {
        QPointer<TEditorWindow> window;
        QPointer<TChangedLines> changes;  // lines changed since the window's last copy was asked for
        std::size_t whole = 0;            // bytes of the last whole copy
        std::size_t patched = 0;          // bytes of the patches since
        int patches = 0;
        bool lineBreaks = false;  // the whole copy's document holds a CR: its lines are not the editor's
    };
    TTrack& TrackOf(TEditorWindow* window);
    // The patch of the lines changed since the window's last copy; nothing
    // when a whole copy is due (the patches grew to a good part of it).
    std::optional<TJournalWriter::TSnapshot> PatchOf(TEditorWindow* window, TTrack& track) const;
    static constexpr std::size_t kPatchRoom = 256 * 1024;  // patch bytes allowed beside a small copy
    static constexpr int kMaxPatches = 500;

    TWorkspace& workspace_;
    TEditorWindows& editors_;
    TCommandHost& host_;
    TDialogs& dialogs_;
    std::filesystem::path root_;                         // the journal's folder
    std::unique_ptr<TJournal> journal_;                  // made on first use
    std::unique_ptr<TJournalWriter> writer_;             // made on first use, after journal_
    QTimer timer_;                                       // fires when the text has rested
    std::chrono::steady_clock::time_point firstChange_;  // oldest change not yet written
    std::vector<QPointer<TEditorWindow>> changed_;       // windows changed since their last copy
    std::vector<std::pair<QPointer<TEditorWindow>, TRecoveryKey>>
        lastKey_;                     // the key each window's copy was written under
    std::set<TRecoveryKey> written_;  // keys with a copy of this run on disk
    std::vector<TTrack> tracks_;      // by window
    bool offered_ = false;            // the offer at start has run
    bool ended_ = false;              // the clean exit ran: nothing is written any more
    bool errorShown_ = false;         // a failed write has been reported (once per run)
};
