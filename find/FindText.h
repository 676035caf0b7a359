#pragma once
// The arithmetic of find and replace, without a window. Texts are code-page
// bytes, one byte per character.
//
// Positions are counted from 1 over the module's text as the main window has
// always counted them: every line followed by a line break of two characters
// (CR LF), although the editor ends its lines with LF alone. the find position and
// every hit are positions of this kind.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text a search looks for: the dialog's find text, between two blanks
// when the whole-word option is on. None when nothing can match: an empty
// find text is never found, and neither is one with a line break (a hit may
// not span two lines).
std::optional<std::string> SearchText(std::string_view findText, bool wholeWord);

// A module's text as the editor holds it, with the positions counted as above.
class TModuleText {
public:
    // `text`: code-page bytes, lines separated by LF.
    explicit TModuleText(std::string text);

    const std::string& Text() const { return text_; }
    int LineCount() const { return int(lineStart_.size()); }
    // The number of characters of a line, its line break not counted.
    std::size_t LineLength(int line) const;
    // The last position: every line and its two-character break counted.
    long Length() const;

    // The position of the character at 0-based `column` of `line`. A column
    // past the line's end (the caret in the blank space after it) counts as
    // the place just after its last character.
    long Position(int line, long column) const;
    // The line and 0-based column of a position on a character of a line, or
    // on its line break (then column is the line's length or one more).
    void Locate(long position, int& line, long& column) const;
    // The first hit of `find` (no line break in it) at a position from
    // `from` on; 0 when there is none.
    long Find(std::string_view find, long from) const;

private:
    // The line a byte offset lies on.
    int LineOfOffset(std::size_t offset) const;

    std::string text_;                    // the module's text, lines separated by LF
    std::vector<std::size_t> lineStart_;  // byte offset of every line's first character
};

// First occurrence of `find` in `text` at byte offset `from` or later, or
// npos. A plain byte comparison: letter case counts.
std::size_t FindBytes(std::string_view text, std::string_view find, std::size_t from);

// What Replace All does after its first hit, computed in one pass. The hit
// at `first` is replaced, and every later pass searches right after the text
// it inserted, which is the original text right after the hit it replaced:
// so the hits are the non-overlapping occurrences of `find` from `first` on,
// left to right.
//
// Works on any text in which a match of `find` can neither begin nor end
// inside a character: code-page bytes, and UTF-8 as the editor holds it (a
// UTF-8 text of whole characters matches only at character boundaries).
struct TReplaceAll {
    std::size_t begin = 0;        // byte offset of the first hit
    std::size_t end = 0;          // byte offset just after the last hit
    std::string replacement;      // what the bytes from begin to end become
    std::size_t hits = 0;         // number of replacements
    std::vector<std::size_t> at;  // byte offset of each hit, in the text searched
};
// `first` must be the offset of an occurrence of `find` (not empty).
TReplaceAll ReplaceAllFrom(std::string_view text, std::size_t first, std::string_view find, std::string_view replace);
