#include "find/FindReplace.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "editor/EditorWindows.h"
#include "find/FindText.h"
#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/FontQt.h"
#include "workspace/Workspace.h"

namespace {

using Sci = QsciScintillaBase;

constexpr int kMaxTextLength = 255;  // characters of a find or replace text

// The editor's whole document (UTF-8, lines ended by LF), without a copy.
std::string_view Document(const TSynEdit* editor) {
    const long length = editor->SendScintilla(Sci::SCI_GETLENGTH);
    const char* doc = reinterpret_cast<const char*>(editor->SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
    return std::string_view(doc, std::size_t(length));
}

TModuleText ModuleText(const TSynEdit* editor) { return TModuleText(codepage::FromUtf8(Document(editor))); }

// The editor position of a character column of a line. The document is
// UTF-8, so a Cyrillic character is two bytes there: count characters from
// the line's start, never bytes.
long EditorPosition(const TSynEdit* editor, int line, long column) {
    const long start = editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return column ? editor->SendScintilla(Sci::SCI_POSITIONRELATIVE, static_cast<unsigned long>(start), column) : start;
}

// The find text in the code page, or none when it holds a character the code
// page cannot store. The editor never holds such a character, so the text can
// never be found; turning it into "?" instead would find, and Replace All
// would overwrite, every question mark of the module.
std::optional<std::string> StrictFromQt(const QString& text) {
    std::string out;
    out.reserve(std::size_t(text.size()));
    for (QChar c : text) {
        const int b = QChar::isSurrogate(c.unicode()) ? -1 : codepage::FromUnicode(c.unicode());
        if (b < 0) return std::nullopt;
        out.push_back(char(b));
    }
    return out;
}

// The replace text as it goes into the editor: a character the code page
// cannot store becomes "?", as it does when typed into the editor, and line
// breaks become the editor's own LF.
std::string ReplacementOf(const QString& text) {
    std::string cp = FromQt(text);
    std::string out;
    out.reserve(cp.size());
    for (std::size_t i = 0; i < cp.size(); ++i) {
        if (cp[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < cp.size() && cp[i + 1] == '\n') ++i;
        } else {
            out.push_back(cp[i]);
        }
    }
    return out;
}

// Replaces bytes start..end of the document as one undoable edit and leaves
// the caret after the new text with nothing selected.
// Marked: every line of the new text counts as edited; otherwise the caller
// marks the lines it changed.
void ReplaceRange(TEditorWindow* window, long start, long end, const std::string& utf8, bool marked = true) {
    TSynEdit* e = window->editor;
    if (marked) {
        e->SendScintilla(Sci::SCI_BEGINUNDOACTION);
        e->SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
        e->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.c_str());
        e->SendScintilla(Sci::SCI_ENDUNDOACTION);
    } else {
        e->ReplaceUnmarked(start, end, utf8);
    }
    e->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(start + long(utf8.size())));
    window->MarkEdited();
}

}  // namespace

// ---------------------------------------------------------------- dialogs

TFindDialog::TFindDialog(QWidget* parent) : TFindDialog(parent, false) {}

TFindDialog::TFindDialog(QWidget* parent, bool replace) : QDialog(parent) {
    setWindowTitle(replace ? QStringLiteral("Замена") : QStringLiteral("Поиск"));
    setModal(false);
    setFont(WindowFont());

    findEdit = new QLineEdit(this);
    findEdit->setMaxLength(kMaxTextLength);
    wholeWordBox = new QCheckBox(QStringLiteral("Только слово целиком"), this);
    matchCaseBox = new QCheckBox(QStringLiteral("С учетом регистра"), this);
    findNextButton = new QPushButton(QStringLiteral("Найти далее"), this);
    findNextButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);

    auto* grid = new QGridLayout(this);
    auto* findLabel = new QLabel(QStringLiteral("&Что:"), this);
    findLabel->setBuddy(findEdit);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(findEdit, 0, 1);
    auto* buttons = new QVBoxLayout();
    buttons->addWidget(findNextButton);
    grid->addLayout(buttons, 0, 2, 4, 1);
    grid->addWidget(wholeWordBox, 2, 0, 1, 2);
    grid->addWidget(matchCaseBox, 3, 0, 1, 2);
    grid->setColumnMinimumWidth(1, 200);

    connect(findEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::hide);
    if (!replace) {
        buttons->addWidget(cancelButton);
        buttons->addStretch();
        connect(findNextButton, &QPushButton::clicked, this, [this] {
            findNext = true;
            if (onFind) onFind(*this);
        });
    }
    UpdateButtons();
}

QString TFindDialog::FindText() const { return findEdit->text(); }
void TFindDialog::SetFindText(const QString& text) { findEdit->setText(text); }
bool TFindDialog::WholeWord() const { return wholeWordBox->isChecked(); }
void TFindDialog::SetWholeWord(bool on) { wholeWordBox->setChecked(on); }

