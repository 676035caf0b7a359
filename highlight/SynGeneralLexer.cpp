#include "highlight/SynGeneralLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/CodePage.h"

namespace {

using Sci = QsciScintillaBase;

constexpr int kRangeBit = 1;
constexpr int kGenerationShift = 1;
constexpr std::uint32_t kGenerationMask = (1u << 30) - 1;

// Lines are handed to Scintilla in batches of about this many style bytes, so
// that styling a whole large document needs no buffer of its size.
constexpr std::size_t kBatchBytes = 1 << 20;

// Every lexer alive, to find the editors of one highlighter. All on the GUI
// thread.
std::vector<TSynGeneralLexer*>& Lexers() {
    static std::vector<TSynGeneralLexer*> all;
    return all;
}

// Code-page byte of every code point below U+0800 (two-byte UTF-8 and less),
// '?' where the code page has none.
const std::array<char, 0x800>& SmallCodePoints() {
    static const std::array<char, 0x800> table = [] {
        std::array<char, 0x800> t{};
        for (char32_t c = 0; c < 0x800; ++c) {
            const int b = codepage::FromUnicode(c);
            t[c] = char(b < 0 ? '?' : b);
        }
        return t;
    }();
    return table;
}

// Decodes one line of UTF-8 into code-page bytes, one per character, and
// records where each character starts (plus the end) in `offsets`. Buffers
// are sized once for the worst case and written by index: this runs for
// every non-ASCII line.
std::size_t DecodeLine(const char* s, std::size_t n, std::string& out, std::vector<std::uint32_t>& offsets) {
    const auto& small = SmallCodePoints();
    if (out.size() < n) out.resize(n);
    if (offsets.size() < n + 1) offsets.resize(n + 1);
    char* o = out.data();
    std::uint32_t* off = offsets.data();
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    std::size_t i = 0, m = 0;
    while (i < n) {
        off[m] = std::uint32_t(i);
        const unsigned char c = u[i];
        if (c < 0x80) {
            o[m++] = char(c);
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0 && i + 1 < n && (u[i + 1] & 0xC0) == 0x80) {  // Cyrillic letters
            o[m++] = small[((c & 0x1F) << 6) | (u[i + 1] & 0x3F)];
            i += 2;
            continue;
        }
        const int extra = (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        char32_t cp = extra == 2 ? (c & 0x0F) : (c & 0x07);
        int k = 1;
        for (; k <= extra && i + k < n && (u[i + k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (u[i + k] & 0x3F);
        if (extra == 0 || k <= extra) {  // a stray or cut-short sequence: one '?' per byte
            o[m++] = '?';
            ++i;
            continue;
        }
        const int b = codepage::FromUnicode(cp);
        o[m++] = char(b < 0 ? '?' : b);
        i += std::size_t(extra) + 1;
    }
    off[m] = std::uint32_t(n);
    return m;
}

bool IsAscii(const char* s, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {  // blocks the compiler can vectorise, with an early way out
        unsigned char any = 0;
        for (std::size_t k = 0; k < 16; ++k) any |= static_cast<unsigned char>(s[i + k]);
        if (any & 0x80) return false;
    }
    unsigned char any = 0;
    for (; i < n; ++i) any |= static_cast<unsigned char>(s[i]);
    return any < 0x80;
}

// Where the line that begins at `s` ends: the first CR or LF, or `n`.
std::size_t LineContentEnd(const char* s, std::size_t n) {
    const void* lf = std::memchr(s, '\n', n);
    const std::size_t nl = lf ? std::size_t(static_cast<const char*>(lf) - s) : n;
    const void* cr = std::memchr(s, '\r', nl);
    return cr ? std::size_t(static_cast<const char*>(cr) - s) : nl;
}

}  // namespace

TSynGeneralLexer::TSynGeneralLexer(TSynGeneralSyn& syn, QObject* parent)
    : QsciLexerCustom(parent), syn_(&syn), styledFingerprint_(syn.KeywordsFingerprint()) {
    QFont font(QStringLiteral("Courier New"));
    // 13 pixels, said in points: QScintilla passes point sizes on to its
    // styles and makes nothing of a pixel size.
    font.setPointSizeF(13 * 72.0 / 96.0);
    font.setStyleHint(QFont::TypeWriter);
    setDefaultFont(font);
    Lexers().push_back(this);
    // The adapter owns the highlighter's change hook: a burst of changes (a
    // whole module scan) becomes one recolouring once control returns to the
    // event loop.
    TSynGeneralSyn* target = syn_;
    auto pending = std::make_shared<bool>(false);
    syn.SetOnKeywordsChanged([target, pending] {
        if (*pending || !QCoreApplication::instance()) return;
        *pending = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [target, pending] {
            *pending = false;
            for (TSynGeneralLexer* l : Lexers())
                if (l->syn_ == target) {  // the highlighter is alive while an editor uses it
                    RecolourEditors(*target);
                    break;
                }
        });
    });
}

TSynGeneralLexer::~TSynGeneralLexer() {
    auto& all = Lexers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

QString TSynGeneralLexer::description(int style) const {
    if (style < 0 || style >= kTokenKindCount) return {};
    const std::string_view name = TSynGeneralSyn::Attributes(TtkTokenKind(style)).name;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QColor TSynGeneralLexer::defaultColor(int style) const {
    if (style < 0 || style >= kTokenKindCount) return QsciLexerCustom::defaultColor(style);
    const auto& a = TSynGeneralSyn::Attributes(TtkTokenKind(style));
    if (a.defaultLook) return QsciLexerCustom::defaultColor(style);
    return QColor(int(a.foreground >> 16) & 0xFF, int(a.foreground >> 8) & 0xFF, int(a.foreground) & 0xFF);
}

QFont TSynGeneralLexer::defaultFont(int style) const {
    QFont font = QsciLexerCustom::defaultFont(style);
    if (style >= 0 && style < kTokenKindCount) {
        const auto& a = TSynGeneralSyn::Attributes(TtkTokenKind(style));
        font.setBold(a.bold);
        font.setItalic(a.italic);
    }
    return font;
}

void TSynGeneralLexer::setEditor(QsciScintilla* editor) {
    if (updateUi_) disconnect(updateUi_);
    QsciLexerCustom::setEditor(editor);
    if (editor) updateUi_ = connect(editor, &QsciScintillaBase::SCN_UPDATEUI, this, &TSynGeneralLexer::OnUpdateUi);
}

void TSynGeneralLexer::styleText(int start, int end) {
    QsciScintilla* ed = editor();
    if (!ed) return;
    const long length = ed->SendScintilla(Sci::SCI_GETLENGTH);
    end = int(std::min<long>(end, length));
    const long line = ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, (unsigned long)start);
    const long from = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)line);
    const long lastLine = ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, (unsigned long)std::max<long>(from, end - 1));
    const long lines = ed->SendScintilla(Sci::SCI_GETLINECOUNT);
    const long to =
        lastLine + 1 < lines ? ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)(lastLine + 1)) : length;
    // The lines after `to` need no look: Scintilla counts everything past
    // what we style as unstyled and asks for it, starting at the line state
    // we leave, before it is shown.
    if (to > from) StyleLines(line, from, to);
}

