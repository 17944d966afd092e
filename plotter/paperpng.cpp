// PNG (ISO/IEC 15948): the signature, IHDR, pHYs, one IDAT of zlib-deflated
// rows each led by filter byte 0, and IEND; every chunk with its CRC-32.
#include "paperpng.h"

#include "export.h"
#include "paperimage.h"
#include "platform.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

// Appends v highest byte first, as PNG wants its integers: 1920 becomes 00 00 07 80.
void Put32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(uint8_t(v >> shift));
}

void Chunk(std::string& png, const char* type, const std::string& data)
{
    Put32(png, uint32_t(data.size()));
    // The CRC covers the type and the data but not the length, so those two are joined first.
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    Put32(png, uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

}  // namespace

std::string PaperPng(int left, int top, int width, int height)
{
    if (!Paper.Pixels)
        throw EPlatformError("There is no paper to save");
    std::vector<uint8_t> rows;
    // Each row takes one filter byte and three bytes a pixel: 4 x 2 pixels need 2 * 13 = 26 bytes.
    rows.reserve(size_t(height) * (1 + size_t(width) * 3));
    for (int y = top; y < top + height; ++y) {
        rows.push_back(0);  // filter: none
        const uint32_t* pixel = Paper.Pixels + size_t(y) * TPaperImage::Width + left;
        for (int x = 0; x < width; ++x, ++pixel) {
            // Red, green, blue; the pixel's top byte FF is dropped.
            rows.push_back(uint8_t(*pixel >> 16));
            rows.push_back(uint8_t(*pixel >> 8));
            rows.push_back(uint8_t(*pixel));
        }
    }
    // An upper bound for the buffer; compress2 then puts the real length in packedSize, to which
    // the string is cut.
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, rows.data(), uLong(rows.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw EPlatformError("the image could not be encoded");
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1A\n", 8);
    std::string header;
    Put32(header, uint32_t(width));
    Put32(header, uint32_t(height));
    // The explicit length 5 keeps the zero bytes, at which a plain C string would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, filters of method 0, no interlace
    Chunk(png, "IHDR", header);
    std::string resolution;
    Put32(resolution, PaperPixelsPerMetre);
    Put32(resolution, PaperPixelsPerMetre);
    resolution += '\x01';  // per metre
    Chunk(png, "pHYs", resolution);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    return png;
}

void WritePaperPng(const std::string& path, int left, int top, int width, int height)
{
    std::string png;
    try {
        // The image is encoded in full before WriteWholeFile is called, so an encoding failure
        // does not touch the file at path.
        png = PaperPng(left, top, width, height);
    } catch (const EPlatformError& e) {
        throw EPlatformError("Cannot write the PNG file " + path + ": " + e.what());
    }
    WriteWholeFile(path, png, "the PNG file");
}
