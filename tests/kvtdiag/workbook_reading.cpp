#include "workbook_reading.h"

#include <zlib.h>

#include <cstdint>

namespace {

const char SHEET_NAME[] = "xl/worksheets/sheet1.xml";
const std::size_t LOCAL_HEADER_BYTES = 30;
const std::uint32_t LOCAL_HEADER_SIGNATURE = 0x04034B50u;
const unsigned DEFLATED = 8;

std::uint32_t Field(const std::string &bytes, std::size_t at, std::size_t size)
{
    std::uint32_t value = 0;
    for (std::size_t i = size; i > 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i - 1]);
    }
    return value;
}

std::string Inflated(const std::string &data, std::size_t size)
{
    std::string text(size + 1, '\0');  // one byte more shows a longer stream
    z_stream inflater = {};
    if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK) {
        return std::string();
    }
    std::string input = data;
    inflater.next_in = reinterpret_cast<Bytef *>(&input[0]);
    inflater.avail_in = static_cast<uInt>(input.size());
    inflater.next_out = reinterpret_cast<Bytef *>(&text[0]);
    inflater.avail_out = static_cast<uInt>(text.size());
    const bool whole = inflate(&inflater, Z_FINISH) == Z_STREAM_END && inflater.avail_in == 0 &&
                       inflater.total_out == size;
    inflateEnd(&inflater);
    text.resize(size);
    return whole ? text : std::string();
}

}  // namespace

std::string SheetOfWorkbook(const std::string &archive)
{
    std::size_t at = 0;
    while (at + LOCAL_HEADER_BYTES <= archive.size() &&
           Field(archive, at, 4) == LOCAL_HEADER_SIGNATURE) {
        const unsigned method = Field(archive, at + 8, 2);
        const std::uint32_t crc = Field(archive, at + 14, 4);
        const std::uint32_t compressedSize = Field(archive, at + 18, 4);
        const std::uint32_t size = Field(archive, at + 22, 4);
        const std::size_t nameLength = Field(archive, at + 26, 2);
        const std::size_t extraLength = Field(archive, at + 28, 2);
        const std::size_t data = at + LOCAL_HEADER_BYTES + nameLength + extraLength;
        if (data + compressedSize > archive.size()) {
            return std::string();
        }
        if (archive.compare(at + LOCAL_HEADER_BYTES, nameLength, SHEET_NAME) == 0) {
            if (method != DEFLATED) {
                return std::string();
            }
            const std::string sheet = Inflated(archive.substr(data, compressedSize), size);
            const uLong sum = crc32(0, reinterpret_cast<const Bytef *>(sheet.data()),
                                    static_cast<uInt>(sheet.size()));
            return !sheet.empty() && sum == crc ? sheet : std::string();
        }
        at = data + compressedSize;
    }
    return std::string();
}
