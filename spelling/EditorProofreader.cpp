/*
 * Underlines spelling problems and warnings in a Scintilla-based editor using indicators. For each
 * editor line, lines_ holds flags such as kChecked, and starts_ holds the prose state the line
 * begins in; Edited keeps both aligned with the editor's lines. Edits mark lines unchecked and
 * restart the pause timer; after the pause, Step checks the visible lines, then the rest from
 * next_ in time slices, requeueing itself until all are checked. CheckLine maps a line to
 * code-page bytes with editor offsets, asks FlaggedWords what to flag and repaints that line's
 * indicators. A changed end state cascades to the next line, and newly noted names cause misspelt
 * lines to be checked again.
 */
#include "spelling/EditorProofreader.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "editor/SynEdit.h"
#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "spelling/Proofreading.h"

using Sci = QsciScintillaBase;

namespace {

// Colours as Scintilla takes them: 0xBBGGRR.
constexpr long kRed = 0x0000E0, kOrange = 0x0080FF, kBlue = 0xE06000, kGrey = 0x909090;
// These are the indicators spelling clears and rechecks; the warning indicator is kept apart, so
// turning spelling off leaves warnings shown.
constexpr int kSpellingIndicators[] = {TEditorProofreader::kMisspeltIndicator, TEditorProofreader::kMixedIndicator,
                                       TEditorProofreader::kNameIndicator};
// How long the mouse rests on an underline before its warning shows.
constexpr int kDwellMs = 500;

}  // namespace

