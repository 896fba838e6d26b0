#include "zip_archive.h"

#include <cstring>

namespace {

// Every entry deflated, version 2.0 of the format, dated 1980-01-01 00:00,
// the earliest time it has.
const unsigned ZIP_VERSION = 20;
const unsigned ZIP_DEFLATED = 8;
const unsigned ZIP_DOS_DATE = (0u << 9) | (1u << 5) | 1u;
const std::size_t ZIP_LOCAL_CRC_OFFSET = 14;
const std::uint32_t ZIP_MAX_OFFSET = 0xFFFFFFFFu;
const std::uint64_t ZIP_MAX_ENTRY_SIZE = 0xFFFFFFFFu;

// Raw deflate, as ZIP holds it: no zlib header or trailer.
const int DEFLATE_WINDOW_BITS = -15;
const int DEFLATE_MEMORY_LEVEL = 8;
// zlib's quickest: the sheet of 10,000 returns in a tenth of its size, some
// 10 % more than the default level makes, at a third of its time, which
// under the default was an eighth of the reading of the files.
const int DEFLATE_LEVEL = Z_BEST_SPEED;
// A stored block holds at most this many bytes.
const std::size_t STORED_BLOCK_MAX_BYTES = 0xFFFF;
// zlib takes its lengths in 32 bits; the CRC's shift is done in steps.
const std::uint64_t CRC_SHIFT_STEP = 1u << 30;

void Fail(ZIP_ARCHIVE &zip, ZIP_STATE state)
{
    if (zip.state == ZIP_SOUND) {
        zip.state = state;
    }
}

// Appends to the archive; nothing more once anything has failed.
void Emit(ZIP_ARCHIVE &zip, const char *bytes, std::size_t length)
{
    if (zip.state != ZIP_SOUND || length == 0) {
        return;
    }
    if (zip.written + length > ZIP_MAX_OFFSET) {
        Fail(zip, ZIP_TOO_LARGE);
        return;
    }
    if (!zip.output.write(zip.output.context, bytes, length)) {
        Fail(zip, ZIP_WRITE_FAILED);
        return;
    }
    zip.written += length;
}

void Patch(ZIP_ARCHIVE &zip, std::uint32_t offset, const char *bytes, std::size_t length)
{
    if (zip.state == ZIP_SOUND && !zip.output.patch(zip.output.context, offset, bytes, length)) {
        Fail(zip, ZIP_WRITE_FAILED);
    }
}

std::uint32_t Offset(const ZIP_ARCHIVE &zip)
{
    return static_cast<std::uint32_t>(zip.written);
}

std::uint32_t Crc(std::uint32_t crc, const char *bytes, std::size_t length)
{
    return static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef *>(bytes), static_cast<uInt>(length)));
}

// The bare CRC register, without the starting and final inversions, run
// over `length` zeros: what zlib's combination of a checksum with that of
// as many bytes that are all zero does to it.
std::uint32_t CrcOverZeros(std::uint32_t crc, std::uint64_t length)
{
    while (length > 0) {
        const std::uint64_t step = length < CRC_SHIFT_STEP ? length : CRC_SHIFT_STEP;
        crc = static_cast<std::uint32_t>(crc32_combine(crc, 0, static_cast<z_off_t>(step)));
        length -= step;
    }
    return crc;
}

// The pending bytes through zlib; with Z_FINISH, the entry's deflated data
// is complete.
void Deflate(ZIP_ARCHIVE &zip, int flush)
{
    zip.crc = Crc(zip.crc, zip.input, zip.inputLength);
    zip.deflater.next_in = reinterpret_cast<Bytef *>(zip.input);
    zip.deflater.avail_in = static_cast<uInt>(zip.inputLength);
    zip.inputLength = 0;
    zip.compressing = true;
    for (;;) {
        zip.deflater.next_out = reinterpret_cast<Bytef *>(zip.compressed);
        zip.deflater.avail_out = static_cast<uInt>(sizeof zip.compressed);
        const int result = deflate(&zip.deflater, flush);
        Emit(zip, zip.compressed, sizeof zip.compressed - zip.deflater.avail_out);
        // Z_BUF_ERROR: no progress possible, all input taken.
        if (result == Z_STREAM_END || result == Z_BUF_ERROR ||
            (flush != Z_FINISH && zip.deflater.avail_out != 0)) {
            return;
        }
    }
}

