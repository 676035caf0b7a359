/*
 * Builds and writes an in-memory XML node tree. Each node keeps its name as a counted shared
 * record, creates its child and attribute lists only when first asked, and links to its parent and
 * siblings so that walks over the tree need no recursion. InsertChild and the list's Insert check
 * which kinds a parent accepts and refuse cycles. LoadFromStream skips those checks: it appends
 * fresh nodes straight from TXmlReader tokens, shares names through a small cache and stores each
 * element's attributes as one packed block. That block becomes ordinary attribute nodes the first
 * time the attribute list is asked for, while GetAttribute and XmlOpen read it in place.
 */
#include "xml/XXmlDom.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/CodePage.h"
#include "xml/XXml.h"

namespace {

// NodeTypeName indexes this table by node kind, so its order must follow the values of the node
// kinds.
constexpr std::string_view kNodeTypeNames[] = {
    "element", "attribute", "text",         "cdatasection",     "entityreference", "entity", "processinginstruction",
    "comment", "document",  "documenttype", "documentfragment", "notation",
};

// Every failure raised in this file is a plain Exception that carries only the message.
[[noreturn]] void Fail(std::string Message) { throw Exception(std::move(Message)); }

// Used to build messages: element becomes "element", and nothing inside the quotes is escaped.
std::string Quoted(std::string_view Text) {
    std::string out = "\"";
    out.append(Text).push_back('"');
    return out;
}

// How a kind of node may hold children.
enum class TContainment { Checked, Anything, Nothing };

// Checked kinds take only the children that Accepts allows, and Anything kinds take any child.
// Every other kind, such as attribute, text or comment, takes none, so InsertChild fails for it.
TContainment ContainmentOf(uint8_t Kind) {
    switch (Kind) {
        case ntElement:
        case ntDocumentFragment:
        case ntDocument:
            return TContainment::Checked;
        case ntEntityReference:
        case ntEntity:
        case ntDocumentType:
            return TContainment::Anything;
        default:
            return TContainment::Nothing;
    }
}

// Consulted only for Checked parents. A document takes element, processing instruction, comment,
// document type and fragment children but no text. An element or fragment also takes text, CDATA
// and entity references, but no document type.
bool Accepts(uint8_t Parent, uint8_t Child) {
    if (Parent == ntDocument)
        return Child == ntElement || Child == ntProcessingInstruction || Child == ntComment ||
               Child == ntDocumentType || Child == ntDocumentFragment;
    return Child == ntElement || Child == ntText || Child == ntCDATASection || Child == ntEntityReference ||
           Child == ntProcessingInstruction || Child == ntComment || Child == ntDocumentFragment;
}

// Raised by both InsertChild and TXmlDNodeList::Insert when a node would become its own
// descendant.
[[noreturn]] void CycleError() { Fail(std::string("XML: Нельзя добавлять узел в самого себя или в свой подузел"_cp)); }

}  // namespace

// ---------------------------------------------------------------------------
// TXmlDNode

TXmlDNode::TXmlDNode(uint8_t Kind) : FNodeType(Kind), FName(KindName(Kind)) {}

// FPacked tells whether the attributes sit in a pack or in a list, and each form is released its
// own way. The child list goes through ReleaseOwnedList, so a list still held elsewhere is emptied
// and cut off from this node.
TXmlDNode::~TXmlDNode() {
    if (FPacked)
        FreePack(FAttrPack);
    else
        ReleaseOwnedList(std::exchange(FAttributes, nullptr));
    ReleaseOwnedList(std::exchange(FChildNodes, nullptr));
    DropName(FName);
}

// A header, Count entries, then the values' bytes one after another.
struct TXmlDNode::TAttrPack {
    struct TEntry {
        TSharedName* Name;  // held
        uint32_t Offset;    // of the value in Text
        uint32_t Length;
    };
    uint32_t Count;
    // FreePack reads Size to return the block to the same allocator NewPack took it from.
    uint32_t Size;  // of the whole block
    // Entries start right after the header, and the value bytes start right after the Count
    // entries; each entry's Offset counts from Text().
    TEntry* Entries() { return reinterpret_cast<TEntry*>(this + 1); }
    const TEntry* Entries() const { return reinterpret_cast<const TEntry*>(this + 1); }
    char* Text() { return reinterpret_cast<char*>(Entries() + Count); }
    const char* Text() const { return reinterpret_cast<const char*>(Entries() + Count); }
    std::string_view Name(uint32_t I) const { return Entries()[I].Name->Text; }
    std::string_view Value(uint32_t I) const { return {Text() + Entries()[I].Offset, Entries()[I].Length}; }
    // The entry named Name, or Count.
    uint32_t Find(std::string_view Name) const {
        uint32_t i = 0;
        while (i < Count && Entries()[i].Name->Text != Name) ++i;
        return i;
    }
};

TXmlDNode::TAttrPack* TXmlDNode::NewPack(uint32_t Count, uint32_t TextBytes) {
    // Example on a 64-bit build: the header is 8 bytes and each entry 16, so Count 2 with
    // TextBytes 5 needs 8 + 32 + 5 = 45 bytes.
    std::size_t size = sizeof(TAttrPack) + Count * sizeof(TAttrPack::TEntry) + TextBytes;
    // Small blocks come from TSmallPool and larger ones from operator new; FreePack makes the same
    // choice from the stored Size.
    void* block = size <= TSmallPool::MaxSize ? TSmallPool::Get(size) : ::operator new(size);
    // The entries are the caller's to fill before anything else can fail.
    return new (block) TAttrPack{Count, static_cast<uint32_t>(size)};
}