// The proofreader is a child of the editor, named "proofreader", which is how Of finds it.
TEditorProofreader::TEditorProofreader(TEditorProofreaderOwner& owner, TSynEdit* editor)
    : QObject(editor), owner_(owner), editor_(editor), pause_(new QTimer(this)) {
    setObjectName(QStringLiteral("proofreader"));
    pause_->setSingleShot(true);
    pause_->setInterval(kPauseMs);
    connect(pause_, &QTimer::timeout, this, [this] { Paused(); });
    const std::pair<int, long> looks[] = {
        {kMisspeltIndicator, kRed}, {kMixedIndicator, kOrange}, {kWarningIndicator, kBlue}};
    for (const auto& [indicator, colour] : looks) {
        editor_->SendScintilla(Sci::SCI_INDICSETSTYLE, indicator, long(Sci::INDIC_SQUIGGLE));
        editor_->SendScintilla(Sci::SCI_INDICSETFORE, indicator, colour);
    }
    // A name is no error: a quiet dotted line.
    editor_->SendScintilla(Sci::SCI_INDICSETSTYLE, kNameIndicator, long(Sci::INDIC_DOTS));
    editor_->SendScintilla(Sci::SCI_INDICSETFORE, kNameIndicator, kGrey);
    // Both per-line vectors start with the editor's line count, at least one, with every line
    // unchecked.
    lines_.assign(std::size_t(std::max(1L, editor_->SendScintilla(Sci::SCI_GETLINECOUNT))), 0);
    starts_.assign(lines_.size(), TProseState{});
    connect(editor_, &TSynEdit::ChangeFinished, this,
            [this](int position, int type, int length, int linesAdded) { Edited(position, type, length, linesAdded); });
    editor_->SendScintilla(Sci::SCI_SETMOUSEDWELLTIME, kDwellMs);
    // Tooltips show only where WarningAt finds text, which covers warnings and mixed alphabets but
    // not plain misspellings.
    connect(editor_, &QsciScintillaBase::SCN_DWELLSTART, this, [this](int position, int x, int y) {
        const QString text = WarningAt(position);
        if (!text.isEmpty()) QToolTip::showText(editor_->viewport()->mapToGlobal(QPoint(x, y)), text, editor_);
    });
    connect(editor_, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
    // A right click lands on the viewport, the menu key on the editor.
    editor_->installEventFilter(this);
    editor_->viewport()->installEventFilter(this);
}

// Only a direct child with the object name counts; a null editor gives null.
TEditorProofreader* TEditorProofreader::Of(const TSynEdit* editor) {
    return editor ? editor->findChild<TEditorProofreader*>(QStringLiteral("proofreader"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// Switching on queues a full recheck. Switching off stops any pending pause and clears the three
// spelling indicators over the whole text, but leaves warnings in place.
void TEditorProofreader::SetSpelling(bool on) {
    if (on == spelling_) return;
    spelling_ = on;
    if (on) {
        RecheckAll();
        return;
    }
    pause_->stop();
    const long length = editor_->SendScintilla(Sci::SCI_GETLENGTH);
    for (int indicator : kSpellingIndicators) {
        editor_->SendScintilla(Sci::SCI_SETINDICATORCURRENT, indicator);
        editor_->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, length);
    }
}

// Every line loses kChecked and the sweep restarts from the top; the work itself happens later in
// Step.
void TEditorProofreader::RecheckAll() {
    for (std::uint8_t& l : lines_) l &= ~kChecked;
    next_ = 0;
    if (spelling_) QueueStep();
}

// Walks each spelling indicator run by run; INDICATOREND gives where the run containing `at` ends.
// Only the line where a set run starts is marked. The loop stops once the end no longer advances,
// so it cannot spin at the end of the text.
void TEditorProofreader::RecheckFlagged() {
    const long length = editor_->SendScintilla(Sci::SCI_GETLENGTH);
    for (int indicator : kSpellingIndicators)
        for (long at = 0; at < length;) {
            const long end = editor_->SendScintilla(Sci::SCI_INDICATOREND, indicator, at);
            if (editor_->SendScintilla(Sci::SCI_INDICATORVALUEAT, indicator, at))
                MarkUnchecked(editor_->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(at)));
            if (end <= at) break;
            at = end;
        }
    if (spelling_) QueueStep();
}

// Clears namesLearnt_ and marks the lines with misspelt runs, but queues nothing. MarkUnchecked
// lowers next_, so a caller's sweep, or the `next_ < count` test in Step, picks the lines up.
void TEditorProofreader::RecheckMisspelt() {
    namesLearnt_ = false;
    const long length = editor_->SendScintilla(Sci::SCI_GETLENGTH);
    for (long at = 0; at < length;) {
        const long end = editor_->SendScintilla(Sci::SCI_INDICATOREND, kMisspeltIndicator, at);
        if (editor_->SendScintilla(Sci::SCI_INDICATORVALUEAT, kMisspeltIndicator, at))
            MarkUnchecked(editor_->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(at)));
        if (end <= at) break;
        at = end;
    }
}

// Not done while a name recheck is pending, even when every line is checked.
bool TEditorProofreader::Done() const {
    return !spelling_ ||
           (!namesLearnt_ && std::all_of(lines_.begin(), lines_.end(), [](std::uint8_t l) { return l & kChecked; }));
}

// Checks the whole document synchronously. It first waits for the owner's load, then has the
// editor report any pending change through Edited. A second pass rechecks misspelt lines when the
// first noted new names; after at most two passes namesLearnt_ is cleared whatever the second pass
// noted.
void TEditorProofreader::CheckNow() {
    if (!spelling_) return;
    owner_.WaitUntilLoaded();
    editor_->FinishChange();
    pause_->stop();
    const long count = long(lines_.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (next_ = 0; next_ < count; ++next_)
            if (!(lines_[std::size_t(next_)] & kChecked)) CheckLine(next_);
        if (!namesLearnt_) break;
        RecheckMisspelt();
    }
    namesLearnt_ = false;
}

// Stopping the pause first lets Step run even while the user is still typing.
void TEditorProofreader::CheckSlice() {
    pause_->stop();
    Step();
}

// Lowering next_ puts the line back in the path of the top-down sweep; out-of-range lines are
// ignored.
void TEditorProofreader::MarkUnchecked(long line) {
    if (line < 0 || std::size_t(line) >= lines_.size()) return;
    lines_[std::size_t(line)] &= ~kChecked;
    next_ = std::min(next_, line);
}

void TEditorProofreader::Edited(int position, int, int, int linesAdded) {
    const long count = editor_->SendScintilla(Sci::SCI_GETLINECOUNT);
    const long line = editor_->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const auto at = lines_.begin() + std::min<std::ptrdiff_t>(line + 1, std::ptrdiff_t(lines_.size()));
    const auto startAt = starts_.begin() + (at - lines_.begin());
    if (linesAdded > 0) {
        starts_.insert(startAt, std::size_t(linesAdded), TProseState{});
        lines_.insert(at, std::size_t(linesAdded), 0);
    } else if (linesAdded < 0) {
        const std::ptrdiff_t gone = std::min<std::ptrdiff_t>(-linesAdded, lines_.end() - at);
        starts_.erase(startAt, startAt + gone);
        lines_.erase(at, at + gone);
    }
    // If the sizes still disagree with the editor, both vectors are rebuilt and every line is
    // checked again.
    if (long(lines_.size()) != count) {
        // Lost track (never expected): every line again.
        lines_.assign(std::size_t(std::max(1L, count)), 0);
        starts_.assign(lines_.size(), TProseState{});
        next_ = 0;
    }
    // Only the edited line is marked here, since inserted entries are already unchecked. The pause
    // then restarts, so checking waits until typing stops.
    MarkUnchecked(line);
    if (spelling_) pause_->start();
}

// FinishChange may call Edited, which restarts the pause; in that case Step waits for the new
// pause.
void TEditorProofreader::Paused() {
    // A change not yet reported is reported now, and starts the pause anew.
    editor_->FinishChange();
    if (!pause_->isActive()) Step();
}

// At most one zero-delay call is pending. The flag clears before Step, so Step can queue the next
// slice.
void TEditorProofreader::QueueStep() {
    if (stepQueued_) return;
    stepQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        stepQueued_ = false;
        Step();
    });
}

