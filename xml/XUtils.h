#pragma once
// Base pieces of the XML document library: the five-entity escaping, counted
// references, lists with membership hooks, byte streams and the buffered
// byte reader that the XML reader takes its input from.
//
// Every text here is a byte string in the code page of the data; nothing
// converts between code pages.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exception.h"

// ---------------------------------------------------------------------------
// Escaping

// "&", "<", ">", '"' and "'" become their five predefined entity references.
std::string XmlEscape(std::string_view Text);
// The five predefined references become their characters again; numeric
// references and every other entity stay exactly as written.
std::string XmlUnescape(std::string_view Text);
// XmlUnescape appending to Out; Text must not lie inside Out.
void XmlUnescapeTo(std::string& Out, std::string_view Text);

// ---------------------------------------------------------------------------
// Objects and counted references

// ---------------------------------------------------------------------------
// Small blocks

// Hands out blocks of up to MaxSize bytes from 64 KB slabs, one slab list per
// size class. A document is made of millions of small objects that die
// together; here their allocation and release cost a few steps each, where the
// general heap spends most of a load's time merging freed neighbours.
//
// Slabs are carved out of 4 MB chunks, so a big document takes a few dozen
// calls to the system instead of one per slab; a slab whose blocks are all
// free goes to a list of empty slabs that any size class takes from next.
class TSmallPool {
public:
    static constexpr std::size_t MaxSize = 256;
    TSmallPool() = default;
    TSmallPool(const TSmallPool&) = delete;
    TSmallPool& operator=(const TSmallPool&) = delete;
    ~TSmallPool();
    // The common steps are inline: a load allocates and frees millions of
    // blocks, and a call each would cost as much as the steps themselves.
    void* Allocate(std::size_t Size) {
        std::size_t cls = (Size ? Size - 1 : 0) / Granule;
        TSlab* slab = FAvailable[cls];
        if (!slab) slab = StartSlab(cls);
        void* block;
        if (slab->FreeList) {
            block = slab->FreeList;
            slab->FreeList = *static_cast<void**>(block);
        } else {
            block = slab->Fresh;
            slab->Fresh += (cls + 1) * Granule;
        }
        ++slab->Used;
        if (!slab->FreeList && slab->Fresh == slab->End) Unlist(slab, cls);
        return block;
    }
    // Size as given to Allocate.
    void Free(void* Block, std::size_t Size) {
        if (!Block) return;
        auto* slab = reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(Block) & ~(TSlab::Size - 1));
        if (slab->Used > 1 && slab->Listed) {
            --slab->Used;
            *static_cast<void**>(Block) = slab->FreeList;
            slab->FreeList = Block;
            return;
        }
        FreeRarely(Block, Size);
    }
    // The pool that the library's objects and lists use. Under
    // AddressSanitizer they bypass it, so that every object keeps its own
    // poisoned memory after it is freed.
    static void* Get(std::size_t Size) {
        if (TSmallPool* pool = FInUse) return pool->Allocate(Size);
        return GetFirst(Size);
    }
    static void Put(void* Block, std::size_t Size) {
        // Without a pool in use every block came from the general heap.
        if (TSmallPool* pool = FInUse)
            pool->Free(Block, Size);
        else
            ::operator delete(Block);
    }

private:
    // A slab: this header, then blocks of one size. Chunks, and so the slabs
    // inside them, are aligned to the slab size, so a block finds its slab by
    // masking its address.
    struct TSlab {
        static constexpr std::size_t Size = 64 * 1024;
        static constexpr std::size_t ChunkSize = 4 * 1024 * 1024;
        static constexpr std::size_t ChunkAlign = 2 * 1024 * 1024;  // a large page
        TSlab* Prev;       // neighbours in the pool's list of slabs with a free block,
        TSlab* Next;       // or Next in the list of empty slabs
        void* FreeList;    // blocks given back, linked through their first bytes
        char* Fresh;       // first block never handed out
        char* End;         // end of the last whole block
        std::size_t Used;  // blocks handed out and not given back
        bool Listed;       // in the pool's list of slabs with a free block
        char* First() { return reinterpret_cast<char*>(this) + (sizeof(TSlab) + Granule - 1) / Granule * Granule; }
    };
    static constexpr std::size_t Granule = 16;
    static constexpr std::size_t ClassCount = MaxSize / Granule;
    TSlab* TakeSlab();
    // A slab made ready for class Cls and listed, when the class has none.
    TSlab* StartSlab(std::size_t Cls);
    // Takes a slab that has just become full out of its class's list.
    void Unlist(TSlab* Slab, std::size_t Cls);
    // Free for a block whose slab becomes empty or was full.
    void FreeRarely(void* Block, std::size_t Size);
    // Get before any pool is in use: decides between the pool and the heap.
    static void* GetFirst(std::size_t Size);
    static inline TSmallPool* FInUse = nullptr;  // the shared pool once in use; null while bypassed
    TSlab* FAvailable[ClassCount] = {};          // per class: slabs with a free block
    TSlab* FEmpty = nullptr;                     // slabs with no block in use, any class
    char* FChunkFresh = nullptr;                 // the newest chunk's slabs not carved yet
    char* FChunkEnd = nullptr;
    std::vector<char*> FChunks;  // every chunk, for the destructor
};

