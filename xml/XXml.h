#pragma once
// A pull reader for XML byte streams: one token per Read. It checks only what
// the token structure needs (constructs closed, end tags matching, attributes
// with a name, "=" and a value); names are not checked, references are not
// decoded, the declaration and the document type are not interpreted.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xml/XUtils.h"

enum TXmlTokenKind : uint8_t {
    xtProcessingInstruction,  // Name: target; Value: data without "?>"
    xtDocumentType,           // Name: the type's name; Value: the rest up to the matching ">"
    xtComment,                // Value: text between "<!--" and "-->"
    xtCData,                  // Value: text between "<![CDATA[" and "]]"
    xtStartTag,               // Name: element name
    xtEndTag,                 // Name: element name (also for "/>")
    xtAttribute,              // Name, Value: as written, without the quotes
    xtText,                   // Value: character data as written
    xtEof,
};

// Every error of the reader; the message names neither line nor position.
class EXmlReader : public Exception {
public:
    using Exception::Exception;
};

// A set of bytes that ends a run, looked up by byte value.
using TXmlStopSet = std::array<bool, 256>;

// Receives the bytes of a name or value: they gather in a scratch block and go
// to the target string once per block instead of once per byte.
class TXmlGatherer {
public:
    static constexpr std::size_t ScratchSize = 8192;
    TXmlGatherer(char* Scratch, std::string& Target) : FScratch(Scratch), FTarget(Target) {}
    ~TXmlGatherer() { Flush(); }
    void Put(char C) {
        FScratch[FFill++] = C;
        if (FFill == ScratchSize - 1) Flush();
    }
    void Put(const char* Bytes, std::size_t Count);
    void Flush() {
        if (FFill) FTarget.append(FScratch, FFill);
        FFill = 0;
    }

private:
    char* FScratch;         // the reader's scratch block
    std::string& FTarget;   // Name or Value
    std::size_t FFill = 0;  // bytes gathered in FScratch
};

// The reader's byte source: a TTextReader over the stream plus a stack of
// bytes given back, so looking ahead never needs to seek.
class TXmlReaderStream : public TObject {
public:
    TXmlReaderStream(TStream* Stream, bool OwnsStream);
    ~TXmlReaderStream() override;

    bool Eof() const { return FPushback.empty() && FReader->Eof(); }
    // The next byte (0 at the end); taken only when Consume is set.
    char ReadChar(bool Consume);
    // Takes the next byte into C; false at the end. Unlike ReadChar it tells
    // a byte 0 of the input from the end.
    bool Next(char& C) {
        if (!FPushback.empty()) {
            C = FPushback.back();
            FPushback.pop_back();
            return true;
        }
        if (FReader->Eof()) return false;
        C = FReader->ReadChar();
        return true;
    }
    // A byte given back while nothing else waits steps the block back over
    // it, which is the common case.
    void Unread(char B) {
        if (!FPushback.empty() || !FReader->Unread(B)) FPushback.push_back(B);
    }
    void UnreadText(std::string_view S) {
        for (auto b = S.rbegin(); b != S.rend(); ++b) Unread(*b);
    }
    void SkipBlanks() {
        // Most calls find no blank at all.
        if (FPushback.empty() && !FReader->Eof() && static_cast<unsigned char>(*FReader->Current()) > 32) return;
        SkipBlankRun();
    }
    // The bytes of the current block not taken yet, for callers that read a
    // whole construct in one look when it lies inside the block; false (and
    // nothing set) while bytes given back wait or at the end. Consume takes
    // Count of them (Count <= N).
    bool Direct(const char*& P, std::size_t& N) const {
        if (!FPushback.empty() || FReader->Eof()) return false;
        P = FReader->Current();
        N = FReader->Available();
        return true;
    }
    void Consume(std::size_t Count) { FReader->Skip(Count); }
    bool Match(std::string_view S);
    // Takes bytes into Out up to the first one in Stop, which stays next;
    // false when the input ends first.
    bool TakeRun(const TXmlStopSet& Stop, TXmlGatherer& Out);
    // TakeRun for a run that only the byte Stop ends.
    bool TakeUntil(char Stop, TXmlGatherer& Out);

private:
    void SkipBlankRun();
    bool FOwnsStream;                      // destroy FStream with this object
    TStream* FStream;                      // holds the document
    std::unique_ptr<TTextReader> FReader;  // over FStream, in blocks
    std::string FPushback;                 // bytes given back; the last one is delivered next
};

class TXmlReader : public TObject {
public:
    TXmlReader();
    ~TXmlReader() override;

    // Starts reading Stream from its current position; the first block is read
    // at once.
    void Open(TStream* Stream, bool OwnsStream);
    void Close();
    TXmlTokenKind Read();

    const std::string& Name() const { return FName; }
    const std::string& Value() const { return FValue; }
    bool AtEnd() const { return FAtEnd; }
    // How many elements are open.
    int32_t Depth() const { return static_cast<int32_t>(FOpenElements.size()); }
    const std::vector<std::string>& OpenElements() const { return FOpenElements; }

private:
    [[noreturn]] static void Error(std::string_view Text);
    TXmlTokenKind ReadProcessingInstruction();
    TXmlTokenKind ReadDocumentType();
    TXmlTokenKind ReadComment();
    TXmlTokenKind ReadCData();
    TXmlTokenKind ReadStartTag();
    TXmlTokenKind ReadAttribute();
    TXmlTokenKind ReadEndTag();
    TXmlTokenKind ReadText();

    std::string FName;                          // name part of the current token
    std::string FValue;                         // value part of the current token
    bool FAtEnd = true;                         // Read has nothing more to return
    std::vector<std::string> FOpenElements;     // elements started and not ended, innermost last
    bool FInStartTag = false;                   // the current start tag is not closed by ">" yet
    std::unique_ptr<TXmlReaderStream> FSource;  // the current source; null while closed
    std::unique_ptr<char[]> FScratch;           // where names and values gather
};
