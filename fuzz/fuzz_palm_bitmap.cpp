// SPDX-License-Identifier: GPL-3.0-or-later
// Palm bitmap decoder: the quick check and the decoder agree, and whatever decodes
// re-encodes to a picture that decodes to the same pixels, and the decoder says rightly
// whether that encoding is the input itself. The pixels are those of a plain byte-by-byte
// decoder written here (the real one takes faster paths on some processors).

#include "storage/clsBitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The rows as stored (rowBytes a row): each flag bit (from bit 7) takes the next data
// byte, or the byte above (0 in the first row). Only called on input LoadPalmBitmap took.
std::vector<uint8_t> PlainDecode(const uint8_t* data) {
    const size_t width = size_t(data[0]) << 8 | data[1], height = size_t(data[2]) << 8 | data[3];
    const size_t rowBytes = size_t(data[4]) << 8 | data[5];
    std::vector<uint8_t> rows(rowBytes * height, 0);
    const uint8_t* in = data + clsBitmap::kPalmPrefixBytes;
    for (size_t y = 0; y < height; ++y)
        for (size_t g = 0; g < rowBytes; g += 8) {
            const uint8_t flag = *in++;
            for (size_t k = g; k < std::min(g + 8, rowBytes); ++k)
                rows[y * rowBytes + k] =
                    (flag >> (7 - (k - g))) & 1 ? *in++ : y > 0 ? rows[(y - 1) * rowBytes + k] : 0;
        }
    (void)width;
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clsBitmap pic;
    pic.SetPixel(3, 3, true);
    const clsBitmap before = pic;
    std::string error, checkError;
    bool canonical = false;
    const bool ok = pic.LoadPalmBitmap(data, size, &error, &canonical);
    const bool checked = clsBitmap::CheckPalmBitmap(data, size, &checkError);
    if (ok != checked || error != checkError)
        std::abort();
    if (!ok) {
        if (error.empty() || !(pic == before))
            std::abort();
        return 0;
    }
    if (pic.Data().size() != size_t(pic.RowBytes()) * size_t(pic.Height()))
        std::abort();
    {
        const std::vector<uint8_t> plain = PlainDecode(data);
        const size_t stored = size_t(data[4]) << 8 | data[5];
        const size_t pixels = (size_t(pic.Width()) + 7) / 8;
        const uint8_t lastBits =
            pic.Width() % 8 ? static_cast<uint8_t>(0xFF << (8 - pic.Width() % 8)) : 0xFF;
        for (size_t y = 0; y < size_t(pic.Height()); ++y)
            for (size_t k = 0; k < pixels; ++k) {
                const uint8_t keep = k + 1 == pixels ? lastBits : 0xFF; // bits past the width are cleared
                if ((pic.Data()[y * size_t(pic.RowBytes()) + k] & keep) !=
                    (plain[y * stored + k] & keep))
                    std::abort();
            }
    }
    std::vector<uint8_t> encoded;
    pic.GetPalmBitmap(encoded);
    if (encoded.size() - 18 != pic.PalmDataSize())
        std::abort();
    // "Canonical" must mean exactly that the encoding gives the input back.
    if (canonical != (encoded.size() == size && std::equal(encoded.begin(), encoded.end(), data)))
        std::abort();
    if (encoded.size() - 18 <= 0xFFFF) {
        clsBitmap back;
        if (!back.LoadPalmBitmap(encoded, &error) || !(back == pic))
            std::abort();
    }
    pic.RightClip();
    pic.BottomClip();
    return 0;
}
