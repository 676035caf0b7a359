#pragma once
// An in-memory XML tree of counted nodes, the rules on which kind of node may
// hold which, document loading and XML output.
//
// Ownership: a node holds its lists by counted reference, a list holds its
// members by counted reference; ParentNode and the sibling links are plain
// links that keep nothing alive. Every constructor and CloneNode return an
// object with count 0: whoever keeps it takes a reference (InitRef, TRef).
//
// Walks over a tree (text, XML output, loading, destruction) use no recursion,
// so a document nested to any depth takes constant stack.

#include <cstdint>
#include <string>
#include <string_view>

#include "xml/XUtils.h"

// Node kinds.
enum : uint8_t {
    ntElement = 0,
    ntAttribute = 1,
    ntText = 2,
    ntCDATASection = 3,
    ntEntityReference = 4,
    ntEntity = 5,
    ntProcessingInstruction = 6,
    ntComment = 7,
    ntDocument = 8,
    ntDocumentType = 9,
    ntDocumentFragment = 10,
    ntNotation = 11,
};

class TXmlDNodeList;
class TXmlDNamedNodeMap;
class TXmlDElement;

class TXmlDNode : public TRefObject {
public:
    ~TXmlDNode() override;

    uint8_t NodeType() const { return FNodeType; }
    const std::string& NodeName() const { return FName->Text; }
    // NodeName before its first colon (empty if it has none), and after it (all
    // of NodeName if it has none).
    std::string_view Prefix() const;
    std::string_view LocalName() const;
    // Every node has both lists; they come into being when first asked for,
    // which no caller can tell from being there all along.
    TXmlDNodeList* ChildNodes() const;
    TXmlDNamedNodeMap* Attributes() const;
    TXmlDNode* ParentNode() const { return FParentNode; }
    TXmlDNode* PreviousSibling() const { return FPreviousSibling; }
    TXmlDNode* NextSibling() const { return FNextSibling; }

    // "element", "attribute", ... for the node's kind.
    std::string_view NodeTypeName() const;
    static std::string_view NodeTypeName(uint8_t Kind);
    // Recomputes NodeName from GetNodeName, and where its first colon is.
    void UpdateName();

    TXmlDNode* FirstChild() const;
    TXmlDNode* LastChild() const;
    bool HasChildNodes() const;
    // Puts NewChild among the children at Index (-1: last), taking it from its
    // former parent; returns where it stands now. Refuses kinds the node may
    // not hold and a node that would end up inside itself; a refused insert
    // changes nothing.
    int32_t InsertChild(TXmlDNode* NewChild, int32_t Index);
    int32_t AppendChild(TXmlDNode* NewChild) { return InsertChild(NewChild, -1); }
    // Takes a child out; returns the index it had.
    int32_t RemoveChild(TXmlDNode* OldChild);
    void ClearChildNodes();
    void ClearAttributes();

    virtual std::string GetNodeName() const = 0;
    virtual std::string GetNodeValue() const = 0;
    virtual void SetNodeValue(const std::string& Value) = 0;
    virtual std::string GetText() const = 0;
    virtual void SetText(const std::string& Text) = 0;
    // The node and everything below it as XML text.
    virtual std::string GetXml() const;
    // A new node of the same class with the node's own fields; children and
    // attributes are not copied.
    virtual TXmlDNode* CloneNode() const = 0;

protected:
    explicit TXmlDNode(uint8_t Kind);
    // For the kinds named by a field of their own (tag, attribute name,
    // target, document type name): that field and NodeName are one string,
    // always equal, so it is set here and kept once.
    void SetOwnName(std::string_view Name);
    // Whether any list of this node has a member.
    virtual bool HasMembers() const;

    // Loading keeps an element's attributes as name and value pairs in one
    // block: attribute nodes cost many times the bytes of the text they hold,
    // and most are only ever read by name. The pairs become nodes of the
    // attribute list, in the same order, once anybody asks for the list or
    // for an attribute node. Names are unique within a pack.
    struct TAttrPack;
    // The pairs while the attributes are packed, else null.
    const TAttrPack* PackedAttributes() const { return FPacked ? FAttrPack : nullptr; }
    // Turns packed attributes into the attribute list; nothing if not packed.
    void UnpackAttributes() const;

    // The attribute list if it has come into being, else null (also while
    // the attributes are packed).
    const TXmlDNamedNodeMap* AttributesIfAny() const { return FPacked ? nullptr : FAttributes; }

    // Text of the children of kind element, text and CDATA section, elements
    // adding their own children's text in the same way.
    std::string ChildText() const;
    [[noreturn]] void ValueError() const;
    [[noreturn]] void TextError() const;

