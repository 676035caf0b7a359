#include "editor/SynEdit.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <limits>
#include <utility>

#include "platform/CodePage.h"
#include "platform/CodePageBulk.h"
#include "platform/CodePageQt.h"
#include "platform/LineNumbers.h"

namespace {

// Marker numbers: the bookmarks 0..9 and the invisible mark of edited lines.
constexpr int kBookmarkMarker = 0;  // 0..9
constexpr int kEditedMarker = 20;
constexpr int kGutterStyle = 33;  // Scintilla's STYLE_LINENUMBER

int Key(int key, int modifiers = 0) { return key | modifiers; }

// Movement commands that select as they move.
bool IsExtending(int command) {
    using S = QsciScintillaBase;
    switch (command) {
        case S::SCI_LINEUPEXTEND:
        case S::SCI_LINEDOWNEXTEND:
        case S::SCI_CHARLEFTEXTEND:
        case S::SCI_CHARRIGHTEXTEND:
        case S::SCI_WORDLEFTEXTEND:
        case S::SCI_WORDRIGHTEXTEND:
        case S::SCI_PAGEUPEXTEND:
        case S::SCI_PAGEDOWNEXTEND:
        case S::SCI_STUTTEREDPAGEUPEXTEND:
        case S::SCI_STUTTEREDPAGEDOWNEXTEND:
        case S::SCI_HOMEEXTEND:
        case S::SCI_LINEENDEXTEND:
        case S::SCI_DOCUMENTSTARTEXTEND:
        case S::SCI_DOCUMENTENDEXTEND:
            return true;
        default:
            return false;
    }
}

bool IsPageMove(int command) {
    using S = QsciScintillaBase;
    switch (command) {
        case S::SCI_PAGEUP:
        case S::SCI_PAGEUPEXTEND:
        case S::SCI_PAGEDOWN:
        case S::SCI_PAGEDOWNEXTEND:
        case S::SCI_STUTTEREDPAGEUP:
        case S::SCI_STUTTEREDPAGEUPEXTEND:
        case S::SCI_STUTTEREDPAGEDOWN:
        case S::SCI_STUTTEREDPAGEDOWNEXTEND:
            return true;
        default:
            return false;
    }
}

// Code-page bytes as UTF-8, in one pass.
std::string ToDocument(const TStringList& lines) {
    std::size_t size = 0;
    for (const auto& l : lines) size += l.size() + 1;
    std::string cp;
    cp.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) cp += '\n';
        cp += lines[i];
    }
    return codepage::ToUtf8Bulk(cp);
}

// Text as the code page can store it: a character outside it becomes "?".
QString InCodePage(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return ToQt(FromQt(text));
    return text;
}

// QScintilla's accessible answers every caret move and repaint by counting
// the characters from the start of the document up to the caret: 80 ms per
// key press near the end of a 10 MB module. Qt creates that accessible even
// when no assistive technology listens, so our editor gets a plain one then;
// with a screen reader running, QScintilla's own, which reads the text aloud.
QAccessibleInterface* EditorAccessible(const QString&, QObject* object) {
    if (QAccessible::isActive()) return nullptr;
    if (auto* editor = qobject_cast<TSynEdit*>(object)) return new QAccessibleWidget(editor, QAccessible::EditableText);
    return nullptr;
}

QFont GutterFont() {
    // "Terminal" where it is installed, else the nearest monospace font.
    QFont font;
    if (QFontDatabase::hasFamily(QStringLiteral("Terminal"))) {
        font.setFamily(QStringLiteral("Terminal"));
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        for (const char* f : {"Liberation Mono", "DejaVu Sans Mono"})
            if (QFontDatabase::hasFamily(QString::fromLatin1(f))) {
                font.setFamily(QString::fromLatin1(f));
                break;
            }
    }
    font.setPointSizeF(11 * 72.0 / 96.0);  // 11 pixels
    return font;
}

}  // namespace

