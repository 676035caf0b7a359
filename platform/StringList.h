#pragma once
// String lists as the program keeps module texts: one byte string per line,
// read from and written to text files with CR LF line ends.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using TStringList = std::vector<std::string>;

// Cuts a file's text into lines. CR LF, LF alone and CR alone each end a
// line; a last line without an end is kept; the end of the last line does not
// make an empty line of its own. Every other byte, NUL included, is kept.
TStringList SplitLines(std::string_view text);
// Every line followed by CR LF.
std::string JoinLines(const TStringList& lines);

struct TFileStamp;

// Reads a text file into lines; fails with the file-open message. With
// `stamp`, records what was read.
TStringList LoadLinesFromFile(const std::filesystem::path& path, TFileStamp* stamp = nullptr);
// Writes the lines with CR LF ends, replacing the file atomically; the stamp
// of what was written.
TFileStamp SaveLinesToFile(const std::filesystem::path& path, const TStringList& lines);

// Items of a message, each on a line of its own; past the first `shown`, one
// line says how many more there are, so that a message box never grows
// taller than the screen.
inline constexpr std::size_t kMessageListLines = 20;
std::string MessageLines(const TStringList& items, std::size_t shown = kMessageListLines);
