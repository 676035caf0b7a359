#include "xml/XUtils.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>

#include "platform/CodePage.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

// ---------------------------------------------------------------------------
// Escaping

std::string XmlEscape(std::string_view Text) {
    std::string out;
    out.reserve(Text.size() + Text.size() / 8);
    std::size_t start = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char* ref;
        switch (Text[i]) {
            case '&':
                ref = "&amp;";
                break;
            case '<':
                ref = "&lt;";
                break;
            case '>':
                ref = "&gt;";
                break;
            case '"':
                ref = "&quot;";
                break;
            case '\'':
                ref = "&apos;";
                break;
            default:
                continue;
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
    std::string out;
    XmlUnescapeTo(out, Text);
    return out;
}

void XmlUnescapeTo(std::string& Out, std::string_view Text) {
    const char* amp = static_cast<const char*>(std::memchr(Text.data(), '&', Text.size()));
    if (!amp) {
        Out.append(Text);
        return;
    }
    // Never longer than the text: written in place, cut to size at the end.
    std::size_t base = Out.size();
    Out.resize(base + Text.size());
    char* put = Out.data() + base;
    std::size_t start = 0;
    std::size_t i = static_cast<std::size_t>(amp - Text.data());
    while (i < Text.size()) {
        if (Text[i] != '&') {
            const void* next = std::memchr(Text.data() + i, '&', Text.size() - i);
            if (!next) break;
            i = static_cast<std::size_t>(static_cast<const char*>(next) - Text.data());
        }
        // Told apart by the byte after "&" and the length: one comparison each.
        std::string_view rest = Text.substr(i + 1);
        char c = 0;
        std::size_t len = 0;
        switch (rest.empty() ? 0 : rest[0]) {
            case 'a':
                if (rest.starts_with("amp;"))
                    c = '&', len = 5;
                else if (rest.starts_with("apos;"))
                    c = '\'', len = 6;
                break;
            case 'l':
                if (rest.starts_with("lt;")) c = '<', len = 4;
                break;
            case 'g':
                if (rest.starts_with("gt;")) c = '>', len = 4;
                break;
            case 'q':
                if (rest.starts_with("quot;")) c = '"', len = 6;
                break;
            default:
                break;
        }
        if (len == 0) {
            ++i;
            continue;
        }
        std::memcpy(put, Text.data() + start, i - start);
        put += i - start;
        *put++ = c;
        i += len;
        start = i;
    }
    std::memcpy(put, Text.data() + start, Text.size() - start);
    put += Text.size() - start;
    Out.resize(static_cast<std::size_t>(put - Out.data()));
}

// ---------------------------------------------------------------------------
// Small blocks

namespace {
// Bypassed where a memory checker should see every object on its own:
// AddressSanitizer builds, and builds for valgrind (KESTRUN_XML_NO_POOL).
#if defined(__SANITIZE_ADDRESS__) || defined(KESTRUN_XML_NO_POOL)
constexpr bool kBypassPool = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kBypassPool = true;
#else
constexpr bool kBypassPool = false;
#endif
#else
constexpr bool kBypassPool = false;
#endif

// Never destroyed: objects may be released during static destruction.
TSmallPool& TheSmallPool() {
    static TSmallPool* pool = new TSmallPool;
    return *pool;
}
}  // namespace

void* TSmallPool::GetFirst(std::size_t Size) {
    if (kBypassPool) return ::operator new(Size);
    FInUse = &TheSmallPool();
    return FInUse->Allocate(Size);
}

TSmallPool::~TSmallPool() {
    // Only chunks whose slabs are all empty can be given back: blocks still
    // in use stay valid.
    for (char* chunk : FChunks) {
        char* end = chunk + TSlab::ChunkSize;
        if (FChunkFresh > chunk && FChunkFresh <= end) end = FChunkFresh;
        bool used = false;
        for (char* p = chunk; p < end && !used; p += TSlab::Size) used = reinterpret_cast<TSlab*>(p)->Used != 0;
        if (!used) ::operator delete(chunk, std::align_val_t(TSlab::ChunkAlign));
    }
}

TSmallPool::TSlab* TSmallPool::TakeSlab() {
    if (TSlab* slab = FEmpty) {
        FEmpty = slab->Next;
        return slab;
    }
    if (FChunkFresh == FChunkEnd) {
        FChunks.reserve(FChunks.size() + 1);
        FChunkFresh = static_cast<char*>(::operator new(TSlab::ChunkSize, std::align_val_t(TSlab::ChunkAlign)));
#if defined(MADV_HUGEPAGE)
        // Large pages where the system offers them on request: a big document
        // otherwise spends much of its first load in faulting in 4 KB pages.
        madvise(FChunkFresh, TSlab::ChunkSize, MADV_HUGEPAGE);
#endif
        FChunkEnd = FChunkFresh + TSlab::ChunkSize;
        FChunks.push_back(FChunkFresh);
    }
    auto* slab = reinterpret_cast<TSlab*>(FChunkFresh);
    FChunkFresh += TSlab::Size;
    return slab;
}

TSmallPool::TSlab* TSmallPool::StartSlab(std::size_t Cls) {
    TSlab* slab = TakeSlab();
    std::size_t block = (Cls + 1) * Granule;
    slab->Fresh = slab->First();
    slab->End = slab->Fresh + (reinterpret_cast<char*>(slab) + TSlab::Size - slab->Fresh) / block * block;
    slab->FreeList = nullptr;
    slab->Used = 0;
    slab->Prev = nullptr;
    slab->Next = nullptr;
    slab->Listed = true;
    FAvailable[Cls] = slab;
    return slab;
}

void TSmallPool::Unlist(TSlab* Slab, std::size_t Cls) {
    // Full: out of the list until a block comes back.
    FAvailable[Cls] = Slab->Next;
    if (Slab->Next) Slab->Next->Prev = nullptr;
    Slab->Listed = false;
}

void TSmallPool::FreeRarely(void* Block, std::size_t Size) {
    std::size_t cls = (Size ? Size - 1 : 0) / Granule;
    auto* slab = reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(Block) & ~(TSlab::Size - 1));
    if (--slab->Used == 0) {
        // Empty: out of the class's list, free for any class.
        if (slab->Listed) {
            if (slab->Prev)
                slab->Prev->Next = slab->Next;
            else
                FAvailable[cls] = slab->Next;
            if (slab->Next) slab->Next->Prev = slab->Prev;
            slab->Listed = false;
        }
        slab->Next = FEmpty;
        FEmpty = slab;
        return;
    }
    *static_cast<void**>(Block) = slab->FreeList;
    slab->FreeList = Block;
    if (!slab->Listed) {
        slab->Prev = nullptr;
        slab->Next = FAvailable[cls];
        if (slab->Next) slab->Next->Prev = slab;
        FAvailable[cls] = slab;
        slab->Listed = true;
    }
}

