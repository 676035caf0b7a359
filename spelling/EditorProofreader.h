#pragma once
// TEditorProofreader: the proofreading of one editor, attached to it as a
// child object. It underlines flagged words (red: not in the dictionaries;
// orange: Latin and Cyrillic letters mixed in one word; grey dots, when
// names are checked: a proper name the dictionaries do not know) and the quest
// warnings of the editor's module (blue), and offers the flagged word's
// suggestions in the editor's context menu.
//
// Checking never delays a key press: an edit only marks its lines, and the
// check runs once typing pauses, the lines in view first, then the rest of
// the module in slices of a few milliseconds from the event loop.
//
// What it needs of the program's proofreader (Proofreader.h) it asks through
// TEditorProofreaderOwner, so this half knows nothing more of the other.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "highlight/SynHighlighterGeneral.h"
#include "spelling/ProseWords.h"
#include "spelling/SpellChecker.h"

class QAction;
class QTimer;
class TEditorProofreader;
class TSynEdit;

// A quest warning's place in a module, as the editor underlines it.
struct TWarningPlace {
    int line = 0;                        // 0-based
    std::size_t column = 0, length = 0;  // code-page characters; length 0: the line's text
    std::string text;                    // the warning, shown when the mouse rests on it
};

// What an editor's proofreading asks of the proofreader that attached it.
class TEditorProofreaderOwner {
public:
    // Whether the dictionaries are loaded, and waiting until they are.
    virtual bool Loaded() const = 0;
    virtual void WaitUntilLoaded() = 0;
    // The verdicts on words, with the user's accepted words and the
    // project's names; waits for the dictionaries when they are not loaded.
    virtual TSpellChecker& Checker() = 0;
    // The vocabulary never flagged.
    virtual const TSynGeneralSyn& Highlighter() const = 0;
    // Whether names are underlined ("Проверять имена").
    virtual bool CheckNames() const { return false; }
    // The context menu's entries for the flagged word at a document position
    // (its suggestions, adding it to the dictionary, ignoring it); none
    // elsewhere.
    virtual QList<QAction*> MenuActions(TEditorProofreader& editor, long position, QObject* parent) = 0;

protected:
    ~TEditorProofreaderOwner() = default;
};

class TEditorProofreader : public QObject {
    Q_OBJECT
public:
    // Scintilla's indicators the underlines are drawn with (the container
    // range, which Scintilla leaves to the application).
    static constexpr int kMisspeltIndicator = 8;
    static constexpr int kMixedIndicator = 9;
    static constexpr int kWarningIndicator = 10;
    static constexpr int kNameIndicator = 11;
    // How long typing must pause before the check runs, and how long one
    // slice of it may keep the event loop.
    static constexpr int kPauseMs = 350;
    static constexpr int kSliceMs = 5;

    TEditorProofreader(TEditorProofreaderOwner& owner, TSynEdit* editor);

    // The proofreading of an editor; nullptr when it has none.
    static TEditorProofreader* Of(const TSynEdit* editor);
    TSynEdit* Editor() const { return editor_; }

    // Spelling underlines on or off (off: they go at once).
    void SetSpelling(bool on);
    // Every line again (the names or the dictionaries' verdicts changed).
    void RecheckAll();
    // The lines with a flagged word again (a word was accepted).
    void RecheckFlagged();
    // Checks what is left now, without waiting for the event loop.
    void CheckNow();
    // One slice of the check now, as the event loop runs it once typing has
    // paused (the benchmark of a key press during the check).
    void CheckSlice();
    // Nothing is left to check.
    bool Done() const;

    // The module's quest warnings, replacing the ones underlined before.
    void SetWarnings(std::vector<TWarningPlace> warnings);

    // The flagged word at a position of the document (or just before it),
    // as byte positions of the document; false when none.
    bool FlaggedAt(long position, long& start, long& end, TSpelling& spelling) const;
    // A range of the document as code-page text.
    std::string TextOf(long start, long end) const;
    // The warning text at a position; empty when none.
    QString WarningAt(long position) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Edited(int position, int type, int length, int linesAdded);
    // Typing paused: the check begins.
    void Paused();
    // One slice: lines in view, then onwards from next_, for kSliceMs at most.
    void Step();
    void QueueStep();
    void CheckLine(long line);
    // A line's text in the code page, and the document offset of each byte.
    void ReadLine(long line);
    void MarkUnchecked(long line);
    // The lines with a word taken for an error again (a name was learnt).
    void RecheckMisspelt();
    bool ShowContextMenu(QObject* watched, class QContextMenuEvent* event);

    // Per line: whether it was checked since it last changed.
    enum : std::uint8_t { kChecked = 2 };
    TEditorProofreaderOwner& owner_;
    TSynEdit* editor_;
    bool spelling_ = false;                // spelling underlines wanted
    std::vector<std::uint8_t> lines_;      // per line, kChecked
    std::vector<TProseState> starts_;      // per line, where it starts as far as this object knows
    long next_ = 0;                        // no line before this one is left unchecked
    bool namesLearnt_ = false;             // a name was noted: the misspelt lines again when done
    QTimer* pause_;                        // runs from an edit until typing pauses
    bool stepQueued_ = false;              // a Step waits in the event loop
    std::vector<TWarningPlace> warnings_;  // the quest warnings underlined
    // Scratch of CheckLine, kept to allocate once.
    std::string cpLine_;
    std::vector<long> offsets_;  // document offset of each byte of cpLine_, and of its end
    std::vector<TProseWord> words_, flagged_;
    std::vector<TSpelling> spellings_;
};
