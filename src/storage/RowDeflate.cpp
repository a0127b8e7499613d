// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowDeflate.h"

#include "CpuFeatures.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillary {

namespace {

constexpr int kLitLenSymbols = 286;
constexpr int kDistSymbols = 30;
constexpr int kCodeLengthSymbols = 19;
constexpr size_t kMinMatch = 3, kMaxMatch = 258;
// Matches this long are taken without looking one byte further. Sixteen, not zlib's 32:
// a twelfth less time for pictures 1 % larger (at 8, dense drawings grew past pnmtopng's).
constexpr size_t kLazyBelow = 16;
constexpr size_t kWindow = 32768;
constexpr size_t kMaxStored = 65535;

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// The length code (0..28, symbol 257 + code) of each match length.
struct LengthCodes {
    std::array<uint8_t, kMaxMatch + 1> code{};
    LengthCodes() {
        for (int c = 0; c < 29; ++c)
            for (size_t len = kLengthBase[c]; len < (c == 28 ? 259u : size_t(kLengthBase[c + 1]));
                 ++len)
                code[len] = uint8_t(c);
        code[258] = 28;
    }
};
const LengthCodes kLengthCodes;

// Distance code and its extra bits for a distance of 1..32768.
struct Dist {
    int code, extraBits;
    uint32_t extra;
};
Dist DistanceCode(size_t d) {
    const uint32_t x = uint32_t(d - 1);
    if (x < 4)
        return {int(x), 0, 0};
    const int b = std::bit_width(x) - 1; // x >= 4, so b >= 2
    const int code = 2 * b + int((x >> (b - 1)) & 1);
    return {code, b - 1, x - ((2u | (uint32_t(code) & 1)) << (b - 1))};
}

// Bytes from a and b that agree, at most max.
size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t max) {
    size_t n = 0;
    while (n + 8 <= max) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y)
            return n + size_t(std::countr_zero(x ^ y) / 8); // little-endian machines
        n += 8;
    }
    while (n < max && a[n] == b[n])
        ++n;
    return n;
}

// A token: in its low 10 bits a literal byte, or 256 + the length of a match; then the
// distance code (kDistSymbols for a literal) in 5 bits, and from bit 15 the distance's extra
// bits.
constexpr size_t kFirstSymbols = 256 + kMaxMatch + 1;
constexpr uint32_t LiteralToken(uint8_t byte) {
    return byte | uint32_t(kDistSymbols) << 10;
}
constexpr uint32_t MatchToken(size_t length, const Dist& d) {
    return uint32_t(256 + length) | uint32_t(d.code) << 10 | d.extra << 15;
}

// Bit k of out[w * kCandidates] says whether byte 64 * w + k equals the byte d before it
// (0 for bytes before d or past size). One word, byte by byte: where the distance reaches
// before the start and in the last part of a word.
constexpr size_t kCandidates = 8;
void EqualBitsBytewise(const uint8_t* data, size_t size, size_t d, size_t w, uint64_t* out) {
    uint64_t eq = 0;
    for (size_t k = 64 * w; k < std::min(size, 64 * w + 64); ++k)
        eq |= uint64_t(k >= d && data[k] == data[k - d]) << (k % 64);
    out[w * kCandidates] = eq;
}

// The same for words [first, end), none reaching before the data or past its end, many
// bytes a step.
#if defined(__SSE2__)
void EqualBitsSse2(const uint8_t* data, size_t d, size_t first, size_t end, uint64_t* out) {
    for (size_t w = first; w < end; ++w) {
        const uint8_t* p = data + 64 * w;
        uint64_t eq = 0;
        for (int q = 0; q < 4; ++q) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q - d));
            eq |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)))) << (16 * q);
        }
        out[w * kCandidates] = eq;
    }
}
#endif
#if defined(QUILLARY_CPU_DISPATCH)
// The same 32 bytes a step, on processors that have AVX2 (chosen when the program runs:
// the build assumes only the baseline).
__attribute__((target("avx2"))) void EqualBitsAvx2(const uint8_t* data, size_t d, size_t first,
                                                   size_t end, uint64_t* out) {
    for (size_t w = first; w < end; ++w) {
        const uint8_t* p = data + 64 * w;
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - d));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 - d));
        const uint32_t lo = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x0, y0)));
        const uint32_t hi = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x1, y1)));
        out[w * kCandidates] = uint64_t(hi) << 32 | lo;
    }
}
#endif
void EqualBits(const uint8_t* data, size_t d, size_t first, size_t end, uint64_t* out) {
#if defined(QUILLARY_CPU_DISPATCH)
    if (CpuFeatures::Get().avx2)
        return EqualBitsAvx2(data, d, first, end, out);
#endif
#if defined(__SSE2__)
    EqualBitsSse2(data, d, first, end, out);
#else
    for (size_t w = first; w < end; ++w)
        EqualBitsBytewise(data, 64 * end, d, w, out);
#endif
}

