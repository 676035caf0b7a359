/*
 * Turns a byte stream into XML tokens, one per call to TXmlReader::Read, with the token's name and
 * text left in FName and FValue. TXmlReaderStream wraps a TTextReader with a stack of given-back
 * bytes, so the reader can peek, match fixed words, give bytes back and take runs of bytes up to a
 * stop byte or stop set into a TXmlGatherer. Read picks the token kind from the next bytes and
 * calls a per-kind reader. Several of these readers first look straight into the current block
 * through Direct and Consume, and otherwise read byte by byte. FInStartTag marks a start tag whose
 * attributes are still pending, FOpenElements holds the names of the open elements that end tags
 * must match, and FAtEnd holds once xtEof has been returned. Open must come before Read, and every
 * error throws EXmlReader with a common prefix.
 */
#include "xml/XXml.h"

#include <cstring>

#include "platform/CodePage.h"

namespace {

// Large enough that few names or values straddle two blocks.
constexpr uint16_t kBlockSize = 32768;

// A blank is any byte from 0 to 32.
inline bool IsBlank(char C) { return static_cast<unsigned char>(C) <= 32; }

// Built at compile time: bytes 0 to 32 when Blanks is set, plus each byte of Bytes; for example,
// MakeStopSet(">", true) stops at any blank or at ">".
constexpr TXmlStopSet MakeStopSet(std::string_view Bytes, bool Blanks) {
    TXmlStopSet set{};
    if (Blanks)
        for (int i = 0; i <= 32; ++i) set[static_cast<std::size_t>(i)] = true;
    for (char c : Bytes) set[static_cast<unsigned char>(c)] = true;
    return set;
}

// A tag name stops at a blank, "/" or ">", so "<a/>" yields the name "a" and leaves "/>" for the
// attribute step.
constexpr TXmlStopSet kStopTagName = MakeStopSet("/>", true);
constexpr TXmlStopSet kStopAttrName = MakeStopSet("=>", true);
constexpr TXmlStopSet kStopUnquoted = MakeStopSet("/>", true);
constexpr TXmlStopSet kStopEndName = MakeStopSet(">", true);
constexpr TXmlStopSet kStopTarget = MakeStopSet(">?", true);
constexpr TXmlStopSet kStopDoctypeName = MakeStopSet(">", true);
// No blanks here: the document type's body keeps its blanks and only counts angle brackets.
constexpr TXmlStopSet kStopAngles = MakeStopSet("<>", false);

// Bytes from P up to the first one in Stop (N if none).
inline std::size_t RunLength(const TXmlStopSet& Stop, const char* P, std::size_t N) {
    // Tests four bytes per pass while at least four remain, then the rest one by one; with
    // kStopTagName, "ab c" gives 2.
    std::size_t i = 0;
    while (i + 4 <= N && !Stop[static_cast<unsigned char>(P[i])] && !Stop[static_cast<unsigned char>(P[i + 1])] &&
           !Stop[static_cast<unsigned char>(P[i + 2])] && !Stop[static_cast<unsigned char>(P[i + 3])])
        i += 4;
    while (i < N && !Stop[static_cast<unsigned char>(P[i])]) ++i;
    return i;
}

// Blanks from P on (N if only blanks).
inline std::size_t BlankLength(const char* P, std::size_t N) {
    std::size_t i = 0;
    while (i < N && static_cast<unsigned char>(P[i]) <= 32) ++i;
    return i;
}

// The reader's messages, each after the common beginning.
constexpr std::string_view kPrefix = "Ошибка в XML-документе: "_cp;
constexpr std::string_view kUnexpectedEnd = "неожидаемое завершение текста"_cp;
constexpr std::string_view kUnknownSpecial = "неизвестная специальная инструкция"_cp;
constexpr std::string_view kTextOutside = "текст вне элемента"_cp;
constexpr std::string_view kNoTarget = "не задано имя в обрабатывающей инструкции"_cp;
constexpr std::string_view kExpectPiEnd = "ожидается \"?>\""_cp;
constexpr std::string_view kNoDoctypeName = "не задано имя в типе документа"_cp;
constexpr std::string_view kExpectDoctypeEnd = "ожидается \">\" для типа документа"_cp;
constexpr std::string_view kExpectCommentEnd = "ожидается \"-->\""_cp;
constexpr std::string_view kExpectBrackets = "ожидается \"]]\""_cp;
constexpr std::string_view kExpectCDataEnd = "ожидается \"]]>\""_cp;
constexpr std::string_view kExpectStartTagEnd = "ожидается \">\" для открывающего тэга элемента"_cp;
constexpr std::string_view kNoStartTagName = "не задано имя открывающего тэга элемента"_cp;
constexpr std::string_view kExpectEmptyEnd = "ожидается \"/>\""_cp;
constexpr std::string_view kExpectEquals = "ожидается \"=\" для атрибута элемента"_cp;
constexpr std::string_view kNoAttrName = "не задано имя атрибута элемента"_cp;
constexpr std::string_view kNoAttrValue = "не задано значение атрибута элемента"_cp;
constexpr std::string_view kExpectAttr = "ожидается атрибут элемента"_cp;
constexpr std::string_view kExpectEndTagEnd = "ожидается \">\" для закрывающего тэга элемента"_cp;
constexpr std::string_view kEndTagMismatch = "несоответствие имени закрывающего тэга имени открывающему"_cp;
constexpr std::string_view kNoEndTagName = "не задано имя закрывающего тэга элемента"_cp;

}  // namespace