TSynEdit::TSynEdit(QWidget* parent) : QsciScintilla(parent) {
    // After QScintilla's own factory (its first editor installs it): the
    // factory installed last is asked first.
    static const bool accessibleInstalled = (QAccessible::installFactory(EditorAccessible), true);
    (void)accessibleInstalled;
    for (int& b : bookmarks_) b = -1;
    for (int& c : bookmarkColumns_) c = 0;
    setUtf8(true);
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(13 * 72.0 / 96.0);  // 13 pixels; QScintilla styles take point sizes
    setFont(font);
    viewport()->setCursor(Qt::IBeamCursor);
    setEolMode(EolUnix);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1);
    setTabWidth(8);
    setIndentationsUseTabs(false);
    setAutoIndent(true);
    setBackspaceUnindents(false);  // our own smart deletion (SmartBackspace) instead
    setTabIndents(true);
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, SCVS_USERACCESSIBLE | SCVS_RECTANGULARSELECTION);
    // A column block is typed into, deleted and pasted on every line.
    SendScintilla(SCI_SETADDITIONALSELECTIONTYPING, 1);
    SendScintilla(SCI_SETMULTIPASTE, SC_MULTIPASTE_EACH);
    setMarginType(0, SymbolMargin);  // replaced below; keeps QScintilla from numbering from 1
    SendScintilla(SCI_SETMARGINTYPEN, 0, SC_MARGIN_RTEXT);
    SendScintilla(SCI_STYLESETFONT, kGutterStyle, GutterFont().family().toUtf8().constData());
    SendScintilla(SCI_STYLESETSIZEFRACTIONAL, kGutterStyle, long(GutterFont().pointSizeF() * 100));
    setMarginWidth(1, 0);
    setMarginWidth(2, 0);
    SendScintilla(SCI_MARKERDEFINE, kEditedMarker, SC_MARK_EMPTY);
    for (int n = 0; n < 10; ++n) {
        SendScintilla(SCI_MARKERDEFINE, kBookmarkMarker + n, SC_MARK_BOOKMARK);
    }
    setMarginWidth(1, 14);
    setMarginMarkerMask(1, 0x3FF);
    setMarginMarkerMask(0, 0);
    // Changes are reported before they are made, never after: QScintilla
    // answers every report of a finished insert or deletion by counting the
    // characters from the start of the document up to it (for accessibility
    // events, whether or not anyone listens), a pass over the document on each
    // key press. FinishChange() reports each change once it is done.
    SendScintilla(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    SetUpKeys();

    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                OnModified(position, type, length);
            });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) {
        FinishChange();
        RefreshGutter();
        CaretMoved();
    });
    // While the scroll bar is dragged, a hint names the line at the top.
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int value) {
        QToolTip::showText(QCursor::pos(), QStringLiteral("Строка: %1").arg(value + FirstLineNumber()), this);
    });
    RefreshGutter();
}

namespace {

const int C = Qt::CTRL, S = Qt::SHIFT, A = Qt::ALT;

// The key table: Scintilla's commands on the keys the program's users know,
// with the key list's words for each.
struct TBinding {
    QsciCommand::Command command;
    int key;
    int alternate;
    const char* help;
};
const TBinding kBindings[] = {
    {QsciCommand::LineUp, Key(Qt::Key_Up), 0, "строка вверх"},
    {QsciCommand::LineUpExtend, Key(Qt::Key_Up, S), 0, "выделить строку вверх"},
    {QsciCommand::LineDown, Key(Qt::Key_Down), 0, "строка вниз"},
    {QsciCommand::LineDownExtend, Key(Qt::Key_Down, S), 0, "выделить строку вниз"},
    {QsciCommand::CharLeft, Key(Qt::Key_Left), 0, "символ влево"},
    {QsciCommand::CharLeftExtend, Key(Qt::Key_Left, S), 0, "выделить символ влево"},
    {QsciCommand::CharRight, Key(Qt::Key_Right), 0, "символ вправо"},
    {QsciCommand::CharRightExtend, Key(Qt::Key_Right, S), 0, "выделить символ вправо"},
    {QsciCommand::LineScrollUp, Key(Qt::Key_Up, C), 0, "прокрутить на строку вверх"},
    {QsciCommand::LineScrollDown, Key(Qt::Key_Down, C), 0, "прокрутить на строку вниз"},
    {QsciCommand::WordLeft, Key(Qt::Key_Left, C), 0, "слово влево"},
    {QsciCommand::WordLeftExtend, Key(Qt::Key_Left, C | S), 0, "выделить слово влево"},
    {QsciCommand::WordRight, Key(Qt::Key_Right, C), 0, "слово вправо"},
    {QsciCommand::WordRightExtend, Key(Qt::Key_Right, C | S), 0, "выделить слово вправо"},
    {QsciCommand::PageUp, Key(Qt::Key_PageUp), 0, "страница вверх"},
    {QsciCommand::PageUpExtend, Key(Qt::Key_PageUp, S), 0, "выделить страницу вверх"},
    {QsciCommand::PageDown, Key(Qt::Key_PageDown), 0, "страница вниз"},
    {QsciCommand::PageDownExtend, Key(Qt::Key_PageDown, S), 0, "выделить страницу вниз"},
    {QsciCommand::StutteredPageUp, Key(Qt::Key_PageUp, C), 0, "к началу страницы"},
    {QsciCommand::StutteredPageUpExtend, Key(Qt::Key_PageUp, C | S), 0, "выделить к началу страницы"},
    {QsciCommand::StutteredPageDown, Key(Qt::Key_PageDown, C), 0, "к концу страницы"},
    {QsciCommand::StutteredPageDownExtend, Key(Qt::Key_PageDown, C | S), 0, "выделить к концу страницы"},
    {QsciCommand::Home, Key(Qt::Key_Home), 0, "к началу строки"},
    {QsciCommand::HomeExtend, Key(Qt::Key_Home, S), 0, "выделить к началу строки"},
    {QsciCommand::LineEnd, Key(Qt::Key_End), 0, "к концу строки"},
    {QsciCommand::LineEndExtend, Key(Qt::Key_End, S), 0, "выделить к концу строки"},
    {QsciCommand::DocumentStart, Key(Qt::Key_Home, C), 0, "к началу текста"},
    {QsciCommand::DocumentStartExtend, Key(Qt::Key_Home, C | S), 0, "выделить к началу текста"},
    {QsciCommand::DocumentEnd, Key(Qt::Key_End, C), 0, "к концу текста"},
    {QsciCommand::DocumentEndExtend, Key(Qt::Key_End, C | S), 0, "выделить к концу текста"},
    {QsciCommand::EditToggleOvertype, Key(Qt::Key_Insert), 0, "вставка / замена"},
    {QsciCommand::SelectionCopy, Key(Qt::Key_Insert, C), Key(Qt::Key_C, C), "копировать"},
    {QsciCommand::SelectionCut, Key(Qt::Key_Delete, S), Key(Qt::Key_X, C), "вырезать"},
    {QsciCommand::Paste, Key(Qt::Key_Insert, S), Key(Qt::Key_V, C), "вставить"},
    {QsciCommand::Delete, Key(Qt::Key_Delete), 0, "удалить символ"},
    {QsciCommand::DeleteBack, Key(Qt::Key_Backspace), Key(Qt::Key_Backspace, S), "удалить символ слева"},
    {QsciCommand::DeleteWordLeft, Key(Qt::Key_Backspace, C), 0, "удалить слово слева"},
    {QsciCommand::Undo, Key(Qt::Key_Backspace, A), Key(Qt::Key_Z, C), "отменить"},
    {QsciCommand::Redo, Key(Qt::Key_Backspace, A | S), Key(Qt::Key_Z, C | S), "повторить"},
    {QsciCommand::Newline, Key(Qt::Key_Return), Key(Qt::Key_Return, S), "новая строка"},
    {QsciCommand::Tab, Key(Qt::Key_Tab), Key(Qt::Key_I, C | S), "отступ"},
    {QsciCommand::Backtab, Key(Qt::Key_Backtab, S), Key(Qt::Key_U, C | S), "убрать отступ"},
    {QsciCommand::SelectAll, Key(Qt::Key_A, C), 0, "выделить все"},
    {QsciCommand::DeleteWordRightEnd, Key(Qt::Key_T, C), 0, "удалить до конца слова"},
    {QsciCommand::LineDelete, Key(Qt::Key_Y, C), 0, "удалить строку"},
    {QsciCommand::DeleteLineRight, Key(Qt::Key_Y, C | S), 0, "удалить до конца строки"},
    {QsciCommand::Cancel, Key(Qt::Key_Escape), 0, "отмена"},
};

std::string KeyText(int key) { return QKeySequence(key).toString(QKeySequence::PortableText).toStdString(); }

}  // namespace