void TXmlDNode::FreePack(TAttrPack* Pack) {
    // Each entry's name use is dropped, so every entry must hold a valid name by the time the pack
    // is freed.
    for (uint32_t i = 0; i < Pack->Count; ++i) DropName(Pack->Entries()[i].Name);
    std::size_t size = Pack->Size;
    if (size <= TSmallPool::MaxSize)
        TSmallPool::Put(Pack, size);
    else
        ::operator delete(Pack);
}

// Turns the pack into a list of attribute nodes in the pack's order, each sharing the pack's name
// record and copying its value. Only the form in which the attributes are held changes, not their
// content, which is why const methods may call it.
void TXmlDNode::UnpackAttributes() const {
    if (!FPacked) return;
    TAttrPack* pack = FAttrPack;
    auto* self = const_cast<TXmlDNode*>(this);
    // Built aside: should it fail half-way, the pack stays as it was.
    TRef<TXmlDNamedNodeMap> list(new TXmlDNamedNodeMap(self));
    for (uint32_t i = 0; i < pack->Count; ++i) {
        auto* attr = new TXmlDAttribute(std::string_view());
        // Frees the new attribute if AppendFresh throws before taking its own reference; after
        // that the list's reference keeps it alive.
        TRef<TXmlDAttribute> hold(attr);
        list->AppendFresh(attr);
        // ShareName adds a use before FreePack drops the pack's use, so the name record survives
        // the switch.
        attr->ShareName(pack->Entries()[i].Name);
        attr->FValue.assign(pack->Value(i));
    }
    // The pack pointer was saved at the top because only FAttributes is read once FPacked is
    // false. The pack is freed last, after the list is in place.
    FPacked = false;
    InitRef(FAttributes, list.Get());
    FreePack(pack);
}

// Kinds without a fixed name get the empty record at index 0. These records have Uses 0, which
// ShareName and DropName treat as uncounted and never freed.
TXmlDNode::TSharedName* TXmlDNode::KindName(uint8_t Kind) {
    // Never destroyed: nodes may be released during static destruction.
    static TSharedName* const kFixedNames = new TSharedName[5]{
        {"", 0}, {"#document", 0}, {"#text", 0}, {"#comment", 0}, {"#cdata-section", 0},
    };
    switch (Kind) {
        case ntDocument:
            return kFixedNames + 1;
        case ntText:
            return kFixedNames + 2;
        case ntComment:
            return kFixedNames + 3;
        case ntCDATASection:
            return kFixedNames + 4;
        default:
            return kFixedNames;
    }
}

// "#text" gives the third record, "" gives the first, and "item" or "#other" give null. Names that
// do not start with '#' skip the loop.
TXmlDNode::TSharedName* TXmlDNode::FixedName(std::string_view Name) {
    TSharedName* const names = KindName(ntElement);
    if (Name.empty()) return names;
    if (Name[0] != '#') return nullptr;
    for (int i = 1; i < 5; ++i)
        if (names[i].Text == Name) return names + i;
    return nullptr;
}

// A new record starts with one use, which belongs to the caller. Its memory comes from TSmallPool
// and goes back there in DropName.
TXmlDNode::TSharedName* TXmlDNode::NewName(std::string_view Name) {
    void* block = TSmallPool::Get(sizeof(TSharedName));
    return new (block) TSharedName{std::string(Name), 1};
}

// Fixed records (Uses 0) are left alone. Any other record is destroyed and returned to the pool
// when its count reaches zero: a name shared by three nodes has Uses 3 and goes with the third
// drop.
void TXmlDNode::DropName(TSharedName* Name) {
    if (Name->Uses == 0 || --Name->Uses > 0) return;
    Name->~TSharedName();
    TSmallPool::Put(Name, sizeof(TSharedName));
}

// The new use is taken before the old one is dropped, so re-sharing the record the node already
// holds (Uses 1) never frees it in between.
void TXmlDNode::ShareName(TSharedName* Name) {
    if (Name->Uses) ++Name->Uses;
    DropName(std::exchange(FName, Name));
}

void TXmlDNode::SetOwnName(std::string_view Name) {
    if (FName->Text == Name) return;
    // The new name is made before the old one goes: Name may lie inside it.
    TSharedName* fresh = FixedName(Name);
    if (!fresh) fresh = NewName(Name);
    DropName(std::exchange(FName, fresh));
}

// Takes over the caller's reference to List. A list still referenced elsewhere is emptied here, so
// its other holders see no nodes and the nodes keep no parent.
void TXmlDNode::ReleaseOwnedList(TXmlDNodeList* List) {
    if (!List) return;
    if (List->RefCount() > 1) List->Clear();
    // The list may be destroyed later than its owner (see Release): it must
    // not reach back to it.
    List->FOwner = nullptr;
    // Insert refuses a list that has no owner, so adding to this list later fails instead of
    // linking nodes to a destroyed node.
    Release(List);
}

// The list is created on the first call. FirstChild, LastChild and HasChildNodes read the field
// directly and never create it.
TXmlDNodeList* TXmlDNode::ChildNodes() const {
    if (!FChildNodes) InitRef(FChildNodes, new TXmlDNodeList(const_cast<TXmlDNode*>(this)));
    return FChildNodes;
}

// A packed node is unpacked here, so callers always get a list of nodes. GetAttribute and XmlOpen
// avoid this call to keep the pack.
TXmlDNamedNodeMap* TXmlDNode::Attributes() const {
    if (FPacked)
        UnpackAttributes();
    else if (!FAttributes)
        InitRef(FAttributes, new TXmlDNamedNodeMap(const_cast<TXmlDNode*>(this)));
    return FAttributes;
}

