// PNG files made fast: each row filtered with the Sub filter (every byte
// less the byte of the pixel before it), the rows compressed by zlib in
// bands of about 256 KiB, the bands on several threads at once, joined into
// the one zlib stream of the file (each band ends on a byte boundary, as
// pigz joins its blocks). The bytes do not depend on the thread count.
// libpng writes the header.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// How the file is made.
struct OptionsPng {
    int niveau = 1;  // zlib level 0..9
    // tEXt chunks, key and text (Latin-1 keys of 1..79 characters).
    std::vector<std::pair<std::string, std::string>> textes;
    // An ICC profile for an iCCP chunk, as its bytes; empty for none.
    std::string profil_icc;
};

// Receives the file's bytes in order; false with the reason stops the
// encoding.
using RecevoirOctets = std::function<bool(const char* octets, gsize n, std::string* raison)>;

// Encodes 'image' (8 bits a channel, with alpha or not) as PNG. A picture
// whose every pixel has three equal channels is written as grey (with its
// alpha when it has one), unless it carries an (RGB) ICC profile: the file
// is about a third of the size and reads back as the same RGB. False with the reason when 'recevoir' failed or the
// picture cannot be encoded.
bool png_encoder(GdkPixbuf* image, const OptionsPng& options, const RecevoirOctets& recevoir, std::string* raison);

// The options of GdkPixbuf's PNG saver, as lists of keys and values (null-
// terminated, may be null), in OptionsPng: "compression", "tEXt::KEY",
// "icc-profile" (base64). False for a key or value this writer does not take
// (the caller then leaves the file to GdkPixbuf).
bool options_png_de(char** cles, char** valeurs, OptionsPng* options);

// True when every pixel of 'image' has three equal channels.
bool image_grise(GdkPixbuf* image);
