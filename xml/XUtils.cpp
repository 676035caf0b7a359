#include "xml/XUtils.h"

#include <cstring>
#include <filesystem>
#include <new>

#include "platform/CodePage.h"

// ---------------------------------------------------------------------------
// Escaping

std::string XmlEscape(std::string_view Text) {
    std::string out;
    out.reserve(Text.size() + Text.size() / 8);
    std::size_t start = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char* ref;
        switch (Text[i]) {
            case '&': ref = "&amp;"; break;
            case '<': ref = "&lt;"; break;
            case '>': ref = "&gt;"; break;
            case '"': ref = "&quot;"; break;
            case '\'': ref = "&apos;"; break;
            default: continue;
        }
        out.append(Text.data() + start, i - start);
        out.append(ref);
        start = i + 1;
    }
    out.append(Text.data() + start, Text.size() - start);
    return out;
}

// Each of the five references begins with "&" and ends with ";" with no "&"
// or ";" inside, so their occurrences never overlap and no replacement can
// form a new one: one scan from the left gives what five replace-all passes
// (ampersand last) would give.
std::string XmlUnescape(std::string_view Text) {
    const char* amp = static_cast<const char*>(std::memchr(Text.data(), '&', Text.size()));
    if (!amp) return std::string(Text);
    std::string out;
    out.reserve(Text.size());
    std::size_t start = 0;
    std::size_t i = static_cast<std::size_t>(amp - Text.data());
    while (i < Text.size()) {
        if (Text[i] != '&') {
            ++i;
            continue;
        }
        std::string_view rest = Text.substr(i);
        char c = 0;
        std::size_t len = 0;
        if (rest.starts_with("&amp;")) c = '&', len = 5;
        else if (rest.starts_with("&lt;")) c = '<', len = 4;
        else if (rest.starts_with("&gt;")) c = '>', len = 4;
        else if (rest.starts_with("&quot;")) c = '"', len = 6;
        else if (rest.starts_with("&apos;")) c = '\'', len = 6;
        if (len == 0) {
            ++i;
            continue;
        }
        out.append(Text.data() + start, i - start);
        out.push_back(c);
        i += len;
        start = i;
    }
    out.append(Text.data() + start, Text.size() - start);
    return out;
}

// ---------------------------------------------------------------------------
// Counted references

namespace {
// Objects whose count reached 0 while another object was being destroyed,
// first in first out; gDestroying is set while a Release works the queue off.
thread_local TRefObject* gDoomedHead = nullptr;
thread_local TRefObject* gDoomedTail = nullptr;
thread_local bool gDestroying = false;
}  // namespace

void AddRef(TRefObject* Obj) { ++Obj->FRefCount; }

void Release(TRefObject* Obj) {
    if (!Obj) return;
    if (--Obj->FRefCount > 0) return;
    // Back to 1, so that references taken and dropped by the destructor
    // cannot destroy the object a second time.
    Obj->FRefCount = 1;
    if (gDestroying) {
        // A destructor further up is running: queue the object instead of
        // nesting another destructor on the stack.
        Obj->FNextDoomed = nullptr;
        if (gDoomedTail) gDoomedTail->FNextDoomed = Obj;
        else gDoomedHead = Obj;
        gDoomedTail = Obj;
        return;
    }
    gDestroying = true;
    delete Obj;
    while (gDoomedHead) {
        TRefObject* next = gDoomedHead;
        gDoomedHead = next->FNextDoomed;
        if (!gDoomedHead) gDoomedTail = nullptr;
        delete next;
    }
    gDestroying = false;
}

// ---------------------------------------------------------------------------
// Lists

void TList::IndexError(int32_t Index) {
    throw EListError(std::string("Индекс списка вне границ ("_cp) + std::to_string(Index) + ")");
}

TObject* TList::Get(int32_t Index) const {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    return FItems[static_cast<std::size_t>(Index)];
}

void TList::Put(int32_t Index, TObject* Item) {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    FItems[static_cast<std::size_t>(Index)] = Item;
}

int32_t TList::Add(TObject* Item) {
    FItems.push_back(Item);
    return Count() - 1;
}

void TList::Insert(int32_t Index, TObject* Item) {
    if (Index < 0 || Index > Count()) IndexError(Index);
    FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int32_t Index) {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    FItems.erase(FItems.begin() + Index);
}

