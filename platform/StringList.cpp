/*
 * Converts between file text and line lists: SplitLines accepts any line end, JoinLines writes CR
 * LF after each line, and the file helpers pair them with ReadWholeFile and WriteFileAtomic.
 */
#include "platform/StringList.h"

#include "platform/CodePage.h"
#include "platform/Files.h"

TStringList SplitLines(std::string_view text) {
    TStringList lines;
    std::size_t start = 0, i = 0, n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // A CR followed by LF is one end: "a\r\nb\rc" gives "a", "b", "c", while "a\n\n" gives
            // "a" and one empty line.
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n) lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinLines(const TStringList& lines) {
    std::size_t size = 0;
    // Two more bytes per line for CR LF, so the text is allocated once.
    for (const auto& l : lines) size += l.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& l : lines) {
        text += l;
        text += "\r\n";
    }
    return text;
}

TStringList LoadLinesFromFile(const std::filesystem::path& path, TFileStamp* stamp) {
    return SplitLines(ReadWholeFile(path, stamp));
}

TFileStamp SaveLinesToFile(const std::filesystem::path& path, const TStringList& lines) {
    return WriteFileAtomic(path, JoinLines(lines));
}

std::string MessageLines(const TStringList& items, std::size_t shown) {
    std::string out;
    // Appended piece by piece: g++ 12 warns wrongly about "\n" + a string
    // (its bug 105329).
    for (std::size_t i = 0; i < items.size() && i < shown; ++i) out.append(1, '\n').append(items[i]);
    if (items.size() > shown)
        out.append(1, '\n').append("... и еще "_cp).append(std::to_string(items.size() - shown)).append(1, '.');
    return out;
}
