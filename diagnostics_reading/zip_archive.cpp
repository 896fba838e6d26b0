#include "zip_archive.h"

#include <cstring>

namespace {

// Every entry stored, version 1.0 of the format, dated 1980-01-01 00:00,
// the earliest time it has.
const unsigned ZIP_VERSION = 10;
const unsigned ZIP_DOS_DATE = (0u << 9) | (1u << 5) | 1u;
const std::size_t ZIP_LOCAL_CRC_OFFSET = 14;
const std::uint32_t ZIP_MAX_OFFSET = 0xFFFFFFFFu;

// CRC-32 as ZIP has it (polynomial 0xEDB88320, reflected), one byte a step.
struct CRC_TABLE {
    std::uint32_t entries[256];
};

const CRC_TABLE &CrcTable()
{
    static CRC_TABLE table;
    static bool made = false;
    if (!made) {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) {
                c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            table.entries[n] = c;
        }
        made = true;
    }
    return table;
}

// The register without the starting and final inversions, which the
// callers apply.
std::uint32_t CrcStep(std::uint32_t crc, const char *bytes, std::size_t length)
{
    const CRC_TABLE &table = CrcTable();
    for (std::size_t i = 0; i < length; ++i) {
        crc = table.entries[(crc ^ static_cast<unsigned char>(bytes[i])) & 0xFFu] ^ (crc >> 8);
    }
    return crc;
}

std::uint32_t CrcOverZeros(std::uint32_t crc, std::uint64_t count)
{
    const CRC_TABLE &table = CrcTable();
    for (std::uint64_t i = 0; i < count; ++i) {
        crc = table.entries[crc & 0xFFu] ^ (crc >> 8);
    }
    return crc;
}

void Fail(ZIP_ARCHIVE &zip, ZIP_STATE state)
{
    if (zip.state == ZIP_SOUND) {
        zip.state = state;
    }
}

// Appends to the archive; nothing more once anything has failed.
void Emit(ZIP_ARCHIVE &zip, const char *bytes, std::size_t length)
{
    if (zip.state != ZIP_SOUND) {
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

}  // namespace

void StartZipArchive(ZIP_ARCHIVE &zip, const ZIP_OUTPUT &output)
{
    zip.output = output;
    zip.state = ZIP_SOUND;
    zip.written = 0;
    zip.entryCount = 0;
    zip.reserveLength = 0;
}

// A local header whose checksum and sizes EndZipEntry fills in.
void StartZipEntry(ZIP_ARCHIVE &zip, const char *name)
{
    if (zip.entryCount == ZIP_MAX_ENTRIES) {
        return;
    }
    ZIP_ENTRY &entry = zip.entries[zip.entryCount++];
    entry.name = name;
    entry.offset = Offset(zip);
    RECORD header = {{}, 0};
    Put32(header, 0x04034B50u);
    Put16(header, ZIP_VERSION);
    Put16(header, 0);  // no flags
    Put16(header, 0);  // stored
    Put16(header, 0);  // 00:00
    Put16(header, ZIP_DOS_DATE);
    Put32(header, 0);  // checksum
    Put32(header, 0);  // stored size
    Put32(header, 0);  // size
    const std::size_t nameLength = std::strlen(name);
    Put16(header, static_cast<unsigned>(nameLength));
    Put16(header, 0);  // no extra field
    Emit(zip, header.bytes, header.length);
    Emit(zip, name, nameLength);
    zip.entryStart = Offset(zip);
    zip.crc = 0xFFFFFFFFu;
    zip.reserveLength = 0;
}

void WriteZipEntry(ZIP_ARCHIVE &zip, const char *bytes, std::size_t length)
{
    zip.crc = CrcStep(zip.crc, bytes, length);
    Emit(zip, bytes, length);
}

void ReserveZipEntryBytes(ZIP_ARCHIVE &zip, const char *placeholder, std::size_t length)
{
    zip.reserveStart = Offset(zip);
    zip.reserveLength = length;
    WriteZipEntry(zip, placeholder, length);
}

// CRC-32 is linear: for two texts of one length, the checksums differ by
// the bare register run over their difference, here the new bytes against
// the placeholder and then zeros over everything after them.
void FillZipEntryReserve(ZIP_ARCHIVE &zip, const char *placeholder, const char *bytes)
{
    if (zip.state != ZIP_SOUND) {
        return;  // the entry's bytes are not all there
    }
    std::uint32_t difference = 0;
    for (std::size_t i = 0; i < zip.reserveLength; ++i) {
        const char byte = static_cast<char>(bytes[i] ^ placeholder[i]);
        difference = CrcStep(difference, &byte, 1);
    }
    const std::uint64_t after = zip.written - zip.reserveStart - zip.reserveLength;
    zip.crc ^= CrcOverZeros(difference, after);
    Patch(zip, zip.reserveStart, bytes, zip.reserveLength);
}

void EndZipEntry(ZIP_ARCHIVE &zip)
{
    ZIP_ENTRY &entry = zip.entries[zip.entryCount - 1];
    entry.crc = zip.crc ^ 0xFFFFFFFFu;
    entry.size = Offset(zip) - zip.entryStart;
    RECORD sizes = {{}, 0};
    Put32(sizes, entry.crc);
    Put32(sizes, entry.size);
    Put32(sizes, entry.size);
    Patch(zip, entry.offset + static_cast<std::uint32_t>(ZIP_LOCAL_CRC_OFFSET), sizes.bytes,
          sizes.length);
}

ZIP_STATE FinishZipArchive(ZIP_ARCHIVE &zip)
{
    const std::uint32_t directoryStart = Offset(zip);
    for (std::size_t i = 0; i < zip.entryCount; ++i) {
        const ZIP_ENTRY &entry = zip.entries[i];
        RECORD record = {{}, 0};
        Put32(record, 0x02014B50u);
        Put16(record, 20);  // made by version 2.0, for MS-DOS
        Put16(record, ZIP_VERSION);
        Put16(record, 0);
        Put16(record, 0);
        Put16(record, 0);
        Put16(record, ZIP_DOS_DATE);
        Put32(record, entry.crc);
        Put32(record, entry.size);
        Put32(record, entry.size);
        const std::size_t nameLength = std::strlen(entry.name);
        Put16(record, static_cast<unsigned>(nameLength));
        Put16(record, 0);  // extra field
        Put16(record, 0);  // comment
        Put16(record, 0);  // disk
        Put16(record, 0);  // internal attributes
        Put32(record, 0);  // external attributes
        Put32(record, entry.offset);
        Emit(zip, record.bytes, record.length);
        Emit(zip, entry.name, nameLength);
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