// A kind outside the table gives an empty view instead of a read past its end.
std::string_view TXmlDNode::NodeTypeName(uint8_t Kind) {
    return Kind < std::size(kNodeTypeNames) ? kNodeTypeNames[Kind] : std::string_view();
}

std::string_view TXmlDNode::NodeTypeName() const { return NodeTypeName(FNodeType); }

// Stores whatever the subclass's GetNodeName reports as the shared name.
void TXmlDNode::UpdateName() { SetOwnName(GetNodeName()); }

// Prefix and LocalName are found anew from NodeName: a node keeps no more
// than its name, and the colon is found in a few steps.
std::string_view TXmlDNode::Prefix() const {
    // "xs:element" gives the prefix "xs" and the local name "element"; "item" gives an empty
    // prefix and the local name "item". Only the first colon counts.
    const std::string& name = NodeName();
    std::size_t colon = name.find(':');
    return colon == std::string::npos ? std::string_view() : std::string_view(name).substr(0, colon);
}

std::string_view TXmlDNode::LocalName() const {
    const std::string& name = NodeName();
    std::size_t colon = name.find(':');
    return colon == std::string::npos ? std::string_view(name) : std::string_view(name).substr(colon + 1);
}

TXmlDNode* TXmlDNode::FirstChild() const {
    return FChildNodes && FChildNodes->Count() ? FChildNodes->Item(0) : nullptr;
}

TXmlDNode* TXmlDNode::LastChild() const {
    return FChildNodes && FChildNodes->Count() ? FChildNodes->Item(FChildNodes->Count() - 1) : nullptr;
}

bool TXmlDNode::HasChildNodes() const { return FChildNodes && FChildNodes->Count() > 0; }

bool TXmlDNode::HasMembers() const { return HasChildNodes() || FPacked || (FAttributes && FAttributes->Count() > 0); }

// True when Node is this node or one of its ancestors, which means that making Node a child of
// this node would close a loop.
bool TXmlDNode::IsSelfOrAncestor(const TXmlDNode* Node) const {
    if (Node == this) return true;
    // A node that owns no members is nobody's ancestor: the walk up is
    // skipped for the fresh nodes that loading appends.
    if (!Node->HasMembers()) return false;
    for (const TXmlDNode* p = FParentNode; p; p = p->FParentNode)
        if (p == Node) return true;
    return false;
}

// Index -1 appends. The checks run in this order, all before anything changes: the parent's kind,
// the child's kind, a cycle, then the index.
int32_t TXmlDNode::InsertChild(TXmlDNode* NewChild, int32_t Index) {
    switch (ContainmentOf(FNodeType)) {
        case TContainment::Nothing:
            Fail(std::string("XML: узел "_cp) + Quoted(NodeTypeName()) + std::string(" не может содержать подузлы"_cp));
        case TContainment::Checked:
            if (!Accepts(FNodeType, NewChild->FNodeType))
                Fail(std::string("XML: узел "_cp) + Quoted(NodeTypeName()) +
                     std::string(" не может содержать подузел "_cp) + Quoted(NewChild->NodeTypeName()));
            break;
        case TContainment::Anything:
            break;
    }
    // A node inside itself would keep itself alive and make every walk
    // over the tree endless.
    if (IsSelfOrAncestor(NewChild)) CycleError();
    // A bad index is refused before the child leaves its former parent, so a
    // failed move loses nothing.
    if (Index != -1) {
        int32_t limit = FChildNodes ? FChildNodes->Count() : 0;
        // A child already in this list is removed first, so the highest valid index drops by one:
        // with three children, moving one of them allows 0 to 2.
        if (NewChild->FParentNode == this && FChildNodes && FChildNodes->IndexOf(NewChild) >= 0) --limit;
        if (Index < 0 || Index > limit) TList::IndexError(Index);
    }
    // Keeps NewChild alive while it leaves its old parent, whose list may hold its only reference.
    TRef<TXmlDNode> hold(NewChild);
    if (NewChild->FParentNode) NewChild->FParentNode->RemoveChild(NewChild);
    // Worked out after the removal, so moving a child to the end of its own list counts the list
    // without it.
    if (Index == -1) Index = FChildNodes ? FChildNodes->Count() : 0;
    return ChildNodes()->Insert(NewChild, Index);
}

// Returns the child's former position. Fails when OldChild is null, belongs to another parent, or
// this node has no child list.
int32_t TXmlDNode::RemoveChild(TXmlDNode* OldChild) {
    int32_t index = OldChild && OldChild->FParentNode == this && FChildNodes ? FChildNodes->IndexOf(OldChild) : -1;
    if (index < 0) Fail(std::string("XML: Не найден подузел для удаления"_cp));
    // Delete cuts the child's sibling links and joins the neighbours on both sides of the gap.
    FChildNodes->Delete(index);
    return index;
}

void TXmlDNode::ClearChildNodes() {
    if (FChildNodes) FChildNodes->Clear();
}

// A pack is freed outright and the field is reset, since there is no list to clear.
void TXmlDNode::ClearAttributes() {
    if (FPacked) {
        FreePack(FAttrPack);
        FPacked = false;
        FAttributes = nullptr;
    } else if (FAttributes)
        FAttributes->Clear();
}

// Used by the overrides of kinds whose value or text cannot be set.
void TXmlDNode::ValueError() const {
    Fail(std::string("XML: Нельзя изменять значение узла "_cp) + Quoted(NodeTypeName()));
}

void TXmlDNode::TextError() const { Fail(std::string("XML: Нельзя изменять текст узла "_cp) + Quoted(NodeTypeName())); }

