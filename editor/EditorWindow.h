#pragma once
// TEditorWindow: an editor window, one per opened module, a child window of the main
// window's frame. It refers to its module in the workspace, kept current by
// the workspace's notifications (TEditorWindows follows them): a rename moves
// its caption, a removal of the module or its project leaves it without one.
//
// What the user types stays here until it is taken into the module's text in
// the workspace, always through TakeText: on Yes to the close question, on
// Enter (the vocabulary refresh), on Yes at program exit, and when the
// project is written.

#include <QMdiSubWindow>
#include <functional>
#include <string>
#include <string_view>

#include "editor/ChangedLines.h"
#include "editor/SynEdit.h"

class TDialogs;
class TWorkspace;
struct TProjectItem;
class QsciLexer;

// What the editor windows need of the main window. Nothing here knows the
// main window's class.
struct TEditorContext {
    TWorkspace* workspace = nullptr;  // open projects and module texts
    TDialogs* dialogs = nullptr;      // where questions go
    // Makes a lexer for a new editor (the shared highlighter's adapter).
    std::function<QsciLexer*(QsciScintilla*)> makeLexer;
    // Attaches what every new editor gets (proofreading, its right-click
    // menu), once, right after it is made.
    std::function<void(TSynEdit*)> setUpEditor;
    // The vocabulary refresh, run when Enter is released in an editor.
    std::function<void(class TEditorWindow*)> refreshVocabulary;
    // The editor that the completion pop-up serves from now on.
    std::function<void(class TEditorWindow*)> completionTarget;
    // A window has been activated or is about to go (for the windows' order).
    std::function<void(class TEditorWindow*)> activated;
    std::function<void(class TEditorWindow*)> closing;
    // The user changed the text (the unsaved-text journal's cue).
    std::function<void(class TEditorWindow*)> changed;
    // The window's module was renamed (its caption follows already).
    std::function<void(class TEditorWindow*)> renamed;
    // The window's save question was answered Yes (text kept) or No (dropped).
    std::function<void(class TEditorWindow*, bool kept)> answered;
};

// What TakeText did to the module's text.
struct TTakenText {
    const TProjectItem* module = nullptr;  // the window's module; nullptr: it has none, nothing was taken
    bool changed = false;                  // the module's text changed
    // Only the editor's lines [head, lineCount - tail) replaced the module's
    // lines between its first `head` and last `tail`; else the whole text.
    bool partial = false;
    std::size_t head = 0, tail = 0;
    std::size_t oldCount = 0;  // the module's line count before
};

// Lines longer than this (code-page bytes) get a layout cache for the whole
// text: typing on such a line still costs its layout (50 ms at 64 KB).
inline constexpr std::size_t kLongLine = 64 * 1024;
// Lines longer than this make their module read-only: the editor shows
// them cut there, and the module keeps its own text, never taken from the
// window. Typing on a 1 MB line takes 0.8 s, opening a 10 MB one 7.5 s and
// each key on it as long; a 100 MB line kept the window busy for minutes.
inline constexpr std::size_t kLongestEditableLine = 1024 * 1024;

class TEditorWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    TEditorWindow(const TEditorContext& context, QWidget* parent = nullptr);

    TSynEdit* editor;        // the module's text
    TChangedLines* changes;  // the editor's lines changed since the refresh last took them

    // The module's name as the window last knew it, in the code page.
    const std::string& Caption() const { return caption_; }
    // The number of the module's project; 0 once the window has none.
    int Tag() const { return tag_; }

    // Whether the user changed the text since it was last taken into the
    // module or given up: what the close and exit questions ask about.
    bool Edited() const { return edited_; }
    // The user changed the text (typing, a replace, recovered text).
    void MarkEdited() { edited_ = true; }
    // Nothing is left to ask about: the text was saved, or given up on
    // purpose (No at exit, the module deleted with it, the file read again).
    void MarkKept();

    // Handlers.
    void WindowActivated();
    // The close question; false keeps the window open.
    bool ConfirmClose();
    void TextChanged();
    void EditorKeyUp(int key);

    // The window's module in the workspace; nullptr once it is gone.
    const TProjectItem* Module() const { return module_; }
    // The one way an editor's text reaches the workspace: the module takes
    // the editor's text, only the changed lines when it still holds what
    // this window gave it last time. Marks nothing modified.
    TTakenText TakeText();
    // The module holds this window's text: nothing typed since it was taken
    // or filled, and nobody has changed the module since.
    bool ModuleHoldsText() const;
    // The editor holds its module's text with the lines between
    // changes->Head() and changes->Tail() replaced: a reader that keeps what
    // it found in the module can update that from those lines alone.
    bool ChangedFromModule() const;
    // Fills the editor with the module's text; a module with a line longer
    // than kLongestEditableLine is shown read-only, that line cut, with one
    // message naming the module and the line.
    void FillFromModule();
    // The editor shows a cut copy of the module, read-only.
    bool ShowsCutText() const { return cut_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The text goes to the module and the window's project counts as modified.
    void KeepText();
    void ClearCurrentNode();
    // The question about unsaved text: Yes keeps it in the module, No leaves
    // it; false at Cancel. `windowStays`: the exit's question, which closes
    // nothing.
    bool AskAboutText(bool windowStays);

    friend bool ConfirmEditorText(TEditorWindow* window);
    friend class TEditorWindows;
    // The window shows `module` of project `number` (nullptr, 0: none).
    void Bind(const TProjectItem* module, int number, std::string_view name);
    // The module's new name.
    void Rename(std::string_view name);

    TEditorContext context_;
    std::string caption_;                    // the module's name, in the code page
    int tag_ = 0;                            // the project's number; 0 when made without one
    const TProjectItem* module_ = nullptr;   // the module shown; nullptr once it is gone
    bool edited_ = false;                    // changed by the user since last taken into the module's entry
    const TProjectItem* takenBy_ = nullptr;  // the module that last took or filled the text
    std::uint64_t takenRevision_ = 0;        // that module's revision right after
    bool cut_ = false;                       // the editor holds a cut copy: its text never reaches the module
    // The editor's save point marks the text the module holds: undo back to
    // it leaves nothing to ask about, as long as the module is unchanged.
    void SetSavePoint();
    void SavePointReached();
    std::uint64_t savePointRevision_ = 0;  // the module's revision when the save point was set
    bool savePoint_ = false;               // the save point marks the module's text
};

// The question asked at program exit for one window; never closes it. Yes
// keeps the text in the module's entry; No leaves the window as it is (the
// exit drops it when no later question is cancelled); false at Cancel.
bool ConfirmEditorText(TEditorWindow* window);