// ---------------------------------------------------------------------------
// Counted references

namespace {
// How many destructors run nested inside Release calls at this moment.
thread_local int gDestroyDepth = 0;
// Objects released while gDestroyDepth was at its limit, waiting to be
// destroyed. Kept apart from the objects so that they carry no link field
// of their own; its storage is kept for the next deep tree.
thread_local std::vector<TRefObject*> gDoomed;
// Nesting a few destructors keeps the natural order and the memory still in
// cache; the limit bounds the stack whatever the depth of the tree.
constexpr int kMaxDestroyDepth = 32;
}  // namespace

void AddRef(TRefObject* Obj) { ++Obj->FRefCount; }

void Release(TRefObject* Obj) {
    if (!Obj) return;
    if (--Obj->FRefCount > 0) return;
    // Back to 1, so that references taken and dropped by the destructor
    // cannot destroy the object a second time.
    Obj->FRefCount = 1;
    if (gDestroyDepth >= kMaxDestroyDepth) {
        gDoomed.push_back(Obj);
        return;
    }
    ++gDestroyDepth;
    delete Obj;
    if (gDestroyDepth == 1) {
        while (!gDoomed.empty()) {
            TRefObject* next = gDoomed.back();
            gDoomed.pop_back();
            delete next;
        }
    }
    --gDestroyDepth;
}

// ---------------------------------------------------------------------------
// Lists

void TList::IndexError(int32_t Index) {
    throw EListError(std::string("Индекс списка вне границ ("_cp) + std::to_string(Index) + ")");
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
    // Most lists of a document hold a handful of items: one allocation
    // instead of growing through one, two and four.
    if (FItems.capacity() == 0) FItems.reserve(4);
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
    // The name is a host path (UTF-8 here); the message is in the code page,
    // like the file errors of the rest of the program.
    throw EStreamError(std::string("Не удается открыть файл \""_cp) + codepage::FromUtf8(FileName) + "\".");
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
