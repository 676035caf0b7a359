/*
 * Implements the completion pop-up as a frameless tool-tip QListView whose model and delegate both
 * read the owner's shown_ list of (item text, display text) pairs. An event filter on the attached
 * editor sends its keys to KeyPress. Ctrl+Space calls Execute, which records the caret's line and
 * word start, places the view under the caret and calls Refilter. While the list is open,
 * navigation keys move the selection, Return, Enter, Tab and end-of-token characters call Choose,
 * and any other key is forwarded to the editor before Refilter rebuilds shown_. Each write to
 * shown_ goes through TModel::Reset, so the view never reads it halfway through a change.
 */
#include "completion/CompletionProposal.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "completion/CompletionText.h"
#include "completion/ModuleScan.h"
#include "editor/SynEdit.h"
#include "platform/CodePageQt.h"
#include "platform/ErrorGuard.h"
#include "platform/FontQt.h"

namespace {

using Sci = QsciScintillaBase;

// The delegate paints with this font, and the view's font, row height and window height are all
// measured from it, so rows and window agree.
QFont EntryFont() {
    QFont font = WindowFont(true);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Adds 2 pixels to the font's line height; the constructor multiplies this by kVisibleLines to get
// the view's height.
int RowHeight() { return QFontMetrics(EntryFont()).height() + 2; }

// Unpacks 0xRRGGBB into its three channels: for kParameterColour 0x0000FF, red is 0, green is 0
// and blue is 255.
QColor ToColor(std::uint32_t rgb) { return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

}  // namespace

void PaintCompletionItem(std::string_view display, QPainter& surface, const QRect& rect, const QColor& entryColour,
                         bool& handled, bool selected) {
    handled = true;
    surface.save();
    const QFontMetrics metrics(surface.font());
    // The baseline is the rect's top plus the font ascent, so the tops of the glyphs sit at the
    // top of the row.
    const int baseline = rect.top() + metrics.ascent();
    int x = rect.left();
    for (const TPaintRun& run : PaintItemRuns(display)) {
        const QString text = ToQt(run.text);
        // An uncoloured run, or any run of the selected row, takes entryColour; only runs with
        // their own colour on an unselected row use it.
        surface.setPen(run.colour && !selected ? ToColor(*run.colour) : entryColour);
        surface.drawText(QPoint(x, baseline), text);
        // Each run starts where the previous one's measured width ended, so the runs join into one
        // line of text.
        x += metrics.horizontalAdvance(text);
    }
    surface.restore();
}

// The shown entries as rows of the view.
class TSynCompletionProposal::TModel : public QAbstractListModel {
public:
    // Holds only a reference to the owner; the constructor reparents the model to view_, and the
    // owner deletes view_ (and with it the model) in its destructor.
    explicit TModel(const TSynCompletionProposal& owner) : owner_(owner) {}
    // A flat list: only the invisible root has rows, so any valid parent reports 0.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(owner_.shown_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        // Only the display role is served, and it gives the item text; the delegate paints the
        // display text instead. Rows outside shown_ yield an empty QVariant.
        if (role != Qt::DisplayRole || !index.isValid() || std::size_t(index.row()) >= owner_.shown_.size()) return {};
        return ToQt(owner_.shown_[std::size_t(index.row())].first);
    }
    // Runs `change` between beginResetModel and endResetModel, so the view drops its rows and
    // current index before shown_ changes and reads them again afterwards. Close and Refilter
    // write shown_ only through this.
    void Reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    const TSynCompletionProposal& owner_;
};

// Draws the rows through PaintCompletionItem.
class TSynCompletionProposal::TDelegate : public QStyledItemDelegate {
public:
    TDelegate(const TSynCompletionProposal& owner, QObject* parent) : QStyledItemDelegate(parent), owner_(owner) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // A row index past shown_ is skipped rather than read.
        if (std::size_t(index.row()) >= owner_.shown_.size()) return;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        painter->save();
        // The background is filled here from the palette, the highlight for the selected row,
        // because the base class's paint is never called.
        painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        painter->setFont(EntryFont());
        bool handled = false;
        // The pair's second element, the display text, is drawn; its runs may carry their own
        // colours.
        PaintCompletionItem(owner_.shown_[std::size_t(index.row())].second, *painter, option.rect,
                            selected ? pal.highlightedText().color() : pal.text().color(), handled, selected);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Every row has the same size, which is what setUniformItemSizes tells the view to assume.
        return QSize(kWidth, RowHeight());
    }

private:
    const TSynCompletionProposal& owner_;
};