// Little-endian fields of the archive's records.
struct RECORD {
    char bytes[64];
    std::size_t length;
};

void Put16(RECORD &record, unsigned value)
{
    record.bytes[record.length++] = static_cast<char>(value & 0xFFu);
    record.bytes[record.length++] = static_cast<char>((value >> 8) & 0xFFu);
}

void Put32(RECORD &record, std::uint32_t value)
{
    Put16(record, value & 0xFFFFu);
    Put16(record, value >> 16);
}

// What the local header and the central directory both say of an entry,
// from its version needed to its name's length.
void PutEntryFields(RECORD &record, const ZIP_ENTRY &entry)
{
    Put16(record, ZIP_VERSION);
    Put16(record, 0);  // no flags: the sizes are in the header
    Put16(record, ZIP_DEFLATED);
    Put16(record, 0);  // 00:00
    Put16(record, ZIP_DOS_DATE);
    Put32(record, entry.crc);
    Put32(record, entry.compressedSize);
    Put32(record, entry.size);
    Put16(record, static_cast<unsigned>(std::strlen(entry.name)));
    Put16(record, 0);  // no extra field
}

}  // namespace

void StartZipArchive(ZIP_ARCHIVE &zip, const ZIP_OUTPUT &output)
{
    zip.output = output;
    zip.state = ZIP_SOUND;
    zip.written = 0;
    zip.entryCount = 0;
    zip.inputLength = 0;
    zip.reserveLength = 0;
    std::memset(&zip.deflater, 0, sizeof zip.deflater);
    zip.deflaterMade = deflateInit2(&zip.deflater, DEFLATE_LEVEL, Z_DEFLATED,
                                    DEFLATE_WINDOW_BITS, DEFLATE_MEMORY_LEVEL,
                                    Z_DEFAULT_STRATEGY) == Z_OK;
    if (!zip.deflaterMade) {
        Fail(zip, ZIP_OUT_OF_MEMORY);
    }
}

// A local header whose checksum and sizes EndZipEntry fills in.
void StartZipEntry(ZIP_ARCHIVE &zip, const char *name)
{
    if (zip.entryCount == ZIP_MAX_ENTRIES) {
        return;
    }
    ZIP_ENTRY &entry = zip.entries[zip.entryCount++];
    entry = {name, Offset(zip), 0, 0, 0};
    RECORD header = {{}, 0};
    Put32(header, 0x04034B50u);
    PutEntryFields(header, entry);
    Emit(zip, header.bytes, header.length);
    Emit(zip, name, std::strlen(name));
    zip.entryStart = Offset(zip);
    zip.entrySize = 0;
    zip.crc = Crc(0, nullptr, 0);
    zip.compressing = false;
    zip.inputLength = 0;
    zip.reserveLength = 0;
    if (zip.deflaterMade) {
        deflateReset(&zip.deflater);
    }
}

void WriteZipEntry(ZIP_ARCHIVE &zip, const char *bytes, std::size_t length)
{
    if (zip.state != ZIP_SOUND) {
        return;
    }
    zip.entrySize += length;
    if (zip.entrySize > ZIP_MAX_ENTRY_SIZE) {
        Fail(zip, ZIP_TOO_LARGE);
        return;
    }
    while (length > 0) {
        std::size_t part = sizeof zip.input - zip.inputLength;
        part = part < length ? part : length;
        std::memcpy(zip.input + zip.inputLength, bytes, part);
        zip.inputLength += part;
        bytes += part;
        length -= part;
        if (zip.inputLength == sizeof zip.input) {
            Deflate(zip, Z_NO_FLUSH);
        }
    }
}