// ---------------------------------------------------------------------------
// TXmlGatherer

// A run taken from the block goes to the target in one piece: still one
// append per block, and the bytes are copied once.
void TXmlGatherer::Put(const char* Bytes, std::size_t Count) {
    // Flush comes first so that bytes put one at a time earlier land in the target before this
    // run.
    if (Count == 0) return;
    Flush();
    FTarget.append(Bytes, Count);
}

// ---------------------------------------------------------------------------
// TXmlReaderStream

TXmlReaderStream::TXmlReaderStream(TStream* Stream, bool OwnsStream) : FOwnsStream(OwnsStream), FStream(Stream) {
    // If the size query or the reader throws, the destructor never runs for this partly built
    // object, so an owned stream is deleted here.
    try {
        // A small document gets a block of its own size, not a large one to clear.
        int64_t left = Stream->Size() - Stream->Position();
        // 100 bytes left give a 100-byte block, 40000 give 32768, and 0 or less give 1; the size
        // is below kBlockSize before the cast, so it fits in 16 bits.
        uint16_t size = left < kBlockSize ? static_cast<uint16_t>(left < 1 ? 1 : left) : kBlockSize;
        FReader = std::make_unique<TTextReader>(Stream, size);
    } catch (...) {
        if (FOwnsStream) delete FStream;
        throw;
    }
}

TXmlReaderStream::~TXmlReaderStream() {
    // The reader keeps a pointer to the stream without owning it, so it goes first.
    FReader.reset();
    if (FOwnsStream) delete FStream;
}

// Given-back bytes come first, the last one given back on top; Consume false only peeks; 0 at the
// end of input.
char TXmlReaderStream::ReadChar(bool Consume) {
    if (!FPushback.empty()) {
        char c = FPushback.back();
        if (Consume) FPushback.pop_back();
        return c;
    }
    if (FReader->Eof()) return 0;
    if (!Consume) return *FReader->Current();
    return FReader->ReadChar();
}

// Skip at the end of a block refills it, so the loop goes on through blocks until a non-blank byte
// or the end of input.
void TXmlReaderStream::SkipBlankRun() {
    while (!FPushback.empty()) {
        if (!IsBlank(FPushback.back())) return;
        FPushback.pop_back();
    }
    while (!FReader->Eof()) {
        const char* p = FReader->Current();
        std::size_t n = FReader->Available(), i = 0;
        while (i < n && IsBlank(p[i])) ++i;
        FReader->Skip(i);
        if (i < n) return;
    }
}

