// libFuzzer target: arbitrary bytes as a module's lines, scanned into the
// fixed vocabulary. The item and insert lists stay paired row by row, every
// declared item is a keyword, and the tokenizer's two forms agree.

#include <cstddef>
#include <cstdint>

#include "completion/ModuleScan.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    const TStringList lines = fuzz::Lines(std::string_view(reinterpret_cast<const char*>(Data), Size));
    for (const std::string& line : lines) {
        TTokens tokens;
        const bool split = TrySplitTokens(line, tokens);
        bool threw = false;
        try {
            fuzz::Check(SplitTokens(line) == tokens, "the two tokenizers differ");
        } catch (const EParserError&) {
            threw = true;
        }
        fuzz::Check(split != threw, "TrySplitTokens and SplitTokens disagree");
    }
    TSynGeneralSyn syn;
    TModuleScan scan(syn);
    scan.LoadFixedVocabulary();
    const std::size_t fixed = scan.Items().size();
    scan.ParseModuleText(lines);
    fuzz::Check(scan.Items().size() == scan.Inserts().size(), "items and inserts differ in length");
    for (std::size_t k = fixed; k < scan.Items().size(); ++k)
        if (!scan.Items()[k].empty()) fuzz::Check(syn.IsKeyword(scan.Items()[k]), "a declared item is no keyword");
    return 0;
}
