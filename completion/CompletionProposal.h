#pragma once
// TSynCompletionProposal: the one completion pop-up of the program. It is
// attached to one editor at a time (the one whose window was activated or
// created last), opens at its caret on Ctrl+Space, shows the vocabulary's
// entries whose item text begins with the word typed before the caret (only
// the rooms when the word follows an opening quote), and inserts the chosen
// entry's item text in place of that word.
//
// It watches the attached editor's keys through an event filter, so the
// editor and its window know nothing of it.

#include <QObject>
#include <QPointer>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QColor;
class QListView;
class QPainter;
class QRect;
class TDialogs;
class TModuleScan;
class TSynEdit;

// Draws an entry's display text from the left and top of `rect` in the
// painter's font, starting in `entryColour` (see PaintItemRuns for the
// colours). The selected entry is drawn in `entryColour` throughout: blue
// parameters or a navy room name on the highlight could not be read. Sets
// `handled`: the pop-up does not draw the entry itself. The painter is left
// as it was found.
void PaintCompletionItem(std::string_view display, QPainter& surface, const QRect& rect, const QColor& entryColour,
                         bool& handled, bool selected = false);

class TSynCompletionProposal : public QObject {
    Q_OBJECT
public:
    static constexpr int kVisibleLines = 8;
    static constexpr int kWidth = 262;

    // Reads its entries from `vocabulary`'s item and insert lists; errors of
    // its handlers are shown through `dialogs`.
    TSynCompletionProposal(const TModuleScan& vocabulary, TDialogs& dialogs, QObject* parent = nullptr);
    ~TSynCompletionProposal() override;

    // Serves this editor from now on (nullptr: none); closes the list.
    void SetEditor(TSynEdit* editor);
    TSynEdit* Editor() const { return alive_ ? editor_ : nullptr; }

    // Opens the list at the editor's caret (what Ctrl+Space does).
    void Execute();
    void Close();
    bool Active() const;

    // The entries shown, as (item text, display text), and the selected row.
    const std::vector<std::pair<std::string, std::string>>& Shown() const { return shown_; }
    int Position() const;
    // The pop-up window itself.
    QListView* Form() const { return view_; }

    // Inserts the selected entry in place of the typed word and closes.
    void Choose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TModel;
    class TDelegate;

    // The caret's byte position in the editor's document, and the typed word
    // (code page) with the document position where it begins; `location`:
    // whether it follows an opening quote (see FindTypedWord).
    long CaretPosition() const;
    std::string TypedWord(long& wordStart, bool* location = nullptr) const;
    // Shows the entries that match the word typed now; closes when none does
    // or when the caret has left the word the list was opened for.
    void Refilter();
    void Move(int rows);
    bool KeyPress(class QKeyEvent* key);

    const TModuleScan& vocabulary_;  // the item and insert lists
    TDialogs& dialogs_;              // where the error guard shows what went wrong
    // The attached editor, and a guard that empties when it is destroyed (a
    // guard of QObject: events of an editor being destroyed must not be
    // looked at as a TSynEdit's).
    TSynEdit* editor_ = nullptr;
    QPointer<QObject> alive_;
    QListView* view_;                                         // the pop-up window, ours
    TModel* model_;                                           // the shown entries, for the view
    std::vector<std::pair<std::string, std::string>> shown_;  // shown entries, copied: the lists may change meanwhile
    long openLine_ = -1;                                      // line of the caret when the list opened
    long wordStart_ = 0;                                      // document position where the typed word began then
    bool forwarding_ = false;                                 // a key is being passed on to the editor by us
};
