#pragma once
// The number shown for a text's first line. Every place that shows a line
// number (the gutter, the status bar, the outline's warnings, the results of
// a find in project, the scroll hint) counts from it, so a number read in one
// place is found under the same number in every other.

// 0 (the program's own habit) or 1 (most other editors').
int FirstLineNumber();
void SetFirstLineNumber(int first);