// On a mismatch or at the end of input it gives back the byte read and the i bytes matched, so the
// input is as it was before the call.
bool TXmlReaderStream::Match(std::string_view S) {
    for (std::size_t i = 0; i < S.size(); ++i) {
        char c;
        if (!Next(c)) {
            UnreadText(S.substr(0, i));
            return false;
        }
        if (c != S[i]) {
            Unread(c);
            UnreadText(S.substr(0, i));
            return false;
        }
    }
    return true;
}

// True with the stop byte left unread; false when the input ended first, with every byte put to
// Out.
bool TXmlReaderStream::TakeRun(const TXmlStopSet& Stop, TXmlGatherer& Out) {
    while (!FPushback.empty()) {
        char c = FPushback.back();
        if (Stop[static_cast<unsigned char>(c)]) return true;
        FPushback.pop_back();
        Out.Put(c);
    }
    while (!FReader->Eof()) {
        const char* p = FReader->Current();
        std::size_t n = FReader->Available(), i = RunLength(Stop, p, n);
        Out.Put(p, i);
        FReader->Skip(i);
        if (i < n) return true;
    }
    return false;
}

// TakeRun for a single stop byte, found with memchr.
bool TXmlReaderStream::TakeUntil(char Stop, TXmlGatherer& Out) {
    while (!FPushback.empty()) {
        char c = FPushback.back();
        if (c == Stop) return true;
        FPushback.pop_back();
        Out.Put(c);
    }
    while (!FReader->Eof()) {
        const char* p = FReader->Current();
        std::size_t n = FReader->Available();
        const char* hit = static_cast<const char*>(std::memchr(p, Stop, n));
        std::size_t i = hit ? static_cast<std::size_t>(hit - p) : n;
        Out.Put(p, i);
        FReader->Skip(i);
        if (hit) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// TXmlReader

TXmlReader::TXmlReader() : FScratch(new char[TXmlGatherer::ScratchSize]) {}

TXmlReader::~TXmlReader() { Close(); }

void TXmlReader::Error(std::string_view Text) {
    std::string message;
    message.reserve(kPrefix.size() + Text.size());
    message.append(kPrefix).append(Text);
    throw EXmlReader(std::move(message));
}

// Close first drops any earlier source and the stream it owns; an empty stream sets FAtEnd, so the
// first Read already returns xtEof.
void TXmlReader::Open(TStream* Stream, bool OwnsStream) {
    Close();
    FSource = std::make_unique<TXmlReaderStream>(Stream, OwnsStream);
    FAtEnd = FSource->Eof();
    FOpenElements.clear();
    FInStartTag = false;
}

void TXmlReader::Close() {
    FSource.reset();
    FAtEnd = true;
    FOpenElements.clear();
}

// Each call starts with an empty name and value, so they hold only the token just read.
TXmlTokenKind TXmlReader::Read() {
    FName.clear();
    FValue.clear();
    TXmlTokenKind result = xtEof;
    if (!FAtEnd && FSource && !FSource->Eof()) {
        const char* p;
        std::size_t n;
        if (FInStartTag) {
            result = ReadAttribute();
        } else if (FSource->Direct(p, n) && n >= 2 && p[0] == '<' && p[1] != '!' && p[1] != '?') {
            // A start or end tag, told from the block without taking bytes
            // one by one.
            if (p[1] == '/') {
                // Skips "</" so ReadEndTag starts at the name.
                FSource->Consume(2);
                result = ReadEndTag();
            } else {
                FSource->Consume(1);
                result = ReadStartTag();
            }
        } else if (!FOpenElements.empty() && FSource->Direct(p, n) && p[0] != '<') {
            // Inside an element, a block that does not start with "<" starts text; blanks count as
            // text there.
            result = ReadText();
        } else {
            // Blanks between top-level tokens are dropped, and any other byte there is text
            // outside an element.
            if (FOpenElements.empty()) FSource->SkipBlanks();
            char c;
            if (FSource->Next(c)) {
                if (c == '<') {
                    char c2;
                    // A "<" as the last byte of the input is an error.
                    if (!FSource->Next(c2)) Error(kUnexpectedEnd);
                    if (c2 == '!') {
                        if (FSource->Match("--"))
                            result = ReadComment();
                        else if (FSource->Match("[CDATA["))
                            result = ReadCData();
                        else if (FSource->Match("DOCTYPE"))
                            result = ReadDocumentType();
                        else
                            Error(kUnknownSpecial);
                    } else if (c2 == '/') {
                        result = ReadEndTag();
                    } else if (c2 == '?') {
                        result = ReadProcessingInstruction();
                    } else {
                        // The byte after "<" is the name's first byte, so it is given back to
                        // ReadStartTag.
                        FSource->Unread(c2);
                        result = ReadStartTag();
                    }
                } else {
                    FSource->Unread(c);
                    if (FOpenElements.empty()) Error(kTextOutside);
                    result = ReadText();
                }
            }
        }
    }
    // FAtEnd stays set, so later calls return xtEof until Open.
    if (result == xtEof) FAtEnd = true;
    return result;
}

// "<?xml version="1.0"?>" gives FName "xml" and FValue "version="1.0"".
TXmlTokenKind TXmlReader::ReadProcessingInstruction() {
    FSource->SkipBlanks();
    bool ended;
    {
        TXmlGatherer name(FScratch.get(), FName);
        ended = !FSource->TakeRun(kStopTarget, name);
    }
    if (ended) {
        // The input ended inside the target, so the name counts as empty and the next check fails.
        FName.clear();
    } else {
        // A blank after the target is dropped; "?" or ">" stays for the data.
        char c = FSource->ReadChar(false);
        if (IsBlank(c)) FSource->ReadChar(true);
    }
    if (FName.empty()) Error(kNoTarget);
    FSource->SkipBlanks();
    // The data ends at the first ">" right after a "?" of the data itself.
    TXmlGatherer data(FScratch.get(), FValue);
    // Each ">" is consumed; if the data so far ends in "?", that "?" is dropped and the token is
    // done, otherwise the ">" goes back into the data: "a>b?>" gives "a>b".
    for (;;) {
        if (!FSource->TakeUntil('>', data)) Error(kExpectPiEnd);
        FSource->ReadChar(true);
        data.Flush();
        if (!FValue.empty() && FValue.back() == '?') {
            FValue.pop_back();
            return xtProcessingInstruction;
        }
        data.Put('>');
    }
}

TXmlTokenKind TXmlReader::ReadDocumentType() {
    FSource->SkipBlanks();
    bool ended;
    {
        TXmlGatherer name(FScratch.get(), FName);
        ended = !FSource->TakeRun(kStopDoctypeName, name);
    }
    if (ended) FName.clear();
    if (FName.empty()) Error(kNoDoctypeName);
    FSource->SkipBlanks();
    TXmlGatherer value(FScratch.get(), FValue);
    // Nesting depth of angle brackets: "[<!ENTITY e 'x'>]>" raises it to 2 and drops it back to 1,
    // both brackets kept in the value, and the last ">" brings it to 0 and ends the token.
    int64_t level = 1;
    for (;;) {
        if (!FSource->TakeRun(kStopAngles, value)) Error(kExpectDoctypeEnd);
        char c = FSource->ReadChar(true);
        level += c == '<' ? 1 : -1;
        if (level == 0) return xtDocumentType;
        value.Put(c);
    }
}

TXmlTokenKind TXmlReader::ReadComment() {
    // Ends at the first ">" whose two bytes before, both of the comment, are
    // "--": so "<!---->" is empty and the ">" of "<!-->" does not end it.
    TXmlGatherer text(FScratch.get(), FValue);
    for (;;) {
        if (!FSource->TakeUntil('>', text)) Error(kExpectCommentEnd);
        FSource->ReadChar(true);
        text.Flush();
        if (FValue.size() >= 2 && FValue.ends_with("--")) {
            FValue.resize(FValue.size() - 2);
            return xtComment;
        }
        // That ">" was consumed but belongs to the comment text.
        text.Put('>');
    }
}

TXmlTokenKind TXmlReader::ReadCData() {
    {
        TXmlGatherer text(FScratch.get(), FValue);
        // "a]b]]>" gives "a]b": each "]" read is put back unless the value already ends in "]", in
        // which case that one is dropped and the loop stops.
        for (;;) {
            if (!FSource->TakeUntil(']', text)) Error(kExpectBrackets);
            FSource->ReadChar(true);
            text.Flush();
            if (!FValue.empty() && FValue.back() == ']') {
                FValue.pop_back();
                break;
            }
            text.Put(']');
        }
    }
    // Blanks between "]]" and ">" are allowed.
    FSource->SkipBlanks();
    char c;
    if (!FSource->Next(c) || c != '>') Error(kExpectCDataEnd);
    return xtCData;
}

TXmlTokenKind TXmlReader::ReadStartTag() {
    FSource->SkipBlanks();
    // Most tags lie inside the block: the name and the byte after it are
    // found in one look there. Anything else goes the byte-wise way below,
    // which gives the same result.
    const char* p;
    std::size_t n;
    if (FSource->Direct(p, n)) {
        std::size_t name = RunLength(kStopTagName, p, n);
        std::size_t next = name + BlankLength(p + name, n - name);
        // The name and the blanks after it must end inside the block, so the byte that decides the
        // next step is seen; for "a x='1'>" name is 1, next is 2 and two bytes are consumed. When
        // that byte is not ">", it is left for ReadAttribute: "<a/>" leaves "/>".
        if (name > 0 && next < n) {
            FName.assign(p, name);
            FInStartTag = p[next] != '>';
            FSource->Consume(FInStartTag ? next : next + 1);
            FOpenElements.push_back(FName);
            return xtStartTag;
        }
    }
    bool ended;
    {
        TXmlGatherer name(FScratch.get(), FName);
        ended = !FSource->TakeRun(kStopTagName, name);
    }
    char c;
    if (ended || !FSource->Next(c)) Error(kExpectStartTagEnd);
    if (IsBlank(c)) {
        FSource->SkipBlanks();
        if (!FSource->Next(c)) Error(kExpectStartTagEnd);
    }
    if (c == '>') {
        FInStartTag = false;
    } else {
        FSource->Unread(c);
        FInStartTag = true;
    }
    FOpenElements.push_back(FName);
    if (FName.empty()) Error(kNoStartTagName);
    return xtStartTag;
}

TXmlTokenKind TXmlReader::ReadAttribute() {
    FSource->SkipBlanks();
    // The common  name="value"  inside the block, in one look; anything else
    // goes the byte-wise way below, which gives the same result.
    const char* p = nullptr;
    std::size_t n = 0;
    // The common path needs "=" right after the name and a quote after it; for x="1" y="2"> name
    // is 1, the closing quote is at 4 and next is 6, so "y=..." stays for the next call.
    if (FSource->Direct(p, n) && p[0] != '/') {
        std::size_t name = RunLength(kStopAttrName, p, n);
        if (name > 0 && name + 2 < n && p[name] == '=' && (p[name + 1] == '"' || p[name + 1] == '\'')) {
            const char* value = p + name + 2;
            const char* close = static_cast<const char*>(std::memchr(value, p[name + 1], n - name - 2));
            if (close) {
                std::size_t after = static_cast<std::size_t>(close - p) + 1;
                std::size_t next = after + BlankLength(p + after, n - after);
                // The byte after the value and its blanks must be in the block too, to tell ">"
                // from the next attribute.
                if (next < n) {
                    FName.assign(p, name);
                    FValue.assign(value, static_cast<std::size_t>(close - value));
                    if (p[next] == '>') {
                        FInStartTag = false;
                        ++next;
                    }
                    FSource->Consume(next);
                    return xtAttribute;
                }
            }
        }
    }

    char c = 0;
    // "/>" closes the innermost open element at once and yields an end tag with its name, so
    // "<a/>" reads as a start tag and then an end tag "a".
    bool empty = p && n >= 2 && p[0] == '/' && p[1] == '>';
    if (empty)
        FSource->Consume(2);
    else if (FSource->ReadChar(false) == '/' && !FSource->Eof()) {
        FSource->ReadChar(true);
        if (!FSource->Next(c) || c != '>') Error(kExpectEmptyEnd);
        empty = true;
    }
    if (empty) {
        FName = std::move(FOpenElements.back());
        FOpenElements.pop_back();
        FInStartTag = false;
        return xtEndTag;
    }

    bool ended;
    {
        TXmlGatherer name(FScratch.get(), FName);
        ended = !FSource->TakeRun(kStopAttrName, name);
    }
    if (ended) {
        // The input ended inside the name: it counts as empty.
        FName.clear();
        Error(kNoAttrName);
    }
    // The byte that ended the name: a blank, "=" or ">"; "<a x>" fails below with kExpectEquals.
    FSource->Next(c);
    if (IsBlank(c)) {
        FSource->SkipBlanks();
        if (!FSource->Next(c)) {
            if (FName.empty()) Error(kNoAttrName);
            Error(kNoAttrValue);
        }
    }
    if (c != '=') Error(kExpectEquals);
    if (FName.empty()) Error(kNoAttrName);
    FSource->SkipBlanks();
    char q;
    if (!FSource->Next(q)) Error(kNoAttrValue);

    {
        TXmlGatherer value(FScratch.get(), FValue);
        // A quoted value runs to the same quote and is kept as written; entity references are not
        // replaced here.
        if (q == '"' || q == '\'') {
            if (!FSource->TakeUntil(q, value)) Error(kExpectAttr);
            FSource->ReadChar(true);  // the closing quote
            if (!FSource->Next(c)) Error(kExpectAttr);
        } else {
            FSource->Unread(q);
            // An unquoted value such as x=1> runs to a blank, "/" or ">".
            if (!FSource->TakeRun(kStopUnquoted, value)) Error(kExpectAttr);
            // TakeRun returned true, so a stop byte is waiting.
            FSource->Next(c);
        }
    }
    if (IsBlank(c)) {
        FSource->SkipBlanks();
        if (!FSource->Next(c)) Error(kExpectAttr);
    }
    // Anything other than ">" is given back for the next attribute or for "/>".
    if (c == '>')
        FInStartTag = false;
    else
        FSource->Unread(c);
    return xtAttribute;
}

TXmlTokenKind TXmlReader::ReadEndTag() {
    FSource->SkipBlanks();
    // "name>" inside the block in one look; anything else byte-wise.
    const char* p = nullptr;
    std::size_t n = 0;
    std::size_t name = 0, next = 0;
    if (FSource->Direct(p, n)) {
        name = RunLength(kStopEndName, p, n);
        next = name + BlankLength(p + name, n - name);
    }
    // When Direct gives no block, next and n are both 0 and the byte-wise path runs.
    if (next < n && p[next] == '>') {
        FName.assign(p, name);
        FSource->Consume(next + 1);
    } else {
        bool ended;
        {
            TXmlGatherer name(FScratch.get(), FName);
            ended = !FSource->TakeRun(kStopEndName, name);
        }
        char c;
        if (ended || !FSource->Next(c)) Error(kExpectEndTagEnd);
        if (IsBlank(c)) {
            FSource->SkipBlanks();
            if (!FSource->Next(c)) Error(kExpectEndTagEnd);
        }
        if (c != '>') Error(kExpectEndTagEnd);
    }
    // Must match the innermost open element: "<a><b></a>" fails here.
    if (FOpenElements.empty() || FOpenElements.back() != FName) Error(kEndTagMismatch);
    FOpenElements.pop_back();
    if (FName.empty()) Error(kNoEndTagName);
    return xtEndTag;
}

TXmlTokenKind TXmlReader::ReadText() {
    const char* p;
    std::size_t n;
    if (FSource->Direct(p, n)) {
        // The fast path needs the "<" inside the block; otherwise bytes are gathered up to the
        // next "<" or the end of input.
        if (const void* hit = std::memchr(p, '<', n)) {
            std::size_t length = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
            FValue.assign(p, length);
            FSource->Consume(length);
            return xtText;
        }
    }
    TXmlGatherer text(FScratch.get(), FValue);
    // Text that runs to the end of input is still returned as text, and the next Read returns
    // xtEof.
    FSource->TakeUntil('<', text);
    return xtText;
}
