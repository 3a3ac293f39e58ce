// Hostile and damaged files for the tests of reading and writing.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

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
