#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/xml_round_trip.h"
#include "xml/XXmlDom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size);

namespace {

TEST(FuzzReplay, XmlLoadCorpus) {
    // Sorted, so a failure names the same file on every run.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(KESTRUN_FUZZ_CORPUS "/xml_load"))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0);
    }
}

}  // namespace

namespace {

// A writer that forgot to escape text: its output no longer reads back.
std::string WriterWithoutEscapes(TXmlDDocument* Doc) {
    std::string xml = WriteXml(Doc);
    for (std::size_t at; (at = xml.find("&lt;")) != std::string::npos;) xml.replace(at, 4, "<");
    return xml;
}

// A writer that drops the last character of the first text: its output
// reads back as other text.
std::string WriterThatLosesText(TXmlDDocument* Doc) {
    std::string xml = WriteXml(Doc);
    if (const std::size_t at = xml.find("</"); at != std::string::npos && at > 0 && xml[at - 1] != '>')
        xml.erase(at - 1, 1);
    return xml;
}

}  // namespace

TEST(FuzzReplay, TheRoundTripCatchesABrokenWriter) {
    struct Case {
        const char* input;
        TXmlWriter writer;
        TRoundTrip verdict;
    };
    const Case cases[] = {
        {"<a>1 &lt; 2</a>", WriteXml, TRoundTrip::Ok},
        {"<a>1 &lt; 2</a>", WriterWithoutEscapes, TRoundTrip::Unloadable},
        {"<a>xy</a>", WriteXml, TRoundTrip::Ok},
        {"<a>xy</a>", WriterThatLosesText, TRoundTrip::Changed},
        {"<a>", WriterWithoutEscapes, TRoundTrip::Ok},  // did not load: nothing to hold
    };
    for (const auto& c : cases)
        for (bool preserve : {false, true})
            EXPECT_EQ(CheckRoundTrip(c.input, preserve, c.writer), c.verdict) << c.input << " " << preserve;
}