// A stored block, not the last: its header's three bits and the padding to
// the byte's end are zeros, then its length and the length's complement.
// The bytes before the placeholder still wait in `input`, as zlib has had
// none of the entry yet.
void ReserveZipEntryBytes(ZIP_ARCHIVE &zip, const char *placeholder, std::size_t length)
{
    const std::size_t stored = zip.inputLength + length;
    if (zip.state != ZIP_SOUND || zip.compressing || stored > STORED_BLOCK_MAX_BYTES) {
        Fail(zip, ZIP_WRITE_FAILED);  // the caller's mistake, not to be written as if sound
        return;
    }
    RECORD header = {{}, 0};
    header.bytes[header.length++] = 0;
    Put16(header, static_cast<unsigned>(stored));
    Put16(header, static_cast<unsigned>(~stored & 0xFFFFu));
    Emit(zip, header.bytes, header.length);
    zip.crc = Crc(zip.crc, zip.input, zip.inputLength);
    Emit(zip, zip.input, zip.inputLength);
    zip.inputLength = 0;
    zip.crc = Crc(zip.crc, placeholder, length);
    zip.reserveStart = Offset(zip);
    Emit(zip, placeholder, length);
    zip.entrySize += length;
    zip.reserveEnd = zip.entrySize;
    zip.reserveLength = length;
    zip.reserveDifference = 0;
}

// CRC-32 is linear: for two texts of one length, the checksums differ by
// the bare register run over their difference, here the new bytes against
// the placeholder, and then over zeros for everything after them, which
// EndZipEntry adds once it knows how much that is.
void FillZipEntryReserve(ZIP_ARCHIVE &zip, const char *placeholder, const char *bytes)
{
    if (zip.state != ZIP_SOUND) {
        return;  // the entry's bytes are not all there
    }
    char difference[256];
    std::uint32_t bare = 0;
    for (std::size_t done = 0; done < zip.reserveLength;) {
        std::size_t part = zip.reserveLength - done;
        part = part < sizeof difference ? part : sizeof difference;
        for (std::size_t i = 0; i < part; ++i) {
            difference[i] = static_cast<char>(bytes[done + i] ^ placeholder[done + i]);
        }
        // zlib's checksum starts and ends inverted; the bare register does not.
        bare = ~Crc(~bare, difference, part);
        done += part;
    }
    zip.reserveDifference = bare;
    Patch(zip, zip.reserveStart, bytes, zip.reserveLength);
}

void EndZipEntry(ZIP_ARCHIVE &zip)
{
    if (zip.entryCount == 0) {
        return;
    }
    if (zip.state == ZIP_SOUND) {
        Deflate(zip, Z_FINISH);
    }
    ZIP_ENTRY &entry = zip.entries[zip.entryCount - 1];
    entry.crc = zip.crc;
    if (zip.reserveLength > 0) {
        entry.crc ^= CrcOverZeros(zip.reserveDifference, zip.entrySize - zip.reserveEnd);
    }
    entry.compressedSize = Offset(zip) - zip.entryStart;
    entry.size = static_cast<std::uint32_t>(zip.entrySize);
    RECORD sizes = {{}, 0};
    Put32(sizes, entry.crc);
    Put32(sizes, entry.compressedSize);
    Put32(sizes, entry.size);
    Patch(zip, entry.offset + static_cast<std::uint32_t>(ZIP_LOCAL_CRC_OFFSET), sizes.bytes,
          sizes.length);
}

ZIP_STATE FinishZipArchive(ZIP_ARCHIVE &zip)
{
    AbandonZipArchive(zip);
    const std::uint32_t directoryStart = Offset(zip);
    for (std::size_t i = 0; i < zip.entryCount; ++i) {
        const ZIP_ENTRY &entry = zip.entries[i];
        RECORD record = {{}, 0};
        Put32(record, 0x02014B50u);
        Put16(record, ZIP_VERSION);  // made by version 2.0, for MS-DOS
        PutEntryFields(record, entry);
        Put16(record, 0);  // comment
        Put16(record, 0);  // disk
        Put16(record, 0);  // internal attributes
        Put32(record, 0);  // external attributes
        Put32(record, entry.offset);
        Emit(zip, record.bytes, record.length);
        Emit(zip, entry.name, std::strlen(entry.name));
    }
    const std::uint32_t directoryEnd = Offset(zip);
    RECORD end = {{}, 0};
    Put32(end, 0x06054B50u);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<unsigned>(zip.entryCount));
    Put16(end, static_cast<unsigned>(zip.entryCount));
    Put32(end, directoryEnd - directoryStart);
    Put32(end, directoryStart);
    Put16(end, 0);  // comment
    Emit(zip, end.bytes, end.length);
    return zip.state;
}

void AbandonZipArchive(ZIP_ARCHIVE &zip)
{
    if (zip.deflaterMade) {
        deflateEnd(&zip.deflater);
        zip.deflaterMade = false;
    }
}