std::vector<TKeyHelp> TSynEdit::KeyTable() {
    std::vector<TKeyHelp> table;
    for (const TBinding& b : kBindings) {
        std::string keys = KeyText(b.key);
        if (b.alternate) keys += ", " + KeyText(b.alternate);
        TKeyHelp help{keys, b.help, "editor", {}};
        // The keys that keyPressEvent answers itself for a line break.
        if (b.command == QsciCommand::Newline) {
            help.keys += ", Ctrl+M, Enter";
            help.each = {KeyText(b.key), KeyText(b.alternate), "Ctrl+M", "Enter", "Shift+Enter"};
        }
        table.push_back(std::move(help));
    }
    std::vector<std::string> go, set;
    for (int digit = 0; digit <= 9; ++digit) {
        go.push_back("Ctrl+" + std::to_string(digit));
        set.push_back("Ctrl+Shift+" + std::to_string(digit));
    }
    table.push_back({"Ctrl+Shift+0…9", "поставить закладку", "editor", set});
    table.push_back({"Ctrl+0…9", "перейти к закладке", "editor", go});
    table.push_back({"Ctrl+Shift+N", "выделение обычное", "editor", {}});
    table.push_back({"Ctrl+Shift+C", "выделение столбцом", "editor", {}});
    table.push_back({"Ctrl+Shift+L", "выделение строками", "editor", {}});
    table.push_back({"Ctrl+Shift+B", "к парной скобке", "editor", {}});
    return table;
}

void TSynEdit::SetUpKeys() {
    QsciCommandSet* set = standardCommands();
    set->clearKeys();
    set->clearAlternateKeys();
    for (const auto& b : kBindings) {
        QsciCommand* cmd = set->find(b.command);
        if (!cmd) continue;
        cmd->setKey(b.key);
        if (b.alternate) cmd->setAlternateKey(b.alternate);
    }
    // A third key for the line break; Scintilla's own map takes any number.
    SendScintilla(SCI_ASSIGNCMDKEY, long('M') | (long(SCMOD_CTRL) << 16), long(SCI_NEWLINE));
}

QMenu* TSynEdit::CreateContextMenu() { return makeContextMenu ? makeContextMenu(this) : createStandardContextMenu(); }

void TSynEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TSynEdit::EndOvertypeRun() {
    if (!std::exchange(overtypeRun_, false)) return;
    SendScintilla(SCI_ENDUNDOACTION);
}

void TSynEdit::undo() {
    EndOvertypeRun();
    QsciScintilla::undo();
}

void TSynEdit::redo() {
    EndOvertypeRun();
    QsciScintilla::redo();
}

void TSynEdit::mousePressEvent(QMouseEvent* event) {
    EndOvertypeRun();
    QsciScintilla::mousePressEvent(event);
}