// The longest match at data[i] against a run (distance 1), the row above, the row two
// above, an equal row further up (distance same, 0 for none) and the patterns of shading
// (a few bytes back); none shorter than kMinMatch. Of equally long ones, the first in that
// order.
//
// Trying the candidates one after the other, most of the time went on branches the
// processor could not foresee. So for every distance but the equal row, a bit per byte
// says whether it equals the byte that far back, made beforehand 16 or 32 bytes a step;
// a match's length is then the run of ones from its first byte, and the longest of all
// is picked without a branch.
struct Match {
    size_t length = 0;
    uint32_t token = 0; // see MatchToken
};
class MatchFinder {
public:
    MatchFinder(const uint8_t* data, size_t size, size_t row) : m_data(data), m_size(size) {
        m_distances = {1, row, 2 * row, 2, 3, 4, 6, 8};
        for (size_t c = 0; c < kCandidates; ++c) {
            if (m_distances[c] > kWindow)
                m_distances[c] = 0; // never matches: its bits stay 0
            m_tokens[c] = MatchToken(0, DistanceCode(std::max<size_t>(m_distances[c], 1)));
        }
        // A word past the end (and one more, for the window that starts in the last)
        // keeps every run from reading beyond the data.
        const size_t words = size / 64 + 2;
        thread_local std::vector<uint64_t> bits;
        bits.assign(words * kCandidates, 0);
        m_bits = bits.data();
        const size_t whole = size / 64; // words of 64 bytes, all inside the data
        for (size_t c = 0; c < kCandidates; ++c) {
            const size_t d = m_distances[c];
            if (d == 0)
                continue;
            uint64_t* out = m_bits + c;
            const size_t first = std::min(whole, (d + 63) / 64);
            for (size_t w = 0; w < first; ++w)
                EqualBitsBytewise(data, size, d, w, out);
            EqualBits(data, d, first, whole, out);
            if (whole * 64 < size)
                EqualBitsBytewise(data, size, d, whole, out);
        }
        // Where no candidate matches three bytes, a byte is a literal without a search:
        // most of a stroke's bytes.
        thread_local std::vector<uint64_t> any;
        any.assign(words, 0);
        for (size_t w = 0; w + 1 < words; ++w) {
            uint64_t three = 0;
            for (size_t c = 0; c < kCandidates; ++c) {
                const uint64_t e = m_bits[w * kCandidates + c];
                const uint64_t next = m_bits[(w + 1) * kCandidates + c];
                three |= e & (e >> 1 | next << 63) & (e >> 2 | next << 62);
            }
            any[w] = three;
        }
        m_three = any.data();
    }

    // False when no candidate (but the equal row further up) matches 3 bytes at i.
    bool MayMatch(size_t i) const { return (m_three[i / 64] >> (i % 64)) & 1; }

    Match Best(size_t i, size_t same) const {
        // Key: length above, then 7 - the candidate (the first of equal ones wins).
        uint32_t best = 0;
        uint32_t longRuns = 0; // candidates whose first 64 bytes all match
        for (size_t c = 0; c < kCandidates; ++c) {
            const uint32_t n = uint32_t(std::countr_one(Window(c, i)));
            longRuns |= uint32_t(n == 64) << c;
            best = std::max(best, n << 3 | uint32_t(7 - c));
        }
        for (; longRuns != 0; longRuns &= longRuns - 1) {
            const size_t c = size_t(std::countr_zero(longRuns));
            size_t n = 64;
            while (n < kMaxMatch) {
                const int more = std::countr_one(Window(c, i + n));
                n += size_t(more);
                if (more < 64)
                    break;
            }
            best = std::max(best, uint32_t(std::min(n, kMaxMatch)) << 3 | uint32_t(7 - c));
        }
        size_t length = std::min<size_t>(best >> 3, kMaxMatch);
        const size_t winner = 7 - (best & 7);
        Match m{length, m_tokens[winner] + uint32_t(length)};
        // The equal row further up (0 for none), ranked after the two rows above. Rare:
        // most rows equal to one above equal the one above.
        if (same != 0 && same <= i && same <= kWindow) {
            const size_t max = std::min(kMaxMatch, m_size - i);
            const size_t n = MatchLength(m_data + i, m_data + i - same, max);
            if (n > length || (n == length && winner >= kFirstAfterSame))
                m = {n, MatchToken(n, DistanceCode(same))};
        }
        if (m.length < kMinMatch)
            return {};
        return m;
    }

private:
    // In the order of preference: run, row above, two rows above, (the equal row further
    // up), then the shading patterns.
    static constexpr size_t kFirstAfterSame = 3;

