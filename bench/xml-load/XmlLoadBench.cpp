// xml-load: loading one generated document of about 20 MB into a tree, ours
// (TXmlDDocument through its block reader) beside pugixml's and libxml2's DOM
// parsing of the same bytes from memory. Each iteration builds the whole tree
// and destroys it again.
//
// And what the program really loads: a small project file in Windows-1251,
// read from its file and parsed, many times over (ours by LoadFromFile,
// pugixml by load_file, libxml2 by xmlReadFile told the code page).
//
// Run as  xml_load_bench FILE SMALL_FILE [benchmark flags]  for the timings, or
//         xml_load_bench --peak=ours|pugixml|libxml2 FILE
// for the peak memory one load takes, per input byte.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <string>

#include "xml/XXmlDom.h"

namespace {

std::string gInput;
std::string gSmall;  // the small project file's path

void LoadOurs(TMemoryStream& Stream) {
    Stream.Seek(0);
    TRef<TXmlDDocument> doc(new TXmlDDocument);
    doc->LoadFromStream(Stream);
    benchmark::DoNotOptimize(doc->DocumentElement());
}

void LoadPugixml() {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(gInput.data(), gInput.size(), pugi::parse_full);
    if (!result) std::abort();
    benchmark::DoNotOptimize(doc.document_element());
}

void LoadLibxml2() {
    xmlDocPtr doc = xmlReadMemory(gInput.data(), static_cast<int>(gInput.size()), "input.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_COMPACT);
    if (!doc) std::abort();
    benchmark::DoNotOptimize(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
}

void BM_ours(benchmark::State& State) {
    TMemoryStream stream(gInput);
    for (auto _ : State) LoadOurs(stream);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * gInput.size()));
}

void BM_pugixml(benchmark::State& State) {
    for (auto _ : State) LoadPugixml();
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * gInput.size()));
}

void BM_libxml2(benchmark::State& State) {
    for (auto _ : State) LoadLibxml2();
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * gInput.size()));
}

void BM_ours_project(benchmark::State& State) {
    for (auto _ : State) {
        TRef<TXmlDDocument> doc(new TXmlDDocument);
        doc->LoadFromFile(gSmall);
        benchmark::DoNotOptimize(doc->DocumentElement());
    }
}

void BM_pugixml_project(benchmark::State& State) {
    for (auto _ : State) {
        pugi::xml_document doc;
        if (!doc.load_file(gSmall.c_str(), pugi::parse_full)) std::abort();
        benchmark::DoNotOptimize(doc.document_element());
    }
}

void BM_libxml2_project(benchmark::State& State) {
    for (auto _ : State) {
        xmlDocPtr doc = xmlReadFile(gSmall.c_str(), "windows-1251", XML_PARSE_NONET | XML_PARSE_COMPACT);
        if (!doc) std::abort();
        benchmark::DoNotOptimize(xmlDocGetRootElement(doc));
        xmlFreeDoc(doc);
    }
}

BENCHMARK(BM_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libxml2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ours_project)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pugixml_project)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_libxml2_project)->Unit(benchmark::kMicrosecond);

long ResidentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// Peak memory of one load beyond what the process held before, per byte of
// input: the high-water mark includes the tree and all the parser's
// temporary buffers.
int Peak(const std::string& Which) {
    TMemoryStream stream(Which == "ours" ? gInput : std::string());
    long before = ResidentKb();
    if (Which == "ours")
        LoadOurs(stream);
    else if (Which == "pugixml")
        LoadPugixml();
    else if (Which == "libxml2")
        LoadLibxml2();
    else
        return 2;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double perByte = double(usage.ru_maxrss - before) * 1024.0 / double(gInput.size());
    std::printf("xml-load peak memory: %s %.2f bytes per input byte\n", Which.c_str(), perByte);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string peak;
    if (argc > 1 && std::strncmp(argv[1], "--peak=", 7) == 0) {
        peak = argv[1] + 7;
        --argc, ++argv;
    }
    if (argc < 2 || (peak.empty() && argc < 3)) {
        std::fprintf(stderr,
                     "usage: xml_load_bench FILE SMALL_FILE [benchmark flags]\n"
                     "       xml_load_bench --peak=ours|pugixml|libxml2 FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    gInput.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (gInput.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    xmlInitParser();
    if (!peak.empty()) return Peak(peak);
    gSmall = argv[2];
    argv[2] = argv[0];
    argv += 2, argc -= 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xmlCleanupParser();
    return 0;
}