// Joins the text and CDATA of all descendants in document order. It walks down through first
// children and back up through parents instead of recursing, and it enters only elements. For
// <a>x<b>y</b>z</a> the result is "xyz".
std::string TXmlDNode::ChildText() const {
    std::string out;
    const TXmlDNode* n = FirstChild();
    if (!n) return out;
    for (;;) {
        if (n->FNodeType == ntElement && n->HasChildNodes()) {
            n = n->FirstChild();
            continue;
        }
        if (n->FNodeType == ntText || n->FNodeType == ntCDATASection) out += n->GetText();
        for (;;) {
            if (n->FNextSibling) {
                n = n->FNextSibling;
                break;
            }
            n = n->FParentNode;
            // Climbing back to this node ends the walk, so this node's own siblings are never
            // visited.
            if (n == this) return out;
        }
    }
}

std::string TXmlDNode::GetXml() const {
    std::string out;
    WriteXml(this, out);
    return out;
}

// Defaults for kinds written in one piece: nothing to close, and no children are written.
void TXmlDNode::XmlClose(std::string&) const {}
bool TXmlDNode::XmlWritesChildren() const { return false; }

// Writes Root and its subtree without recursion. XmlOpen runs on the way down, and XmlClose runs
// once all of a node's children are written. The walk stops at Root before looking at Root's
// siblings.
void TXmlDNode::WriteXml(const TXmlDNode* Root, std::string& Out) {
    const TXmlDNode* n = Root;
    for (;;) {
        n->XmlOpen(Out);
        // Children are entered only for kinds that write them; any other node is closed right
        // after it is opened.
        if (n->XmlWritesChildren() && n->HasChildNodes()) {
            n = n->FirstChild();
            continue;
        }
        for (;;) {
            n->XmlClose(Out);
            if (n == Root) return;
            if (n->FNextSibling) {
                n = n->FNextSibling;
                break;
            }
            n = n->FParentNode;
        }
    }
}

// ---------------------------------------------------------------------------
// TXmlDNodeList

TXmlDNodeList::~TXmlDNodeList() { Clear(); }

// Refuses a node that already has a parent, a list whose owner is gone, and a cycle. Index -1
// appends, and after placing the node its links to both neighbours are set in both directions.
int32_t TXmlDNodeList::Insert(TXmlDNode* Node, int32_t Index) {
    if (Node->FParentNode) Fail(std::string("XML: Нельзя добавлять узел в два списка"_cp));
    if (!FOwner) Fail(std::string("XML: Нельзя добавлять узел в список удаленного узла"_cp));
    if (FOwner->IsSelfOrAncestor(Node)) CycleError();
    if (Index == -1) Index = Count();
    FItems.InsertItem(Index, Node);
    Node->FParentNode = FOwner;
    if (Index > 0) {
        TXmlDNode* before = Item(Index - 1);
        Node->FPreviousSibling = before;
        before->FNextSibling = Node;
    }
    // Checked after the insertion, so the item at Index + 1 is the node that used to sit at Index.
    if (Index + 1 < Count()) {
        TXmlDNode* after = Item(Index + 1);
        Node->FNextSibling = after;
        after->FPreviousSibling = Node;
    }
    return Index;
}

// None of Insert's checks run here, so callers must pass a node that has no parent and whose kind
// the owner accepts. The list takes its own reference only after the append succeeds.
void TXmlDNodeList::AppendFresh(TXmlDNode* Node) {
    int32_t index = Count();
    FItems.Append(Node);
    AddRef(Node);
    Node->FParentNode = FOwner;
    if (index > 0) {
        TXmlDNode* before = Item(index - 1);
        Node->FPreviousSibling = before;
        before->FNextSibling = Node;
    }
}

void TXmlDNodeList::Delete(int32_t Index) {
    // Keeps the node alive in case the list's reference was the last one, so its links can still
    // be cleared. After the extraction, the item at Index is the old next node, and it is joined
    // to the old previous one.
    TRef<TXmlDNode> node(Item(Index));
    FItems.ExtractItem(Index);
    node->FParentNode = nullptr;
    node->FPreviousSibling = nullptr;
    node->FNextSibling = nullptr;
    TXmlDNode* before = Index > 0 ? Item(Index - 1) : nullptr;
    TXmlDNode* after = Index < Count() ? Item(Index) : nullptr;
    if (before) before->FNextSibling = after;
    if (after) after->FPreviousSibling = before;
}

// Removes items from the end, so each step cuts only one forward link, and no remaining node ever
// points at a removed one.
void TXmlDNodeList::Clear() {
    while (int32_t n = Count()) {
        TXmlDNode* node = Item(n - 1);
        // Links are cut before the list's reference goes: the node may be
        // destroyed by it.
        node->FParentNode = nullptr;
        node->FPreviousSibling = nullptr;
        node->FNextSibling = nullptr;
        if (n > 1) Item(n - 2)->FNextSibling = nullptr;
        FItems.ExtractLast();
    }
    FItems.Clear();
}

// Returns the first item whose node name matches, found by a linear scan; Index is -1 on a miss.
TXmlDNode* TXmlDNamedNodeMap::FindNamedItem(std::string_view Name, int32_t& Index) const {
    for (int32_t i = 0, n = Count(); i < n; ++i) {
        TXmlDNode* node = Item(i);
        if (node->NodeName() == Name) {
            Index = i;
            return node;
        }
    }
    Index = -1;
    return nullptr;
}

TXmlDNode* TXmlDNamedNodeMap::GetNamedItem(std::string_view Name) const {
    int32_t index;
    return FindNamedItem(Name, index);
}

