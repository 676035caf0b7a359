/*
 * Unit tests for the XML node tree: they build trees of TXmlD* nodes held through TRef and check
 * node names and kinds, which parent kinds accept which child kinds, moving and removing children,
 * reference counts and node lifetime, attributes, text and value access, shallow cloning and
 * serialization by GetXml. Message turns a thrown Exception into its text, so a case table can
 * compare expected errors with "(no error)". ChildNames lists a node's children and also checks
 * each child's parent and sibling links against the child list. TProbeElement appends its tag name
 * to a shared log when it is destroyed, which shows exactly when and in what order the tree frees
 * nodes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/CodePage.h"
#include "xml/XXmlDom.h"

namespace {

// Runs Action and returns the message of any Exception it throws, or "(no error)" when it returns
// normally; exceptions of other types propagate and fail the test, so success and error texts can
// sit in one table column.
std::string Message(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

// An element that records its destruction.
class TProbeElement : public TXmlDElement {
public:
    // Log is held by reference and must outlive every probe; each test declares its vector before
    // the TRef that owns the tree, so the vector is destroyed after the probes.
    TProbeElement(std::string_view Name, std::vector<std::string>& Log) : TXmlDElement(Name), FLog(Log) {}
    // Records the tag name at destruction, so the log order is the order in which nodes are freed.
    ~TProbeElement() override { FLog.push_back(TagName()); }

private:
    std::vector<std::string>& FLog;
};

// Children of a node as "name,name,..." checked against the sibling links.
std::string ChildNames(TXmlDNode* Node) {
    // The first child must have a null PreviousSibling and the last a null NextSibling, so any
    // test using this also catches stale links at the ends after a move or removal.
    std::string out;
    TXmlDNodeList* list = Node->ChildNodes();
    for (int32_t i = 0; i < list->Count(); ++i) {
        TXmlDNode* c = list->Item(i);
        EXPECT_EQ(c->ParentNode(), Node);
        EXPECT_EQ(c->PreviousSibling(), i > 0 ? list->Item(i - 1) : nullptr);
        EXPECT_EQ(c->NextSibling(), i + 1 < list->Count() ? list->Item(i + 1) : nullptr);
        if (i) out += ",";
        out += c->NodeName();
    }
    return out;
}

// RefCount 1 shows that construction leaves the count at zero and the TRef takes the only
// reference; an empty document serializes to an empty string.
TEST(XmlDom, NewDocument) {
    TRef<TXmlDDocument> doc(new TXmlDDocument);
    EXPECT_EQ(doc->RefCount(), 1);
    EXPECT_FALSE(doc->HasChildNodes());
    EXPECT_EQ(doc->ChildNodes()->Count(), 0);
    EXPECT_EQ(doc->DocumentElement(), nullptr);
    EXPECT_EQ(doc->NodeName(), "#document");
    EXPECT_EQ(doc->NodeType(), ntDocument);
    EXPECT_FALSE(doc->PreserveWhitespace());
    EXPECT_EQ(doc->GetXml(), "");
}

// Text-like nodes and the document report fixed "#..." names whatever their content, while
// elements, attributes, processing instructions and document types report the name they were built
// with. NodeTypeName can also be called statically for a kind, as for ntNotation, which has no
// node here.
TEST(XmlDom, NamesOfEveryKind) {
    struct Case {
        TXmlDNode* node;
        uint8_t kind;
        const char* name;
        const char* typeName;
    };
    const Case cases[] = {
        {new TXmlDElement("e"), ntElement, "e", "element"},
        {new TXmlDAttribute("at"), ntAttribute, "at", "attribute"},
        {new TXmlDText("x"), ntText, "#text", "text"},
        {new TXmlDCDATASection("x"), ntCDATASection, "#cdata-section", "cdatasection"},
        {new TXmlDProcessingInstruction("pi", "d"), ntProcessingInstruction, "pi", "processinginstruction"},
        {new TXmlDComment("x"), ntComment, "#comment", "comment"},
        {new TXmlDDocument, ntDocument, "#document", "document"},
        {new TXmlDDocumentType("dt"), ntDocumentType, "dt", "documenttype"},
    };
    for (const auto& c : cases) {
        // Takes the only reference, so the node is destroyed at the end of this iteration.
        TRef<TXmlDNode> hold(c.node);
        EXPECT_EQ(c.node->NodeType(), c.kind);
        EXPECT_EQ(c.node->NodeName(), c.name);
        EXPECT_EQ(c.node->NodeTypeName(), c.typeName);
    }
    EXPECT_EQ(TXmlDNode::NodeTypeName(ntNotation), "notation");
}

// The prefix is everything before the first colon and the local name everything after it, so later
// colons stay in the local name ("a:b:c" gives "a" and "b:c"), and a name without a colon has an
// empty prefix.
TEST(XmlDom, PrefixAndLocalName) {
    struct Case {
        const char* name;
        const char* prefix;
        const char* local;
    };
    const Case cases[] = {{"a:b:c", "a", "b:c"}, {":x", "", "x"}, {"x:", "x", ""}, {"plain", "", "plain"}};
    for (const auto& c : cases) {
        TRef<TXmlDElement> e(new TXmlDElement(c.name));
        EXPECT_EQ(e->Prefix(), c.prefix) << c.name;
        EXPECT_EQ(e->LocalName(), c.local) << c.name;
    }
    TRef<TXmlDElement> e(new TXmlDElement("a:b"));
    // Renaming recomputes prefix and local name from the new name instead of keeping the old
    // prefix.
    e->SetTagName("c");
    EXPECT_EQ(e->NodeName(), "c");
    EXPECT_EQ(e->Prefix(), "");
    EXPECT_EQ(e->LocalName(), "c");
}

// Elements accept elements, text, CDATA, PIs and comments; the document accepts element, PI,
// comment and doctype; the doctype cases shown accept element, attribute and even document. Text,
// attribute, CDATA, PI and comment parents refuse any child with a message that names only the
// parent.
TEST(XmlDom, ContainmentRules) {
    using Make = std::function<TXmlDNode*()>;
    const Make element = [] { return new TXmlDElement("e"); };
    const Make attribute = [] { return new TXmlDAttribute("at"); };
    const Make text = [] { return new TXmlDText("t"); };
    const Make cdata = [] { return new TXmlDCDATASection("c"); };
    const Make pi = [] { return new TXmlDProcessingInstruction("p", ""); };
    const Make comment = [] { return new TXmlDComment("c"); };
    const Make document = [] { return new TXmlDDocument; };
    const Make doctype = [] { return new TXmlDDocumentType("d"); };
    const std::string ok = "(no error)";
    // Message for a parent that takes children but not this kind; both kinds are named by
    // NodeTypeName.
    const auto refused = [](const char* parent, const char* child) {
        return std::string("XML: узел \""_cp) + parent + std::string("\" не может содержать подузел \""_cp) + child +
               "\"";
    };
    // Message for a parent kind that takes no children at all.
    const auto childless = [](const char* parent) {
        return std::string("XML: узел \""_cp) + parent + std::string("\" не может содержать подузлы"_cp);
    };
    struct Case {
        Make parent, child;
        std::string message;
    };
    const Case cases[] = {
        {element, element, ok},
        {element, text, ok},
        {element, cdata, ok},
        {element, pi, ok},
        {element, comment, ok},
        {element, attribute, refused("element", "attribute")},
        {element, doctype, refused("element", "documenttype")},
        {element, document, refused("element", "document")},
        {document, element, ok},
        {document, pi, ok},
        {document, comment, ok},
        {document, doctype, ok},
        {document, text, refused("document", "text")},
        {document, cdata, refused("document", "cdatasection")},
        {document, attribute, refused("document", "attribute")},
        {doctype, element, ok},
        {doctype, attribute, ok},
        {doctype, document, ok},
        {text, text, childless("text")},
        {attribute, text, childless("attribute")},
        {cdata, element, childless("cdatasection")},
        {pi, text, childless("processinginstruction")},
        {comment, comment, childless("comment")},
    };
    for (const auto& c : cases) {
        TRef<TXmlDNode> parent(c.parent());
        TRef<TXmlDNode> child(c.child());
        EXPECT_EQ(Message([&] { parent->AppendChild(child.Get()); }), c.message)
            << parent->NodeTypeName() << " <- " << child->NodeTypeName();
        // A refused append must leave both nodes as they were: no child added and the child's
        // count still the local TRef's 1; an accepted one adds the parent's reference, giving 2.
        EXPECT_EQ(parent->ChildNodes()->Count(), c.message == ok ? 1 : 0);
        EXPECT_EQ(child->RefCount(), c.message == ok ? 2 : 1);
    }
}

TEST(XmlDom, MovingChildren) {
    TRef<TXmlDElement> p(new TXmlDElement("p"));
    TRef<TXmlDElement> q(new TXmlDElement("q"));
    auto* a = new TXmlDElement("a");
    p->AppendChild(a);
    p->AppendChild(new TXmlDElement("b"));
    p->AppendChild(new TXmlDElement("c"));
    // AppendChild returns the index the node ends up at, counted after it has left its old place.
    EXPECT_EQ(p->AppendChild(a), 2);  // already the first: now the third
    EXPECT_EQ(ChildNames(p.Get()), "b,c,a");
    // InsertChild's index also counts positions after a is taken out: from b,c,a, index 0 puts it
    // in front.
    EXPECT_EQ(p->InsertChild(a, 0), 0);
    EXPECT_EQ(ChildNames(p.Get()), "a,b,c");
    // From a,b,c, a leaves first giving b,c, so index 1 puts it between b and c.
    EXPECT_EQ(p->InsertChild(a, 1), 1);
    EXPECT_EQ(ChildNames(p.Get()), "b,a,c");

    q->AppendChild(a);  // moves: the old parent loses it
    EXPECT_EQ(ChildNames(p.Get()), "b,c");
    EXPECT_EQ(ChildNames(q.Get()), "a");
    // The count stays 1 because p's reference passes to q; a has no TRef of its own.
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(p->FirstChild()->NodeName(), "b");
    EXPECT_EQ(p->LastChild()->NodeName(), "c");

    // RemoveChild returns the index the node had: c was at 1.
    EXPECT_EQ(p->RemoveChild(p->LastChild()), 1);
    EXPECT_EQ(ChildNames(p.Get()), "b");
    // a now belongs to q, so p cannot remove it.
    EXPECT_EQ(Message([&] { p->RemoveChild(a); }), "XML: Не найден подузел для удаления"_cp);
    // Inserting straight into a list a node that already has a parent is refused, whereas
    // AppendChild detaches it first; q still holds a afterwards.
    EXPECT_EQ(Message([&] { p->ChildNodes()->Insert(a, -1); }), "XML: Нельзя добавлять узел в два списка"_cp);
    EXPECT_EQ(ChildNames(q.Get()), "a");
}

TEST(XmlDom, FailedInsertLeavesTheChildWhereItWas) {
    std::vector<std::string> log;
    TRef<TXmlDElement> p(new TXmlDElement("p"));
    TRef<TXmlDElement> q(new TXmlDElement("q"));
    p->AppendChild(new TProbeElement("a", log));
    p->AppendChild(new TXmlDElement("b"));
    TXmlDNode* a = p->FirstChild();
    // Beyond the end once a has left p: refused before anything moves.
    EXPECT_THROW(p->InsertChild(a, 2), EListError);
    // q is empty, so 1 is past its end; -2 is refused as well.
    EXPECT_THROW(q->InsertChild(a, 1), EListError);
    EXPECT_THROW(q->InsertChild(a, -2), EListError);
    // An empty log shows a was not released, which would happen if it left p, its only holder,
    // before the index was checked.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ChildNames(p.Get()), "a,b");
}

TEST(XmlDom, NodeInsideItselfIsRefused) {
    const std::string message = std::string("XML: Нельзя добавлять узел в самого себя или в свой подузел"_cp);
    TRef<TXmlDElement> a(new TXmlDElement("a"));
    auto* b = new TXmlDElement("b");
    a->AppendChild(b);
    auto* c = new TXmlDElement("c");
    b->AppendChild(c);
    // The same message covers appending a node to itself, to its grandchild, or a parent to its
    // child, whether through AppendChild, the child list's Insert or the attribute map's Insert.
    EXPECT_EQ(Message([&] { a->AppendChild(a.Get()); }), message);
    EXPECT_EQ(Message([&] { c->AppendChild(a.Get()); }), message);
    EXPECT_EQ(Message([&] { c->AppendChild(b); }), message);
    EXPECT_EQ(Message([&] { c->ChildNodes()->Insert(a.Get(), -1); }), message);
    EXPECT_EQ(Message([&] { b->Attributes()->Insert(a.Get(), -1); }), message);
    // Every refusal left the tree unchanged.
    EXPECT_EQ(ChildNames(a.Get()), "b");
    EXPECT_EQ(ChildNames(b), "c");
    a->AppendChild(c);  // a descendant may move up
    EXPECT_EQ(ChildNames(a.Get()), "b,c");
}

TEST(XmlDom, RemovedChildLivesWhileHeld) {
    std::vector<std::string> log;
    TRef<TXmlDElement> root(new TXmlDElement("root"));
    auto* a = new TProbeElement("a", log);
    a->AppendChild(new TProbeElement("a1", log));
    a->AppendChild(new TProbeElement("a2", log));
    root->AppendChild(a);
    root->AppendChild(new TProbeElement("b", log));
    root->AppendChild(new TProbeElement("c", log));

    root->RemoveChild(a);  // nobody else holds it: the whole subtree goes
    // Three entries, a, a1 and a2, with the parent logged before its children.
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "a");

    // A TRef on b keeps it alive after removal, so the log stays at three.
    TRef<TXmlDNode> held(root->FirstChild());
    root->RemoveChild(held.Get());
    EXPECT_EQ(log.size(), 3u);
    // Removal clears the removed node's parent and sibling links and the new first child's
    // previous-sibling link.
    EXPECT_EQ(held->ParentNode(), nullptr);
    EXPECT_EQ(held->NextSibling(), nullptr);
    EXPECT_EQ(root->FirstChild()->PreviousSibling(), nullptr);
    // The tree's reference was dropped on removal, leaving only held's.
    EXPECT_EQ(held->RefCount(), 1);
    // Releasing the last reference destroys b at once.
    held.Clear();
    EXPECT_EQ(log.back(), "b");

    // Clearing releases the remaining child c.
    root->ClearChildNodes();
    EXPECT_EQ(log.back(), "c");
    EXPECT_FALSE(root->HasChildNodes());
}

TEST(XmlDom, ListsOutliveTheirNodeEmpty) {
    // A list held beyond its node's life keeps no member pointing at the
    // destroyed parent and takes no new members.
    std::vector<std::string> log;
    auto* e = new TXmlDElement("e");
    TRef<TXmlDElement> hold(e);
    e->AppendChild(new TProbeElement("child", log));
    // The list is held separately from its element.
    TRef<TXmlDNodeList> children(e->ChildNodes());
    // Dropping the element's last reference destroys it and its child although the list survives,
    // so a held list does not keep its node alive.
    hold.Clear();
    EXPECT_EQ(log, std::vector<std::string>{"child"});
    // The list is emptied and its Owner cleared.
    EXPECT_EQ(children->Count(), 0);
    EXPECT_EQ(children->Owner(), nullptr);
    TRef<TXmlDText> t(new TXmlDText("x"));
    // The insert into the orphaned list is refused and leaves t without a parent.
    EXPECT_EQ(Message([&] { children->Insert(t.Get(), -1); }),
              "XML: Нельзя добавлять узел в список удаленного узла"_cp);
    EXPECT_EQ(t->ParentNode(), nullptr);
}

TEST(XmlDom, Attributes) {
    TRef<TXmlDElement> e(new TXmlDElement("e"));
    e->SetAttribute("b", "1");
    e->SetAttribute("a", "");
    e->SetAttribute("b", "2");  // replaced in place
    EXPECT_EQ(e->GetAttribute("b", "d"), "2");
    EXPECT_EQ(e->GetAttribute("a", "d"), "");
    // Lookup is case-sensitive: "A" finds nothing and the default comes back; with no default
    // given the result is empty.
    EXPECT_EQ(e->GetAttribute("A", "d"), "d");
    EXPECT_EQ(e->GetAttribute("missing"), "");
    // Attributes are not children.
    EXPECT_EQ(ChildNames(e.Get()), "");
    TXmlDNamedNodeMap* attrs = e->Attributes();
    ASSERT_EQ(attrs->Count(), 2);
    // b keeps its first position after its value is replaced, and an attribute's parent is its
    // element.
    EXPECT_EQ(attrs->Item(0)->NodeName(), "b");
    EXPECT_EQ(attrs->Item(0)->ParentNode(), e.Get());
    // index starts at an unrelated 7 to show FindNamedItem writes it in both cases: the found
    // position, or -1 when absent.
    int32_t index = 7;
    EXPECT_EQ(attrs->FindNamedItem("a", index), attrs->Item(1));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(attrs->FindNamedItem("c", index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(e->GetAttributeNode("b")->Value(), "2");
    // Indices outside 0..Count-1 throw EListError on read and on delete.
    EXPECT_THROW(attrs->Item(2), EListError);
    EXPECT_THROW(attrs->Delete(-1), EListError);
}

TEST(XmlDom, ValuesAndTexts) {
    TRef<TXmlDElement> e(new TXmlDElement("e"));
    auto* a = new TXmlDElement("a");
    a->AppendChild(new TXmlDText("a"));
    e->AppendChild(a);
    auto* c = new TXmlDElement("c");
    c->AppendChild(new TXmlDCDATASection("c"));
    e->AppendChild(c);
    e->AppendChild(new TXmlDComment("x"));
    e->AppendChild(new TXmlDProcessingInstruction("p", "y"));
    e->AppendChild(new TXmlDText("d"));
    // GetText joins the text and CDATA of all descendants in document order, skipping comments and
    // PIs ("a" + "c" + "d"); an element's node value is empty.
    EXPECT_EQ(e->GetText(), "acd");
    EXPECT_EQ(e->GetNodeValue(), "");

    TRef<TXmlDDocument> doc(new TXmlDDocument);
    doc->AppendChild(e.Get());
    // The document's text is the text of its subtree.
    EXPECT_EQ(doc->GetText(), "acd");

    e->SetAttribute("k", "v");
    // SetText replaces all children with one text node holding the string as is, and leaves
    // attributes alone.
    e->SetText("new <text>");
    EXPECT_EQ(ChildNames(e.Get()), "#text");
    EXPECT_EQ(e->GetText(), "new <text>");
    EXPECT_EQ(e->GetAttribute("k"), "v");

    TRef<TXmlDAttribute> at(new TXmlDAttribute("at"));
    // For attributes, comments and PIs, text and node value are the same string, and a PI's text
    // is its Data.
    at->SetText("t");
    EXPECT_EQ(at->GetNodeValue(), "t");
    TRef<TXmlDComment> cm(new TXmlDComment("x"));
    cm->SetNodeValue("y");
    EXPECT_EQ(cm->GetText(), "y");
    TRef<TXmlDProcessingInstruction> pi(new TXmlDProcessingInstruction("t", "d"));
    pi->SetText("e");
    EXPECT_EQ(pi->Data(), "e");

    TRef<TXmlDDocumentType> dt(new TXmlDDocumentType("dt"));
    const std::string value = std::string("XML: Нельзя изменять значение узла \""_cp);
    const std::string text = std::string("XML: Нельзя изменять текст узла \""_cp);
    // Document and doctype refuse both setters; an element refuses SetNodeValue but accepts
    // SetText.
    EXPECT_EQ(Message([&] { doc->SetNodeValue("x"); }), value + "document\"");
    EXPECT_EQ(Message([&] { dt->SetNodeValue("x"); }), value + "documenttype\"");
    EXPECT_EQ(Message([&] { e->SetNodeValue("x"); }), value + "element\"");
    EXPECT_EQ(Message([&] { doc->SetText("x"); }), text + "document\"");
    EXPECT_EQ(Message([&] { dt->SetText("x"); }), text + "documenttype\"");
    // A doctype with no children reads as empty text.
    EXPECT_EQ(dt->GetText(), "");
    // The refused setters left the document's children untouched.
    EXPECT_EQ(ChildNames(doc.Get()), "e");
}

TEST(XmlDom, CloneNodeIsShallow) {
    TRef<TXmlDElement> e(new TXmlDElement("e"));
    e->SetAttribute("k", "v");
    e->AppendChild(new TXmlDText("t"));
    TRef<TXmlDDocument> doc(new TXmlDDocument);
    doc->AppendChild(e.Get());

    TXmlDNode* clone = e->CloneNode();
    // A clone comes back with a zero count, so the caller must take a reference, as hold does
    // next.
    EXPECT_EQ(clone->RefCount(), 0);
    TRef<TXmlDNode> hold(clone);
    EXPECT_EQ(clone->NodeName(), "e");
    EXPECT_EQ(clone->ParentNode(), nullptr);
    // The clone is shallow: no children, no attributes and no parent.
    EXPECT_FALSE(clone->HasChildNodes());
    EXPECT_EQ(clone->Attributes()->Count(), 0);

    doc->SetPreserveWhitespace(true);
    TRef<TXmlDNode> docClone(doc->CloneNode());
    // A document clone keeps the PreserveWhitespace flag.
    EXPECT_TRUE(static_cast<TXmlDDocument*>(docClone.Get())->PreserveWhitespace());
    TRef<TXmlDNode> attrClone(e->GetAttributeNode("k")->CloneNode());
    EXPECT_EQ(attrClone->GetNodeValue(), "v");
    // The temporary TRef keeps the original alive during CloneNode and frees it at the end of the
    // statement; CDATA and PI clones keep their kind and content.
    TRef<TXmlDNode> cdata(TRef<TXmlDNode>(new TXmlDCDATASection("c"))->CloneNode());
    EXPECT_EQ(cdata->NodeName(), "#cdata-section");
    TRef<TXmlDNode> pi(TRef<TXmlDNode>(new TXmlDProcessingInstruction("t", "d"))->CloneNode());
    EXPECT_EQ(pi->GetXml(), "<?t d?>");
}

TEST(XmlDom, GetXmlOfEveryKind) {
    TRef<TXmlDElement> empty(new TXmlDElement("a"));
    // An element with no children uses the self-closing form.
    EXPECT_EQ(empty->GetXml(), "<a/>");
    TRef<TXmlDElement> e(new TXmlDElement("a"));
    e->SetAttribute("x", "1 < 2 & \"3\" 'q'");
    e->SetAttribute("y", "");
    // Attribute values escape <, &, double and single quotes; attributes appear in insertion
    // order, and an empty value is written as "".
    EXPECT_EQ(e->GetXml(), "<a x=\"1 &lt; 2 &amp; &quot;3&quot; &apos;q&apos;\" y=\"\"/>");
    e->AppendChild(new TXmlDText("<"));
    e->AppendChild(new TXmlDCDATASection("<&>"));
    e->AppendChild(new TXmlDComment(" c&d "));
    e->AppendChild(new TXmlDProcessingInstruction("t", "d&"));
    auto* inner = new TXmlDElement("b");
    inner->AppendChild(new TXmlDText("x"));
    e->AppendChild(inner);
    // Text escapes <, while CDATA, comment and PI content are written exactly as given.
    EXPECT_EQ(e->GetXml(),
              "<a x=\"1 &lt; 2 &amp; &quot;3&quot; &apos;q&apos;\" y=\"\">&lt;<![CDATA[<&>]]><!-- c&d --><?t "
              "d&?><b>x</b></a>");
    EXPECT_EQ(e->GetAttributeNode("y")->GetXml(), "y=\"\"");

    TRef<TXmlDDocumentType> dt(new TXmlDDocumentType("html"));
    // A doctype always writes the brackets, empty or holding its children's XML.
    EXPECT_EQ(dt->GetXml(), "<!DOCTYPE html []>");
    dt->AppendChild(new TXmlDElement("x"));
    EXPECT_EQ(dt->GetXml(), "<!DOCTYPE html [<x/>]>");

    TRef<TXmlDDocument> doc(new TXmlDDocument);
    doc->AppendChild(new TXmlDProcessingInstruction("xml", "version=\"1.0\""));
    doc->AppendChild(dt.Get());
    doc->AppendChild(new TXmlDElement("r"));
    // The document writes its children with no separators, and DocumentElement is the element
    // child, not the first child.
    EXPECT_EQ(doc->GetXml(), "<?xml version=\"1.0\"?><!DOCTYPE html [<x/>]><r/>");
    EXPECT_EQ(doc->DocumentElement()->TagName(), "r");
}

TEST(XmlDom, DeepTreeWithoutRecursion) {
    // Deep enough that one stack frame per level would overflow the stack.
    constexpr int kDepth = 300000;
    std::vector<std::string> log;
    TRef<TXmlDDocument> doc(new TXmlDDocument);
    // tail walks down, so each new element goes under the previous one.
    TXmlDNode* tail = doc.Get();
    for (int i = 0; i < kDepth; ++i) {
        auto* e = new TXmlDElement("e");
        tail->AppendChild(e);
        tail = e;
    }
    tail->AppendChild(new TXmlDText("deep"));
    tail->AppendChild(new TProbeElement("last", log));
    EXPECT_EQ(doc->GetText(), "deep");
    std::string xml = doc->GetXml();
    // Each level adds "<e>" and "</e>", 7 bytes; the innermost adds "deep" (4) and "<last/>" (7).
    EXPECT_EQ(xml.size(), kDepth * 7u + 4 + 7);
    // The innermost "<e>" starts after kDepth-1 outer ones of 3 bytes each, at offset 3*kDepth-3.
    EXPECT_EQ(xml.substr(kDepth * 3 - 3, 18), "<e>deep<last/></e>");
    doc.Clear();
    // Releasing the document frees the whole chain, destroying the probe at the bottom once.
    EXPECT_EQ(log, std::vector<std::string>{"last"});
}

}  // namespace

TEST(XmlDom, OnlyAnAttributeIsReadAsOne) {
    // The attribute map takes any node; one of another kind under an
    // attribute's name is never read as that attribute.
    TRef<TXmlDElement> e(new TXmlDElement("e"));
    auto* impostor = new TXmlDElement("flag");
    // A node of another kind placed directly in the attribute map.
    e->Attributes()->Insert(impostor, -1);
    EXPECT_EQ(e->GetAttributeNode("flag"), nullptr);
    EXPECT_EQ(e->GetAttribute("flag", "none"), "none");
    // SetAttribute adds a real attribute beside the impostor instead of replacing it, so the map
    // holds two entries named flag.
    e->SetAttribute("flag", "main");
    EXPECT_EQ(e->GetAttribute("flag", "none"), "main");
    EXPECT_EQ(e->Attributes()->Count(), 2);
}