void TSynGeneralLexer::StyleLines(long line, long from, long to) {
    QsciScintilla* ed = editor();
    const char* text =
        reinterpret_cast<const char*>(ed->SendScintilla(Sci::SCI_GETRANGEPOINTER, (unsigned long)from, to - from));
    if (!text) return;
    TRangeState state = TRangeState::Normal;
    if (line > 0) state = TRangeState(ed->SendScintilla(Sci::SCI_GETLINESTATE, (unsigned long)(line - 1)) & kRangeBit);
    const int stamp = int(generation_ << kGenerationShift);

    long batchStart = from;
    styles_.clear();
    long pos = from;
    while (pos < to) {
        const char* s = text + (pos - from);
        const std::size_t avail = std::size_t(to - pos);
        const std::size_t contentEnd = LineContentEnd(s, avail);
        std::size_t lineEnd = contentEnd;  // past the line end (CR LF, CR or LF)
        if (lineEnd < avail && s[lineEnd] == '\r') ++lineEnd;
        if (lineEnd < avail && s[lineEnd] == '\n' && (lineEnd == contentEnd || s[lineEnd - 1] == '\r')) ++lineEnd;

        const std::size_t base = styles_.size();
        styles_.resize(base + lineEnd, char(TtkTokenKind::Space));
        char* out = styles_.data() + base;
        if (IsAscii(s, contentEnd)) {
            state = syn_->Tokenize(std::string_view(s, contentEnd), state,
                                   [out](const TSynToken& t) { std::memset(out + t.start, int(t.kind), t.length); });
        } else {
            const std::size_t chars = DecodeLine(s, contentEnd, cpLine_, offsets_);
            const std::uint32_t* off = offsets_.data();
            state = syn_->Tokenize(std::string_view(cpLine_.data(), chars), state, [out, off](const TSynToken& t) {
                std::memset(out + off[t.start], int(t.kind), off[t.start + t.length] - off[t.start]);
            });
        }

        const long lineState = long(stamp | int(state));
        if (ed->SendScintilla(Sci::SCI_GETLINESTATE, (unsigned long)line) != lineState)
            ed->SendScintilla(Sci::SCI_SETLINESTATE, (unsigned long)line, lineState);
        ++line;
        pos += long(lineEnd);
        if (styles_.size() >= kBatchBytes || pos >= to) {
            startStyling(int(batchStart));
            ed->SendScintilla(Sci::SCI_SETSTYLINGEX, (uintptr_t)styles_.size(), styles_.data());
            batchStart = pos;
            styles_.clear();
        }
        if (lineEnd == 0) break;  // cannot happen with to > pos; guards the loop
    }
    if (styles_.capacity() > kBatchBytes * 2) std::vector<char>().swap(styles_);
}

