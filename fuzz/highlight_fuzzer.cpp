// libFuzzer target: arbitrary bytes as a module's lines, tokenized as the
// highlighter colours them, the brace-comment state carried from line to
// line; the first line's words are keywords too. Every line is covered by
// its tokens exactly, in order, none empty, and both forms of the tokenizer
// give the same tokens.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "highlight/SynHighlighterGeneral.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    const TStringList lines = fuzz::Lines(std::string_view(reinterpret_cast<const char*>(Data), Size));
    TSynGeneralSyn syn;
    {
        std::string word;
        for (char c : lines[0] + ' ') {
            if (c == ' ') {
                if (!word.empty()) syn.AddKeyword(word);
                word.clear();
            } else {
                word.push_back(c);
            }
        }
    }
    TRangeState state = TRangeState::Normal;
    std::vector<TSynToken> tokens;
    for (const std::string& line : lines) {
        tokens.clear();
        const TRangeState next = syn.TokenizeLine(line, state, tokens);
        std::size_t at = 0;
        for (const TSynToken& t : tokens) {
            fuzz::Check(t.start == at && t.length > 0, "tokens leave a gap or overlap");
            at += t.length;
        }
        fuzz::Check(at == line.size(), "tokens do not cover the line");
        std::size_t k = 0;
        const TRangeState again = syn.Tokenize(line, state, [&](const TSynToken& t) {
            fuzz::Check(k < tokens.size() && t.start == tokens[k].start && t.length == tokens[k].length &&
                            t.kind == tokens[k].kind,
                        "the two forms of the tokenizer differ");
            ++k;
        });
        fuzz::Check(k == tokens.size() && again == next, "the two forms of the tokenizer end apart");
        state = next;
    }
    return 0;
}
