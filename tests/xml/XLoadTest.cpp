/*
 * Loads XML text into TXmlDDocument through LoadFromStream or LoadFromFile and compares the
 * document's GetXml output, or its nodes, with expected values. The Load helper turns both a
 * successful load and a thrown Exception into one comparable string, so error cases also check the
 * partial tree kept after the failure. The cases cover whitespace with and without preservation,
 * entity and duplicate-attribute handling, closing of unclosed elements, error messages, reloading
 * over an existing document, attributes read before and after Attributes() is called, loading from
 * a file, million-level nesting and thousands of attributes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/CodePage.h"
#include "xml/XXmlDom.h"

namespace {

// Loads Input into a fresh document; returns the document's XML or the
// error's message as "ERROR message", then the XML of what was built.
std::string Load(const std::string& Input, bool Preserve = false) {
    // A new document for each call, so nothing from an earlier load can appear in the result.
    TRef<TXmlDDocument> doc(new TXmlDDocument);
    doc->SetPreserveWhitespace(Preserve);
    TMemoryStream stream(Input);
    try {
        doc->LoadFromStream(stream);
    } catch (const Exception& e) {
        // GetXml is still called after the failure to show what was built before it; a tree with
        // nothing built gives a result ending in "| ".
        return "ERROR " + e.Message() + " | " + doc->GetXml();
    }
    return doc->GetXml();
}

// Whitespace-only text between tags ("\r\n  ", "\n\t") is dropped unless whitespace is preserved,
// yet a single space is kept in both modes; text holding other characters, CDATA and everything
// around the root are handled the same in both modes.
TEST(XmlLoad, WhitespaceRules) {
    struct Case {
        std::string input;
        std::string xml;
        std::string preserved;
    };
    const Case cases[] = {
        {"<a>\r\n  <b/>\r\n</a>", "<a><b/></a>", "<a>\r\n  <b/>\r\n</a>"},
        {"<a>\n\t<b/>\n</a>", "<a><b/></a>", "<a>\n\t<b/>\n</a>"},
        {"<a> <b/> </a>", "<a> <b/> </a>", "<a> <b/> </a>"},
        {"<a>\r\nx\r\n</a>", "<a>\r\nx\r\n</a>", "<a>\r\nx\r\n</a>"},
        {"  <?xml version='1.0'?>\r\n\r\n<a/>\r\n", "<?xml version='1.0'?><a/>", "<?xml version='1.0'?><a/>"},
        {"<a><![CDATA[\r\n]]></a>", "<a><![CDATA[\r\n]]></a>", "<a><![CDATA[\r\n]]></a>"},
    };
    // Each case is loaded twice, first with the default setting and then with preservation on.
    for (const auto& c : cases) {
        EXPECT_EQ(Load(c.input), c.xml) << c.input;
        EXPECT_EQ(Load(c.input, true), c.preserved) << c.input;
    }
}

// Expectations: only predefined entities stay as references, so "&#65;" and "&unknown;" come back
// as literal text written with "&amp;"; a repeated attribute keeps its first place and its last
// value; the DOCTYPE's internal subset is not written out; elements left open at the end are
// closed; several top-level elements load without error.
TEST(XmlLoad, TokensBecomeNodes) {
    struct Case {
        std::string input;
        std::string xml;
    };
    const Case cases[] = {
        {"<a>&lt;&amp;&#65;&unknown;</a>", "<a>&lt;&amp;&amp;#65;&amp;unknown;</a>"},
        {"<a x='&quot;&apos;' y=\"&lt;\" x='2'/>", "<a x=\"2\" y=\"&lt;\"/>"},
        {"<!DOCTYPE r [<!ENTITY e 'v'>]><!--c--><r><?p  d ?><!-- &amp; --></r>",
         "<!DOCTYPE r []><!--c--><r><?p d ?><!-- &amp; --></r>"},
        {"<a><b>", "<a><b/></a>"},
        {"<a/><b/>", "<a/><b/>"},
        {"<a>text", "<a>text</a>"},
        {std::string("<корень атрибут='значение'>текст</корень>"_cp),
         std::string("<корень атрибут=\"значение\">текст</корень>"_cp)},
    };
    for (const auto& c : cases) EXPECT_EQ(Load(c.input), c.xml) << c.input;
}

// Each failing load gives its message and the tree as far as it got: the mismatched close tag
// leaves "<a><b/></a>", and the attribute with no "=" leaves b with only x.
TEST(XmlLoad, ErrorsKeepThePartialTree) {
    // Message prefixes are converted to the code page by _cp, as the messages thrown by the
    // library are.
    const std::string construct = std::string("XML: неправильная конструкция в XML-документе"_cp);
    const std::string reader = std::string("Ошибка в XML-документе: "_cp);
    struct Case {
        std::string input;
        std::string result;
    };
    const Case cases[] = {
        {"<![CDATA[x]]><a/>", "ERROR " + construct + " | "},
        {"<a/><![CDATA[x]]>", "ERROR " + construct + " | <a/>"},
        {"<a><b></c></a>", "ERROR " + reader +
                               std::string("несоответствие имени закрывающего тэга имени открывающему"_cp) +
                               " | <a><b/></a>"},
        {"<a><b x='1' y></b></a>",
         "ERROR " + reader + std::string("ожидается \"=\" для атрибута элемента"_cp) + " | <a><b x=\"1\"/></a>"},
        {"<a><!DOCTYPE d></a>",
         "ERROR " + std::string("XML: узел \"element\" не может содержать подузел \"documenttype\""_cp) + " | <a/>"},
        {"x", "ERROR " + reader + std::string("текст вне элемента"_cp) + " | "},
    };
    for (const auto& c : cases) EXPECT_EQ(Load(c.input), c.result) << c.input;
}

// Loading starts at the stream's current position, so Seek(4) skips "junk".
TEST(XmlLoad, DeclarationAndRootElement) {
    TRef<TXmlDDocument> doc(new TXmlDDocument);
    TMemoryStream stream("junk<?xml version=\"1.0\"?>\r\n\r\n<!--c--><root a='1'><x/></root><second/>");
    stream.Seek(4);  // from the stream's position on
    doc->LoadFromStream(stream);
    // Four children: the declaration, the comment, root and second; the blank lines after the
    // declaration become no node.
    ASSERT_EQ(doc->ChildNodes()->Count(), 4);
    auto* pi = static_cast<TXmlDProcessingInstruction*>(doc->FirstChild());
    EXPECT_EQ(pi->NodeType(), ntProcessingInstruction);
    EXPECT_EQ(pi->Target(), "xml");
    EXPECT_EQ(pi->Data(), "version=\"1.0\"");
    ASSERT_NE(doc->DocumentElement(), nullptr);
    // DocumentElement is the first element, root, although second follows it.
    EXPECT_EQ(doc->DocumentElement()->TagName(), "root");
    EXPECT_EQ(doc->DocumentElement()->GetAttribute("a"), "1");

    // A second load starts from an empty document.
    TMemoryStream other("<other/>");
    // The earlier tree is replaced, not added to.
    doc->LoadFromStream(other);
    EXPECT_EQ(doc->GetXml(), "<other/>");
}

// Pass 1 calls Attributes() on both elements before any other access, pass 0 does not; every
// expectation below is shared by both passes.
TEST(XmlLoad, LoadedAttributesActAsNodes) {
    // Whether an element's loaded attributes have become nodes yet must not
    // show: reading, writing and changing them give the same either way.
    const std::string input = "<r><a x='1' y='&lt;' x='2'/><a x='1' y='&lt;' x='2'/></r>";
    for (int asNodes = 0; asNodes < 2; ++asNodes) {
        TRef<TXmlDDocument> doc(new TXmlDDocument);
        TMemoryStream stream(input);
        doc->LoadFromStream(stream);
        auto* a = static_cast<TXmlDElement*>(doc->DocumentElement()->FirstChild());
        auto* b = static_cast<TXmlDElement*>(a->NextSibling());
        if (asNodes) {
            a->Attributes();
            b->Attributes();
        }
        // x is "2" by the first-place, last-value rule, y is unescaped to "<", and the missing z
        // yields the given default.
        EXPECT_EQ(a->GetAttribute("x"), "2");
        EXPECT_EQ(a->GetAttribute("y"), "<");
        EXPECT_EQ(a->GetAttribute("z", "d"), "d");
        EXPECT_EQ(doc->GetXml(), "<r><a x=\"2\" y=\"&lt;\"/><a x=\"2\" y=\"&lt;\"/></r>");
        // Changing y keeps its place; the new n goes at the end.
        a->SetAttribute("y", "3");
        a->SetAttribute("n", "4");
        b->ClearAttributes();
        EXPECT_EQ(doc->GetXml(), "<r><a x=\"2\" y=\"3\" n=\"4\"/><a/></r>");
        TXmlDNamedNodeMap* attrs = a->Attributes();
        // x, y and n, in that order.
        ASSERT_EQ(attrs->Count(), 3);
        EXPECT_EQ(attrs->Item(0)->NodeName(), "x");
        EXPECT_EQ(attrs->Item(0)->ParentNode(), a);
        EXPECT_EQ(attrs->Item(1)->NextSibling(), attrs->Item(2));
        EXPECT_EQ(a->GetAttributeNode("x"), attrs->Item(0));
        EXPECT_EQ(a->GetAttributeNode("x")->Value(), "2");
        // Deleting from the map removes the attribute from the element itself, as the next line
        // shows.
        attrs->Delete(0);
        EXPECT_EQ(a->GetAttribute("x", "gone"), "gone");
        EXPECT_EQ(b->Attributes()->Count(), 0);
    }
}

TEST(XmlLoad, FromFile) {
    TRef<TXmlDDocument> doc(new TXmlDDocument);
    // KESTRUN_TEST_DATA is prefixed to the file's path.
    doc->LoadFromFile(KESTRUN_TEST_DATA "/data/project.xml");
    TXmlDElement* project = doc->DocumentElement();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetAttribute("title"), "Проект & ко"_cp);
    // The expected result is "", not the default "none", so the file's element carries author with
    // an empty value.
    EXPECT_EQ(project->GetAttribute("author", "none"), "");
    TXmlDNodeList* files = project->ChildNodes();
    // Three children only: whitespace between the file elements is not loaded as nodes.
    ASSERT_EQ(files->Count(), 3);
    auto* first = static_cast<TXmlDElement*>(files->Item(0));
    EXPECT_EQ(first->NodeName(), "file");
    EXPECT_EQ(first->GetAttribute("name"), "новый.pua"_cp);
    EXPECT_EQ(static_cast<TXmlDElement*>(files->Item(1))->GetAttribute("name"), "lib\\модуль.pua"_cp);
    EXPECT_EQ(files->Item(2)->GetText(), "текст <1>"_cp);

    // A file that cannot be opened leaves the document as it was; its name
    // is shown in the code page.
    const std::string missing = KESTRUN_TEST_DATA "/data/нет.xml";
    // Both a missing file and a directory must throw EStreamError with the name converted from
    // UTF-8 into the code page; the pointer check shows the loaded tree is kept.
    for (const std::string& name : {missing, std::string(KESTRUN_TEST_DATA "/data")}) {
        try {
            doc->LoadFromFile(name);
            FAIL() << name;
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), std::string("Не удается открыть файл \""_cp) + codepage::FromUtf8(name) + "\".");
        }
        EXPECT_EQ(doc->DocumentElement(), project);
    }
}

// A million nested elements; loading, GetText and GetXml must all cope with this depth.
TEST(XmlLoad, MillionLevelsDeep) {
    constexpr std::size_t kDepth = 1000000;
    std::string input;
    // Three bytes per "<e>" and four per "</e>", plus four for "deep": 7 * kDepth + 4.
    input.reserve(kDepth * 7 + 4);
    for (std::size_t i = 0; i < kDepth; ++i) input += "<e>";
    input += "deep";
    for (std::size_t i = 0; i < kDepth; ++i) input += "</e>";

    TRef<TXmlDDocument> doc(new TXmlDDocument);
    TMemoryStream stream(input);
    doc->LoadFromStream(stream);
    std::size_t depth = 0;
    // Follows FirstChild down through elements and counts the levels; the text node "deep" ends
    // the walk.
    for (TXmlDNode* n = doc->DocumentElement(); n && n->NodeType() == ntElement; n = n->FirstChild()) ++depth;
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(doc->GetText(), "deep");
    EXPECT_EQ(doc->GetXml(), input);

    // Left open at the end of the input, loaded over the deep tree.
    TMemoryStream half(input.substr(0, kDepth * 3));
    doc->LoadFromStream(half);
    // kDepth - 1 opening tags (3 bytes each), "<e/>" (4) and kDepth - 1 closing tags (4 each) give
    // 7 * kDepth - 3.
    EXPECT_EQ(doc->GetXml().size(), kDepth * 7 - 3);  // the innermost one is written "<e/>"
}

// Each seventh attribute (n0, n7, n14, ...) is given again with a negated value, so n7 stays in
// eighth place with the value "-7"; n0's repeat is also "0", since -0 prints as "0".
TEST(XmlLoad, ManyAttributesOnOneElement) {
    // Past a few attributes loading looks names up through an index; the
    // result must be that of the plain rule: first place, last value.
    std::string input = "<a";
    std::string expected = "<a";
    for (int i = 0; i < 5000; ++i) {
        input += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
        expected += " n" + std::to_string(i) + "=\"" + std::to_string(i % 7 == 0 ? -i : i) + "\"";
    }
    for (int i = 0; i < 5000; i += 7) input += " n" + std::to_string(i) + "='" + std::to_string(-i) + "'";
    // b has only two attributes, so the same rule is also checked on a small element.
    input += "><b x='1' x='2'/></a>";
    expected += "><b x=\"2\"/></a>";
    EXPECT_EQ(Load(input), expected);
}

}  // namespace