void TSynEdit::focusOutEvent(QFocusEvent* event) {
    EndOvertypeRun();
    QsciScintilla::focusOutEvent(event);
}

void TSynEdit::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = event->key();
    const bool typesOver = overwriteMode() && !(mods & (Qt::ControlModifier | Qt::AltModifier)) &&
                           !event->text().isEmpty() && event->text().at(0).isPrint() && !hasSelectedText() &&
                           (key == 0 || !standardCommands()->boundTo(key | mods.toInt()));
    if (!typesOver)
        EndOvertypeRun();
    else if (!overtypeRun_) {
        SendScintilla(SCI_BEGINUNDOACTION);
        overtypeRun_ = true;
    }
    // Digits for bookmarks, also as the shifted symbols some layouts report.
    static const QString shifted = QStringLiteral(")!@#$%^&*(");
    int digit = -1;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        digit = key - Qt::Key_0;
    else if (key < 0x80 && shifted.contains(QChar(key)))
        digit = int(shifted.indexOf(QChar(key)));
    if (digit >= 0 && mods == Qt::ControlModifier) return GotoBookmark(digit);
    if (digit >= 0 && mods == (Qt::ControlModifier | Qt::ShiftModifier)) return SetBookmark(digit);
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        switch (key) {
            case Qt::Key_N:
                return SetSelectionMode(TSelectionMode::Normal);
            case Qt::Key_C:
                return SetSelectionMode(TSelectionMode::Column);
            case Qt::Key_L:
                return SetSelectionMode(TSelectionMode::Line);
            case Qt::Key_B:
                return GotoMatchingBracket();
            case Qt::Key_I:
                return IndentLines(1);
            case Qt::Key_U:
                return IndentLines(-1);
            default:
                break;
        }
    }
    if (key == Qt::Key_Tab && mods == Qt::NoModifier && !hasSelectedText()) return SmartTab();
    if (key == Qt::Key_Enter && !(mods & ~Qt::ShiftModifier)) {  // the keypad's Enter is Enter too
        SendScintilla(SCI_NEWLINE);
        return;
    }
    const QsciCommand* command = standardCommands()->boundTo(key | mods.toInt());
    if (command) {
        const int message = int(command->command());
        if (IsPageMove(message)) {
            if (IsExtending(message))
                ExtendSelection(message);
            else
                Move(message);
            return;
        }
        if (IsExtending(message) && selectionMode_ != TSelectionMode::Normal) return ExtendSelection(message);
        if (message == SCI_COPY) return copy();
        if (message == SCI_CUT) return cut();
        if ((message == SCI_CLEAR || message == SCI_DELETEBACK) && LinesSelected()) return removeSelectedText();
        if (message == SCI_DELETEBACK && SmartBackspace()) return;
    } else if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)) {
        // Alt with a key of no command types nothing: the key is the menus'.
        // (Ctrl+Alt is AltGr on Windows keyboards and does type.)
        event->ignore();
        return;
    }
    // Typed text enters in the code page; this, pasting and dropping
    // (fromMimeData) are all the ways text comes in from outside.
    const QString text = event->text();
    const QString fixed = InCodePage(text);
    if (fixed != text) {
        QKeyEvent converted(event->type(), key, event->modifiers(), fixed, event->isAutoRepeat(),
                            ushort(event->count()));
        QsciScintilla::keyPressEvent(&converted);
        event->setAccepted(converted.isAccepted());
    } else {
        QsciScintilla::keyPressEvent(event);
    }
    CaretMoved();
}

void TSynEdit::Move(int command) {
    // A page is as many lines as the window shows (Scintilla's is one
    // less), and the view turns by as much; the page's first and last line
    // are where Ctrl+PgUp and Ctrl+PgDn stay (Scintilla's go a page further
    // when pressed again). The caret goes line by line, which keeps its
    // column as Up and Down do, also at an end of the text.
    const bool extend = IsExtending(command);
    const long caret = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
    const long last = SendScintilla(SCI_GETLINECOUNT) - 1;
    const long page = std::max(1L, SendScintilla(SCI_LINESONSCREEN));
    const long top = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    long target = caret, newTop = top;
    switch (command) {
        case SCI_PAGEDOWN:
        case SCI_PAGEDOWNEXTEND:
            target = caret + page;
            newTop = top + page;
            break;
        case SCI_PAGEUP:
        case SCI_PAGEUPEXTEND:
            target = caret - page;
            newTop = top - page;
            break;
        case SCI_STUTTEREDPAGEDOWN:
        case SCI_STUTTEREDPAGEDOWNEXTEND:
            target = top + page - 1;
            break;
        case SCI_STUTTEREDPAGEUP:
        case SCI_STUTTEREDPAGEUPEXTEND:
            target = top;
            break;
        default:
            SendScintilla(command);
            return;
    }
    target = std::clamp(target, 0L, last);
    for (long l = caret; l < target; ++l) SendScintilla(extend ? SCI_LINEDOWNEXTEND : SCI_LINEDOWN);
    for (long l = caret; l > target; --l) SendScintilla(extend ? SCI_LINEUPEXTEND : SCI_LINEUP);
    if (newTop != top) SendScintilla(SCI_SETFIRSTVISIBLELINE, std::max(0L, newTop));
}

