// Hostile and damaged files for the tests of reading and writing.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>

// CRC-32 of PNG chunks (ISO 3309), so that a decoder reads the header.
inline std::uint32_t png_crc(const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

inline std::string big_endian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string png_chunk(const std::string& type, const std::string& data) {
    return big_endian(static_cast<std::uint32_t>(data.size())) + type + data + big_endian(png_crc(type + data));
}

// A complete, tiny PNG whose header announces width x height RGB pixels
// (a decoding bomb when large): its one data chunk holds no real rows.
inline std::string png_bomb(std::uint32_t width, std::uint32_t height) {
    const std::string ihdr = big_endian(width) + big_endian(height) + std::string("\x08\x02\x00\x00\x00", 5);
    // zlib stream of a single empty stored block.
    const std::string idat("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01", 11);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", idat) +
           png_chunk("IEND", "");
}

// A PNG of width x height RGB pixels with a sound header, sound CRCs and an
// end chunk, whose one data chunk is not zlib data: every row is damaged.
inline std::string png_not_zlib(std::uint32_t width, std::uint32_t height) {
    const std::string ihdr = big_endian(width) + big_endian(height) + std::string("\x08\x02\x00\x00\x00", 5);
    std::string junk;
    for (int i = 0; i < 1024; ++i) junk += static_cast<char>(i * 37 + 11);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", junk) +
           png_chunk("IEND", "");
}

// 'picture' encoded in memory as 'type' ("jpeg", "png").
inline std::string encoded(GdkPixbuf* picture, const char* type) {
    gchar* data = nullptr;
    gsize size = 0;
    if (!gdk_pixbuf_save_to_buffer(picture, &data, &size, type, nullptr, nullptr)) return "";
    std::string s(data, size);
    g_free(data);
    return s;
}

inline bool write_bytes(const std::string& path, const std::string& bytes) {
    return g_file_set_contents(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
}

// A BMP header announcing width x height 24-bit pixels, without the pixels.
inline std::string bmp_bomb(std::uint32_t width, std::uint32_t height) {
    auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    auto le16 = [](std::uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    return "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(width) + le32(height) + le16(1) + le16(24) +
           le32(0) + le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0);
}

// A GIF whose screen and one image announce width x height (at most 65535),
// with a single pixel of data.
inline std::string gif_bomb(std::uint16_t width, std::uint16_t height) {
    auto le16 = [](std::uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    return "GIF89a" + le16(width) + le16(height) + std::string("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9) + "," +
           le16(0) + le16(0) + le16(width) + le16(height) + std::string("\x00\x02\x02\x44\x01\x00;", 7);
}

// 'jpeg' with the size in its frame header replaced: a real picture's data
// under a header announcing width x height.
inline std::string jpeg_resized_header(std::string jpeg, std::uint16_t width, std::uint16_t height) {
    std::size_t i = 2;
    while (i + 9 < jpeg.size() && static_cast<unsigned char>(jpeg[i]) == 0xFF) {
        const unsigned char marker = static_cast<unsigned char>(jpeg[i + 1]);
        const std::size_t length = (static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width);
            break;
        }
        i += 2 + length;
    }
    return jpeg;
}

// How a sound JPEG is damaged below: each a fault libjpeg only warns about,
// going on with what it can decode.
enum class JpegDamage {
    BadHuffmanCode,     // a run of the entropy-coded data turned to all ones
    SegmentEndsEarly,   // the last third of the entropy-coded data missing, the end marker kept
    GarbageBeforeEnd,   // bytes that belong to no segment before the end marker
    GarbageBeforeScan,  // the same before the start-of-scan marker
};

// 'jpeg' (a baseline JPEG gdk-pixbuf wrote) damaged as 'how' says; empty
// when it holds no scan.
inline std::string jpeg_damaged(std::string jpeg, JpegDamage how) {
    std::size_t i = 2, sos = 0;
    while (i + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[i]) == 0xFF) {
        const std::size_t length = (static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
        if (static_cast<unsigned char>(jpeg[i + 1]) == 0xDA) {
            sos = i;
            break;
        }
        i += 2 + length;
    }
    if (sos == 0) return "";
    const std::size_t data = sos + 2 + ((static_cast<unsigned char>(jpeg[sos + 2]) << 8) |
                                        static_cast<unsigned char>(jpeg[sos + 3]));
    const std::size_t end = jpeg.size() - 2;  // the end marker
    switch (how) {
        case JpegDamage::BadHuffmanCode:
            // 0xFF 0x00 is a stuffed 0xFF: eight one bits each, longer
            // than any Huffman code.
            for (std::size_t k = data + (end - data) / 3, n = 0; n < 20; ++n, k += 2) {
                jpeg[k] = static_cast<char>(0xFF);
                jpeg[k + 1] = 0;
            }
            break;
        case JpegDamage::SegmentEndsEarly:
            jpeg.erase(data + (end - data) * 2 / 3, end - (data + (end - data) * 2 / 3));
            break;
        case JpegDamage::GarbageBeforeEnd:
            for (int k = 64; k > 0; --k) jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(end), static_cast<char>(k));
            break;
        case JpegDamage::GarbageBeforeScan:
            jpeg.insert(sos, std::string("\x00\x00", 2));
            break;
    }
    return jpeg;
}

// The damages above, with what the reader says of each, in English and in
// French; shared by the command line's tests and the window's.
struct JpegDamageCase {
    const char* name;
    JpegDamage how;
    const char* english;  // part of "its JPEG data is damaged (...)"
    const char* french;   // part of "ses données JPEG sont endommagées (...)"
};

inline const JpegDamageCase JPEG_DAMAGES[] = {
    {"bad_huffman_code", JpegDamage::BadHuffmanCode, "(Corrupt JPEG data: bad Huffman code)",
     "(un code de Huffman invalide)"},
    {"segment_ends_early", JpegDamage::SegmentEndsEarly, "(Corrupt JPEG data: premature end of data segment)",
     "(un segment de données qui s'arrête trop tôt)"},
    {"garbage_before_end", JpegDamage::GarbageBeforeEnd, "extraneous bytes before marker 0xd9)",
     "octets parasites avant le marqueur 0xd9)"},
    {"garbage_before_scan", JpegDamage::GarbageBeforeScan, "(Corrupt JPEG data: 2 extraneous bytes before marker 0xda)",
     "(2 octets parasites avant le marqueur 0xda)"},
};