    // The 64 bits of candidate c from byte at on.
    uint64_t Window(size_t c, size_t at) const {
        const uint64_t* w = m_bits + (at / 64) * kCandidates + c;
        const unsigned s = unsigned(at % 64);
        return (w[0] >> s) | ((w[kCandidates] << 1) << (63 - s));
    }

    const uint8_t* m_data;
    size_t m_size;
    std::array<size_t, kCandidates> m_distances{};
    std::array<uint32_t, kCandidates> m_tokens{}; // each one's token for a length of 0
    uint64_t* m_bits = nullptr;
    const uint64_t* m_three = nullptr;
};

// Code lengths of a Huffman code for these frequencies, none longer than limit. Symbols
// of frequency 0 get no code. At least two symbols must be used.
void CodeLengths(const uint32_t* freq, int n, int limit, uint8_t* lengths) {
    std::array<uint32_t, kLitLenSymbols> f{};
    std::copy(freq, freq + n, f.begin());
    std::fill(lengths, lengths + n, 0);
    for (;;) {
        // Two queues: leaves by frequency, then the joined nodes in the order they are
        // made (their weights grow, so the smaller head of the two is the next smallest).
        struct Node {
            uint64_t weight;
            int parent;
        };
        std::array<Node, 2 * kLitLenSymbols> nodes{};
        std::array<int, kLitLenSymbols> leaves{};
        int leafCount = 0;
        for (int s = 0; s < n; ++s)
            if (f[size_t(s)] > 0)
                leaves[size_t(leafCount++)] = s;
        std::sort(leaves.begin(), leaves.begin() + leafCount, [&](int a, int b) {
            return f[size_t(a)] != f[size_t(b)] ? f[size_t(a)] < f[size_t(b)] : a < b;
        });
        for (int k = 0; k < leafCount; ++k)
            nodes[size_t(k)] = {f[size_t(leaves[size_t(k)])], -1};
        int nextLeaf = 0, nextJoined = leafCount, made = leafCount;
        auto take = [&] {
            if (nextLeaf < leafCount &&
                (nextJoined == made ||
                 nodes[size_t(nextLeaf)].weight <= nodes[size_t(nextJoined)].weight))
                return nextLeaf++;
            return nextJoined++;
        };
        while (made - nextJoined + (leafCount - nextLeaf) > 1) {
            const int a = take(), b = take();
            nodes[size_t(made)] = {nodes[size_t(a)].weight + nodes[size_t(b)].weight, -1};
            nodes[size_t(a)].parent = nodes[size_t(b)].parent = made;
            ++made;
        }
        // Depths: the root is the last node made, parents come after their children.
        std::array<int, 2 * kLitLenSymbols> depth{};
        int deepest = 0;
        for (int k = made - 2; k >= 0; --k) {
            depth[size_t(k)] = depth[size_t(nodes[size_t(k)].parent)] + 1;
            if (k < leafCount)
                deepest = std::max(deepest, depth[size_t(k)]);
        }
        if (deepest <= limit) {
            for (int k = 0; k < leafCount; ++k)
                lengths[leaves[size_t(k)]] = uint8_t(depth[size_t(k)]);
            return;
        }
        // Too deep: flatten the frequencies and build again (rare, and it always ends).
        for (int s = 0; s < n; ++s)
            if (f[size_t(s)] > 0)
                f[size_t(s)] = f[size_t(s)] / 2 + 1;
    }
}