    // XML output without recursion: XmlOpen writes what stands before the
    // children (all of a node that has none), XmlClose what follows them.
    virtual void XmlOpen(std::string& Out) const = 0;
    virtual void XmlClose(std::string& Out) const;
    virtual bool XmlWritesChildren() const;
    static void WriteXml(const TXmlDNode* Root, std::string& Out);

    // Releases a list owned by this node. A list that somebody else still
    // holds is emptied and loses its owner, so no member is left pointing at
    // a destroyed parent.
    static void ReleaseOwnedList(TXmlDNodeList* List);

private:
    friend class TXmlDNodeList;
    friend class TXmlDDocument;  // loading shares names between nodes
    // A name held once for every node that bears it: a document repeats a
    // few names very many times.
    struct TSharedName {
        std::string Text;
        uint32_t Uses;  // nodes and loaders holding it; 0 for the fixed names
    };
    // "" and the names of the kinds named by their kind, never freed.
    static TSharedName* FixedName(std::string_view Name);
    // The fixed name a node of Kind bears from its construction on.
    static TSharedName* KindName(uint8_t Kind);
    static TSharedName* NewName(std::string_view Name);
    static void DropName(TSharedName* Name);
    void ShareName(TSharedName* Name);
    // Whether Node is this node or one of its ancestors.
    bool IsSelfOrAncestor(const TXmlDNode* Node) const;

    // A pack whose entries are left unset.
    static TAttrPack* NewPack(uint32_t Count, uint32_t TextBytes);
    static void FreePack(TAttrPack* Pack);

    uint8_t FNodeType;                             // kind number, fixed by the constructor
    mutable bool FPacked = false;                  // FAttrPack holds the attributes, not FAttributes
    TSharedName* FName;                            // GetNodeName when last named; held
    mutable TXmlDNodeList* FChildNodes = nullptr;  // counted; null until first asked for
    union {
        mutable TXmlDNamedNodeMap* FAttributes = nullptr;  // counted; null until first asked for
        mutable TAttrPack* FAttrPack;                      // owned, never empty; while FPacked
    };
    TXmlDNode* FParentNode = nullptr;       // owner of the list that holds this node
    TXmlDNode* FPreviousSibling = nullptr;  // member before this one in that list
    TXmlDNode* FNextSibling = nullptr;      // member after this one in that list
};

// An ordered list of nodes, each held by counted reference, whose members'
// ParentNode is the list's owner.
class TXmlDNodeList : public TRefObject {
public:
    explicit TXmlDNodeList(TXmlDNode* Owner) : FOwner(Owner) {}
    ~TXmlDNodeList() override;

    TXmlDNode* Owner() const { return FOwner; }
    int32_t Count() const { return FItems.Count(); }
    TXmlDNode* Item(int32_t Index) const { return static_cast<TXmlDNode*>(FItems.Get(Index)); }
    int32_t IndexOf(const TXmlDNode* Node) const { return FItems.IndexOf(Node); }
    int32_t Insert(TXmlDNode* Node, int32_t Index);
    void Delete(int32_t Index);
    void Clear();

private:
    friend class TXmlDNode;
    friend class TXmlDDocument;
    // Insert at the end for a fresh node that the list's owner is known to
    // accept (loading): the same result without the checks.
    void AppendFresh(TXmlDNode* Node);
    TXmlDNode* FOwner;      // the node that owns the list; null once it is destroyed
    TRefObjectList FItems;  // the members in order
};

class TXmlDNamedNodeMap : public TXmlDNodeList {
public:
    using TXmlDNodeList::TXmlDNodeList;
    // The first member whose NodeName is Name, and its position (-1 if none).
    TXmlDNode* FindNamedItem(std::string_view Name, int32_t& Index) const;
    TXmlDNode* GetNamedItem(std::string_view Name) const;
};

class TXmlDDocument : public TXmlDNode {
public:
    TXmlDDocument();
    bool PreserveWhitespace() const { return FPreserveWhitespace; }
    void SetPreserveWhitespace(bool Value) { FPreserveWhitespace = Value; }
    // The first child of kind element, or null.
    TXmlDElement* DocumentElement() const;
    // Replaces the document's content by the tree read from the file.
    void LoadFromFile(const std::string& FileName);
    // Replaces the document's content by the tree read from the stream, from
    // its position to its end. The stream stays the caller's.
    void LoadFromStream(TStream& Stream);

