#include "find/FindText.h"

#include <algorithm>
#include <functional>

std::optional<std::string> SearchText(std::string_view findText, bool wholeWord) {
    if (findText.empty() || findText.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
    if (!wholeWord) return std::string(findText);
    std::string f;
    f.reserve(findText.size() + 2);
    f += ' ';
    f += findText;
    f += ' ';
    return f;
}

TModuleText::TModuleText(std::string text) : text_(std::move(text)) {
    lineStart_.push_back(0);
    for (std::size_t i = text_.find('\n'); i != std::string::npos; i = text_.find('\n', i + 1))
        lineStart_.push_back(i + 1);
}

std::size_t TModuleText::LineLength(int line) const {
    const std::size_t next =
        std::size_t(line) + 1 < lineStart_.size() ? lineStart_[std::size_t(line) + 1] - 1 : text_.size();
    return next - lineStart_[std::size_t(line)];
}

// A byte at offset o on line y stands at position o + y + 1: every LF before
// it ends one of the lines above, and each of those breaks counts two.
long TModuleText::Length() const { return long(text_.size()) + long(lineStart_.size()) + 1; }

long TModuleText::Position(int line, long column) const {
    line = std::clamp(line, 0, LineCount() - 1);
    const long length = long(LineLength(line));
    column = std::clamp(column, 0L, length);
    return long(lineStart_[std::size_t(line)]) + column + line + 1;
}

int TModuleText::LineOfOffset(std::size_t offset) const {
    auto it = std::upper_bound(lineStart_.begin(), lineStart_.end(), offset);
    return int(it - lineStart_.begin()) - 1;
}

void TModuleText::Locate(long position, int& line, long& column) const {
    // The first position of line y is lineStart_[y] + y + 1, rising with y.
    int lo = 0, hi = LineCount() - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (long(lineStart_[std::size_t(mid)]) + mid + 1 <= position)
            lo = mid;
        else
            hi = mid - 1;
    }
    line = lo;
    column = position - (long(lineStart_[std::size_t(lo)]) + lo + 1);
}

long TModuleText::Find(std::string_view find, long from) const {
    if (find.empty() || find.find_first_of("\r\n") != std::string_view::npos) return 0;
    if (from < 1) from = 1;
    if (from > Length()) return 0;
    int line;
    long column;
    Locate(from, line, column);
    // A start on a line break is a start at the next line: the searched text
    // has no line break, so nothing could match across it.
    std::size_t offset = lineStart_[std::size_t(line)] + std::size_t(std::min<long>(column, long(LineLength(line))));
    const std::size_t hit = FindBytes(text_, find, offset);
    if (hit == std::string::npos) return 0;
    return long(hit) + LineOfOffset(hit) + 1;
}

std::size_t FindBytes(std::string_view text, std::string_view find, std::size_t from) {
    if (find.empty() || from > text.size()) return std::string_view::npos;
    // Skips ahead on mismatches: a first-byte scan would stop at nearly every
    // byte of Cyrillic UTF-8, where most lead bytes are alike.
    const std::boyer_moore_horspool_searcher searcher(find.begin(), find.end());
    const auto hit = searcher(text.begin() + std::ptrdiff_t(from), text.end()).first;
    return hit == text.end() ? std::string_view::npos : std::size_t(hit - text.begin());
}

TReplaceAll ReplaceAllFrom(std::string_view text, std::size_t first, std::string_view find, std::string_view replace) {
    // One searcher for all the passes, its skip table made once.
    const std::boyer_moore_horspool_searcher searcher(find.begin(), find.end());
    auto next = [&](std::size_t from) {
        const auto hit = searcher(text.begin() + std::ptrdiff_t(from), text.end()).first;
        return hit == text.end() ? std::string_view::npos : std::size_t(hit - text.begin());
    };
    TReplaceAll r;
    r.begin = first;
    // The result is made in one piece: growing it step by step would copy it
    // again and again, and fresh memory for each copy costs more than the
    // search. Room for the most hits the text can hold costs nothing until it
    // is written; where that is far too much, the hits are counted first.
    const std::size_t span = text.size() - first;
    std::size_t room = span;
    if (replace.size() > find.size()) {
        const std::size_t mostHits = span / find.size();
        room = mostHits <= span / (replace.size() - find.size()) ? span + mostHits * (replace.size() - find.size())
                                                                 : std::string::npos;
    }
    if (room == std::string::npos) {
        std::size_t hits = 0;
        for (std::size_t at = first; at != std::string_view::npos; at = next(at + find.size())) ++hits;
        room = span + hits * (replace.size() - find.size());
    }
    r.replacement.reserve(room);
    std::size_t copied = first;  // the text up to here is in r.replacement already
    for (std::size_t at = first; at != std::string_view::npos; at = next(copied)) {
        r.replacement.append(text.data() + copied, at - copied);
        r.replacement.append(replace);
        r.at.push_back(at);
        copied = at + find.size();
        ++r.hits;
    }
    r.end = copied;
    return r;
}