// Canonical codes of these lengths, bit-reversed for writing first bit first.
void Codes(const uint8_t* lengths, int n, uint16_t* codes) {
    uint16_t count[16] = {}, next[16] = {};
    for (int s = 0; s < n; ++s)
        ++count[lengths[s]];
    count[0] = 0;
    uint16_t code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = uint16_t((code + count[bits - 1]) << 1);
        next[bits] = code;
    }
    for (int s = 0; s < n; ++s) {
        const int len = lengths[s];
        if (len == 0)
            continue;
        uint16_t c = next[len]++, r = 0;
        for (int k = 0; k < len; ++k, c >>= 1)
            r = uint16_t(r << 1 | (c & 1));
        codes[s] = r;
    }
}

// Adler-32 of data (what zlib's adler32 gives), 16 bytes a step where SSE2 is there: the
// system's zlib sums byte by byte, which took a sixth of the time of a picture.
uint32_t Adler32(const uint8_t* data, size_t size) {
    constexpr uint32_t kMod = 65521;
    constexpr size_t kMaxRun = 5552; // bytes before the sums must be reduced (zlib's NMAX)
    uint64_t a = 1, b = 0;
    while (size > 0) {
        size_t run = std::min(size, kMaxRun);
        size -= run;
#if defined(__SSE2__)
        const size_t blocks = run / 16;
        if (blocks > 0) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i weightsHigh = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
            const __m128i weightsLow = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
            __m128i sums = zero;     // bytes so far in this run
            __m128i before = zero;   // the sums as each block began, added up
            __m128i weighted = zero; // each block's bytes times 16, 15, ..., 1
            for (size_t k = 0; k < blocks; ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
                data += 16;
                before = _mm_add_epi32(before, sums);
                sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
                weighted = _mm_add_epi32(
                    weighted, _mm_add_epi32(
                                  _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsHigh),
                                  _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsLow)));
            }
            alignas(16) uint32_t s[4], p[4], w[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(s), sums);
            _mm_store_si128(reinterpret_cast<__m128i*>(p), before);
            _mm_store_si128(reinterpret_cast<__m128i*>(w), weighted);
            const uint64_t added = uint64_t(s[0]) + s[2]; // sad leaves its sums in lanes 0, 2
            const uint64_t began = uint64_t(p[0]) + p[2];
            b += 16 * blocks * a + 16 * began + uint64_t(w[0]) + w[1] + w[2] + w[3];
            a += added;
            run -= 16 * blocks;
        }
#endif
        for (; run > 0; --run) {
            a += *data++;
            b += a;
        }
        a %= kMod;
        b %= kMod;
    }
    return uint32_t(b << 16 | a);
}

// Writes up to 56 bits at a time without a branch: eight bytes are stored each time and
// the end moves on by the whole bytes among them, so the buffer needs 8 bytes to spare.
class BitWriter {
public:
    explicit BitWriter(uint8_t* out) : m_out(out) {}
    void Put(uint64_t bits, int n) {
        m_buffer |= bits << m_count;
        m_count += n;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(m_out, &m_buffer, 8);
        } else {
            for (int k = 0; k < 8; ++k)
                m_out[k] = uint8_t(m_buffer >> (8 * k));
        }
        m_out += m_count >> 3;
        m_buffer >>= m_count & ~7;
        m_count &= 7;
    }
    // Writes what is left, up to the next whole byte; returns the end.
    uint8_t* Finish() {
        if (m_count > 0)
            *m_out++ = uint8_t(m_buffer);
        return m_out;
    }

private:
    uint8_t* m_out;
    uint64_t m_buffer = 0;
    int m_count = 0;
};

} // namespace

size_t RowDeflate::Bound(size_t size) {
    // Never more than stored blocks: 5 bytes a block, the zlib header and checksum.
    return size + 5 * (size / kMaxStored + 1) + 6;
}