void TFindDialog::UpdateButtons() {
    // As the system's own dialogs do: nothing to press without a find text.
    findNextButton->setEnabled(!findEdit->text().isEmpty());
}

TReplaceDialog::TReplaceDialog(QWidget* parent) : TFindDialog(parent, true) {
    replaceEdit = new QLineEdit(this);
    replaceEdit->setMaxLength(kMaxTextLength);
    replaceButton = new QPushButton(QStringLiteral("Заменить"), this);
    replaceAllButton = new QPushButton(QStringLiteral("Заменить все"), this);

    auto* grid = static_cast<QGridLayout*>(layout());
    auto* replaceLabel = new QLabel(QStringLiteral("&Заменить на:"), this);
    replaceLabel->setBuddy(replaceEdit);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(replaceEdit, 1, 1);
    auto* buttons = static_cast<QVBoxLayout*>(grid->itemAtPosition(0, 2)->layout());
    buttons->addWidget(replaceButton);
    buttons->addWidget(replaceAllButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();

    connect(replaceButton, &QPushButton::clicked, this, [this] {
        replaceAll = false;
        if (onReplace) onReplace(*this);
    });
    connect(replaceAllButton, &QPushButton::clicked, this, [this] {
        replaceAll = true;
        if (onReplace) onReplace(*this);
    });
    connect(findEdit, &QLineEdit::textChanged, this, [this] {
        const bool any = !findEdit->text().isEmpty();
        replaceButton->setEnabled(any);
        replaceAllButton->setEnabled(any);
    });
    replaceButton->setEnabled(!findEdit->text().isEmpty());
    replaceAllButton->setEnabled(!findEdit->text().isEmpty());
    // Tab follows the fields top to bottom: a replacement typed after Tab
    // from "Что" lands in "Заменить на".
    setTabOrder(findEdit, replaceEdit);
    setTabOrder(replaceEdit, wholeWordBox);
    setTabOrder(wholeWordBox, matchCaseBox);
    setTabOrder(matchCaseBox, findNextButton);
    setTabOrder(findNextButton, replaceButton);
    setTabOrder(replaceButton, replaceAllButton);
    setTabOrder(replaceAllButton, cancelButton);
}

QString TReplaceDialog::ReplaceText() const { return replaceEdit->text(); }
void TReplaceDialog::SetReplaceText(const QString& text) { replaceEdit->setText(text); }

// ---------------------------------------------------------------- handlers

TFindReplace::TFindReplace(TWorkspace& workspace, TEditorWindows& windows, TDialogs& dialogs, QWidget* parent)
    : QObject(parent),
      findDialog(new TFindDialog(parent)),
      replaceDialog(new TReplaceDialog(parent)),
      workspace_(workspace),
      windows_(windows),
      dialogs_(dialogs) {
    findDialog->onFind = [this](TFindDialog& d) { Guard(dialogs_, [&] { FindNext(d); }); };
    replaceDialog->onReplace = [this](TReplaceDialog& d) { Guard(dialogs_, [&] { ReplaceFromDialog(d); }); };
}

TEditorWindow* TFindReplace::Target() {
    const TProject* p = workspace_.Current();
    if (!p || p->node.empty()) return nullptr;
    return windows_.FindEditorWindow(p->node, workspace_.CurrentNumber(), false);
}

std::optional<std::string> TFindReplace::SearchTextOf(const TFindDialog& dialog) {
    const std::optional<std::string> typed = StrictFromQt(dialog.FindText());
    if (!typed) return std::nullopt;
    return SearchText(*typed, dialog.WholeWord());
}

namespace {

// What a find starts with: the selection when it lies on one line, else the
// word at the caret; empty when there is neither.
QString TextToFind(const TSynEdit* e) {
    long start = e->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    long end = e->SendScintilla(Sci::SCI_GETSELECTIONEND);
    if (start == end) {
        start = e->SendScintilla(Sci::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(start), 1L);
        end = e->SendScintilla(Sci::SCI_WORDENDPOSITION, static_cast<unsigned long>(end), 1L);
    }
    if (start >= end || end - start > kMaxTextLength * 4) return {};
    const char* bytes = reinterpret_cast<const char*>(
        e->SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    if (!bytes) return {};
    const QString text = QString::fromUtf8(bytes, end - start);
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) return {};
    return text;
}

void Prefill(TFindDialog* dialog, const TSynEdit* e) {
    const QString text = TextToFind(e);
    if (text.isEmpty()) return;
    dialog->SetFindText(text);
    dialog->findEdit->selectAll();
}

}  // namespace

void TFindReplace::ShowFind() {
    if (TEditorWindow* w = Target()) {
        const TSynEdit* e = w->editor;
        Prefill(findDialog, e);
        hitAtPosition_ = false;
        const long start = e->SendScintilla(Sci::SCI_GETSELECTIONSTART);
        const int line = int(e->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
        const long lineStart = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long column = e->SendScintilla(Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(lineStart), start);
        position = int(ModuleText(e).Position(line, column));
    }
    findDialog->show();
    findDialog->raise();
    findDialog->activateWindow();
}

void TFindReplace::ShowReplace() {
    if (TEditorWindow* w = Target()) Prefill(replaceDialog, w->editor);
    replaceDialog->show();
    replaceDialog->raise();
    replaceDialog->activateWindow();
}

std::optional<std::pair<long, long>> TFindReplace::Search(TEditorWindow* window, const std::optional<std::string>& find,
                                                          long from) {
    TSynEdit* e = window->editor;
    const TModuleText text = ModuleText(e);
    long hit = find ? text.Find(*find, from) : 0;
    // Past the last hit the search goes on from the start, as editors do:
    // only a text absent from the whole module is a miss.
    bool wrapped = false;
    if (!hit && find && from > 1) {
        hit = text.Find(*find, 1);
        wrapped = hit != 0;
    }
    if (!hit) {
        position = 0;
        hitAtPosition_ = false;
        dialogs_.Beep();
        if (status) status(QStringLiteral("Не найдено: \"%1\"").arg(typed_));
        return std::nullopt;
    }
    position = int(hit);
    hitAtPosition_ = true;
    int line;
    long column;
    text.Locate(hit, line, column);
    const long start = EditorPosition(e, line, column);
    const long end = e->SendScintilla(Sci::SCI_POSITIONRELATIVE, static_cast<unsigned long>(start), long(find->size()));
    e->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(end), start);  // the caret at the hit's start
    // The next key the user types goes into the text, not into the dialog.
    e->activateWindow();
    e->setFocus();
    if (status) status(wrapped ? QStringLiteral("Поиск продолжен с начала") : QString());
    return std::make_pair(start, end);
}

void TFindReplace::FindNext(TFindDialog& dialog) {
    const std::optional<std::string> find = SearchTextOf(dialog);
    typed_ = dialog.FindText();
    if (position == 0) dialog.findNext = false;
    TEditorWindow* w = Target();
    if (!w) return;
    const long length = find ? long(find->size()) : 0;
    // After a hit the next one starts past it; the first search starts at
    // the caret itself, so a hit right there is found, not skipped.
    long from = 1;
    if (dialog.findNext && position > 0) from = hitAtPosition_ ? long(position) + length : long(position);
    Search(w, find, from);
}

void TFindReplace::FindAgain(bool backwards) {
    TEditorWindow* w = Target();
    if (!w) return;
    if (findDialog->FindText().isEmpty()) {
        ShowFind();
        return;
    }
    const std::optional<std::string> find = SearchTextOf(*findDialog);
    typed_ = findDialog->FindText();
    // Where the user stands: the last hit, or else the caret.
    if (!hitAtPosition_) {
        const TSynEdit* e = w->editor;
        int line = 0, column = 0;
        e->CaretXY(line, column);
        position = int(ModuleText(e).Position(line, column));
    }
    const long length = find ? long(find->size()) : 0;
    if (!backwards) {
        Search(w, find, hitAtPosition_ ? long(position) + length : std::max(1L, long(position)));
        return;
    }
    // The last hit that starts before where the user stands; none: the last
    // one of the text, as a search that wraps round.
    const TModuleText text = ModuleText(w->editor);
    long before = 0, lastHit = 0;
    for (long hit = find ? text.Find(*find, 1) : 0; hit; hit = text.Find(*find, hit + 1)) {
        if (hit < position) before = hit;
        lastHit = hit;
    }
    const long target = before ? before : lastHit;
    if (Search(w, find, target ? target : long(position) + 1) && !before && status)
        status(QStringLiteral("Поиск продолжен с конца"));
}

void TFindReplace::ReplaceFromDialog(TReplaceDialog& dialog) {
    const std::optional<std::string> find = SearchTextOf(dialog);
    typed_ = dialog.FindText();
    TEditorWindow* w = Target();
    if (!w) return;
    TSynEdit* e = w->editor;
    // A module shown cut is read-only: nothing may be replaced, nor counted
    // as replaced.
    if (e->isReadOnly()) {
        if (status) status(QStringLiteral("Модуль открыт только для чтения: ничего не заменено"));
        return;
    }
    const std::string find8 = find ? codepage::ToUtf8(*find) : std::string();
    const std::string replace = ReplacementOf(dialog.ReplaceText());

    long start = e->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    long end = e->SendScintilla(Sci::SCI_GETSELECTIONEND);
    bool selectionIsHit = false;
    if (find && std::size_t(end - start) == find8.size()) {
        const char* selected = reinterpret_cast<const char*>(
            e->SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
        selectionIsHit = selected && std::string_view(selected, find8.size()) == find8;
    }
    if (dialog.replaceAll) return ReplaceAll(w, selectionIsHit ? start : -1, find8, codepage::ToUtf8(replace));
    if (!selectionIsHit) {
        // The replace dialog never reports Find Next: the search covers the
        // whole text.
        const auto hit = Search(w, find, 1);
        if (!hit) return;
        std::tie(start, end) = *hit;
    }
    ReplaceRange(w, start, end, codepage::ToUtf8(replace));
}

void TFindReplace::ReplaceAll(TEditorWindow* window, long selection, const std::string& find8,
                              const std::string& replace8) {
    // Every pass would rebuild and search the whole text once more; their
    // hits and what they leave behind are computed here in one pass over the
    // editor's own UTF-8 instead, and applied as one edit, one undo step.
    // A hit found there is the hit the passes would find: see ReplaceAllFrom.
    TSynEdit* e = window->editor;
    const std::string_view doc = Document(e);
    std::size_t first = selection >= 0 ? std::size_t(selection) : FindBytes(doc, find8, 0);
    if (first != std::string_view::npos) {
        const TReplaceAll all = ReplaceAllFrom(doc, first, find8, replace8);
        // The edit is one piece, but only the lines that hold a hit count
        // as edited: the lines between the hits keep their trailing blanks.
        // The lines of the hits come from counting line breaks in the same
        // text: asking the editor for each of a million hits costs more than
        // the replacement itself.
        const long findBreaks = long(std::count(find8.begin(), find8.end(), '\n'));
        const long replaceLines = long(std::count(replace8.begin(), replace8.end(), '\n'));
        const long shift = replaceLines - findBreaks;
        const long firstLine = e->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(all.begin));
        std::vector<long> hitFirst;  // the first line of each hit, before the edit
        hitFirst.reserve(all.at.size());
        long line = firstLine;
        std::size_t counted = all.begin;
        for (std::size_t at : all.at) {
            line += long(std::count(doc.begin() + std::ptrdiff_t(counted), doc.begin() + std::ptrdiff_t(at), '\n'));
            hitFirst.push_back(line);
            counted = at;
        }
        const long lastLine = hitFirst.back() + findBreaks;
        // Where a line of the range goes: each hit before it adds `shift`
        // lines; a line inside a hit goes to the same line of the hit's
        // replacement, or to its last. Second: whether it held a hit.
        auto moved = [&](long l) -> std::pair<long, bool> {
            const auto k = long(std::lower_bound(hitFirst.begin(), hitFirst.end(), l - findBreaks) - hitFirst.begin());
            if (k < long(hitFirst.size()) && hitFirst[std::size_t(k)] <= l)
                return {hitFirst[std::size_t(k)] + k * shift + std::min(l - hitFirst[std::size_t(k)], replaceLines),
                        true};
            return {l + k * shift, false};
        };
        const std::vector<long> wasEdited = e->EditedLines(firstLine, lastLine);
        // One piece over many lines gathers the marks of the lines it takes
        // away on its first line; the bookmarks go back where their lines go.
        long bookmarks[10];
        for (int n = 0; n < 10; ++n) bookmarks[n] = e->BookmarkLine(n);

        ReplaceRange(window, long(all.begin), long(all.end), all.replacement, false);

        e->ClearEditedLines(firstLine, lastLine + long(all.hits) * shift);
        for (long l : wasEdited) {
            const auto [to, inHit] = moved(l);
            if (!inHit) e->SetLineEdited(to, true);  // a hit's lines are marked below
        }
        long lastMarked = firstLine - 1;
        for (std::size_t h = 0; h < hitFirst.size(); ++h) {
            const long from = std::max(hitFirst[h] + long(h) * shift, lastMarked + 1);
            for (long l = from; l <= hitFirst[h] + long(h) * shift + replaceLines; ++l) e->SetLineEdited(l, true);
            lastMarked = std::max(lastMarked, hitFirst[h] + long(h) * shift + replaceLines);
        }
        for (int n = 0; n < 10; ++n)
            if (bookmarks[n] > firstLine && bookmarks[n] <= lastLine) e->MoveBookmark(n, moved(bookmarks[n]).first);
        // The first pass's search, or a later one, found a hit.
        if (selection < 0 || all.hits > 1) e->setFocus();
        if (status) status(QStringLiteral("Заменено: %1").arg(all.hits));
    } else if (status) {
        status(QStringLiteral("Не найдено: \"%1\"").arg(typed_));
    }
    // The pass after the last hit finds nothing.
    position = 0;
    dialogs_.Beep();
}
