#pragma once
// What the completion pop-up decides without a window: the word typed before
// the caret, which entries it shows, and how an entry's display text is
// drawn. Texts are code-page bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Typing one of these while the pop-up is open inserts the selected entry,
// then the character.
inline constexpr std::string_view kEndOfTokenChars = "()[] ";

// Where the typed word begins in `beforeCaret` (the line up to the caret):
// after the last byte of code 32 or below or of kEndOfTokenChars.
std::size_t TypedWordStart(std::string_view beforeCaret);
// The word the pop-up matches. One that opens with a quote is a location
// being written (btn("кух): it is matched and replaced from after the quote,
// and only rooms can complete it.
struct TTypedWord {
    std::size_t start = 0;  // where it begins in the line up to the caret
    bool location = false;  // it follows an opening quote
};
TTypedWord FindTypedWord(std::string_view beforeCaret);
// Whether an item text begins with the typed word, A-Z without regard to case.
bool MatchesTypedWord(std::string_view item, std::string_view word);

// A stretch of an entry's display text drawn in one colour.
struct TPaintRun {
    std::string text;
    // 0xRRGGBB; none: the colour the pop-up gives the entry (selected or not).
    std::optional<std::uint32_t> colour;
    bool operator==(const TPaintRun&) const = default;
};
inline constexpr std::uint32_t kParameterColour = 0x0000FF;        // from "(" on
inline constexpr std::uint32_t kAfterParametersColour = 0x000000;  // after ")"

// The display text as the entry is drawn, left to right: "(" turns the colour
// blue and is drawn in it, ")" is drawn and then turns it black, and code 15
// with the three bytes after it sets the colour to (red, green, blue) of those
// bytes and draws none of the four. A code 15 with fewer than three bytes
// after it ends the text.
std::vector<TPaintRun> PaintItemRuns(std::string_view display);
