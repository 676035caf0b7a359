#include "platform/CodePageBulk.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/CodePage.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KESTRUN_X86 1
#endif

namespace codepage {
namespace {

// The code-page byte of every two-byte UTF-8 sequence, by its 11 bits.
const std::array<char, 0x800>& TwoByteTable() {
    static const std::array<char, 0x800> table = [] {
        std::array<char, 0x800> t{};
        for (char32_t c = 0; c < 0x800; ++c) {
            const int b = FromUnicode(c);
            t[c] = b < 0 ? '?' : char(b);
        }
        return t;
    }();
    return table;
}

// One character at p[i] exactly as FromUtf8 decodes it; returns the bytes it
// took.
std::size_t DecodeOne(const unsigned char* p, std::size_t i, std::size_t n, char* out) {
    const unsigned char c = p[i];
    if (c < 0x80) {
        *out = char(c);
        return 1;
    }
    if ((c & 0xE0) == 0xC0 && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
        *out = TwoByteTable()[((c & 0x1F) << 6) | (p[i + 1] & 0x3F)];
        return 2;
    }
    std::size_t len = (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    len = std::min(len, n - i);
    const std::string part = FromUtf8(std::string_view(reinterpret_cast<const char*>(p) + i, len));
    *out = part[0];
    // A sequence cut short decodes to '?' for its first byte alone.
    return part.size() == 1 ? len : 1;
}

#ifdef KESTRUN_X86
// For every 8-bit mask, the byte indexes of its set bits in order, the rest
// 0x80 (pshufb's zero): packs the kept bytes of half a block together.
const std::array<std::array<std::uint8_t, 16>, 256>& PackTable() {
    static const auto table = [] {
        std::array<std::array<std::uint8_t, 16>, 256> t{};
        for (int mask = 0; mask < 256; ++mask) {
            int k = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (mask & (1 << bit)) t[mask][k++] = std::uint8_t(bit);
            while (k < 16) t[mask][k++] = 0x80;
        }
        return t;
    }();
    return table;
}

// The bytes of a block that `keep` (16 bits) marks, packed to `o`; the end.
// Writes up to 8 bytes past it.
__attribute__((target("ssse3"))) char* PackKept(__m128i block, unsigned keep, char* o) {
    const auto& pack = PackTable();
    const __m128i k8 = _mm_set1_epi8(8);
    const unsigned low = keep & 0xFFu, upper = keep >> 8;
    const __m128i lowOrder = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pack[low].data()));
    const __m128i upperOrder = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pack[upper].data())), k8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(block, lowOrder));
    o += __builtin_popcount(low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(block, upperOrder));
    return o + __builtin_popcount(upper);
}

// Sixteen bytes at a time. A block of ASCII is copied; a block whose
// high bytes are all the letters А..я (D0 90..D1 8F: the code page's
// C0..FF, one addition each) is converted and packed with two shuffles;
// anything else (Ё, punctuation, a malformed sequence) goes one character at
// a time as FromUtf8 does it.
__attribute__((target("ssse3"))) std::size_t FromUtf8Blocks(const unsigned char* p, std::size_t n, char* out) {
    const __m128i kD0 = _mm_set1_epi8(char(0xD0));
    const __m128i kD1 = _mm_set1_epi8(char(0xD1));
    const __m128i k90 = _mm_set1_epi8(char(0x90));
    const __m128i kC0 = _mm_set1_epi8(char(0xC0));
    const __m128i k30 = _mm_set1_epi8(0x30);
    const __m128i k70 = _mm_set1_epi8(0x70);
    char* o = out;
    std::size_t i = 0;
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned high = unsigned(_mm_movemask_epi8(v));
        if (high == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
            o += 16;
            i += 16;
            continue;
        }
        const __m128i isD0 = _mm_cmpeq_epi8(v, kD0);
        const __m128i isD1 = _mm_cmpeq_epi8(v, kD1);
        const unsigned d0 = unsigned(_mm_movemask_epi8(isD0));
        const unsigned d1 = unsigned(_mm_movemask_epi8(isD1));
        const unsigned lead = d0 | d1;
        // A lead byte last in the block waits for the next block.
        const unsigned within = (lead & 0x8000u) ? 0x7FFFu : 0xFFFFu;
        const unsigned used = lead & within;
        const unsigned trail = (used << 1) & 0xFFFFu;
        const unsigned atLeast90 = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, k90), v)));
        const unsigned atLeastC0 = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, kC0), v)));
        // Every high byte a used lead or its trail; a trail is 80..BF, after
        // D0 from 90 on, after D1 below 90.
        const bool letters = ((high & within) & ~(used | trail)) == 0 && (trail & ~high) == 0 &&
                             (trail & atLeastC0) == 0 && (((d0 & within) << 1) & ~atLeast90 & 0xFFFFu) == 0 &&
                             (((d1 & within) << 1) & atLeast90) == 0;
        if (!letters) {
            const std::size_t stop = i + 16;
            while (i < stop) i += DecodeOne(p, i, n, o++);
            continue;
        }
        const __m128i add =
            _mm_or_si128(_mm_and_si128(_mm_slli_si128(isD0, 1), k30), _mm_and_si128(_mm_slli_si128(isD1, 1), k70));
        const __m128i converted = _mm_add_epi8(v, add);
        o = PackKept(converted, ~used & within, o);
        i += within == 0xFFFFu ? 16 : 15;
    }
    while (i < n) i += DecodeOne(p, i, n, o++);
    return std::size_t(o - out);
}

