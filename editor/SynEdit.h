#pragma once
// TSynEdit: the text editor of an editor window, a QScintilla editor set up
// the way the program's users expect it (key table, bookmarks, selection
// modes, smart tabs, a gutter counting lines from 0), holding only characters
// of the code page.
//
// The document is UTF-8 inside; Lines() and SetLines() speak code-page lines.

#include <Qsci/qsciscintilla.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Actions.h"
#include "platform/StringList.h"

class TSynEdit : public QsciScintilla {
    Q_OBJECT
public:
    explicit TSynEdit(QWidget* parent = nullptr);

    // Replaces the text without counting as a user change (no undo step, no
    // textChanged to the owner while it runs: see Filling()).
    // Lays lines out for a text with lines longer than kLongLine, or back
    // for an ordinary one: see kLongLine.
    void SetLongLines(bool longLines);
    void SetLines(const TStringList& lines);
    // A copy of the text as lines. Lines the user edited lose their trailing
    // blanks; untouched lines come back byte for byte.
    TStringList Lines() const;
    // The lines the user edited since the last SetLines, in order: those whose
    // trailing blanks Lines() cuts.
    std::vector<long> EditedLines() const;
    // Those of them between first and last (inclusive), and their marks
    // taken off: for edits made in one piece that then mark their lines.
    std::vector<long> EditedLines(long first, long last) const;
    void ClearEditedLines(long first, long last);
    // Lines first .. first+count-1 as Lines() gives them (editor lines, which
    // are Lines()' lines while the text holds no CR).
    TStringList Lines(long first, long count) const;
    // Whether the editor holds no lines at all (as a fresh window does).
    bool Empty() const;
    // True while SetLines runs.
    bool Filling() const { return filling_; }
    // Whether a line counts as edited (it loses its trailing blanks), for
    // edits made in one piece that touch only some of their lines.
    bool LineEdited(long line) const;
    void SetLineEdited(long line, bool edited);
    // Replaces bytes start..end of the text with `utf8` as one undo step and
    // marks none of its lines edited: the caller marks the ones it changed.
    void ReplaceUnmarked(long start, long end, const std::string& utf8);

    // The caret as line and column (0-based), in characters.
    void CaretXY(int& line, int& column) const;
    // Numbers the lines in view again (after the first line number changed).
    void RefreshGutter();
    void SetCaretXY(int line, int column);

    // The key table, as the key list shows it.
    static std::vector<TKeyHelp> KeyTable();

    // The commands of the key table that are not Scintilla's own.
    // A bookmark keeps the caret's line (moving with it as lines come and
    // go) and its column.
    void GotoBookmark(int n);
    void SetBookmark(int n);
    // The line of bookmark n, -1 when it is unset; and the bookmark moved to
    // another line (an edit made in one piece over many lines gathers the
    // marks of the lines it takes away on its first line).
    long BookmarkLine(int n) const;
    void MoveBookmark(int n, long line);
    enum class TSelectionMode { Normal, Column, Line };
    // The mode gives the shape of what Shift+movement and the mouse select
    // from now on; plain movement only moves the caret in every mode.
    void SetSelectionMode(TSelectionMode mode);
    TSelectionMode SelectionMode() const { return selectionMode_; }
    // With whole lines selected these take the lines whole, line breaks and
    // all (a copy ends with its line break); the keys and the context menu
    // come here.
    void copy() override;
    void cut() override;
    void removeSelectedText() override;
    void SmartTab();
    // Backspace in the indentation: back to the indentation of the nearest
    // non-blank line above that is indented less (column 0 without one).
    // False when the caret is not in the indentation.
    bool SmartBackspace();
    // Puts the caret on the bracket that matches the one at the caret (or,
    // failing that, just before it); nothing without a match.
    void GotoMatchingBracket();
    // Shifts the lines of the selection (the caret's line without one) by a
    // tab width: direction 1 right, -1 left.
    void IndentLines(int direction);

    // The text of the gutter for line `line`.
    static QString GutterText(long line) { return QString::number(line); }

    // Scintilla tells this editor of a change only before making it (see the
    // constructor), so the change before is reported as done when the next
    // one comes, or when someone asks about the text: Lines(), the caret
    // moving, the next repaint, or this. Marks the change's lines as edited
    // and sends ChangeFinished and textChanged.
    void FinishChange() const;

    // The right-click menu, made anew each time: the one the program builds
    // from its commands, else QScintilla's own.
    std::function<QMenu*(TSynEdit*)> makeContextMenu;
    QMenu* CreateContextMenu();

signals:
    // The user's text is about to change (not sent while SetLines runs): as
    // soon as it is known, unlike textChanged.
    void Editing();
    // A change is done: an insert (type SC_MOD_INSERTTEXT) or a deletion
    // (SC_MOD_DELETETEXT) of `length` bytes at `position`.
    void ChangeFinished(int position, int type, int length, int linesAdded);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

public:
    void undo() override;
    void redo() override;

protected:
    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;

private:
    // Characters typed in overwrite mode each replace one, an undo step of
    // its own in Scintilla; a run of them is held in one step, as in insert
    // mode, until any other key, click, command or the focus leaving ends it.
    void EndOvertypeRun();
    bool overtypeRun_ = false;

    void SetUpKeys();
    // Runs a movement command of Scintilla's (SCI_...), the page moves
    // keeping the caret's column at the ends of the text.
    void Move(int command);
    // Runs a selecting movement command (SCI_..._EXTEND) and gives the
    // selection the shape of the selection mode.
    void ExtendSelection(int command);
    // Makes the selection cover whole lines, with no sticky extension.
    void ShapeAsLines();
    // Whether whole lines are selected (Scintilla's line shape, which stops at
    // the end of the last line, before its break).
    bool LinesSelected() const;
    // Deletes the selected lines with their line breaks, as one undo step.
    void DeleteSelectedLines();
    // Gives what a mouse drag selected the shape of the selection mode.
    void ShapeDragSelection();
    void OnModified(int position, int type, int length);
    // Trims the line the caret left, if the user edited it.
    void CaretMoved();
    void TrimLine(long line);

    bool filling_ = false;       // SetLines is running
    bool oneEmptyLine_ = false;  // filled with a single empty line, untouched since
    bool copyingLines_ = false;  // copy() of a line-mode selection is running
    bool unmarked_ = false;      // ReplaceUnmarked is running
    long caretLine_ = 0;         // line of the caret at the last update
    long gutterFirst_ = -1;      // first line the gutter texts were set for
    long gutterCount_ = -1;      // how many lines the gutter texts were set for
    // The change told before it was made and not yet reported as done.
    struct TChange {
        bool pending = false;
        bool filling = false;  // made by SetLines
        bool insert = false;
        bool unmarked = false;  // its maker marks its lines (ReplaceUnmarked)
        int position = 0;
        int length = 0;
        long line = 0;       // its first line
        long lineCount = 0;  // the line count before it
    };
    mutable TChange change_;
    int bookmarks_[10];        // marker handle of each bookmark, -1 when unset
    int bookmarkColumns_[10];  // the caret's column (virtual space included) when each was set
    TSelectionMode selectionMode_ = TSelectionMode::Normal;
};