// Nothing is checked while spelling is off, while the pause runs or before the owner has loaded.
void TEditorProofreader::Step() {
    if (!spelling_ || pause_->isActive() || !owner_.Loaded()) return;
    QElapsedTimer clock;
    clock.start();
    const long count = long(lines_.size());
    // The lines in view first.
    const long firstVisible = editor_->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    // Display lines are mapped to document lines, so folded text is skipped. The last line is
    // clamped to count - 1, and the visible lines are checked without a time limit.
    const long first = editor_->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(firstVisible));
    const long last = std::min(
        count - 1, editor_->SendScintilla(
                       Sci::SCI_DOCLINEFROMVISIBLE,
                       static_cast<unsigned long>(firstVisible + editor_->SendScintilla(Sci::SCI_LINESONSCREEN))));
    for (long l = std::max(0L, first); l <= last; ++l)
        if (!(lines_[std::size_t(l)] & kChecked)) CheckLine(l);
    // Then the rest, from the top.
    int sinceClock = 0;
    while (next_ < count) {
        if (lines_[std::size_t(next_)] & kChecked) {
            ++next_;
            continue;
        }
        CheckLine(next_++);
        // The clock is read only every 16 lines; a slice ends once kSliceMs has passed.
        if (++sinceClock >= 16) {
            sinceClock = 0;
            if (clock.elapsed() >= kSliceMs) break;
        }
    }
    // A finished sweep that noted new names marks misspelt lines, which lowers next_ so the next
    // test queues another slice.
    if (next_ >= count && namesLearnt_) RecheckMisspelt();
    if (next_ < count) QueueStep();
}

