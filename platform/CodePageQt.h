#pragma once
// The one place where code-page bytes meet Qt's Unicode strings: what a
// widget shows and what the user types pass through here, nowhere else.

#include <QString>
#include <string>
#include <string_view>

// Code-page bytes as a Qt string (lossless: every byte has its character).
QString ToQt(std::string_view bytes);
// A Qt string as code-page bytes; a character the code page cannot store
// becomes '?', so what the user sees afterwards is what gets saved.
std::string FromQt(const QString& text);
