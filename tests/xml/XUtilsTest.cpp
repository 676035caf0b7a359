/*
 * Tests the support code used by the XML layer: XmlEscape and XmlUnescape, counted references
 * through InitRef, AssignRef, ClearRef and Release, the owning lists TRefObjectList and TXList,
 * TTextReader's block reading, and TSmallPool. TProbe and TProbeObject push their id into a log
 * when destroyed, so tests can check which objects died and in what order. TRecordingList logs
 * each hook TXList calls. TShortStream reports more bytes than it holds, to make reading fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/CodePage.h"
#include "xml/XUtils.h"

namespace {

// Each row is checked in both directions; "&" is escaped too, so "&lt;" becomes "&amp;lt;".
TEST(XmlEscape, Table) {
    struct Case {
        std::string plain, escaped;
    };
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
        {"&lt;", "&amp;lt;"},
        {"&&", "&amp;&amp;"},
        {std::string("Привет <мир>"_cp), std::string("Привет &lt;мир&gt;"_cp)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlEscape(c.plain), c.escaped) << c.plain;
        EXPECT_EQ(XmlUnescape(c.escaped), c.plain) << c.escaped;
    }
}

TEST(XmlUnescape, LeavesUnknownReferences) {
    // Numeric references, upper-case names, a missing semicolon and an empty name are all left
    // exactly as given.
    const char* same[] = {"&#65;", "&#x41;", "&AMP;", "&lt", "&", "&amp", "&unknown;", "&;"};
    for (const char* s : same) EXPECT_EQ(XmlUnescape(s), s) << s;
    // The ampersand comes last, so a double escape is undone once only.
    EXPECT_EQ(XmlUnescape("&amp;lt;"), "&lt;");
    EXPECT_EQ(XmlUnescape("&amp;amp;"), "&amp;");
    // The lone "&" stays, "&lt;" becomes "<" and the final ";" stays.
    EXPECT_EQ(XmlUnescape("&&lt;;"), "&<;");
    EXPECT_EQ(XmlUnescape("x&quot;&apos;&gt;y"), "x\"'>y");
}

TEST(XmlEscape, RoundTripOfRandomBytes) {
    // A fixed seed makes any failing string the same on every run.
    std::mt19937 rng(1251);
    // Bytes drawn mostly from the characters and references that matter.
    const std::string alphabet = "&<>\"';amplgtquos#\r\n\x00\xff\xc0 x";
    for (int i = 0; i < 2000; ++i) {
        std::string s;
        std::size_t len = rng() % 24;
        for (std::size_t k = 0; k < len; ++k)
            s.push_back(rng() % 4 ? alphabet[rng() % alphabet.size()] : char(rng() % 256));
        ASSERT_EQ(XmlUnescape(XmlEscape(s)), s);
    }
}

// Records its destruction.
class TProbe : public TRefObject {
public:
    // With a null Log the destruction is not recorded.
    explicit TProbe(std::vector<int>* Log = nullptr, int Id = 0) : FLog(Log), FId(Id) {}
    ~TProbe() override {
        if (FLog) FLog->push_back(FId);
    }

private:
    std::vector<int>* FLog;
    int FId;
};

TEST(RefObject, CountedReferences) {
    std::vector<int> log;
    auto* obj = new TProbe(&log, 1);
    // A new object starts at zero; InitRef and AssignRef return true when they take a reference.
    EXPECT_EQ(obj->RefCount(), 0);

    TProbe* a = nullptr;
    EXPECT_TRUE(InitRef(a, obj));
    TProbe* b = nullptr;
    EXPECT_TRUE(AssignRef(b, obj));
    EXPECT_EQ(obj->RefCount(), 2);
    EXPECT_FALSE(AssignRef(b, obj));  // already held: nothing changes
    EXPECT_EQ(obj->RefCount(), 2);

    ClearRef(b);  // 2 -> 1: untouched
    EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(obj->RefCount(), 1);
    ClearRef(a);  // 1 -> 0: destroyed
    EXPECT_EQ(log, std::vector<int>{1});

    TProbe* none = nullptr;
    // Null objects take no reference and return false; Release and ClearRef are given null to show
    // it is accepted.
    EXPECT_FALSE(InitRef(none, static_cast<TProbe*>(nullptr)));
    EXPECT_FALSE(AssignRef(none, static_cast<TProbe*>(nullptr)));
    Release(nullptr);
    ClearRef(none);
}

// Replacing the object releases the old one: probe 1 dies when probe 2 is assigned, probe 2 when
// null is assigned.
TEST(RefObject, AssignRefReleasesTheFormerObject) {
    std::vector<int> log;
    TProbe* ref = nullptr;
    InitRef(ref, new TProbe(&log, 1));
    EXPECT_TRUE(AssignRef(ref, new TProbe(&log, 2)));
    EXPECT_EQ(log, std::vector<int>{1});
    EXPECT_TRUE(AssignRef(ref, static_cast<TProbe*>(nullptr)));
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST(RefObjectList, HoldsOneReferencePerItem) {
    std::vector<int> log;
    auto* list = new TRefObjectList;
    auto* kept = new TProbe(&log, 1);
    TProbe* ref = nullptr;
    InitRef(ref, kept);
    list->InsertItem(0, kept);
    list->InsertItem(1, new TProbe(&log, 2));
    list->InsertItem(2, nullptr);  // null items bypass the hooks
    list->InsertItem(3, new TProbe(&log, 3));
    // One reference from ref and one from the list.
    EXPECT_EQ(kept->RefCount(), 2);

    list->ExtractItem(1);  // nobody else holds item 2: destroyed
    EXPECT_EQ(log, std::vector<int>{2});
    // Index 5 lies past the end and -1 before the start; both throw EListError.
    EXPECT_THROW(list->ExtractItem(5), EListError);
    EXPECT_THROW(list->InsertItem(-1, nullptr), EListError);

    // An item taken by reference first survives its extraction.
    TProbe* third = nullptr;
    // After extracting index 1 the list holds kept, null and probe 3, so index 2 is probe 3.
    InitRef(third, static_cast<TProbe*>(list->Get(2)));
    list->ExtractItem(2);
    EXPECT_EQ(log, std::vector<int>{2});
    ClearRef(third);
    EXPECT_EQ(log, (std::vector<int>{2, 3}));

    delete list;  // the shared item loses one reference and lives on
    EXPECT_EQ(log, (std::vector<int>{2, 3}));
    EXPECT_EQ(kept->RefCount(), 1);
    ClearRef(ref);
    EXPECT_EQ(log, (std::vector<int>{2, 3, 1}));
}

// A plain TXList owns its items and discards them last first.
class TProbeObject : public TObject {
public:
    TProbeObject(std::vector<int>& Log, int Id) : FLog(Log), FId(Id) {}
    ~TProbeObject() override { FLog.push_back(FId); }

private:
    std::vector<int>& FLog;
    int FId;
};

// Clearing in its own destructor, while the object is still a TRecordingList, lets the overridden
// hooks record the disposals; during TXList's destructor its virtual calls would no longer reach
// them.
class TRecordingList : public TXList {
public:
    std::vector<std::string> Events;
    ~TRecordingList() override { TRecordingList::Clear(); }

protected:
    void ItemAdded(TObject*) override { Events.push_back("added"); }
    void ItemRemoved(TObject*) override { Events.push_back("removed"); }
    void DisposeItem(TObject* Item) override {
        Events.push_back("disposed");
        TXList::DisposeItem(Item);
    }
};

TEST(XList, ClearDestroysItemsLastFirst) {
    std::vector<int> log;
    {
        TXList list;
        for (int i = 1; i <= 3; ++i) list.InsertItem(list.Count(), new TProbeObject(log, i));
        TObject* extracted = list.ExtractItem(0);  // handed back, not destroyed
        EXPECT_TRUE(log.empty());
        delete extracted;
        list.Clear();
        // Item 1 was deleted by hand after extraction; Clear then destroyed 3 before 2.
        EXPECT_EQ(log, (std::vector<int>{1, 3, 2}));
        EXPECT_EQ(list.Count(), 0);
    }
    TRecordingList rec;
    rec.InsertItem(0, new TProbeObject(log, 4));
    rec.InsertItem(0, nullptr);
    rec.Clear();
    // Only the probe produces events: inserting null and clearing it add none.
    EXPECT_EQ(rec.Events, (std::vector<std::string>{"added", "removed", "disposed"}));
}

TEST(RefObject, DeepChainIsDestroyedWithoutRecursion) {
    // Each link holds the next through a counted list: destroying the head
    // must not nest a destructor per link.
    struct TLink : TRefObject {
        TRefObjectList Next;
    };
    auto* head = new TLink;
    TLink* ref = nullptr;
    InitRef(ref, head);
    TLink* tail = head;
    // 300000 links, each held only by the list in the link before it.
    for (int i = 0; i < 300000; ++i) {
        auto* next = new TLink;
        tail->Next.InsertItem(0, next);
        tail = next;
    }
    // Drops the only reference from outside, so the whole chain goes with it.
    ClearRef(ref);
}

// A stream that promises more bytes than it delivers.
class TShortStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    // Ten more bytes than the stream actually holds.
    int64_t Size() const override { return TMemoryStream::Size() + 10; }
};

TEST(TextReader, DeliversTheStreamInBlocks) {
    std::string data;
    // The bytes cover every value, zero included, so the end is found through Eof and not through
    // a zero byte.
    for (int i = 0; i < 10000; ++i) data.push_back(char(i * 7));
    TMemoryStream stream(data);
    stream.Seek(3);
    TTextReader reader(&stream, 16);
    // Creating the reader already reads one block of 16 bytes, from position 3 to 19.
    EXPECT_EQ(stream.Position(), 3 + 16);  // the first block is read at once
    std::string got;
    while (!reader.Eof()) got.push_back(reader.ReadChar());
    EXPECT_EQ(got, data.substr(3));
    // Past the end ReadChar returns 0.
    EXPECT_EQ(reader.ReadChar(), 0);
    EXPECT_TRUE(reader.Eof());
}

TEST(TextReader, EmptyOrUsedUpStream) {
    TMemoryStream empty;
    TTextReader a(&empty, 4096);
    EXPECT_TRUE(a.Eof());
    EXPECT_EQ(a.ReadChar(), 0);

    // A stream already at its end counts as empty, just like one with no data.
    TMemoryStream atEnd("abc");
    atEnd.Seek(3);
    TTextReader b(&atEnd, 4096);
    EXPECT_TRUE(b.Eof());
}

TEST(TextReader, ShortStreamFailsWithReadError) {
    TShortStream stream("abc");
    try {
        // The error comes from the constructor, whose first read gets fewer bytes than Size
        // reports.
        TTextReader reader(&stream, 4096);
        FAIL() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), "Ошибка чтения потока"_cp);
    }
}

}  // namespace

namespace {

TEST(SmallPool, BlocksAreDistinctAndReused) {
    // A pool of its own, so that it runs here also where the library's
    // objects bypass it under AddressSanitizer.
    TSmallPool pool;
    std::vector<std::pair<char*, std::size_t>> blocks;
    for (int i = 0; i < 20000; ++i) {
        // Sizes run from 1 to MaxSize; every block must be aligned to 16 bytes.
        std::size_t size = 1 + std::size_t(i * 37) % TSmallPool::MaxSize;
        auto* b = static_cast<char*>(pool.Allocate(size));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
        // Each block is filled with its own byte value, so an overlap would show as a wrong byte
        // in the check below.
        std::memset(b, i & 0xFF, size);
        blocks.emplace_back(b, size);
    }
    // Every block still holds what was written: none overlaps another.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t k = 0; k < blocks[i].second; ++k) ASSERT_EQ(uint8_t(blocks[i].first[k]), uint8_t(i & 0xFF));
    // Free every other block, then all: slabs go back as they empty.
    for (std::size_t i = 0; i < blocks.size(); i += 2) pool.Free(blocks[i].first, blocks[i].second);
    // After half the blocks are freed the pool must still hand out a block of the same size.
    void* again = pool.Allocate(blocks[0].second);
    EXPECT_NE(again, nullptr);
    pool.Free(again, blocks[0].second);
    // Frees the remaining blocks, so that every block allocated above is returned.
    for (std::size_t i = 1; i < blocks.size(); i += 2) pool.Free(blocks[i].first, blocks[i].second);
}

}  // namespace