// ---------------------------------------------------------------------------
// TXmlDDocument

TXmlDDocument::TXmlDDocument() : TXmlDNode(ntDocument) {}

// Returns the first element child; comments, processing instructions and a document type before it
// are skipped.
TXmlDElement* TXmlDDocument::DocumentElement() const {
    for (TXmlDNode* n = FirstChild(); n; n = n->NextSibling())
        if (n->NodeType() == ntElement) return static_cast<TXmlDElement*>(n);
    return nullptr;
}

std::string TXmlDDocument::GetNodeName() const { return "#document"; }
std::string TXmlDDocument::GetNodeValue() const { return {}; }
void TXmlDDocument::SetNodeValue(const std::string&) { ValueError(); }
std::string TXmlDDocument::GetText() const { return ChildText(); }
void TXmlDDocument::SetText(const std::string&) { TextError(); }

// Copies only the whitespace setting; no children are copied.
TXmlDNode* TXmlDDocument::CloneNode() const {
    auto* clone = new TXmlDDocument();
    clone->FPreserveWhitespace = FPreserveWhitespace;
    return clone;
}

void TXmlDDocument::XmlOpen(std::string&) const {}
bool TXmlDDocument::XmlWritesChildren() const { return true; }

void TXmlDDocument::LoadFromFile(const std::string& FileName) {
    // The file stream lives only for the duration of this call.
    TFileStream stream(FileName);
    LoadFromStream(stream);
}

namespace {

// True only for text made of bytes no greater than 32 that holds at least one line break. "\n  "
// gives true, while "  " and an empty string give false.
bool IsIgnorableWhitespace(const std::string& Text) {
    // Branch-free per byte: such texts are the indentation between most tags.
    bool lineBreak = false;
    for (char c : Text) {
        auto b = static_cast<unsigned char>(c);
        if (b > 32) return false;
        lineBreak |= (b == '\r') | (b == '\n');
    }
    return lineBreak;
}

}  // namespace

