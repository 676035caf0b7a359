#pragma once
// The round trip the XML fuzz target holds every input to, open to tests so
// that a writer which breaks it is seen to be caught.

#include <string>

class TXmlDDocument;

enum class TRoundTrip {
    Ok,          // did not load, has names no writer can put back, or its output
                 // loads again and writes back the same
    TooLong,     // the output grew beyond a fixed factor of the input
    Unloadable,  // the output of a loaded document fails to load again
    Changed,     // the output, loaded again, writes back other text
};

// Writes a document as XML (the library's own writer, or one under test).
using TXmlWriter = std::string (*)(TXmlDDocument* Doc);
std::string WriteXml(TXmlDDocument* Doc);

TRoundTrip CheckRoundTrip(const std::string& Input, bool Preserve, TXmlWriter Write);