void TSynEdit::ExtendSelection(int command) {
    switch (selectionMode_) {
        case TSelectionMode::Normal:
            Move(command);
            break;
        case TSelectionMode::Line:
            Move(command);
            ShapeAsLines();
            break;
        case TSelectionMode::Column: {
            // The block runs from where it was anchored to where the caret goes;
            // the caret moves as it would in a stream selection.
            const bool block = SendScintilla(SCI_SELECTIONISRECTANGLE);
            const unsigned long main = SendScintilla(SCI_GETMAINSELECTION);
            const long anchor =
                block ? SendScintilla(SCI_GETRECTANGULARSELECTIONANCHOR) : SendScintilla(SCI_GETSELECTIONNANCHOR, main);
            const long anchorSpace = block ? SendScintilla(SCI_GETRECTANGULARSELECTIONANCHORVIRTUALSPACE)
                                           : SendScintilla(SCI_GETSELECTIONNANCHORVIRTUALSPACE, main);
            const long caret =
                block ? SendScintilla(SCI_GETRECTANGULARSELECTIONCARET) : SendScintilla(SCI_GETSELECTIONNCARET, main);
            const long caretSpace = block ? SendScintilla(SCI_GETRECTANGULARSELECTIONCARETVIRTUALSPACE)
                                          : SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, main);
            SendScintilla(SCI_SETSEL, anchor, caret);  // a stream selection: clears the block
            SendScintilla(SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, caretSpace);
            SendScintilla(SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0UL, anchorSpace);
            Move(command);
            const long moved = SendScintilla(SCI_GETSELECTIONNCARET, 0UL);
            const long movedSpace = SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL);
            SendScintilla(SCI_SETRECTANGULARSELECTIONCARET, moved);
            SendScintilla(SCI_SETRECTANGULARSELECTIONANCHOR, anchor);
            SendScintilla(SCI_SETRECTANGULARSELECTIONCARETVIRTUALSPACE, movedSpace);
            SendScintilla(SCI_SETRECTANGULARSELECTIONANCHORVIRTUALSPACE, anchorSpace);
            SendScintilla(SCI_SCROLLCARET);
            break;
        }
    }
    CaretMoved();
}

void TSynEdit::ShapeAsLines() {
    // Scintilla's line mode also makes every later movement extend the
    // selection; setting the mode a second time switches that off again
    // and keeps the shape.
    SendScintilla(SCI_SETSELECTIONMODE, SC_SEL_LINES);
    if (SendScintilla(SCI_GETMOVEEXTENDSSELECTION)) SendScintilla(SCI_SETSELECTIONMODE, SC_SEL_LINES);
}

bool TSynEdit::LinesSelected() const {
    return SendScintilla(SCI_GETSELECTIONMODE) == SC_SEL_LINES && !SendScintilla(SCI_GETSELECTIONEMPTY);
}

void TSynEdit::DeleteSelectedLines() {
    const long first = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETSELECTIONSTART));
    const long last = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETSELECTIONEND));
    long from = SendScintilla(SCI_POSITIONFROMLINE, first);
    long to = SendScintilla(SCI_POSITIONFROMLINE, last + 1);
    if (last + 1 >= SendScintilla(SCI_GETLINECOUNT)) {
        // The last lines have no break after them: the one before them goes.
        to = SendScintilla(SCI_GETLENGTH);
        if (first > 0) from = SendScintilla(SCI_GETLINEENDPOSITION, first - 1);
    }
    SendScintilla(SCI_SETEMPTYSELECTION, from);
    // No line that stays has changed, so none is marked edited.
    ReplaceUnmarked(from, to, std::string());
    SendScintilla(SCI_GOTOPOS, from);
    CaretMoved();
}

void TSynEdit::copy() {
    copyingLines_ = LinesSelected();
    QsciScintilla::copy();
    copyingLines_ = false;
}

void TSynEdit::cut() {
    if (!LinesSelected()) {
        QsciScintilla::cut();
        CaretMoved();
        return;
    }
    copy();
    DeleteSelectedLines();
}

void TSynEdit::removeSelectedText() {
    if (!LinesSelected()) return QsciScintilla::removeSelectedText();
    DeleteSelectedLines();
}

QMimeData* TSynEdit::toMimeData(const QByteArray& text, bool rectangular) const {
    // Scintilla copies a column block with a line break after every row and
    // line-mode lines without the last one's; what is pasted elsewhere must
    // be the block's rows and the lines whole. (A drag of lines moves them
    // as Scintilla selected them, so only a copy gets the break.)
    QByteArray copied = text;
    if (rectangular && copied.endsWith('\n')) copied.chop(1);
    if (!rectangular && copyingLines_) copied.append('\n');
    return QsciScintilla::toMimeData(copied, rectangular);
}

