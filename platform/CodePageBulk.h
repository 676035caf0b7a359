#pragma once
// Whole-document conversions between the editor's UTF-8 and the code page,
// for texts of megabytes: the same results as codepage::FromUtf8 and
// codepage::ToUtf8, many times faster on Russian text. A journal copy, a
// module opened and the text taken back from a window all convert the whole
// module, so these decide how long typing waits on a big one.

#include <string>
#include <string_view>

namespace codepage {

// As FromUtf8: a character the code page cannot store, and every byte of a
// malformed sequence, becomes '?'.
std::string FromUtf8Bulk(std::string_view utf8);
// As ToUtf8.
std::string ToUtf8Bulk(std::string_view bytes);

}  // namespace codepage
