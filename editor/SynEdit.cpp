#include "editor/SynEdit.h"

#include <algorithm>

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>

#include "platform/CodePage.h"
#include "platform/CodePageQt.h"

namespace {

// Marker numbers: the bookmarks 0..9 and the invisible mark of edited lines.
constexpr int kBookmarkMarker = 0;  // 0..9
constexpr int kEditedMarker = 20;
constexpr int kGutterStyle = 33;  // Scintilla's STYLE_LINENUMBER

int Key(int key, int modifiers = 0) { return key | modifiers; }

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
    return codepage::ToUtf8(cp);
}

// Text as the code page can store it: a character outside it becomes "?".
QString InCodePage(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return ToQt(FromQt(text));
    return text;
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
    for (int& b : bookmarks_) b = -1;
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
    setBackspaceUnindents(true);
    setTabIndents(true);
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, SCVS_USERACCESSIBLE | SCVS_RECTANGULARSELECTION);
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
        QToolTip::showText(QCursor::pos(), QStringLiteral("Строка: %1").arg(value), this);
    });
    RefreshGutter();
}

void TSynEdit::SetUpKeys() {
    QsciCommandSet* set = standardCommands();
    set->clearKeys();
    set->clearAlternateKeys();
    const int C = Qt::CTRL, S = Qt::SHIFT, A = Qt::ALT;
    struct Binding { QsciCommand::Command command; int key; int alternate; };
    const Binding table[] = {
        {QsciCommand::LineUp, Key(Qt::Key_Up), 0},
        {QsciCommand::LineUpExtend, Key(Qt::Key_Up, S), 0},
        {QsciCommand::LineDown, Key(Qt::Key_Down), 0},
        {QsciCommand::LineDownExtend, Key(Qt::Key_Down, S), 0},
        {QsciCommand::CharLeft, Key(Qt::Key_Left), 0},
        {QsciCommand::CharLeftExtend, Key(Qt::Key_Left, S), 0},
        {QsciCommand::CharRight, Key(Qt::Key_Right), 0},
        {QsciCommand::CharRightExtend, Key(Qt::Key_Right, S), 0},
        {QsciCommand::LineScrollUp, Key(Qt::Key_Up, C), 0},
        {QsciCommand::LineScrollDown, Key(Qt::Key_Down, C), 0},
        {QsciCommand::WordLeft, Key(Qt::Key_Left, C), 0},
        {QsciCommand::WordLeftExtend, Key(Qt::Key_Left, C | S), 0},
        {QsciCommand::WordRight, Key(Qt::Key_Right, C), 0},
        {QsciCommand::WordRightExtend, Key(Qt::Key_Right, C | S), 0},
        {QsciCommand::PageUp, Key(Qt::Key_PageUp), 0},
        {QsciCommand::PageUpExtend, Key(Qt::Key_PageUp, S), 0},
        {QsciCommand::PageDown, Key(Qt::Key_PageDown), 0},
        {QsciCommand::PageDownExtend, Key(Qt::Key_PageDown, S), 0},
        {QsciCommand::StutteredPageUp, Key(Qt::Key_PageUp, C), 0},
        {QsciCommand::StutteredPageUpExtend, Key(Qt::Key_PageUp, C | S), 0},
        {QsciCommand::StutteredPageDown, Key(Qt::Key_PageDown, C), 0},
        {QsciCommand::StutteredPageDownExtend, Key(Qt::Key_PageDown, C | S), 0},
        {QsciCommand::Home, Key(Qt::Key_Home), 0},
        {QsciCommand::HomeExtend, Key(Qt::Key_Home, S), 0},
        {QsciCommand::LineEnd, Key(Qt::Key_End), 0},
        {QsciCommand::LineEndExtend, Key(Qt::Key_End, S), 0},
        {QsciCommand::DocumentStart, Key(Qt::Key_Home, C), 0},
        {QsciCommand::DocumentStartExtend, Key(Qt::Key_Home, C | S), 0},
        {QsciCommand::DocumentEnd, Key(Qt::Key_End, C), 0},
        {QsciCommand::DocumentEndExtend, Key(Qt::Key_End, C | S), 0},
        {QsciCommand::EditToggleOvertype, Key(Qt::Key_Insert), 0},
        {QsciCommand::SelectionCopy, Key(Qt::Key_Insert, C), Key(Qt::Key_C, C)},
        {QsciCommand::SelectionCut, Key(Qt::Key_Delete, S), Key(Qt::Key_X, C)},
        {QsciCommand::Paste, Key(Qt::Key_Insert, S), Key(Qt::Key_V, C)},
        {QsciCommand::Delete, Key(Qt::Key_Delete), 0},
        {QsciCommand::DeleteBack, Key(Qt::Key_Backspace), Key(Qt::Key_Backspace, S)},
        {QsciCommand::DeleteWordLeft, Key(Qt::Key_Backspace, C), 0},
        {QsciCommand::Undo, Key(Qt::Key_Backspace, A), Key(Qt::Key_Z, C)},
        {QsciCommand::Redo, Key(Qt::Key_Backspace, A | S), Key(Qt::Key_Z, C | S)},
        {QsciCommand::Newline, Key(Qt::Key_Return), Key(Qt::Key_Return, S)},
        {QsciCommand::Tab, Key(Qt::Key_Tab), Key(Qt::Key_I, C | S)},
        {QsciCommand::Backtab, Key(Qt::Key_Backtab, S), Key(Qt::Key_U, C | S)},
        {QsciCommand::SelectAll, Key(Qt::Key_A, C), 0},
        {QsciCommand::DeleteWordRightEnd, Key(Qt::Key_T, C), 0},
        {QsciCommand::LineDelete, Key(Qt::Key_Y, C), 0},
        {QsciCommand::DeleteLineRight, Key(Qt::Key_Y, C | S), 0},
        {QsciCommand::Cancel, Key(Qt::Key_Escape), 0},
    };
    for (const auto& b : table) {
        QsciCommand* cmd = set->find(b.command);
        if (!cmd) continue;
        cmd->setKey(b.key);
        if (b.alternate) cmd->setAlternateKey(b.alternate);
    }
    // A third key for the line break; Scintilla's own map takes any number.
    SendScintilla(SCI_ASSIGNCMDKEY, long('M') | (long(SCMOD_CTRL) << 16), long(SCI_NEWLINE));
}