bool TSynEdit::SmartBackspace() {
    if (SendScintilla(SCI_GETSELECTIONS) != 1 || hasSelectedText()) return false;
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, pos);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    for (long p = start; p < pos; ++p) {
        const long c = SendScintilla(SCI_GETCHARAT, p);
        if (c != ' ' && c != '\t') return false;
    }
    const long realColumn = SendScintilla(SCI_GETCOLUMN, pos);
    const long column = realColumn + SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL);
    if (column == 0) return false;
    long target = 0;
    for (long above = line - 1; above >= 0; --above) {
        const long indentEnd = SendScintilla(SCI_GETLINEINDENTPOSITION, above);
        if (indentEnd == SendScintilla(SCI_GETLINEENDPOSITION, above)) continue;  // blank lines say nothing
        const long indent = SendScintilla(SCI_GETLINEINDENTATION, above);
        if (indent < column) {
            target = indent;
            break;
        }
    }
    if (target >= realColumn) {  // the caret stands beyond the blanks: it only moves back
        SendScintilla(SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, target - realColumn);
        SendScintilla(SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0UL, target - realColumn);
        return true;
    }
    // A tab across the target column is replaced by the blanks up to it.
    const long from = SendScintilla(SCI_FINDCOLUMN, line, target);
    const std::string pad(std::size_t(target - SendScintilla(SCI_GETCOLUMN, from)), ' ');
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_SETTARGETSTART, from);
    SendScintilla(SCI_SETTARGETEND, pos);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(pad.size()), pad.c_str());
    SendScintilla(SCI_GOTOPOS, from + long(pad.size()));
    SendScintilla(SCI_ENDUNDOACTION);
    return true;
}

void TSynEdit::IndentLines(int direction) {
    // Scintilla's own indent commands replace a selection within one line
    // by a tab; these always shift the lines.
    const long width = SendScintilla(SCI_GETTABWIDTH);
    const long selStart = SendScintilla(SCI_GETSELECTIONSTART);
    const long selEnd = SendScintilla(SCI_GETSELECTIONEND);
    const long first = SendScintilla(SCI_LINEFROMPOSITION, selStart);
    long last = SendScintilla(SCI_LINEFROMPOSITION, selEnd);
    if (last > first && selEnd == SendScintilla(SCI_POSITIONFROMLINE, last))
        --last;  // a selection ending at a line's start
    SendScintilla(SCI_BEGINUNDOACTION);
    for (long line = first; line <= last; ++line) {
        const long indent = SendScintilla(SCI_GETLINEINDENTATION, line);
        SendScintilla(SCI_SETLINEINDENTATION, line, std::max(0L, indent + direction * width));
    }
    SendScintilla(SCI_ENDUNDOACTION);
    CaretMoved();
}

void TSynEdit::GotoMatchingBracket() {
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    for (long at : {pos, pos - 1}) {
        if (at < 0) continue;
        const long match = SendScintilla(SCI_BRACEMATCH, at, 0L);
        if (match >= 0) {
            SendScintilla(SCI_GOTOPOS, match);
            CaretMoved();
            return;
        }
    }
}

void TSynEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString fixed = InCodePage(event->commitString());
    if (fixed != event->commitString())
        event->setCommitString(fixed, event->replacementStart(), event->replacementLength());
    QsciScintilla::inputMethodEvent(event);
    CaretMoved();
}

QByteArray TSynEdit::fromMimeData(const QMimeData* source, bool& rectangular) const {
    const QByteArray utf8 = QsciScintilla::fromMimeData(source, rectangular);
    return QByteArray::fromStdString(codepage::ToUtf8(codepage::FromUtf8(utf8.toStdString())));
}

void TSynEdit::mouseMoveEvent(QMouseEvent* event) {
    QsciScintilla::mouseMoveEvent(event);
    if (event->buttons() & Qt::LeftButton) ShapeDragSelection();
}

void TSynEdit::ShapeDragSelection() {
    if (SendScintilla(SCI_GETSELECTIONEMPTY)) return;
    // A drag selects in the shape of the mode; once shaped, Scintilla keeps
    // the shape while the drag goes on.
    const long mode = SendScintilla(SCI_GETSELECTIONMODE);
    if (selectionMode_ == TSelectionMode::Line && mode != SC_SEL_LINES) ShapeAsLines();
    if (selectionMode_ == TSelectionMode::Column && mode != SC_SEL_RECTANGLE) {
        const long anchor = SendScintilla(SCI_GETANCHOR);
        const long caret = SendScintilla(SCI_GETCURRENTPOS);
        SendScintilla(SCI_SETRECTANGULARSELECTIONCARET, caret);
        SendScintilla(SCI_SETRECTANGULARSELECTIONANCHOR, anchor);
    }
}

void TSynEdit::mouseReleaseEvent(QMouseEvent* event) {
    QsciScintilla::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) ShapeDragSelection();
    CaretMoved();
}

void TSynEdit::CaretMoved() {
    FinishChange();
    long line = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
    // Trailing blanks go when the caret leaves an edited line.
    if (line != caretLine_) {
        long left = caretLine_;
        caretLine_ = line;
        TrimLine(left);
    }
}

void TSynEdit::SetLongLines(bool longLines) {
    // Scintilla lays a whole line out to place the caret on it (0.7 s per MB
    // here). By default it keeps only the caret line's layout, and loses it
    // at every caret move and repaint: each key on a 1 MB line took 0.7 s,
    // End 1.3 s. Keeping every line's layout makes them cost nothing after
    // the first; only typing on the long line still lays it out again.
    SendScintilla(SCI_SETLAYOUTCACHE, longLines ? SC_CACHE_DOCUMENT : SC_CACHE_CARET);
    SendScintilla(SCI_SETWRAPMODE, SC_WRAP_NONE);
}

