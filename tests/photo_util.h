// Camera-like photographs for the tests: a JPEG with EXIF (orientation,
// camera, date, author, sizes, a thumbnail) and an ICC profile, written with
// libexiv2 as a camera would, and a 16-bit PNG.
#pragma once

#include <exiv2/exiv2.hpp>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <zlib.h>

#include <string>

#include "image/pixbuf_owner.h"

// A small valid profile: the 128-byte ICC header (size, 'acsp', RGB, XYZ,
// D50) and one text tag, padded to 256 bytes (libpng refuses shorter
// ones as "too short"); its bytes are what the tests compare.
inline std::string test_icc_profile() {
    std::string p(256, '\0');
    auto be32 = [&p](std::size_t at, guint32 v) {
        for (int i = 0; i < 4; ++i) p[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    be32(0, 256);
    p.replace(4, 4, "test");
    be32(8, 0x02100000);
    p.replace(12, 4, "mntr");
    p.replace(16, 4, "RGB ");
    p.replace(20, 4, "XYZ ");
    p.replace(36, 4, "acsp");
    be32(68, 0x0000F6D6);  // D50
    be32(72, 0x00010000);
    be32(76, 0x0000D32D);
    p.replace(80, 4, "atel");
    be32(128, 1);  // one tag: cprt, 12 bytes at 144
    p.replace(132, 4, "cprt");
    be32(136, 144);
    be32(140, 12);
    p.replace(144, 4, "text");
    p.replace(152, 3, "CC0");
    return p;
}

// A w x h picture whose pixels tell every position apart (so that a wrong
// rotation shows), as a JPEG of quality 100 with the camera's EXIF and
// 'profile', at 'orientation'.
inline std::string camera_jpeg(int w, int h, int orientation, const std::string& profile) {
    PixbufPtr p(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h));
    PixView v(p.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            guchar* q = v.at(x, y);
            q[0] = static_cast<guchar>(x * 255 / (w - 1));
            q[1] = static_cast<guchar>(y * 255 / (h - 1));
            q[2] = static_cast<guchar>(x < w / 4 && y < h / 4 ? 255 : 0);
        }
    gchar* data = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(p.get(), &data, &size, "jpeg", nullptr, "quality", "100", nullptr);
    gchar* thumb = nullptr;
    gsize thumb_size = 0;
    PixbufPtr small(gdk_pixbuf_scale_simple(p.get(), 8, 6, GDK_INTERP_BILINEAR));
    gdk_pixbuf_save_to_buffer(small.get(), &thumb, &thumb_size, "jpeg", nullptr, nullptr);

    Exiv2::Image::AutoPtr image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(data), static_cast<long>(size));
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Atelier Test Camera";
    exif["Exif.Image.Model"] = "TC-1";
    exif["Exif.Image.Artist"] = "Ada Lovelace";
    exif["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
    exif["Exif.Photo.DateTimeOriginal"] = "2026:05:01 10:11:12";
    exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(w);
    exif["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(h);
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumb), static_cast<long>(thumb_size));
    image->setExifData(exif);
    Exiv2::DataBuf icc(reinterpret_cast<const Exiv2::byte*>(profile.data()), static_cast<long>(profile.size()));
    image->setIccProfile(icc, false);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    Exiv2::DataBuf all = io.read(static_cast<long>(io.size()));
    io.close();
    g_free(data);
    g_free(thumb);
    return std::string(reinterpret_cast<const char*>(all.pData_), static_cast<std::size_t>(all.size_));
}

// What a file carries, as libexiv2 reads it back.
struct FileMetadata {
    bool read = false;
    Exiv2::ExifData exif;
    std::string icc;
    std::string comment;  // a JPEG's COM segment
    std::string tag(const char* key) const {
        auto i = exif.findKey(Exiv2::ExifKey(key));
        return i == exif.end() ? std::string("<none>") : i->toString();
    }
    bool has_thumbnail() const {
        for (const Exiv2::Exifdatum& d : exif)
            if (d.groupName() == "Thumbnail") return true;
        return false;
    }
};

inline FileMetadata file_metadata(const std::string& path) {
    FileMetadata m;
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        m.exif = image->exifData();
        m.comment = image->comment();
        if (image->iccProfileDefined())
            m.icc.assign(reinterpret_cast<const char*>(image->iccProfile()->pData_),
                         static_cast<std::size_t>(image->iccProfile()->size_));
        m.read = true;
    } catch (const std::exception&) {
    }
    return m;
}

// A w x h 16-bit RGB PNG (every sample 0x1234).
inline std::string png_16_bits(int w, int h) {
    auto be32 = [](guint32 v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto chunk = [&be32](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        return be32(static_cast<guint32>(data.size())) + body + be32(static_cast<guint32>(crc));
    };
    std::string ihdr = be32(static_cast<guint32>(w)) + be32(static_cast<guint32>(h));
    ihdr += std::string{16, 2, 0, 0, 0};
    std::string rows;
    for (int y = 0; y < h; ++y) {
        rows += '\0';
        for (int x = 0; x < w * 3; ++x) rows += std::string{0x12, 0x34};
    }
    uLongf n = compressBound(static_cast<uLong>(rows.size()));
    std::string z(n, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    z.resize(n);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}