void TSynEdit::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = event->key();
    // Digits for bookmarks, also as the shifted symbols some layouts report.
    static const QString shifted = QStringLiteral(")!@#$%^&*(");
    int digit = -1;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) digit = key - Qt::Key_0;
    else if (key < 0x80 && shifted.contains(QChar(key))) digit = int(shifted.indexOf(QChar(key)));
    if (digit >= 0 && mods == Qt::ControlModifier) return GotoBookmark(digit);
    if (digit >= 0 && mods == (Qt::ControlModifier | Qt::ShiftModifier)) return SetBookmark(digit);
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        switch (key) {
        case Qt::Key_N: return SetSelectionMode(TSelectionMode::Normal);
        case Qt::Key_C: return SetSelectionMode(TSelectionMode::Column);
        case Qt::Key_L: return SetSelectionMode(TSelectionMode::Line);
        case Qt::Key_B: return moveToMatchingBrace();
        default: break;
        }
    }
    if (key == Qt::Key_Tab && mods == Qt::NoModifier && !hasSelectedText()) return SmartTab();
    if (key == Qt::Key_Enter && !(mods & ~Qt::ShiftModifier)) {  // the keypad's Enter is Enter too
        SendScintilla(SCI_NEWLINE);
        return;
    }
    // Typed text enters in the code page; this, pasting and dropping
    // (fromMimeData) are all the ways text comes in from outside.
    const QString text = event->text();
    const QString fixed = InCodePage(text);
    if (fixed != text) {
        QKeyEvent converted(event->type(), key, event->modifiers(), fixed, event->isAutoRepeat(), ushort(event->count()));
        QsciScintilla::keyPressEvent(&converted);
        event->setAccepted(converted.isAccepted());
    } else {
        QsciScintilla::keyPressEvent(event);
    }
    CaretMoved();
}

void TSynEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString fixed = InCodePage(event->commitString());
    if (fixed != event->commitString()) event->setCommitString(fixed, event->replacementStart(), event->replacementLength());
    QsciScintilla::inputMethodEvent(event);
    CaretMoved();
}

QByteArray TSynEdit::fromMimeData(const QMimeData* source, bool& rectangular) const {
    const QByteArray utf8 = QsciScintilla::fromMimeData(source, rectangular);
    return QByteArray::fromStdString(codepage::ToUtf8(codepage::FromUtf8(utf8.toStdString())));
}

void TSynEdit::mouseReleaseEvent(QMouseEvent* event) {
    QsciScintilla::mouseReleaseEvent(event);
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

void TSynEdit::SetLines(const TStringList& lines) {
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
    const std::string cp = codepage::FromUtf8(std::string_view(doc, std::size_t(length)));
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

TStringList TSynEdit::Lines(long first, long count) const {
    FinishChange();
    TStringList lines;
    lines.reserve(std::size_t(std::max(count, 0L)));
    for (long line = first; line < first + count; ++line) {
        const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
        const char* bytes = reinterpret_cast<const char*>(SendScintilla(SCI_GETRANGEPOINTER, start, end - start));
        std::string text = end > start ? codepage::FromUtf8(std::string_view(bytes, std::size_t(end - start))) : std::string();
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
    change_ = {true, filling_, insert, position, length, SendScintilla(SCI_LINEFROMPOSITION, position), SendScintilla(SCI_GETLINECOUNT)};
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
        for (long l = change_.line; l <= change_.line + std::max(added, 0L); ++l) SendScintilla(SCI_MARKERADD, l, kEditedMarker);
        if (added != 0) self->RefreshGutter();
    }
    emit self->Edited(change_.position, change_.insert ? SC_MOD_INSERTTEXT : SC_MOD_DELETETEXT, change_.length, int(added));
    emit self->textChanged();
    if (added != 0) emit self->linesChanged();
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
    const QString widest = GutterText(std::max(count - 1, 9L)) + QStringLiteral("0");
    const long width = SendScintilla(SCI_TEXTWIDTH, kGutterStyle, widest.toUtf8().constData());
    if (SendScintilla(SCI_GETMARGINWIDTHN, 0) != width) SendScintilla(SCI_SETMARGINWIDTHN, 0, width);
    // Only the lines in view carry their number; the rest get theirs as they
    // scroll in, so a long module costs nothing here.
    char buf[32];
    for (long l = first; l < last; ++l) {
        std::snprintf(buf, sizeof buf, "%ld", l);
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
    CaretMoved();
}

void TSynEdit::SetBookmark(int n) {
    if (bookmarks_[n] >= 0) SendScintilla(SCI_MARKERDELETEHANDLE, bookmarks_[n]);
    long line = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
    bookmarks_[n] = int(SendScintilla(SCI_MARKERADD, line, kBookmarkMarker + n));
}

void TSynEdit::GotoBookmark(int n) {
    if (bookmarks_[n] < 0) return;
    long line = SendScintilla(SCI_MARKERLINEFROMHANDLE, bookmarks_[n]);
    if (line < 0) return;
    SendScintilla(SCI_GOTOLINE, line);
}

void TSynEdit::SetSelectionMode(TSelectionMode mode) {
    selectionMode_ = mode;
    switch (mode) {
    case TSelectionMode::Normal:
        SendScintilla(SCI_SETSELECTIONMODE, SC_SEL_STREAM);
        SendScintilla(SCI_CANCEL);
        break;
    case TSelectionMode::Column: SendScintilla(SCI_SETSELECTIONMODE, SC_SEL_RECTANGLE); break;
    case TSelectionMode::Line: SendScintilla(SCI_SETSELECTIONMODE, SC_SEL_LINES); break;
    }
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