TSynCompletionProposal::TSynCompletionProposal(const TModuleScan& vocabulary, TDialogs& dialogs, QObject* parent)
    : QObject(parent), vocabulary_(vocabulary), dialogs_(dialogs), view_(new QListView()), model_(new TModel(*this)) {
    // A tool-tip window: on top, never activated, so the editor keeps the
    // keyboard while the list is open.
    view_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    view_->setAttribute(Qt::WA_ShowWithoutActivating);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setModel(model_);
    // Reparenting the model to the view makes deleting view_ delete model_ too.
    model_->setParent(view_);
    view_->setItemDelegate(new TDelegate(*this, view_));
    view_->setUniformItemSizes(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setFont(EntryFont());
    // Exactly kVisibleLines rows plus the frame on both sides. For example, rows of 18 pixels and
    // a 1-pixel frame give 8 * 18 + 2 = 146 pixels.
    view_->setFixedSize(kWidth, kVisibleLines * RowHeight() + 2 * view_->frameWidth());
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double-click selects the clicked row and inserts it; an error inside is reported
        // through dialogs_.
        Guard(dialogs_, [&] {
            view_->setCurrentIndex(index);
            Choose();
        });
    });
}

TSynCompletionProposal::~TSynCompletionProposal() {
    // alive_ is empty once the editor is gone, so the filter is removed only from an editor that
    // still exists.
    if (alive_) alive_->removeEventFilter(this);
    delete view_;
}

void TSynCompletionProposal::SetEditor(TSynEdit* editor) {
    // Comparing with Editor() rather than editor_ treats a destroyed editor as none. A new editor
    // at the same address as a destroyed one is therefore still attached and filtered.
    if (editor == Editor()) return;
    // Closes before switching, so a list opened for the old editor does not stay on screen.
    Close();
    if (alive_) alive_->removeEventFilter(this);
    editor_ = editor;
    alive_ = editor;
    if (editor) editor->installEventFilter(this);
}

// The list counts as open exactly while its window is visible.
bool TSynCompletionProposal::Active() const { return view_->isVisible(); }

int TSynCompletionProposal::Position() const {
    // -1 when the view has no current row.
    return view_->currentIndex().isValid() ? view_->currentIndex().row() : -1;
}

// A byte offset into Scintilla's document, not a character count.
long TSynCompletionProposal::CaretPosition() const { return editor_->SendScintilla(Sci::SCI_GETCURRENTPOS); }

// Reads the bytes from the start of the caret's line up to the caret straight from Scintilla's
// buffer, converts them from UTF-8 to the code page and lets FindTypedWord choose the word. The
// start is then found by counting back the word's UTF-8 length. For btn("кух, the word is кух, 3
// code-page bytes but 6 UTF-8 bytes, so wordStart is pos - 6.
std::string TSynCompletionProposal::TypedWord(long& wordStart, bool* location) const {
    const long pos = CaretPosition();
    const long lineStart =
        editor_->SendScintilla(Sci::SCI_POSITIONFROMLINE, editor_->SendScintilla(Sci::SCI_LINEFROMPOSITION, pos));
    const auto* bytes =
        reinterpret_cast<const char*>(editor_->SendScintilla(Sci::SCI_GETRANGEPOINTER, lineStart, pos - lineStart));
    // A null range pointer gives an empty line, and so an empty word.
    const std::string before = bytes ? FromQt(QString::fromUtf8(bytes, pos - lineStart)) : std::string();
    const TTypedWord typed = FindTypedWord(before);
    const std::string word = before.substr(typed.start);
    if (location) *location = typed.location;
    // The document holds only characters of the code page, so the word's
    // UTF-8 form is exactly what stands before the caret.
    wordStart = pos - long(ToQt(word).toUtf8().size());
    return word;
}

void TSynCompletionProposal::Execute() {
    // Nothing opens without an attached editor that is visible.
    if (!Editor() || !editor_->isVisible()) return;
    const long pos = CaretPosition();
    // openLine_ and wordStart_ fix the line and the word start the list belongs to; Refilter
    // closes the list once the caret leaves either of them.
    openLine_ = editor_->SendScintilla(Sci::SCI_LINEFROMPOSITION, pos);
    TypedWord(wordStart_);
    const int x = int(editor_->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, pos));
    // The caret's point plus the height of its line puts the pop-up's top just below the caret
    // line. The point is then mapped from viewport coordinates to the screen.
    const int y = int(editor_->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos) +
                      editor_->SendScintilla(Sci::SCI_TEXTHEIGHT, openLine_));
    view_->move(editor_->viewport()->mapToGlobal(QPoint(x, y)));
    // show comes before Refilter, because Refilter does nothing while the view is hidden.
    view_->show();
    Refilter();
}

void TSynCompletionProposal::Close() {
    view_->hide();
    model_->Reset([this] { shown_.clear(); });
}