// std::vector storage from the small-block pool (a list's item array).
template <class T>
struct TPoolAllocator {
    using value_type = T;
    TPoolAllocator() = default;
    template <class U>
    TPoolAllocator(const TPoolAllocator<U>&) {}
    T* allocate(std::size_t N) {
        std::size_t size = N * sizeof(T);
        return static_cast<T*>(size <= TSmallPool::MaxSize ? TSmallPool::Get(size) : ::operator new(size));
    }
    void deallocate(T* P, std::size_t N) {
        std::size_t size = N * sizeof(T);
        if (size <= TSmallPool::MaxSize)
            TSmallPool::Put(P, size);
        else
            ::operator delete(P);
    }
    template <class U>
    bool operator==(const TPoolAllocator<U>&) const {
        return true;
    }
};

// The root of the library's class tree: anything a list may own and destroy.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// An object that lives as long as somebody holds a counted reference on it.
// It starts with a count of 0; the Release that brings the count back to 0
// destroys it.
class TRefObject : public TObject {
public:
    int32_t RefCount() const { return FRefCount; }
    // Counted objects are many and small: they live in the small-block pool.
    static void* operator new(std::size_t Size) {
        return Size <= TSmallPool::MaxSize ? TSmallPool::Get(Size) : ::operator new(Size);
    }
    static void operator delete(void* Block, std::size_t Size) {
        if (Size <= TSmallPool::MaxSize)
            TSmallPool::Put(Block, Size);
        else
            ::operator delete(Block);
    }

private:
    friend void AddRef(TRefObject* Obj);
    friend void Release(TRefObject* Obj);
    int32_t FRefCount = 0;  // counted references held on the object
};

void AddRef(TRefObject* Obj);
// Destroys the object when its count reaches 0. Destructors that release
// further objects nest only to a small fixed depth; objects released deeper
// down wait in a stack that the outermost Release works off, so tearing down a
// tree of any depth takes bounded stack.
void Release(TRefObject* Obj);

// Stores Obj into a variable that holds nothing yet and takes a reference.
template <class T, class U>
bool InitRef(T*& Ref, U* Obj) {
    Ref = Obj;
    if (Obj) AddRef(Obj);
    return Obj != nullptr;
}

// Makes the variable hold Obj, releasing what it held before; false when it
// already held Obj.
template <class T, class U>
bool AssignRef(T*& Ref, U* Obj) {
    if (Ref == Obj) return false;
    T* old = Ref;
    Ref = Obj;
    if (Obj) AddRef(Obj);
    // Released after the new reference is taken, so assigning a child of the
    // held object cannot destroy the child on the way.
    Release(old);
    return true;
}

template <class T>
void ClearRef(T*& Ref) {
    if (Ref) {
        T* old = Ref;
        Ref = nullptr;
        Release(old);
    }
}

// A counted reference in a local variable or a member: InitRef on
// construction, ClearRef when it goes out of scope (also when an exception
// passes).
template <class T>
class TRef {
public:
    TRef() = default;
    explicit TRef(T* Obj) { InitRef(FObj, Obj); }
    TRef(const TRef& Other) { InitRef(FObj, Other.FObj); }
    TRef& operator=(const TRef& Other) {
        AssignRef(FObj, Other.FObj);
        return *this;
    }
    ~TRef() { ClearRef(FObj); }
    void Assign(T* Obj) { AssignRef(FObj, Obj); }
    void Clear() { ClearRef(FObj); }
    T* Get() const { return FObj; }
    T* operator->() const { return FObj; }
    T& operator*() const { return *FObj; }
    explicit operator bool() const { return FObj != nullptr; }

private:
    T* FObj = nullptr;
};

// ---------------------------------------------------------------------------
// Lists

// Raised for an index outside a list.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A growable list of object pointers (null allowed). It owns nothing.
class TList {
public:
    TList() = default;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;
    virtual ~TList() = default;

    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    TObject* Get(int32_t Index) const {
        if (Index < 0 || Index >= Count()) IndexError(Index);
        return FItems[static_cast<std::size_t>(Index)];
    }
    void Put(int32_t Index, TObject* Item);
    int32_t Add(TObject* Item);
    // Insert at the end: most lists of a document hold a handful of items, so
    // the first one makes room for four.
    void Append(TObject* Item) {
        if (FItems.capacity() == 0) FItems.reserve(4);
        FItems.push_back(Item);
    }
    void Insert(int32_t Index, TObject* Item);
    void Delete(int32_t Index);
    int32_t IndexOf(const TObject* Item) const;
    virtual void Clear();

