// libFuzzer target: arbitrary bytes are loaded into a document, with and
// without kept whitespace, and written back with GetXml. A document that
// loaded must give an output that loads again, into a fresh document, and
// writes back the same text. Any input must end in a tree or in one of the
// library's exceptions; crashes, leaks and undefined behaviour are findings.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/xml_round_trip.h"
#include "xml/XXmlDom.h"

namespace {

// Loads Data; returns whether it loaded without error. What was built
// before an error stays in the document, so its XML is written either way.
bool LoadInto(TXmlDDocument* Doc, const std::string& Data, std::string& Xml, TXmlWriter Write) {
    TMemoryStream stream(Data);
    bool ok = true;
    try {
        Doc->LoadFromStream(stream);
    } catch (const Exception&) {
        ok = false;
    }
    Xml = Write(Doc);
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

std::string WriteXml(TXmlDDocument* Doc) { return Doc->GetXml(); }

TRoundTrip CheckRoundTrip(const std::string& Input, bool Preserve, TXmlWriter Write) {
    TRef<TXmlDDocument> doc(new TXmlDDocument);
    doc->SetPreserveWhitespace(Preserve);
    std::string xml, again;
    const bool ok = LoadInto(doc.Get(), Input, xml, Write);
    // Output never grows beyond a fixed factor of the input: the largest
    // expansion is a quote that becomes "&quot;".
    if (xml.size() > 16 * Input.size() + 64) return TRoundTrip::TooLong;
    if (!ok) return TRoundTrip::Ok;
    // The first output is what a save writes: it must load again without
    // error into a fresh document and write back the very same text. The
    // reader takes names that no writer can put back (see PlainNames); such
    // trees are held to nothing more than not crashing.
    if (!PlainNames(doc.Get())) return TRoundTrip::Ok;
    TRef<TXmlDDocument> check(new TXmlDDocument);
    check->SetPreserveWhitespace(Preserve);
    if (!LoadInto(check.Get(), xml, again, Write)) return TRoundTrip::Unloadable;
    if (again != xml) return TRoundTrip::Changed;
    return TRoundTrip::Ok;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    const std::string input(reinterpret_cast<const char*>(Data), Size);
    for (bool preserve : {false, true})
        if (CheckRoundTrip(input, preserve, WriteXml) != TRoundTrip::Ok) std::abort();
    return 0;
}