void TSynEdit::SetLines(const TStringList& lines) {
    EndOvertypeRun();
    filling_ = true;
    const std::string text = ToDocument(lines);
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
    FinishChange();
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_MARKERDELETEALL, kEditedMarker);
    SendScintilla(SCI_GOTOPOS, 0);
    oneEmptyLine_ = lines.size() == 1 && lines[0].empty();
    filling_ = false;
    RefreshGutter();
}

bool TSynEdit::Empty() const { return SendScintilla(SCI_GETLENGTH) == 0 && !oneEmptyLine_; }

TStringList TSynEdit::Lines() const {
    FinishChange();
    const long length = SendScintilla(SCI_GETLENGTH);
    if (length == 0) return oneEmptyLine_ ? TStringList{""} : TStringList{};
    const char* doc = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
    const std::string cp = codepage::FromUtf8Bulk(std::string_view(doc, std::size_t(length)));
    TStringList lines;
    std::size_t start = 0;
    long line = 0;
    for (;;) {
        std::size_t end = cp.find('\n', start);
        std::string text = cp.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!text.empty() && text.back() == '\r') text.pop_back();  // a stray CR LF from outside
        if (SendScintilla(SCI_MARKERGET, line) & (1 << kEditedMarker)) {
            while (!text.empty() && text.back() == ' ') text.pop_back();
        }
        lines.push_back(std::move(text));
        if (end == std::string::npos) break;
        start = end + 1;
        ++line;
    }
    return lines;
}

std::vector<long> TSynEdit::EditedLines() const { return EditedLines(0, std::numeric_limits<long>::max()); }

std::vector<long> TSynEdit::EditedLines(long first, long last) const {
    FinishChange();  // a pending change marks its lines first
    std::vector<long> lines;
    for (long l =
             SendScintilla(SCI_MARKERNEXT, static_cast<unsigned long>(std::max(first, 0L)), long(1L << kEditedMarker));
         l >= 0 && l <= last;
         l = SendScintilla(SCI_MARKERNEXT, static_cast<unsigned long>(l + 1), long(1L << kEditedMarker)))
        lines.push_back(l);
    return lines;
}

void TSynEdit::ClearEditedLines(long first, long last) {
    for (long l : EditedLines(first, last))
        SendScintilla(SCI_MARKERDELETE, static_cast<unsigned long>(l), long(kEditedMarker));
}

TStringList TSynEdit::Lines(long first, long count) const {
    FinishChange();
    TStringList lines;
    lines.reserve(std::size_t(std::max(count, 0L)));
    for (long line = first; line < first + count; ++line) {
        const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
        const char* bytes = reinterpret_cast<const char*>(SendScintilla(SCI_GETRANGEPOINTER, start, end - start));
        std::string text =
            end > start ? codepage::FromUtf8Bulk(std::string_view(bytes, std::size_t(end - start))) : std::string();
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (SendScintilla(SCI_MARKERGET, line) & (1 << kEditedMarker)) {
            while (!text.empty() && text.back() == ' ') text.pop_back();
        }
        lines.push_back(std::move(text));
    }
    return lines;
}

void TSynEdit::OnModified(int position, int type, int length) {
    const bool insert = type & SC_MOD_BEFOREINSERT;
    if (!insert && !(type & SC_MOD_BEFOREDELETE)) return;
    FinishChange();  // the change before this one is done by now
    change_ = {true,
               filling_,
               insert,
               unmarked_,
               position,
               length,
               SendScintilla(SCI_LINEFROMPOSITION, position),
               SendScintilla(SCI_GETLINECOUNT)};
    if (filling_) return;
    oneEmptyLine_ = false;
    emit Editing();
}

void TSynEdit::FinishChange() const {
    if (!change_.pending) return;
    change_.pending = false;
    auto* self = const_cast<TSynEdit*>(this);
    const long added = SendScintilla(SCI_GETLINECOUNT) - change_.lineCount;
    if (!change_.filling) {
        if (!change_.unmarked)
            for (long l = change_.line; l <= change_.line + std::max(added, 0L); ++l)
                SendScintilla(SCI_MARKERADD, l, kEditedMarker);
        if (added != 0) self->RefreshGutter();
    }
    emit self->ChangeFinished(change_.position, change_.insert ? SC_MOD_INSERTTEXT : SC_MOD_DELETETEXT, change_.length,
                              int(added));
    emit self->textChanged();
    if (added != 0) emit self->linesChanged();
}

bool TSynEdit::LineEdited(long line) const {
    FinishChange();  // a pending change marks its lines first
    return SendScintilla(SCI_MARKERGET, line) & (1 << kEditedMarker);
}

void TSynEdit::SetLineEdited(long line, bool edited) {
    FinishChange();  // or the pending change would mark its lines over ours afterwards
    SendScintilla(edited ? SCI_MARKERADD : SCI_MARKERDELETE, line, kEditedMarker);
}

void TSynEdit::ReplaceUnmarked(long start, long end, const std::string& utf8) {
    unmarked_ = true;
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.c_str());
    SendScintilla(SCI_ENDUNDOACTION);
    unmarked_ = false;
}