// Fills cpLine_ with one code-page byte per character and offsets_ with each character's editor
// position plus the line's end. offsets_ is therefore always one longer than cpLine_, and an empty
// line gives just {from}.
void TEditorProofreader::ReadLine(long line) {
    const long from = editor_->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long to = editor_->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    cpLine_.clear();
    offsets_.clear();
    if (to <= from) {
        offsets_.push_back(from);
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(
        editor_->SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
    const std::string_view utf8(reinterpret_cast<const char*>(p), std::size_t(to - from));
    // The editor holds only characters of the code page (see SynEdit.h): one
    // code-page byte per UTF-8 character.
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = p[i];
        std::size_t n = 1;
        char32_t u = c;
        // Two- and three-byte sequences are decoded: D0 B6 gives (0x10 << 6) | 0x36 = U+0436. Any
        // other byte from 0x80 up, including a sequence cut short by the line's end, counts as one
        // '?'.
        if (c >= 0xC0 && c < 0xE0 && i + 1 < utf8.size()) {
            n = 2;
            u = char32_t(c & 0x1F) << 6 | (p[i + 1] & 0x3F);
        } else if (c >= 0xE0 && c < 0xF0 && i + 2 < utf8.size()) {
            n = 3;
            u = char32_t(c & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
        } else if (c >= 0x80) {
            u = U'?';
        }
        // A character with no code-page byte also becomes '?', so the text keeps one byte per
        // character and the offsets stay aligned.
        const int b = codepage::FromUnicode(u);
        offsets_.push_back(from + long(i));
        cpLine_.push_back(b < 0 ? '?' : char(b));
        i += n;
    }
    offsets_.push_back(to);
}

void TEditorProofreader::CheckLine(long line) {
    if (line < 0 || std::size_t(line) >= lines_.size()) return;
    // Where the line starts, as the line above ended when it was last
    // checked (the lines are read by Lua's rules for strings, not the
    // colouring's, so the colouring's state is no help).
    const TProseState state = line > 0 ? starts_[std::size_t(line)] : TProseState{};
    ReadLine(line);
    TSpellChecker& checker = owner_.Checker();
    const std::size_t namesNoted = checker.NamesNoted();
    const TProseState end = FlaggedWords(checker, cpLine_, state, words_, flagged_, &spellings_, owner_.CheckNames());
    // The line's spelling indicators are cleared before the flagged words are painted again, so
    // fixed words lose their underline.
    const long from = offsets_.front(), to = offsets_.back();
    for (int indicator : kSpellingIndicators) {
        editor_->SendScintilla(Sci::SCI_SETINDICATORCURRENT, indicator);
        editor_->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(from), to - from);
    }
    for (std::size_t k = 0; k < flagged_.size(); ++k) {
        const TProseWord& w = flagged_[k];
        // Word bounds index cpLine_, and offsets_ turns them into editor positions, so multi-byte
        // characters are spanned whole.
        const long start = offsets_[w.start], stop = offsets_[w.start + w.length];
        editor_->SendScintilla(Sci::SCI_SETINDICATORCURRENT, spellings_[k] == TSpelling::MixedAlphabets
                                                                 ? kMixedIndicator
                                                             : spellings_[k] == TSpelling::Name ? kNameIndicator
                                                                                                : kMisspeltIndicator);
        editor_->SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start), stop - start);
    }
    lines_[std::size_t(line)] |= kChecked;
    // A line that now ends in another state changes how the next one starts.
    if (std::size_t(line) + 1 < lines_.size() && !(starts_[std::size_t(line) + 1] == end)) {
        starts_[std::size_t(line) + 1] = end;
        MarkUnchecked(line + 1);
    }
    // A name met for the first time: where it began a sentence elsewhere, it
    // was taken for an error. Those lines again once the module is done.
    if (checker.NamesNoted() != namesNoted) namesLearnt_ = true;
}

// Replaces all warnings and repaints the warning indicator over the whole text; lines outside the
// document are skipped.
void TEditorProofreader::SetWarnings(std::vector<TWarningPlace> warnings) {
    warnings_ = std::move(warnings);
    editor_->SendScintilla(Sci::SCI_SETINDICATORCURRENT, kWarningIndicator);
    editor_->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, editor_->SendScintilla(Sci::SCI_GETLENGTH));
    const long count = editor_->SendScintilla(Sci::SCI_GETLINECOUNT);
    for (const TWarningPlace& w : warnings_) {
        if (w.line < 0 || w.line >= count) continue;
        ReadLine(w.line);
        std::size_t column = w.column, length = w.length;
        // A zero length marks the line from its first non-blank to its end: "  foo()" gives column
        // 2, length 5. A blank line gets no mark.
        if (length == 0) {
            column = cpLine_.find_first_not_of(" \t");
            if (column == std::string::npos) continue;
            length = cpLine_.size() - column;
        }
        // Columns past the line's end are skipped, and lengths are clamped to the line, before
        // mapping through offsets_.
        if (column >= cpLine_.size()) continue;
        length = std::min(length, cpLine_.size() - column);
        editor_->SendScintilla(Sci::SCI_SETINDICATORCURRENT, kWarningIndicator);
        editor_->SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(offsets_[column]),
                               offsets_[column + length] - offsets_[column]);
    }
}

