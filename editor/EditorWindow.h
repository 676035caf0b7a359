#pragma once
// TEditorWindow: an editor window, one per opened module, a child window of the main
// window's frame. Its caption is the module's name, its tag the number of the
// module's project; together they identify it (see EditorWindows.h).
//
// What the user types stays here until it is taken into the module's text
// entry: on Yes to the close question, on Enter (the vocabulary refresh), on
// Yes at program exit, and when the project is written.

#include <QMdiSubWindow>
#include <functional>
#include <string>
#include <string_view>

#include "editor/ChangedLines.h"
#include "editor/SynEdit.h"

class TDialogs;
class TProjectList;
class QsciLexer;

// What the editor windows need of the main window. Nothing here knows the
// main window's class.
struct TEditorContext {
    TProjectList* list = nullptr;  // open projects and module texts
    TDialogs* dialogs = nullptr;   // where questions go
    // Makes a lexer for a new editor (the shared highlighter's adapter).
    std::function<QsciLexer*(QsciScintilla*)> makeLexer;
    // The vocabulary refresh, run when Enter is released in an editor.
    std::function<void(class TEditorWindow*)> refreshVocabulary;
    // The editor that the completion pop-up serves from now on.
    std::function<void(class TEditorWindow*)> completionTarget;
    // A window has been activated or is about to go (for the windows' order).
    std::function<void(class TEditorWindow*)> activated;
    std::function<void(class TEditorWindow*)> closing;
    // The user changed the text (the unsaved-text journal's cue).
    std::function<void(class TEditorWindow*)> changed;
    // The window's save question was answered Yes (text kept) or No (dropped).
    std::function<void(class TEditorWindow*, bool kept)> answered;
};

class TEditorWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    TEditorWindow(const TEditorContext& context, QWidget* parent = nullptr);

    TSynEdit* editor;   // the module's text
    TChangedLines* changes;  // the editor's lines changed since the refresh last took them
    bool edited = false;  // changed by the user since last taken into the module's entry

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string_view caption);
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    // Handlers.
    void WindowActivated();
    // The close question; false keeps the window open.
    bool ConfirmClose();
    void TextChanged();
    void EditorKeyUp(int key);

    // The index of the module's entry (FindModuleText(Caption, Tag)); -1.
    int ModuleEntry() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Copies the editor's lines into the module's entry and marks the
    // window's project modified.
    void KeepText();
    void ClearCurrentNode();

    friend bool ConfirmEditorText(TEditorWindow* window);

    TEditorContext context_;
    std::string caption_;  // the module's name, in the code page
    int tag_ = 0;          // the project's number; 0 when made without one
};

// The question asked at program exit for one window; never closes it. Yes
// keeps the text in the module's entry; No leaves the window as it is (the
// exit drops it when no later question is cancelled); false at Cancel.
bool ConfirmEditorText(TEditorWindow* window);