// Replaces the document's content with the parsed tree. A start tag makes a child of the current
// element and descends into it, an end tag must match the current element and climbs back up,
// attributes gather in a pending set, and any other token becomes a leaf node. The reader does not
// own Stream.
void TXmlDDocument::LoadFromStream(TStream& Stream) {
    ClearChildNodes();
    ClearAttributes();
    TXmlReader reader;
    reader.Open(&Stream, false);

    // The element being read, or null at document level. Its parent is
    // reached through ParentNode, so nesting takes no stack.
    TXmlDElement* element = nullptr;
    // Names met lately, by a hash of their bytes: most names of a document
    // are shared with many nodes.
    struct TNameCache {
        // Each slot holds one use of its name, released when the slot is taken over or when the
        // cache goes out of scope.
        TSharedName* Slots[256] = {};
        ~TNameCache() {
            for (TSharedName* name : Slots)
                if (name) DropName(name);
        }
        TSharedName* Get(std::string_view Name) {
            // The length and the bytes at both ends tell most names apart;
            // two that share a slot only push each other out.
            std::size_t n = Name.size();
            // Positions past the end read as 0, so short names hash without reading outside the
            // string.
            auto at = [&](std::size_t i) { return i < n ? static_cast<unsigned char>(Name[i]) : 0u; };
            // For "ab", n is 2 and the bytes are 97 and 98, so the hash is 262 + 3007 + 686 + 294
            // + 1067 = 5316, and (5316 ^ 20) & 255 puts it in slot 208. For a one-byte name, n - 2
            // wraps around, fails the test and reads as 0.
            uint32_t hash = static_cast<uint32_t>(n) * 131u + at(0) * 31u + at(1) * 7u +
                            (n ? at(n - 1) * 3u + at(n - 2 < n ? n - 2 : n) * 11u : 0u);
            TSharedName*& slot = Slots[(hash ^ (hash >> 8)) & 255];
            // Hands back the name without adding a use for the caller; ShareName and Add take
            // their own.
            if (slot && slot->Text == Name) return slot;
            TSharedName* fresh = NewName(Name);
            if (slot) DropName(slot);
            slot = fresh;
            return fresh;
        }
    } names;

    // The attributes of the start tag being read gather here and go to their
    // element as one pack when the tag's last attribute has been read. A name
    // given twice keeps its first place and takes the last value.
    struct TPending {
        struct TItem {
            TSharedName* Name;  // held
            uint32_t Offset;    // of the value in Text
            uint32_t Length;
        };
        TXmlDElement* Owner = nullptr;  // whose attributes; null when none wait
        std::vector<TItem> Items;
        std::string Text;
        // Looking a name up is linear; for a tag with many attributes, the
        // names seen so far are kept here instead.
        std::unordered_map<std::string_view, std::size_t> Index;
        // Names still pending lose their uses if loading stops before Commit runs.
        ~TPending() { Drop(); }
        void Drop() {
            for (TItem& item : Items) DropName(item.Name);
            Items.clear();
            Text.clear();
            Index.clear();
            Owner = nullptr;
        }
        // Below 16 items a scan is used. From 16 on, the index is built once from all items and
        // then kept up to date by Add. Its keys point at the shared records' text, which stays in
        // place while the items hold their uses.
        TItem* Find(std::string_view Name) {
            if (Items.size() < 16) {
                for (TItem& item : Items)
                    if (item.Name->Text == Name) return &item;
                return nullptr;
            }
            if (Index.empty())
                for (std::size_t i = 0; i < Items.size(); ++i) Index.emplace(Items[i].Name->Text, i);
            auto found = Index.find(Name);
            return found == Index.end() ? nullptr : &Items[found->second];
        }
        // Keeps one value per distinct name. Example: a="1" b="2" a="33" leaves Text as "1233"
        // with a at offset 2, length 2; the "1" becomes dead and Commit copies only 3 bytes.
        void Add(TSharedName* Name, const std::string& Value) {
            TItem* item = Find(Name->Text);
            if (!item) {
                Items.push_back({Name, 0, 0});
                // Fixed names (Uses 0) are not counted, matching DropName.
                if (Name->Uses) ++Name->Uses;
                item = &Items.back();
                // Once the index exists, new names must enter it too, or Find would miss them.
                if (!Index.empty()) Index.emplace(Name->Text, Items.size() - 1);
            }
            // A value given again is appended; Commit copies only the live one.
            item->Offset = static_cast<uint32_t>(Text.size());
            // Most values hold no reference: copied straight into place.
            if (std::memchr(Value.data(), '&', Value.size()) == nullptr)
                Text.append(Value);
            else
                XmlUnescapeTo(Text, Value);
            item->Length = static_cast<uint32_t>(Text.size() - item->Offset);
        }
        // Moves the pending attributes into one pack on Owner and empties the set. With no owner
        // it does nothing, so it can be called at any time.
        void Commit() {
            if (!Owner) return;
            uint32_t bytes = 0;
            // Only the live value lengths are summed, so dead bytes left by repeated names are not
            // copied.
            for (const TItem& item : Items) bytes += item.Length;
            TAttrPack* pack = NewPack(static_cast<uint32_t>(Items.size()), bytes);
            char* out = pack->Text();
            // From here nothing fails: the names go over to the pack.
            for (std::size_t i = 0; i < Items.size(); ++i) {
                const TItem& item = Items[i];
                std::memcpy(out, Text.data() + item.Offset, item.Length);
                pack->Entries()[i] = {item.Name, static_cast<uint32_t>(out - pack->Text()), item.Length};
                out += item.Length;
            }
            // Cleared before Drop so that Drop does not release names the pack now holds.
            Items.clear();
            // Loading hands the pack only to an element it has just made.
            Owner->FAttrPack = pack;
            Owner->FPacked = true;
            Drop();
        }
    } pending;

    // The nodes appended here are fresh and of kinds their parent accepts
    // (text and CDATA outside an element are refused first), so the checks of
    // AppendChild are left out.
    auto append = [&](TXmlDNode* Node) {
        TXmlDNode* parent = element ? static_cast<TXmlDNode*>(element) : this;
        // The parent is the current element, or the document at top level. AppendFresh takes its
        // reference only after the append succeeds, so on failure the node is still unowned.
        try {
            parent->ChildNodes()->AppendFresh(Node);
        } catch (...) {
            delete Node;  // nobody holds it yet
            throw;
        }
    };

    // What was read before an error stays in the document, the attributes of
    // the tag in hand included.
    try {
        // The loop ends at the first xtEof, so the xtEof case below is never reached.
        TXmlTokenKind kind = reader.Read();
        while (kind != xtEof) {
            switch (kind) {
                case xtStartTag: {
                    // The element is made without a name and then given the cached record, so the
                    // tag's name is not copied into each element.
                    auto* child = new TXmlDElement(std::string_view());
                    append(child);
                    child->ShareName(names.Get(reader.Name()));
                    // Becomes the current element; its attributes, if any, are the next tokens.
                    element = child;
                    break;
                }
                case xtEndTag:
                    // An end tag fails when no element is open or when its name differs. On a
                    // match the current element moves to its parent, or to null when the parent is
                    // the document.
                    if (!element) Fail(std::string("XML: неправильная конструкция в XML-документе"_cp));
                    if (reader.Name() != element->TagName())
                        Fail(std::string("XML: Имена открывающего и закрывающего тэгов не совпадают"_cp));
                    element =
                        element->ParentNode() == this ? nullptr : static_cast<TXmlDElement*>(element->ParentNode());
                    break;
                case xtAttribute:
                    if (!element) Fail(std::string("XML: неправильная конструкция в XML-документе"_cp));
                    // A different owner means a new start tag, so the previous tag's attributes
                    // are packed before this tag's attributes begin.
                    if (pending.Owner != element) {
                        pending.Commit();
                        pending.Owner = element;
                    }
                    pending.Add(names.Get(reader.Name()), reader.Value());
                    break;
                case xtText:
                    if (!element) Fail(std::string("XML: неправильная конструкция в XML-документе"_cp));
                    // Whitespace that contains a line break is dropped unless FPreserveWhitespace
                    // is set; any other text is unescaped before it is stored.
                    if (!FPreserveWhitespace && IsIgnorableWhitespace(reader.Value())) break;
                    append(new TXmlDText(XmlUnescape(reader.Value())));
                    break;
                case xtCData:
                    if (!element) Fail(std::string("XML: неправильная конструкция в XML-документе"_cp));
                    // CDATA is stored as read, with no unescaping.
                    append(new TXmlDCDATASection(reader.Value()));
                    break;
                case xtProcessingInstruction:
                    // Processing instructions and comments are accepted at top level as well as
                    // inside elements.
                    append(new TXmlDProcessingInstruction(reader.Name(), reader.Value()));
                    break;
                case xtComment:
                    append(new TXmlDComment(reader.Value()));
                    break;
                // Goes through AppendChild with its checks; the TRef frees the node if they refuse
                // it.
                case xtDocumentType: {
                    // Only the document holds one: AppendChild refuses it elsewhere.
                    TRef<TXmlDNode> type(new TXmlDDocumentType(reader.Name()));
                    (element ? static_cast<TXmlDNode*>(element) : this)->AppendChild(type.Get());
                    break;
                }
                case xtEof:
                    break;
            }
            kind = reader.Read();
        }
    } catch (...) {
        pending.Commit();
        throw;
    }
    // Packs the attributes of the last start tag, since no later attribute token caused that.
    pending.Commit();
}