// When a warning is underlined at the position, every warning on that line is listed, not just the
// one under the mouse. An empty result shows no tooltip.
QString TEditorProofreader::WarningAt(long position) const {
    if (position < 0) return {};
    QStringList texts;
    if (editor_->SendScintilla(Sci::SCI_INDICATORVALUEAT, kWarningIndicator, position)) {
        const long line = editor_->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
        for (const TWarningPlace& w : warnings_)
            if (w.line == line) texts.push_back(ToQt(w.text));
    }
    if (editor_->SendScintilla(Sci::SCI_INDICATORVALUEAT, kMixedIndicator, position))
        texts.push_back(QStringLiteral("Смешанные алфавиты: латинские и русские буквы в одном слове"));
    return texts.join(QLatin1Char('\n'));
}

bool TEditorProofreader::FlaggedAt(long position, long& start, long& end, TSpelling& spelling) const {
    // The position before is tried as well, so a caret just after a word's last letter still finds
    // the word. Misspelt is tested before mixed and name, and the first indicator set wins.
    for (long at : {position, position - 1}) {
        if (at < 0) continue;
        for (int indicator : kSpellingIndicators)
            if (editor_->SendScintilla(Sci::SCI_INDICATORVALUEAT, indicator, at)) {
                start = editor_->SendScintilla(Sci::SCI_INDICATORSTART, indicator, at);
                end = editor_->SendScintilla(Sci::SCI_INDICATOREND, indicator, at);
                spelling = indicator == kMixedIndicator  ? TSpelling::MixedAlphabets
                           : indicator == kNameIndicator ? TSpelling::Name
                                                         : TSpelling::Misspelt;
                return end > start;
            }
    }
    return false;
}

// The range is taken as the editor's UTF-8 bytes and converted to the code page.
std::string TEditorProofreader::TextOf(long start, long end) const {
    if (end <= start) return {};
    const auto* p = reinterpret_cast<const char*>(
        editor_->SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    return codepage::FromUtf8(std::string_view(p, std::size_t(end - start)));
}

// A context menu the proofreader shows is consumed; otherwise the editor handles it as usual.
bool TEditorProofreader::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu && ShowContextMenu(watched, static_cast<QContextMenuEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool TEditorProofreader::ShowContextMenu(QObject* watched, QContextMenuEvent* event) {
    long position = -1;
    // A mouse event sent to the editor is converted to viewport coordinates. A point away from
    // text may give -1, while the menu key uses the caret.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QPoint at =
            watched == editor_->viewport() ? event->pos() : editor_->viewport()->mapFrom(editor_, event->pos());
        position = editor_->SendScintilla(Sci::SCI_POSITIONFROMPOINTCLOSE, at.x(), at.y());
    } else {
        position = editor_->SendScintilla(Sci::SCI_GETCURRENTPOS);
    }
    QMenu* menu = editor_->CreateContextMenu();
    if (!menu) return false;
    const QList<QAction*> actions = owner_.MenuActions(*this, position, menu);
    // With no actions from the owner, the menu is discarded and the editor's own menu handling
    // runs instead.
    if (actions.isEmpty()) {
        delete menu;
        return false;
    }
    // The owner's actions and a separator go before the first item; on an empty menu, value(0) is
    // null and they are appended.
    QAction* before = menu->actions().value(0);
    menu->insertActions(before, actions);
    menu->insertSeparator(before);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    return true;
}
