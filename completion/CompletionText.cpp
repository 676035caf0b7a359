/*
 * Finds the word being typed by scanning the line before the caret backwards, tests entries
 * against it as a prefix with only ASCII letters case-folded, and cuts an entry's display text
 * into runs of one colour for painting. Everything works on code-page bytes, and no state is kept
 * between calls.
 */
#include "completion/CompletionText.h"

namespace {

// Only ASCII a-z is folded; Cyrillic and other bytes must match exactly.
char FoldAZ(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

std::size_t TypedWordStart(std::string_view beforeCaret) {
    std::size_t start = beforeCaret.size();
    while (start > 0) {
        const char c = beforeCaret[start - 1];
        // Walks left until it reaches a blank or an end-of-token byte. For x = get(ab, it stops at
        // the '(' at index 7 and returns 8, which gives the word ab.
        if (static_cast<unsigned char>(c) <= 32 || kEndOfTokenChars.find(c) != std::string_view::npos) break;
        --start;
    }
    return start;
}

TTypedWord FindTypedWord(std::string_view beforeCaret) {
    TTypedWord word{TypedWordStart(beforeCaret), false};
    if (word.start < beforeCaret.size() && (beforeCaret[word.start] == '"' || beforeCaret[word.start] == '\'')) {
        ++word.start;
        word.location = true;
    }
    return word;
}

bool MatchesTypedWord(std::string_view item, std::string_view word) {
    // An empty word matches every item.
    if (word.size() > item.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (FoldAZ(item[i]) != FoldAZ(word[i])) return false;
    return true;
}

std::vector<TPaintRun> PaintItemRuns(std::string_view display) {
    std::vector<TPaintRun> runs;
    std::optional<std::uint32_t> colour;
    auto draw = [&](char c) {
        // A new run starts only when the colour changes, so neighbouring characters of one colour
        // share a run. For f(x), the runs are f (uncoloured) and (x) (blue).
        if (runs.empty() || runs.back().colour != colour) runs.push_back({std::string(), colour});
        runs.back().text.push_back(c);
    };
    for (std::size_t i = 0; i < display.size(); ++i) {
        const char c = display[i];
        if (c == '\x0f') {
            if (display.size() - i < 4) break;
            auto byte = [&](std::size_t k) { return std::uint32_t(static_cast<unsigned char>(display[i + k])); };
            colour = byte(1) << 16 | byte(2) << 8 | byte(3);
            i += 3;
        } else if (c == '(') {
            colour = kParameterColour;
            draw(c);
        } else if (c == ')') {
            draw(c);
            colour = kAfterParametersColour;
        } else {
            draw(c);
        }
    }
    return runs;
}