// ---------------------------------------------------------------------------
// TXmlDDocumentType

TXmlDDocumentType::TXmlDDocumentType(std::string_view Name) : TXmlDNode(ntDocumentType) {
    // The entity and notation maps are made up front and owned like a child list; the destructor
    // releases them through ReleaseOwnedList.
    InitRef(FEntities, new TXmlDNamedNodeMap(this));
    InitRef(FNotations, new TXmlDNamedNodeMap(this));
    SetDoctypeName(Name);
}

TXmlDDocumentType::~TXmlDDocumentType() {
    ReleaseOwnedList(std::exchange(FNotations, nullptr));
    ReleaseOwnedList(std::exchange(FEntities, nullptr));
}

void TXmlDDocumentType::SetDoctypeName(std::string_view Name) { SetOwnName(Name); }

std::string TXmlDDocumentType::GetNodeName() const { return NodeName(); }
std::string TXmlDDocumentType::GetNodeValue() const { return {}; }
void TXmlDDocumentType::SetNodeValue(const std::string&) { ValueError(); }
std::string TXmlDDocumentType::GetText() const { return {}; }
void TXmlDDocumentType::SetText(const std::string&) { TextError(); }
// Copies only the name; entities, notations and children are not copied.
TXmlDNode* TXmlDDocumentType::CloneNode() const { return new TXmlDDocumentType(NodeName()); }

// Written as "<!DOCTYPE name [", then the children, then "]>" from XmlClose; entities and
// notations are not written.
void TXmlDDocumentType::XmlOpen(std::string& Out) const { Out.append("<!DOCTYPE ").append(NodeName()).append(" ["); }
void TXmlDDocumentType::XmlClose(std::string& Out) const { Out.append("]>"); }
bool TXmlDDocumentType::XmlWritesChildren() const { return true; }

// Entities and notations count as members, so IsSelfOrAncestor still walks up for a document type
// that holds only those.
bool TXmlDDocumentType::HasMembers() const {
    return TXmlDNode::HasMembers() || (FEntities && FEntities->Count() > 0) || (FNotations && FNotations->Count() > 0);
}

// ---------------------------------------------------------------------------
// TXmlDElement

TXmlDElement::TXmlDElement(std::string_view TagName) : TXmlDNode(ntElement) { SetTagName(TagName); }

void TXmlDElement::SetTagName(std::string_view Name) { SetOwnName(Name); }

// Unpacks any pack first, then looks for the first attribute node with that name.
TXmlDAttribute* TXmlDElement::GetAttributeNode(std::string_view Name) const {
    UnpackAttributes();
    // The map is open to any node; only an attribute is read as one.
    const TXmlDNamedNodeMap* attributes = AttributesIfAny();
    if (!attributes) return nullptr;
    for (int32_t i = 0, n = attributes->Count(); i < n; ++i) {
        TXmlDNode* node = attributes->Item(i);
        if (node->NodeType() == ntAttribute && node->NodeName() == Name) return static_cast<TXmlDAttribute*>(node);
    }
    return nullptr;
}

// A packed element is read in place, so reading the attributes of a loaded tree makes no attribute
// nodes. A missing name gives Default.
std::string TXmlDElement::GetAttribute(std::string_view Name, std::string_view Default) const {
    if (const TAttrPack* pack = PackedAttributes()) {
        uint32_t i = pack->Find(Name);
        return std::string(i < pack->Count ? pack->Value(i) : Default);
    }
    TXmlDAttribute* attr = GetAttributeNode(Name);
    return attr ? attr->FValue : std::string(Default);
}

// Unpacks through GetAttributeNode. A new name goes to the end of the list; an existing one keeps
// its place and gets the new value.
void TXmlDElement::SetAttribute(std::string_view Name, std::string Value) {
    TXmlDAttribute* attr = GetAttributeNode(Name);
    if (!attr) {
        // Keeps the new attribute alive until the list holds it, and frees it if Insert fails.
        TRef<TXmlDAttribute> fresh(new TXmlDAttribute(Name));
        Attributes()->Insert(fresh.Get(), -1);
        attr = fresh.Get();
    }
    attr->FValue = std::move(Value);
}

std::string TXmlDElement::GetNodeName() const { return NodeName(); }
std::string TXmlDElement::GetNodeValue() const { return {}; }
void TXmlDElement::SetNodeValue(const std::string&) { ValueError(); }
std::string TXmlDElement::GetText() const { return ChildText(); }

// The text node is made before the children are cleared, so a failed allocation leaves the
// children as they were.
void TXmlDElement::SetText(const std::string& Text) {
    TRef<TXmlDText> text(new TXmlDText(Text));
    ClearChildNodes();
    AppendChild(text.Get());
}

// Copies only the tag name; attributes and children are not copied.
TXmlDNode* TXmlDElement::CloneNode() const { return new TXmlDElement(NodeName()); }

