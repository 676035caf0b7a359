#pragma once
// The program's code page (Windows-1251) as a constant table, usable at
// compile time. Every text in the core is a byte string in this code page;
// conversion to Unicode happens only at the Qt boundary (CodePageQt.h).
//
// Texts of our own are written in UTF-8 in the source and turned into the
// code page at compile time with the _cp literal:  "Проект"_cp  is a
// std::string_view over static bytes in the code page.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace codepage {

// Unicode code point of every byte 0x80..0xFF. The one unassigned byte, 0x98,
// maps to U+0098 so that all 256 bytes survive a round trip.
inline constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The code point a byte stands for.
constexpr char32_t ToUnicode(unsigned char b) { return b < 0x80 ? char32_t(b) : char32_t(kHigh[b - 0x80]); }

// The byte for a code point, or -1 when the code page cannot store it.
constexpr int FromUnicode(char32_t c) {
    if (c < 0x80) return int(c);
    if (c >= 0x0410 && c <= 0x044F) return int(c - 0x0410 + 0xC0);  // the common case
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}

// Decodes UTF-8 into the code page; a character it cannot store becomes '?',
// and so does every byte of a malformed sequence. Used for host file names
// and the like; the widgets go through CodePageQt.h.
inline std::string FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0, n = utf8.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(char(c));
            ++i;
            continue;
        }
        int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        char32_t cp = extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = extra > 0;
        if (ok) {
            for (int k = 1; k <= extra; ++k) {
                if (i + k >= n) {
                    ok = false;
                    break;
                }
                unsigned char d = static_cast<unsigned char>(utf8[i + k]);
                if ((d & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (d & 0x3F);
            }
        }
        if (!ok) {
            out.push_back('?');
            ++i;
            continue;
        }
        int b = FromUnicode(cp);
        out.push_back(b < 0 ? '?' : char(b));
        i += std::size_t(extra) + 1;
    }
    return out;
}

// Encodes code-page bytes as UTF-8.
inline std::string ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        char32_t cp = ToUnicode(static_cast<unsigned char>(ch));
        if (cp < 0x80)
            out.push_back(char(cp));
        else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

namespace detail {
template <std::size_t N>
struct CpLiteral {
    char bytes[N]{};
    std::size_t size = 0;
    consteval CpLiteral(const char (&utf8)[N]) {
        std::size_t i = 0;
        while (i + 1 < N) {  // the literal's final NUL is not text
            unsigned char c = static_cast<unsigned char>(utf8[i]);
            char32_t cp;
            int extra;
            if (c < 0x80) {
                cp = c;
                extra = 0;
            } else if ((c & 0xE0) == 0xC0) {
                cp = c & 0x1F;
                extra = 1;
            } else if ((c & 0xF0) == 0xE0) {
                cp = c & 0x0F;
                extra = 2;
            } else {
                cp = c & 0x07;
                extra = 3;
            }
            ++i;
            for (int k = 0; k < extra; ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
            int b = FromUnicode(cp);
            if (b < 0) throw "text not representable in the code page";  // a compile error
            bytes[size++] = static_cast<char>(b);
        }
    }
};
}  // namespace detail

}  // namespace codepage

// "Текст"_cp: a UTF-8 literal turned into code-page bytes at compile time.
#if defined(__clang__) && __clang_major__ < 15
// clang 14 crashes when it prints a pointer into a class-type template
// argument (which it does while trying a std::string's initialiser as a
// constant), so there the bytes are kept apart from a pack of the
// literal's characters, the GNU form of a literal operator template.
namespace codepage::detail {
template <char... Chars>
struct CpBytes {
    static constexpr char utf8[sizeof...(Chars) + 1] = {Chars..., '\0'};
    static constexpr CpLiteral<sizeof...(Chars) + 1> value{utf8};
};
}  // namespace codepage::detail
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
template <typename Char, Char... Chars>
constexpr std::string_view operator""_cp() {
    using Bytes = codepage::detail::CpBytes<Chars...>;
    return std::string_view(Bytes::value.bytes, Bytes::value.size);
}
#pragma clang diagnostic pop
#else
template <codepage::detail::CpLiteral L>
constexpr std::string_view operator""_cp() {
    return std::string_view(L.bytes, L.size);
}
#endif

// std::string overload helper: keeps call sites short where a string is needed.
inline std::string Cp(std::string_view s) { return std::string(s); }

// A message with its "%s" filled in by one text, both in the code page.
inline std::string FillIn(std::string_view pattern, std::string_view arg) {
    const auto at = pattern.find("%s");
    if (at == std::string_view::npos) return std::string(pattern);
    // Put together rather than replaced in place: g++ 12 warns wrongly about
    // overlapping copies in std::string::replace (its bug 105329).
    std::string out;
    out.reserve(pattern.size() + arg.size());
    out.append(pattern.substr(0, at)).append(arg).append(pattern.substr(at + 2));
    return out;
}