    std::string GetNodeName() const override;
    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    void SetText(const std::string& Text) override;
    TXmlDNode* CloneNode() const override;

protected:
    void XmlOpen(std::string& Out) const override;
    bool XmlWritesChildren() const override;

private:
    bool FPreserveWhitespace = false;  // keep text of blanks and line breaks alone when loading
};

class TXmlDDocumentType : public TXmlDNode {
public:
    explicit TXmlDDocumentType(std::string_view Name);
    ~TXmlDDocumentType() override;
    const std::string& DoctypeName() const { return NodeName(); }
    void SetDoctypeName(std::string_view Name);
    TXmlDNamedNodeMap* Entities() const { return FEntities; }
    TXmlDNamedNodeMap* Notations() const { return FNotations; }

    std::string GetNodeName() const override;
    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    void SetText(const std::string& Text) override;
    TXmlDNode* CloneNode() const override;

protected:
    void XmlOpen(std::string& Out) const override;
    void XmlClose(std::string& Out) const override;
    bool XmlWritesChildren() const override;
    bool HasMembers() const override;

private:
    TXmlDNamedNodeMap* FEntities = nullptr;   // counted; nothing fills it
    TXmlDNamedNodeMap* FNotations = nullptr;  // counted; nothing fills it
};

class TXmlDElement : public TXmlDNode {
public:
    explicit TXmlDElement(std::string_view TagName);
    const std::string& TagName() const { return NodeName(); }
    void SetTagName(std::string_view Name);
    // The value of the attribute Name, or Default when there is none.
    std::string GetAttribute(std::string_view Name, std::string_view Default = {}) const;
    // Sets the attribute's value, adding the attribute at the end if missing.
    void SetAttribute(std::string_view Name, std::string Value);
    class TXmlDAttribute* GetAttributeNode(std::string_view Name) const;

    std::string GetNodeName() const override;
    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    // Replaces the children by one text node; attributes stay.
    void SetText(const std::string& Text) override;
    TXmlDNode* CloneNode() const override;

protected:
    void XmlOpen(std::string& Out) const override;
    void XmlClose(std::string& Out) const override;
    bool XmlWritesChildren() const override;
};

class TXmlDAttribute : public TXmlDNode {
public:
    explicit TXmlDAttribute(std::string_view Name);
    const std::string& AttrName() const { return NodeName(); }
    void SetAttrName(std::string_view Name);
    const std::string& Value() const { return FValue; }

    std::string GetNodeName() const override;
    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    void SetText(const std::string& Text) override;
    TXmlDNode* CloneNode() const override;

protected:
    void XmlOpen(std::string& Out) const override;

private:
    friend class TXmlDNode;  // unpacking moves values in
    friend class TXmlDElement;
    std::string FValue;  // unescaped
};

// Comment text, text and CDATA content.
class TXmlDCharacterData : public TXmlDNode {
public:
    const std::string& Data() const { return FData; }
    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    void SetText(const std::string& Text) override;

protected:
    TXmlDCharacterData(uint8_t Kind, std::string Data);

private:
    std::string FData;  // held unescaped
};

class TXmlDComment : public TXmlDCharacterData {
public:
    explicit TXmlDComment(std::string Data);
    std::string GetNodeName() const override;
    TXmlDNode* CloneNode() const override;

protected:
    void XmlOpen(std::string& Out) const override;
};

class TXmlDText : public TXmlDCharacterData {
public:
    explicit TXmlDText(std::string Data);
    std::string GetNodeName() const override;
    TXmlDNode* CloneNode() const override;

protected:
    // For the kinds built on text; does not name the node.
    TXmlDText(uint8_t Kind, std::string Data);
    void XmlOpen(std::string& Out) const override;
};

class TXmlDCDATASection : public TXmlDText {
public:
    explicit TXmlDCDATASection(std::string Data);
    std::string GetNodeName() const override;
    TXmlDNode* CloneNode() const override;

protected:
    void XmlOpen(std::string& Out) const override;
};

class TXmlDProcessingInstruction : public TXmlDNode {
public:
    TXmlDProcessingInstruction(std::string_view Target, std::string Data);
    const std::string& Target() const { return NodeName(); }
    void SetTarget(std::string_view Name);
    const std::string& Data() const { return FData; }

    std::string GetNodeName() const override;
    std::string GetNodeValue() const override;
    void SetNodeValue(const std::string& Value) override;
    std::string GetText() const override;
    void SetText(const std::string& Text) override;
    TXmlDNode* CloneNode() const override;

protected:
    void XmlOpen(std::string& Out) const override;

private:
    std::string FData;
};
