// libFuzzer target: arbitrary bytes are loaded into a document, with and
// without kept whitespace, written back with GetXml, and the output loaded
// again over the same tree. Any input must end in a tree or in one of the
// library's exceptions; crashes, leaks and undefined behaviour are findings.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xml/XXmlDom.h"

namespace {

// Loads Data; returns whether it loaded without error. What was built
// before an error stays in the document, so its XML is written either way.
bool LoadInto(TXmlDDocument* Doc, const std::string& Data, std::string& Xml) {
    TMemoryStream stream(Data);
    bool ok = true;
    try {
        Doc->LoadFromStream(stream);
    } catch (const Exception&) {
        ok = false;
    }
    Xml = Doc->GetXml();
    Doc->GetText();
    return ok;
}

// Whether every name in the tree is made of letters, digits, "_", ".", ":",
// "-" and bytes from 128 up. A name of other bytes can be written so that it
// reads back as another construct ("<!--" for an element named "!--", which
// "< !-->" gives), so only such trees are held to reading back the same.
bool PlainNames(const TXmlDNode* Root) {
    auto plain = [](const std::string& Name) {
        for (unsigned char c : Name)
            if (!(c >= 128 || std::isalnum(c) || c == '_' || c == '.' || c == ':' || c == '-')) return false;
        return true;
    };
    for (const TXmlDNode* n = Root;;) {
        uint8_t kind = n->NodeType();
        if ((kind == ntElement || kind == ntProcessingInstruction || kind == ntDocumentType) && !plain(n->NodeName()))
            return false;
        if (TXmlDNamedNodeMap* attributes = n->Attributes())
            for (int32_t i = 0; i < attributes->Count(); ++i)
                if (!plain(attributes->Item(i)->NodeName())) return false;
        if (n->HasChildNodes()) {
            n = n->FirstChild();
            continue;
        }
        while (!n->NextSibling()) {
            if (n == Root) return true;
            n = n->ParentNode();
        }
        if (n == Root) return true;
        n = n->NextSibling();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    const std::string input(reinterpret_cast<const char*>(Data), Size);
    for (bool preserve : {false, true}) {
        TRef<TXmlDDocument> doc(new TXmlDDocument);
        doc->SetPreserveWhitespace(preserve);
        std::string xml, again;
        bool ok = LoadInto(doc.Get(), input, xml);
        // Output never grows beyond a fixed factor of the input: the
        // largest expansion is a quote that becomes "&quot;".
        if (xml.size() > 16 * Size + 64) std::abort();
        if (!ok) continue;
        if (LoadInto(doc.Get(), xml, again) && PlainNames(doc.Get())) {
            // A tree written and read back writes the same text again.
            std::string third;
            TRef<TXmlDDocument> check(new TXmlDDocument);
            check->SetPreserveWhitespace(preserve);
            if (LoadInto(check.Get(), again, third) && third != again) std::abort();
        }
    }
    return 0;
}