    // The list's error for an index outside it.
    [[noreturn]] static void IndexError(int32_t Index);

protected:
    std::vector<TObject*, TPoolAllocator<TObject*>> FItems;
};

// A list that tells its descendants when an item enters, leaves or is
// discarded. A plain TXList owns its items: clearing or destroying it destroys
// them, the last one first.
class TXList : public TList {
public:
    ~TXList() override;
    void InsertItem(int32_t Index, TObject* Item);
    TObject* ExtractItem(int32_t Index);
    // ExtractItem of the last item; the list must not be empty.
    TObject* ExtractLast() {
        TObject* item = FItems.back();
        FItems.pop_back();
        if (item) ItemRemoved(item);
        return item;
    }
    void Clear() override;

protected:
    virtual void ItemAdded(TObject* Item);
    virtual void ItemRemoved(TObject* Item);
    virtual void DisposeItem(TObject* Item);
};

// Holds one counted reference on each of its items, which must be TRefObject
// descendants.
class TRefObjectList : public TXList {
public:
    // A C++ destructor calls the hooks of the class being destroyed, not of
    // the most derived one, so this list clears itself while its own hooks
    // still apply.
    ~TRefObjectList() override;

protected:
    void ItemAdded(TObject* Item) override;
    void ItemRemoved(TObject* Item) override;
    void DisposeItem(TObject* Item) override;
};

// ---------------------------------------------------------------------------
// Streams

// A byte stream whose size and position are known.
class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    virtual int64_t Size() const = 0;
    virtual int64_t Position() const = 0;
    virtual void Seek(int64_t Position) = 0;
    // Reads up to Count bytes; returns how many were read.
    virtual std::size_t Read(void* Buffer, std::size_t Count) = 0;
    // Reads exactly Count bytes or fails with the stream read error.
    void ReadBuffer(void* Buffer, std::size_t Count);
};

// Raised when a stream cannot deliver what it promised or a file cannot be
// opened.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// A stream over bytes held in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string Data) : FData(std::move(Data)) {}
    int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
    int64_t Position() const override { return FPosition; }
    void Seek(int64_t Position) override;
    std::size_t Read(void* Buffer, std::size_t Count) override;
    const std::string& Data() const { return FData; }

private:
    std::string FData;      // the stream's bytes
    int64_t FPosition = 0;  // offset of the next byte read
};

// A file opened for reading.
class TFileStream : public TStream {
public:
    // Fails with "Не удается открыть файл ..." when the file cannot be opened.
    explicit TFileStream(const std::string& FileName);
    ~TFileStream() override;
    int64_t Size() const override { return FSize; }
    int64_t Position() const override { return FPosition; }
    void Seek(int64_t Position) override;
    std::size_t Read(void* Buffer, std::size_t Count) override;

private:
    std::FILE* FFile = nullptr;
    int64_t FSize = 0;      // size when the file was opened
    int64_t FPosition = 0;  // offset of the next byte read
};

// ---------------------------------------------------------------------------
// Buffered byte reader

// Delivers a stream's bytes one at a time, taking them from the stream in
// blocks of BufferSize bytes. Current = BufferEnd only once the stream is
// used up.
class TTextReader : public TObject {
public:
    TTextReader(TStream* Stream, uint16_t BufferSize);
    ~TTextReader() override;

    bool Eof() const { return FCurrent == FBufferEnd; }
    // The next byte, or 0 at the end (then nothing changes).
    char ReadChar() {
        if (FCurrent == FBufferEnd) return 0;
        char c = *FCurrent;
        Advance();
        return c;
    }

    // The bytes of the current block not delivered yet, for callers that scan
    // a run of bytes at once; Skip(n) delivers n of them (n <= Available()).
    const char* Current() const { return FCurrent; }
    std::size_t Available() const { return static_cast<std::size_t>(FBufferEnd - FCurrent); }
    // Gives the byte just delivered back when it is still in the block and
    // equals C; false, changing nothing, otherwise.
    bool Unread(char C) {
        if (FCurrent == FBuffer.get() || FCurrent[-1] != C) return false;
        --FCurrent;
        return true;
    }
    void Skip(std::size_t Count) {
        FCurrent += Count;
        if (FCurrent == FBufferEnd) Fill();
    }

private:
    void Advance() {
        if (++FCurrent == FBufferEnd) Fill();
    }
    void Fill();

    TStream* FStream;                 // read from; not owned
    std::unique_ptr<char[]> FBuffer;  // block of FBufferSize bytes
    uint16_t FBufferSize;             // size of FBuffer
    char* FBufferEnd;                 // one past the last valid byte in FBuffer
    char* FCurrent;                   // the next byte to deliver
};