void RowDeflate::Compress(const uint8_t* data, size_t size, size_t rowBytes,
                          std::vector<uint8_t>& out) {
    thread_local std::vector<uint32_t> tokens;
    tokens.clear();
    tokens.reserve(size / 4 + 16);
    std::array<uint32_t, kLitLenSymbols> litFreq{};
    std::array<uint32_t, kDistSymbols> distFreq{};
    // Patterns, hatching and symmetric drawings repeat whole rows further up than two:
    // for each row, the distance to the nearest equal row above within the window.
    const size_t rows = rowBytes > 0 ? size / rowBytes : 0;
    thread_local std::vector<uint32_t> sameRow;
    sameRow.assign(rows + 1, 0);
    if (rows > 2 && rowBytes * 3 <= kWindow) {
        constexpr size_t kSlots = 1024;
        std::array<uint32_t, kSlots> latest{}; // row + 1 of each hash's latest row
        for (size_t r = 0; r < rows; ++r) {
            const uint8_t* row = data + r * rowBytes;
            uint64_t h = 0;
            size_t k = 0;
            for (; k + 8 <= rowBytes; k += 8) {
                uint64_t x;
                std::memcpy(&x, row + k, 8);
                h = (h ^ x) * 0x9E3779B97F4A7C15ull;
            }
            for (; k < rowBytes; ++k)
                h = (h ^ row[k]) * 0x100000001B3ull;
            uint32_t& slot = latest[(h ^ h >> 29) % kSlots];
            if (slot != 0 && (r - (slot - 1)) * rowBytes <= kWindow &&
                std::memcmp(data + (slot - 1) * rowBytes, row, rowBytes) == 0)
                sameRow[r] = uint32_t((r - (slot - 1)) * rowBytes);
            // The row above and the one above it are looked at anyway.
            if (sameRow[r] <= 2 * rowBytes)
                sameRow[r] = 0;
            slot = uint32_t(r + 1);
        }
    }
    const uint32_t* const same = sameRow.data();
    // The row of the last position asked about: a division only on moving to another.
    size_t atRow = 0, rowStart = 0;
    auto sameAt = [&](size_t at) -> size_t {
        if (rows == 0)
            return 0;
        if (at < rowStart || at - rowStart >= rowBytes) {
            if (at >= rowStart && at - rowStart < 2 * rowBytes && atRow < rows) {
                ++atRow; // most often the next row
                rowStart += rowBytes;
            } else {
                atRow = std::min(at / rowBytes, rows);
                rowStart = atRow * rowBytes;
            }
        }
        return same[atRow];
    };
    const MatchFinder finder(data, size, rowBytes);
    auto bestAt = [&](size_t at) __attribute__((always_inline)) {
        const size_t same = sameAt(at);
        return finder.MayMatch(at) || same != 0 ? finder.Best(at, same) : Match{};
    };
    // One step of lazy matching, as zlib does: a literal first when the next byte starts
    // a longer match.
    size_t i = 0;
    Match m = bestAt(0);
    while (i < size) {
        if (m.length >= kMinMatch && m.length < kLazyBelow && i + 1 < size) {
            const Match next = bestAt(i + 1);
            if (next.length > m.length + 1) {
                tokens.push_back(LiteralToken(data[i]));
                ++litFreq[data[i]];
                ++i;
                m = next;
                continue;
            }
        }
        if (m.length >= kMinMatch) {
            tokens.push_back(m.token);
            ++litFreq[257 + kLengthCodes.code[m.length]];
            ++distFreq[(m.token >> 10) & 0x1F];
            i += m.length;
        } else {
            tokens.push_back(LiteralToken(data[i]));
            ++litFreq[data[i]];
            ++i;
        }
        m = i < size ? bestAt(i) : Match{};
    }
    litFreq[256] = 1;
    // Readers want two codes at least in each table; unused ones cost a few header bits.
    for (int s = 0; std::count_if(litFreq.begin(), litFreq.end(), [](uint32_t f) { return f; }) < 2;
         ++s)
        litFreq[size_t(s)] = std::max<uint32_t>(litFreq[size_t(s)], 1);
    for (int s = 0;
         std::count_if(distFreq.begin(), distFreq.end(), [](uint32_t f) { return f; }) < 2; ++s)
        distFreq[size_t(s)] = std::max<uint32_t>(distFreq[size_t(s)], 1);

    uint8_t lengths[kLitLenSymbols + kDistSymbols] = {};
    CodeLengths(litFreq.data(), kLitLenSymbols, 15, lengths);
    CodeLengths(distFreq.data(), kDistSymbols, 15, lengths + kLitLenSymbols);
    int hlit = kLitLenSymbols, hdist = kDistSymbols;
    while (hlit > 257 && lengths[hlit - 1] == 0)
        --hlit;
    while (hdist > 1 && lengths[kLitLenSymbols + hdist - 1] == 0)
        --hdist;
    // The code lengths, run-length coded: symbol | extra << 8.
    uint8_t all[kLitLenSymbols + kDistSymbols];
    std::copy(lengths, lengths + hlit, all);
    std::copy(lengths + kLitLenSymbols, lengths + kLitLenSymbols + hdist, all + hlit);
    const int total = hlit + hdist;
    std::vector<uint16_t> runs;
    runs.reserve(size_t(total));
    std::array<uint32_t, kCodeLengthSymbols> clFreq{};
    auto emit = [&](int symbol, int extra) {
        runs.push_back(uint16_t(symbol | extra << 8));
        ++clFreq[size_t(symbol)];
    };
    for (int k = 0; k < total;) {
        const uint8_t v = all[k];
        int run = 1;
        while (k + run < total && all[k + run] == v)
            ++run;
        k += run;
        if (v == 0) {
            while (run >= 11) {
                const int r = std::min(run, 138);
                emit(18, r - 11);
                run -= r;
            }
            if (run >= 3) {
                emit(17, run - 3);
                run = 0;
            }
        } else {
            emit(v, 0);
            --run;
            while (run >= 3) {
                const int r = std::min(run, 6);
                emit(16, r - 3);
                run -= r;
            }
        }
        while (run-- > 0)
            emit(v, 0);
    }
    for (int s = 0; std::count_if(clFreq.begin(), clFreq.end(), [](uint32_t f) { return f; }) < 2;
         ++s)
        clFreq[size_t(s)] = std::max<uint32_t>(clFreq[size_t(s)], 1);
    uint8_t clLengths[kCodeLengthSymbols];
    CodeLengths(clFreq.data(), kCodeLengthSymbols, 7, clLengths);
    int hclen = kCodeLengthSymbols;
    while (hclen > 4 && clLengths[kCodeLengthOrder[hclen - 1]] == 0)
        --hclen;

    // The block's size in bits, to fall back on stored blocks should it not pay.
    uint64_t bits = 3 + 5 + 5 + 4 + 3 * uint64_t(hclen);
    for (const uint16_t r : runs) {
        const int s = r & 0xFF;
        bits += clLengths[s] + (s == 16 ? 2 : s == 17 ? 3 : s == 18 ? 7 : 0);
    }
    for (int s = 0; s < kLitLenSymbols; ++s)
        bits += uint64_t(litFreq[size_t(s)]) * (lengths[s] + (s > 256 ? kLengthExtra[s - 257] : 0));
    for (int s = 0; s < kDistSymbols; ++s)
        bits +=
            uint64_t(distFreq[size_t(s)]) * (lengths[kLitLenSymbols + s] + (s < 4 ? 0 : s / 2 - 1));

    // Small pictures do better with the fixed codes, which cost no table.
    uint8_t fixedLengths[288 + kDistSymbols];
    for (int sym = 0; sym < 288; ++sym)
        fixedLengths[sym] = sym < 144 ? 8 : sym < 256 ? 9 : sym < 280 ? 7 : 8;
    std::fill(fixedLengths + 288, fixedLengths + 288 + kDistSymbols, 5);
    uint64_t fixedBits = 3;
    for (int sym = 0; sym < kLitLenSymbols; ++sym)
        fixedBits += uint64_t(litFreq[size_t(sym)]) *
                     (fixedLengths[sym] + (sym > 256 ? kLengthExtra[sym - 257] : 0));
    for (int sym = 0; sym < kDistSymbols; ++sym)
        fixedBits += uint64_t(distFreq[size_t(sym)]) * (5 + (sym < 4 ? 0 : sym / 2 - 1));

    // Written into a buffer of this thread's first, so that out is never zero-filled.
    thread_local std::vector<uint8_t> scratch;
    if (scratch.size() < Bound(size) + 8)
        scratch.resize(Bound(size) + 8);
    uint8_t* o = scratch.data();
    *o++ = 0x78; // deflate, 32 KB window
    *o++ = 0x5E; // header check; "fast" compression
    // The tokens in codes of these lengths (litLen: literal/length symbols, then distances).
    auto putTokens = [&](BitWriter& w, const uint8_t* litLen, const uint16_t* codes,
                         const uint8_t* distLengths, const uint16_t* distCodes) {
        // Every token is one write, its pieces looked up, not branched on (whether a
        // literal or a match comes next follows no pattern): the code of its literal or
        // length with the length's extra bits, then its distance code (none for a
        // literal) and the distance's extra bits.
        std::array<uint32_t, kFirstSymbols> firstBits{};
        std::array<uint8_t, kFirstSymbols> firstCount{};
        for (size_t b = 0; b < 256; ++b) {
            firstBits[b] = codes[b];
            firstCount[b] = litLen[b];
        }
        for (size_t len = kMinMatch; len <= kMaxMatch; ++len) {
            const int lc = kLengthCodes.code[len];
            firstBits[256 + len] =
                codes[257 + lc] | uint32_t(len - kLengthBase[lc]) << litLen[257 + lc];
            firstCount[256 + len] = uint8_t(litLen[257 + lc] + kLengthExtra[lc]);
        }
        std::array<uint32_t, kDistSymbols + 1> distBits{};
        std::array<uint8_t, kDistSymbols + 1> distShift{}, distCount{};
        for (int dc = 0; dc < kDistSymbols; ++dc) {
            distBits[size_t(dc)] = distCodes[dc];
            distShift[size_t(dc)] = distLengths[dc];
            distCount[size_t(dc)] = uint8_t(distLengths[dc] + (dc < 4 ? 0 : dc / 2 - 1));
        }
        for (const uint32_t t : tokens) {
            const uint32_t first = t & 0x3FF, dc = (t >> 10) & 0x1F, extra = t >> 15;
            const uint64_t dist = distBits[dc] | extra << distShift[dc];
            w.Put(firstBits[first] | dist << firstCount[first], firstCount[first] + distCount[dc]);
        }
        w.Put(codes[256], litLen[256]);
    };
    if (std::min(bits, fixedBits) / 8 + 1 > size + 5 * (size / kMaxStored + 1)) {
        size_t at = 0;
        do {
            const size_t n = std::min(kMaxStored, size - at);
            *o++ = at + n == size ? 1 : 0; // BFINAL, stored
            o[0] = uint8_t(n);
            o[1] = uint8_t(n >> 8);
            o[2] = uint8_t(~n);
            o[3] = uint8_t(~n >> 8);
            o += 4;
            if (n > 0)
                std::memcpy(o, data + at, n);
            o += n;
            at += n;
        } while (at < size);
    } else if (fixedBits <= bits) {
        uint16_t codes[288 + kDistSymbols] = {};
        Codes(fixedLengths, 288, codes);
        Codes(fixedLengths + 288, kDistSymbols, codes + 288);
        BitWriter w(o);
        w.Put(1 | 1 << 1, 3); // BFINAL, fixed Huffman codes
        putTokens(w, fixedLengths, codes, fixedLengths + 288, codes + 288);
        o = w.Finish();
    } else {
        uint16_t codes[kLitLenSymbols + kDistSymbols] = {};
        Codes(lengths, kLitLenSymbols, codes);
        Codes(lengths + kLitLenSymbols, kDistSymbols, codes + kLitLenSymbols);
        uint16_t clCodes[kCodeLengthSymbols] = {};
        Codes(clLengths, kCodeLengthSymbols, clCodes);
        BitWriter w(o);
        w.Put(1 | 2 << 1, 3); // BFINAL, dynamic Huffman codes
        w.Put(uint32_t(hlit - 257), 5);
        w.Put(uint32_t(hdist - 1), 5);
        w.Put(uint32_t(hclen - 4), 4);
        for (int k = 0; k < hclen; ++k)
            w.Put(clLengths[kCodeLengthOrder[k]], 3);
        for (const uint16_t r : runs) {
            const int sym = r & 0xFF;
            w.Put(clCodes[sym], clLengths[sym]);
            if (sym >= 16)
                w.Put(uint32_t(r >> 8), sym == 16 ? 2 : sym == 17 ? 3 : 7);
        }
        putTokens(w, lengths, codes, lengths + kLitLenSymbols, codes + kLitLenSymbols);
        o = w.Finish();
    }
    // The checksum of the data, big-endian.
    const uint32_t adler = Adler32(data, size);
    for (int k = 3; k >= 0; --k)
        *o++ = uint8_t(adler >> (8 * k));
    out.insert(out.end(), scratch.data(), o);
}

} // namespace quillary