// Writes "<name", then each packed attribute and each listed one as name="value" with the value
// escaped. It ends with ">" when children follow or "/>" when there are none.
void TXmlDElement::XmlOpen(std::string& Out) const {
    Out.push_back('<');
    Out.append(NodeName());
    if (const TAttrPack* pack = PackedAttributes()) {
        for (uint32_t i = 0; i < pack->Count; ++i) {
            Out.push_back(' ');
            Out.append(pack->Name(i)).append("=\"").append(XmlEscape(pack->Value(i))).push_back('"');
        }
    }
    // The attribute list is not brought into being just to write nothing.
    if (const TXmlDNamedNodeMap* attributes = AttributesIfAny()) {
        for (int32_t i = 0, n = attributes->Count(); i < n; ++i) {
            Out.push_back(' ');
            const TXmlDNode* attr = attributes->Item(i);
            // Members of an attribute list are attributes unless somebody put
            // another kind there through the list itself.
            if (attr->NodeType() == ntAttribute)
                static_cast<const TXmlDAttribute*>(attr)->XmlOpen(Out);
            else
                Out.append(attr->GetXml());
        }
    }
    Out.append(HasChildNodes() ? ">" : "/>");
}

// Pairs with the "/>" above: an element without children has already closed itself.
void TXmlDElement::XmlClose(std::string& Out) const {
    if (HasChildNodes()) Out.append("</").append(NodeName()).push_back('>');
}

bool TXmlDElement::XmlWritesChildren() const { return true; }

// ---------------------------------------------------------------------------
// TXmlDAttribute

TXmlDAttribute::TXmlDAttribute(std::string_view Name) : TXmlDNode(ntAttribute) { SetAttrName(Name); }

void TXmlDAttribute::SetAttrName(std::string_view Name) { SetOwnName(Name); }

std::string TXmlDAttribute::GetNodeName() const { return NodeName(); }
std::string TXmlDAttribute::GetNodeValue() const { return FValue; }
void TXmlDAttribute::SetNodeValue(const std::string& Value) { FValue = Value; }
std::string TXmlDAttribute::GetText() const { return GetNodeValue(); }
void TXmlDAttribute::SetText(const std::string& Text) { SetNodeValue(Text); }

// Copies both the name and the value.
TXmlDNode* TXmlDAttribute::CloneNode() const {
    auto* clone = new TXmlDAttribute(NodeName());
    clone->FValue = FValue;
    return clone;
}

// The value is escaped; the name is written as it is.
void TXmlDAttribute::XmlOpen(std::string& Out) const {
    Out.append(NodeName()).append("=\"").append(XmlEscape(FValue)).push_back('"');
}

// ---------------------------------------------------------------------------
// Character data

TXmlDCharacterData::TXmlDCharacterData(uint8_t Kind, std::string Data) : TXmlDNode(Kind), FData(std::move(Data)) {}

// For character data, node value and text are the same string.
std::string TXmlDCharacterData::GetNodeValue() const { return FData; }
void TXmlDCharacterData::SetNodeValue(const std::string& Value) { FData = Value; }
std::string TXmlDCharacterData::GetText() const { return GetNodeValue(); }
void TXmlDCharacterData::SetText(const std::string& Text) { SetNodeValue(Text); }

TXmlDComment::TXmlDComment(std::string Data) : TXmlDCharacterData(ntComment, std::move(Data)) {}
std::string TXmlDComment::GetNodeName() const { return "#comment"; }
TXmlDNode* TXmlDComment::CloneNode() const { return new TXmlDComment(Data()); }
// The data goes between the markers unescaped.
void TXmlDComment::XmlOpen(std::string& Out) const { Out.append("<!--").append(Data()).append("-->"); }

TXmlDText::TXmlDText(std::string Data) : TXmlDCharacterData(ntText, std::move(Data)) {}
TXmlDText::TXmlDText(uint8_t Kind, std::string Data) : TXmlDCharacterData(Kind, std::move(Data)) {}
std::string TXmlDText::GetNodeName() const { return "#text"; }
TXmlDNode* TXmlDText::CloneNode() const { return new TXmlDText(Data()); }
// Text is escaped on output, matching the unescaping done on load.
void TXmlDText::XmlOpen(std::string& Out) const { Out.append(XmlEscape(Data())); }

TXmlDCDATASection::TXmlDCDATASection(std::string Data) : TXmlDText(ntCDATASection, std::move(Data)) {}
std::string TXmlDCDATASection::GetNodeName() const { return "#cdata-section"; }
TXmlDNode* TXmlDCDATASection::CloneNode() const { return new TXmlDCDATASection(Data()); }
// CDATA is written raw between its markers.
void TXmlDCDATASection::XmlOpen(std::string& Out) const { Out.append("<![CDATA[").append(Data()).append("]]>"); }

// ---------------------------------------------------------------------------
// TXmlDProcessingInstruction

TXmlDProcessingInstruction::TXmlDProcessingInstruction(std::string_view Target, std::string Data)
    : TXmlDNode(ntProcessingInstruction), FData(std::move(Data)) {
    SetTarget(Target);
}

void TXmlDProcessingInstruction::SetTarget(std::string_view Name) { SetOwnName(Name); }

std::string TXmlDProcessingInstruction::GetNodeName() const { return NodeName(); }
std::string TXmlDProcessingInstruction::GetNodeValue() const { return FData; }
void TXmlDProcessingInstruction::SetNodeValue(const std::string& Value) { FData = Value; }
std::string TXmlDProcessingInstruction::GetText() const { return GetNodeValue(); }
void TXmlDProcessingInstruction::SetText(const std::string& Text) { SetNodeValue(Text); }

TXmlDNode* TXmlDProcessingInstruction::CloneNode() const { return new TXmlDProcessingInstruction(NodeName(), FData); }

// Writes "<?target data?>"; the space is written even when the data is empty.
void TXmlDProcessingInstruction::XmlOpen(std::string& Out) const {
    Out.append("<?").append(NodeName()).push_back(' ');
    Out.append(FData).append("?>");
}