void TSynCompletionProposal::Refilter() {
    if (!Editor() || !Active()) return;
    const long pos = CaretPosition();
    // Moving to another line, or to the left of where the word began (for example Backspace past
    // it), closes the list.
    if (editor_->SendScintilla(Sci::SCI_LINEFROMPOSITION, pos) != openLine_ || pos < wordStart_) return Close();
    long start = 0;
    bool location = false;
    const std::string word = TypedWord(start, &location);
    const TStringList& items = vocabulary_.Items();
    const TStringList& inserts = vocabulary_.Inserts();
    model_->Reset([&] {
        shown_.clear();
        // items and inserts are parallel lists, and only the indices both of them have are read.
        // After an opening quote, only entries whose insert starts with the room prefix can
        // qualify.
        for (std::size_t i = 0; i < items.size() && i < inserts.size(); ++i)
            if ((!location || IsRoomDisplay(inserts[i])) && MatchesTypedWord(items[i], word))
                shown_.emplace_back(items[i], inserts[i]);
    });
    if (shown_.empty()) return Close();  // an empty list would only stand in the way
    // The first row is selected, so Return or Tab right after a refilter always has something to
    // insert.
    view_->setCurrentIndex(model_->index(0));
    view_->scrollToTop();
}

void TSynCompletionProposal::Move(int rows) {
    if (shown_.empty()) return;
    // Without a selection, the move counts from row 0, and the result is clamped to the list. With
    // 10 rows and row 5 selected, PageDown gives 5 + 8 = 13, clamped to 9.
    const int row = std::clamp(std::max(Position(), 0) + rows, 0, int(shown_.size()) - 1);
    view_->setCurrentIndex(model_->index(row));
}

void TSynCompletionProposal::Choose() {
    const int row = Position();
    if (!Editor() || row < 0 || std::size_t(row) >= shown_.size()) return Close();
    // Copied before Close, because Close clears shown_.
    const std::string item = shown_[std::size_t(row)].first;
    Close();
    long start = 0;
    // The word's start is measured again at the current caret rather than taken from wordStart_.
    TypedWord(start);
    const QByteArray text = ToQt(item).toUtf8();
    // Replacing the target and moving the caret form one undo action, so a single undo brings back
    // the typed word.
    editor_->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    editor_->SendScintilla(Sci::SCI_SETTARGETSTART, start);
    editor_->SendScintilla(Sci::SCI_SETTARGETEND, CaretPosition());
    editor_->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.constData());
    // The caret lands right after the inserted text: start plus its UTF-8 byte length.
    editor_->SendScintilla(Sci::SCI_GOTOPOS, start + long(text.size()));
    editor_->SendScintilla(Sci::SCI_ENDUNDOACTION);
}

// Returns true when the key is used up here and false when the editor should still handle it.
bool TSynCompletionProposal::KeyPress(QKeyEvent* key) {
    // Only these four modifiers count. Keypad Enter, for example, still matches the no-modifier
    // case below.
    const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    // Ctrl+Space is handled even while the list is closed, and while it is open it reopens the
    // list at the caret.
    if (key->key() == Qt::Key_Space && mods == Qt::ControlModifier) {
        Execute();
        return true;
    }
    if (!Active()) return false;
    if (mods == Qt::NoModifier) {
        switch (key->key()) {
            case Qt::Key_Escape:
                Close();
                return true;
            case Qt::Key_Up:
                Move(-1);
                return true;
            case Qt::Key_Down:
                Move(1);
                return true;
            case Qt::Key_PageUp:
                Move(-kVisibleLines);
                return true;
            case Qt::Key_PageDown:
                Move(kVisibleLines);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
                if (Position() < 0) {  // nothing to insert: the key does its usual work
                    Close();
                    return false;
                }
                Choose();
                return true;
            default:
                break;
        }
    }
    const QString text = key->text();
    const char16_t typed = text.size() == 1 ? text[0].unicode() : 0;
    // Only ASCII characters are looked up, so a wider character cannot be cut down to a char that
    // happens to match one of kEndOfTokenChars.
    if (typed > 0 && typed < 0x80 && kEndOfTokenChars.find(char(typed)) != std::string_view::npos) {
        Choose();  // and the editor types the character after it
        return false;
    }
    // Any other key goes to the editor now, so the list follows what it did.
    forwarding_ = true;
    QApplication::sendEvent(editor_, key);
    forwarding_ = false;
    // Refilters after the editor has applied the key, so the word and the caret are current.
    Refilter();
    return true;
}

bool TSynCompletionProposal::eventFilter(QObject* watched, QEvent* event) {
    // Events from other objects, and the key being forwarded, pass through untouched.
    if (watched != alive_.data() || forwarding_) return false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            bool handled = false;
            // If KeyPress throws, handled stays false, and the editor still receives the key.
            Guard(dialogs_, [&] { handled = KeyPress(static_cast<QKeyEvent*>(event)); });
            return handled;
        }
        case QEvent::FocusOut:
            // The view never takes focus; a focus loss while the mouse is over the list keeps it
            // open, so the click can reach the list.
            if (!view_->underMouse()) Close();
            break;
        case QEvent::MouseButtonPress:
        // These cases fall through and return false, so the editor still gets the click or the
        // hide after the list has closed.
        case QEvent::Hide:
            Close();
            break;
        default:
            break;
    }
    return false;
}