void TSynEdit::TrimLine(long line) {
    FinishChange();
    if (line < 0 || line >= SendScintilla(SCI_GETLINECOUNT)) return;
    if (!(SendScintilla(SCI_MARKERGET, line) & (1 << kEditedMarker))) return;
    long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    long cut = end;
    while (cut > start && SendScintilla(SCI_GETCHARAT, cut - 1) == ' ') --cut;
    if (cut == end) return;
    SendScintilla(SCI_SETTARGETSTART, cut);
    SendScintilla(SCI_SETTARGETEND, end);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(0), "");
}

void TSynEdit::RefreshGutter() {
    const long count = SendScintilla(SCI_GETLINECOUNT);
    const long first = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long shown = SendScintilla(SCI_LINESONSCREEN) + 2;
    const long last = std::min(count, first + shown);
    const long base = FirstLineNumber();
    const QString widest = GutterText(std::max(count - 1 + base, 9L)) + QStringLiteral("0");
    const long width = SendScintilla(SCI_TEXTWIDTH, kGutterStyle, widest.toUtf8().constData());
    if (SendScintilla(SCI_GETMARGINWIDTHN, 0) != width) SendScintilla(SCI_SETMARGINWIDTHN, 0, width);
    // Only the lines in view carry their number; the rest get theirs as they
    // scroll in, so a long module costs nothing here.
    char buf[32];
    for (long l = first; l < last; ++l) {
        std::snprintf(buf, sizeof buf, "%ld", l + base);
        char old[32] = {};
        long len = SendScintilla(SCI_MARGINGETTEXT, l, static_cast<const char*>(nullptr));
        if (len > 0 && len < long(sizeof old)) SendScintilla(SCI_MARGINGETTEXT, l, old);
        if (std::strcmp(old, buf) != 0) {
            SendScintilla(SCI_MARGINSETTEXT, l, buf);
            SendScintilla(SCI_MARGINSETSTYLE, l, kGutterStyle);
        }
    }
    gutterFirst_ = first;
    gutterCount_ = count;
}

void TSynEdit::CaretXY(int& line, int& column) const {
    getCursorPosition(&line, &column);
    column += int(SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL));
}

void TSynEdit::SetCaretXY(int line, int column) {
    line = std::clamp(line, 0, std::max(0, lines() - 1));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    const long length = SendScintilla(SCI_COUNTCHARACTERS, start, end);
    const long inside = std::min<long>(std::max(column, 0), length);
    const long pos = SendScintilla(SCI_POSITIONRELATIVE, start, inside);
    SendScintilla(SCI_SETSEL, pos, pos);
    // Beyond the end of the line the caret stands in virtual space.
    if (column > length) {
        SendScintilla(SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, column - length);
        SendScintilla(SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0UL, column - length);
    }
    SendScintilla(SCI_CHOOSECARETX);  // Up and Down keep this column, not the last one moved to by hand
    CaretMoved();
}

void TSynEdit::SetBookmark(int n) {
    if (bookmarks_[n] >= 0) SendScintilla(SCI_MARKERDELETEHANDLE, bookmarks_[n]);
    int line = 0;
    CaretXY(line, bookmarkColumns_[n]);
    bookmarks_[n] = int(SendScintilla(SCI_MARKERADD, static_cast<unsigned long>(line), long(kBookmarkMarker + n)));
}

long TSynEdit::BookmarkLine(int n) const {
    return bookmarks_[n] < 0 ? -1 : SendScintilla(SCI_MARKERLINEFROMHANDLE, bookmarks_[n]);
}

void TSynEdit::MoveBookmark(int n, long line) {
    if (bookmarks_[n] < 0) return;
    SendScintilla(SCI_MARKERDELETEHANDLE, bookmarks_[n]);
    bookmarks_[n] = int(SendScintilla(SCI_MARKERADD, static_cast<unsigned long>(line), long(kBookmarkMarker + n)));
}

void TSynEdit::GotoBookmark(int n) {
    if (bookmarks_[n] < 0) return;
    const long line = SendScintilla(SCI_MARKERLINEFROMHANDLE, bookmarks_[n]);
    if (line < 0) return;
    SetCaretXY(int(line), bookmarkColumns_[n]);
}

void TSynEdit::SetSelectionMode(TSelectionMode mode) {
    // Only remembered: Scintilla's own selection modes would make every
    // movement select.
    selectionMode_ = mode;
}

void TSynEdit::SmartTab() {
    // Tab goes to the column where the next word starts in the nearest
    // non-blank line above; without one it is an ordinary tab.
    int line, col;
    getCursorPosition(&line, &col);
    for (int above = line - 1; above >= 0; --above) {
        const QString text = this->text(above).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        if (text.trimmed().isEmpty()) continue;
        int c = col;
        while (c < text.size() && !text[c].isSpace()) ++c;  // the rest of the word under us
        while (c < text.size() && text[c].isSpace()) ++c;   // the blanks before the next word
        if (c >= text.size() || c <= col) break;
        insert(QString(c - col, QLatin1Char(' ')));
        setCursorPosition(line, c);
        return;
    }
    SendScintilla(SCI_TAB);
}
