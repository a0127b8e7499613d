// SPDX-License-Identifier: GPL-3.0-or-later
// Note archives and their pictures. The input is up to three files of an archive, split
// at "QLFZ": database.json, one note's Markdown file, and the PNG it links to.
//
// The PNG decoder: a picture it decodes has the header's size, and writing it again reads
// back the same; anything it refuses says why; it never inflates more than the header's
// size needs (libFuzzer's memory limit catches one that does), and the pixels it decodes
// are those zlib inflates from the image data.
// The archive reader: either the archive is refused with problems and nothing built, or it
// builds a notes database that reads back with the number of notes it reported.

#include "FuzzCheck.h"
#include "FuzzScratch.h"

#include "core/NoteArchive.h"
#include "storage/ByteOrder.h"
#include "storage/PngCodec.h"
#include "storage/clsBitmap.h"
#include "storage/clsDatabase.h"

#include <QString>

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

void CheckPng(const uint8_t* data, size_t size) {
    clsBitmap picture;
    std::string why;
    switch (quillary::PngCodec::Decode(data, size, picture, &why)) {
    case quillary::PngCodec::Result::Decoded: {
        const uint32_t w = quillary::ReadBE32(data + 16), h = quillary::ReadBE32(data + 20);
        FUZZ_CHECK(uint32_t(picture.Width()) == w);
        FUZZ_CHECK(uint32_t(picture.Height()) == h);
        // The same rows from zlib, from the IDAT chunks joined.
        std::vector<uint8_t> idat;
        for (size_t at = 8; size - at >= 12;) {
            const uint32_t len = quillary::ReadBE32(data + at);
            if (len > size - at - 12 || std::memcmp(data + at + 4, "IEND", 4) == 0)
                break;
            if (std::memcmp(data + at + 4, "IDAT", 4) == 0)
                idat.insert(idat.end(), data + at + 8, data + at + 8 + len);
            at += 12 + size_t(len);
        }
        const size_t line = (size_t(w) + 7) / 8;
        std::vector<uint8_t> rows(size_t(h) * (line + 1));
        uLongf made = uLongf(rows.size());
        FUZZ_CHECK(uncompress(rows.data(), &made, idat.data(), uLong(idat.size())) == Z_OK);
        FUZZ_CHECK(made == rows.size());
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x) {
                const bool white = (rows[y * (line + 1) + 1 + x / 8] >> (7 - x % 8)) & 1;
                FUZZ_CHECK(picture.GetPixel(int(x), int(y)) == !white);
            }
        std::vector<uint8_t> again;
        FUZZ_CHECK(quillary::PngCodec::Encode(picture, again, &why));
        clsBitmap back;
        FUZZ_CHECK(quillary::PngCodec::Decode(again.data(), again.size(), back, &why) ==
                   quillary::PngCodec::Result::Decoded);
        FUZZ_CHECK(back == picture);
        break;
    }
    case quillary::PngCodec::Result::Refused:
        FUZZ_CHECK(!why.empty());
        break;
    case quillary::PngCodec::Result::OtherKind:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t end = i < 2 ? input.find("QLFZ", at) : std::string_view::npos;
        parts[i] = input.substr(at, end == std::string_view::npos ? input.size() - at : end - at);
        at = end == std::string_view::npos ? input.size() : end + 4;
    }
    CheckPng(reinterpret_cast<const uint8_t*>(parts[2].data()), parts[2].size());

    auto& scratch = quillary::fuzz::TheScratch();
    const std::filesystem::path dir = scratch.Path("archive");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    const char* names[3] = {"archive/database.json", "archive/0001 Note.md", "archive/0001.png"};
    for (int i = 0; i < 3; ++i)
        if (i == 0 || !parts[i].empty())
            scratch.Write(names[i], reinterpret_cast<const uint8_t*>(parts[i].data()),
                          parts[i].size());

    std::vector<uint8_t> image = {42};
    quillary::NoteArchive::ReadReport report;
    const bool ok =
        quillary::NoteArchive::Read(QString::fromStdString(dir.string()), image, report);
    if (!ok) {
        FUZZ_CHECK(!report.problems.isEmpty());
        FUZZ_CHECK(image == std::vector<uint8_t>{42});
        return 0;
    }
    FUZZ_CHECK(report.problems.isEmpty());
    clsDatabase db;
    std::string error;
    FUZZ_CHECK(db.LoadDatabaseBytes(image.data(), image.size(), "built.pdb", {}, &error));
    FUZZ_CHECK(db.GetNumRecords() == report.notes);
    return 0;
}