void TSynGeneralLexer::Recolour() {
    generation_ = (generation_ + 1) & kGenerationMask;
    styledFingerprint_ = syn_->KeywordsFingerprint();
    RestyleStaleLinesInView();
}

void TSynGeneralLexer::RecolourEditors(const TSynGeneralSyn& syn) {
    // Copy: recolouring runs no user code, but keep the loop safe anyway.
    const std::vector<TSynGeneralLexer*> all = Lexers();
    for (TSynGeneralLexer* l : all)
        if (l->syn_ == &syn && l->editor() && l->styledFingerprint_ != syn.KeywordsFingerprint()) l->Recolour();
}

void TSynGeneralLexer::OnUpdateUi(int) {
    if (generation_ != 0) RestyleStaleLinesInView();
}

void TSynGeneralLexer::RestyleStaleLinesInView() {
    QsciScintilla* ed = editor();
    if (!ed) return;
    // Only lines Scintilla counts as styled can be stale; the rest it will
    // ask for anyway.
    const long endStyled = ed->SendScintilla(Sci::SCI_GETENDSTYLED);
    const long styledLines = ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, (unsigned long)endStyled);
    const long firstVisible = ed->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    const long onScreen = ed->SendScintilla(Sci::SCI_LINESONSCREEN);
    const long first = ed->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, (unsigned long)firstVisible);
    const long last = std::min(
        styledLines - 1, ed->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, (unsigned long)(firstVisible + onScreen)));
    const auto isStale = [&](long l) {
        return ((std::uint32_t(ed->SendScintilla(Sci::SCI_GETLINESTATE, (unsigned long)l)) >> kGenerationShift) &
                kGenerationMask) != generation_;
    };
    bool restyled = false;
    for (long l = first; l <= last;) {
        if (!isStale(l)) {
            ++l;
            continue;
        }
        long runEnd = l + 1;
        while (runEnd <= last && isStale(runEnd)) ++runEnd;
        const long from = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)l);
        const long to = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)runEnd);
        StyleLines(l, from, to);
        restyled = true;
        l = runEnd;
    }
    // Styling moved Scintilla's styled mark to the end of what we did; put it
    // back so the lines in between are not styled all over again.
    if (restyled) startStyling(int(endStyled));
}

TRangeState TSynGeneralLexer::LineEndState(const QsciScintilla& editor, long line) {
    return TRangeState(editor.SendScintilla(Sci::SCI_GETLINESTATE, (unsigned long)line) & kRangeBit);
}