int32_t TList::IndexOf(const TObject* Item) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == Item) return static_cast<int32_t>(i);
    return -1;
}

void TList::Clear() {
    FItems.clear();
    FItems.shrink_to_fit();
}

TXList::~TXList() { TXList::Clear(); }

void TXList::InsertItem(int32_t Index, TObject* Item) {
    Insert(Index, Item);
    if (Item) ItemAdded(Item);
}

TObject* TXList::ExtractItem(int32_t Index) {
    TObject* item = Get(Index);
    Delete(Index);
    if (item) ItemRemoved(item);
    return item;
}

void TXList::Clear() {
    // The count is read anew each time: a hook may change the list.
    while (!FItems.empty()) {
        TObject* item = FItems.back();
        FItems.pop_back();
        if (item) {
            ItemRemoved(item);
            DisposeItem(item);
        }
    }
    TList::Clear();
}

void TXList::ItemAdded(TObject*) {}
void TXList::ItemRemoved(TObject*) {}
void TXList::DisposeItem(TObject* Item) { delete Item; }

TRefObjectList::~TRefObjectList() { TRefObjectList::Clear(); }
void TRefObjectList::ItemAdded(TObject* Item) { AddRef(static_cast<TRefObject*>(Item)); }
void TRefObjectList::ItemRemoved(TObject* Item) { Release(static_cast<TRefObject*>(Item)); }
void TRefObjectList::DisposeItem(TObject*) {}

// ---------------------------------------------------------------------------
// Streams

void TStream::ReadBuffer(void* Buffer, std::size_t Count) {
    if (Count != 0 && Read(Buffer, Count) != Count) throw EStreamError(std::string("Ошибка чтения потока"_cp));
}

void TMemoryStream::Seek(int64_t Position) { FPosition = Position < 0 ? 0 : Position; }

std::size_t TMemoryStream::Read(void* Buffer, std::size_t Count) {
    int64_t size = static_cast<int64_t>(FData.size());
    if (FPosition >= size) return 0;
    std::size_t n = std::min(Count, static_cast<std::size_t>(size - FPosition));
    std::memcpy(Buffer, FData.data() + FPosition, n);
    FPosition += static_cast<int64_t>(n);
    return n;
}

TFileStream::TFileStream(const std::string& FileName) {
    std::error_code ec;
    // fopen succeeds on a folder here; refuse it like a missing file.
    if (!std::filesystem::is_directory(FileName, ec)) FFile = std::fopen(FileName.c_str(), "rb");
    if (FFile && std::fseek(FFile, 0, SEEK_END) == 0) {
        long size = std::ftell(FFile);
        if (size >= 0 && std::fseek(FFile, 0, SEEK_SET) == 0) {
            FSize = size;
            return;
        }
    }
    if (FFile) std::fclose(FFile);
    throw EStreamError(std::string("Не удается открыть файл \""_cp) + FileName + "\"");
}

TFileStream::~TFileStream() { std::fclose(FFile); }

void TFileStream::Seek(int64_t Position) {
    if (Position < 0) Position = 0;
    if (std::fseek(FFile, static_cast<long>(Position), SEEK_SET) == 0) FPosition = Position;
}

std::size_t TFileStream::Read(void* Buffer, std::size_t Count) {
    std::size_t n = std::fread(Buffer, 1, Count, FFile);
    FPosition += static_cast<int64_t>(n);
    return n;
}

// ---------------------------------------------------------------------------
// Buffered byte reader

TTextReader::TTextReader(TStream* Stream, uint16_t BufferSize) : FStream(Stream), FBufferSize(BufferSize) {
    // One byte at least, so that the first Advance below always leaves the
    // buffer in a valid state.
    FBuffer.reset(new char[BufferSize ? BufferSize : 1]());
    FBufferEnd = FBuffer.get() + 1;
    FCurrent = FBuffer.get();
    Advance();
}

TTextReader::~TTextReader() = default;

void TTextReader::Fill() {
    int64_t left = FStream->Size() - FStream->Position();
    std::size_t n = left <= 0 ? 0 : static_cast<std::size_t>(std::min<int64_t>(left, FBufferSize));
    // On a failed read the reader stays at the end rather than on stale bytes.
    FBufferEnd = FCurrent = FBuffer.get();
    FStream->ReadBuffer(FBuffer.get(), n);
    FBufferEnd = FBuffer.get() + n;
}