// For 8 bytes with these high bits, which of their 16 interleaved lead and
// value bytes are kept: a letter's lead, and every value.
const std::array<std::uint16_t, 256>& SpreadTable() {
    static const auto table = [] {
        std::array<std::uint16_t, 256> t{};
        for (int mask = 0; mask < 256; ++mask) {
            unsigned keep = 0;
            for (int bit = 0; bit < 8; ++bit) keep |= (2u | ((unsigned(mask) >> bit) & 1u)) << (2 * bit);
            t[std::size_t(mask)] = std::uint16_t(keep);
        }
        return t;
    }();
    return table;
}

// Sixteen bytes at a time: ASCII is copied; a block whose high bytes are
// all the letters А..я (C0..FF) gets each letter's lead byte (D0 or D1) and
// its value by arithmetic, interleaved and packed. Anything else goes by
// table. Returns the bytes read; `o` moves past what was written (a store
// may reach 8 bytes further).
__attribute__((target("ssse3"))) std::size_t ToUtf8Blocks(const unsigned char* p, std::size_t n, char*& o) {
    const auto& spread = SpreadTable();
    const __m128i kC0 = _mm_set1_epi8(char(0xC0));
    const __m128i kF0 = _mm_set1_epi8(char(0xF0));
    const __m128i kD0 = _mm_set1_epi8(char(0xD0));
    const __m128i k30 = _mm_set1_epi8(0x30);
    const __m128i k40 = _mm_set1_epi8(0x40);
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned high = unsigned(_mm_movemask_epi8(v));
        if (high == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
            o += 16;
            i += 16;
            continue;
        }
        if (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, kC0), v))) != high) break;
        const __m128i isF0 = _mm_cmpeq_epi8(_mm_max_epu8(v, kF0), v);
        const __m128i isHigh = _mm_cmplt_epi8(v, zero);
        const __m128i lead = _mm_sub_epi8(kD0, isF0);
        const __m128i value = _mm_sub_epi8(v, _mm_and_si128(isHigh, _mm_or_si128(k30, _mm_and_si128(isF0, k40))));
        o = PackKept(_mm_unpacklo_epi8(lead, value), spread[high & 0xFFu], o);
        o = PackKept(_mm_unpackhi_epi8(lead, value), spread[high >> 8], o);
        i += 16;
    }
    return i;
}
#endif

// The UTF-8 of every code-page byte, packed little end first, and its length.
struct TEncoded {
    std::array<std::uint32_t, 256> bytes{};
    std::array<std::uint8_t, 256> length{};
};

const TEncoded& EncodeTable() {
    static const TEncoded table = [] {
        TEncoded t;
        for (int b = 0; b < 256; ++b) {
            const std::string utf8 = ToUtf8(std::string(1, char(b)));
            std::uint32_t packed = 0;
            for (std::size_t k = 0; k < utf8.size(); ++k) packed |= std::uint32_t(std::uint8_t(utf8[k])) << (8 * k);
            t.bytes[std::size_t(b)] = packed;
            t.length[std::size_t(b)] = std::uint8_t(utf8.size());
        }
        return t;
    }();
    return table;
}

bool LittleEndian() {
    const std::uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

}  // namespace

std::string FromUtf8Bulk(std::string_view utf8) {
    std::string out(utf8.size(), '\0');
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
#ifdef KESTRUN_X86
    static const bool blocks = __builtin_cpu_supports("ssse3");
    if (blocks) {
        out.resize(FromUtf8Blocks(p, n, out.data()));
        return out;
    }
#endif
    char* o = out.data();
    for (std::size_t i = 0; i < n;) i += DecodeOne(p, i, n, o++);
    out.resize(std::size_t(o - out.data()));
    return out;
}

std::string ToUtf8Bulk(std::string_view bytes) {
    if (!LittleEndian()) return ToUtf8(bytes);
    const TEncoded& table = EncodeTable();
    std::size_t size = 0;
    for (const char c : bytes) size += table.length[std::uint8_t(c)];
    // Stores run ahead of the end they move: a character is stored as four
    // bytes, a block's half as eight. Room past the end takes the spill.
    std::string out(size + 16, '\0');
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
#ifdef KESTRUN_X86
    static const bool blocks = __builtin_cpu_supports("ssse3");
#endif
    std::size_t i = 0;
    while (i < n) {
#ifdef KESTRUN_X86
        if (blocks) i += ToUtf8Blocks(p + i, n - i, o);
#endif
        // The block the fast way refused, or the last bytes.
        for (const std::size_t stop = std::min(n, i + 16); i < stop;) {
            const std::uint8_t c = p[i++];
            std::memcpy(o, &table.bytes[c], 4);
            o += table.length[c];
        }
    }
    out.resize(size);
    return out;
}

}  // namespace codepage
