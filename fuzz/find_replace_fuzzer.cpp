// libFuzzer target: arbitrary bytes as a module's text, a find text and a
// replacement, separated by NUL bytes. Positions and hits are held against
// plain string searches: every hit lies where the find text is, nothing
// lies between two hits, every position maps to its line and column and
// back, and Replace All gives what replacing hit by hit gives.

#include <cstddef>
#include <cstdint>

#include "find/FindText.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    std::string_view input(reinterpret_cast<const char*>(Data), Size);
    auto part = [&] {
        const std::size_t end = std::min(input.find('\0'), input.size());
        std::string_view p = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        return p;
    };
    const std::string_view textPart = part(), findPart = part(), replace = part();
    const TModuleText text{std::string(textPart)};
    // The caret's way through the text: every position there is (on a line's
    // characters and its two-character break) is located where it lies, and
    // a caret on a character or at a line's end gives that position back.
    long position = 1;
    for (int line = 0; line < text.LineCount(); ++line)
        for (long column = 0; column <= long(text.LineLength(line)) + 1; ++column, ++position) {
            if (column <= long(text.LineLength(line)))
                fuzz::Check(text.Position(line, column) == position, "Position counts differently");
            int l = -1;
            long c = -1;
            text.Locate(position, l, c);
            fuzz::Check(l == line && c == column, "Locate is not Position's inverse");
        }
    fuzz::Check(position - 1 == text.Length() || (text.LineCount() == 0 && text.Length() == 0), "Length");

    for (bool whole : {false, true}) {
        const std::optional<std::string> find = SearchText(findPart, whole);
        if (!find) continue;
        fuzz::Check(!find->empty() && find->find('\n') == std::string::npos, "a search text that cannot be found");
        const std::string& t = text.Text();
        // Hits as the find dialog walks them, against a plain search per line.
        long from = 1;
        std::size_t offset = 0;
        for (int hits = 0; hits < 64; ++hits) {
            const long hit = text.Find(*find, from);
            const std::size_t plain = t.find(*find, offset);
            fuzz::Check((hit == 0) == (plain == std::string::npos), "Find and a plain search disagree on a hit");
            if (hit == 0) break;
            int line = 0;
            long column = 0;
            text.Locate(hit, line, column);
            fuzz::Check(text.Position(line, column) == hit, "a hit's position");
            fuzz::Check(FindBytes(t, *find, offset) == plain, "FindBytes");
            from = hit + 1;
            offset = plain + 1;
        }
        const std::size_t first = t.find(*find);
        if (first == std::string::npos) continue;
        const TReplaceAll all = ReplaceAllFrom(t, first, *find, replace);
        std::string expected;
        std::size_t at = first, hits = 0;
        for (std::size_t next = first; next != std::string::npos; next = t.find(*find, at)) {
            expected.append(t, at, next - at);
            expected.append(replace);
            at = next + find->size();
            ++hits;
        }
        fuzz::Check(all.hits == hits && all.at.size() == hits && all.begin == first && all.end == at,
                    "Replace All found other hits");
        fuzz::Check(all.replacement == expected, "Replace All wrote another text");
    }
    return 0;
}
