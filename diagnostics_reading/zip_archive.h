// A ZIP archive (PKWARE's application note, without ZIP64) written as its
// entries come: every entry deflated through zlib, with its CRC-32, dated
// 1980-01-01 00:00 whenever it was made, so that the same entries give the
// same bytes. What is known only at an entry's end, its checksum and sizes,
// is patched into its local header; the central directory closes the
// archive.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

// Where the archive's bytes go: `write` appends, `patch` overwrites bytes
// already appended, at their offset from the start. Each returns false when
// the bytes could not be written.
struct ZIP_OUTPUT {
    bool (*write)(void *context, const char *bytes, std::size_t length);
    bool (*patch)(void *context, std::uint32_t offset, const char *bytes, std::size_t length);
    void *context;
};

enum ZIP_STATE {
    ZIP_SOUND,          // every byte so far written
    ZIP_WRITE_FAILED,   // the output took not all of it
    ZIP_TOO_LARGE,      // beyond the 4 GiB an archive without ZIP64 holds, or an entry
    ZIP_OUT_OF_MEMORY,  // zlib found no memory for its compressor
};

const std::size_t ZIP_MAX_ENTRIES = 6;
// An entry's bytes reach zlib, and its compressed ones the output, in
// blocks of this size.
const std::size_t ZIP_BLOCK_BYTES = 16 * 1024;

struct ZIP_ENTRY {
    const char *name;
    std::uint32_t offset;  // of its local header
    std::uint32_t crc;
    std::uint32_t compressedSize;
    std::uint32_t size;
};

struct ZIP_ARCHIVE {
    ZIP_OUTPUT output;
    ZIP_STATE state;
    std::uint64_t written;  // bytes appended
    ZIP_ENTRY entries[ZIP_MAX_ENTRIES];
    std::size_t entryCount;
    z_stream deflater;
    bool deflaterMade;
    std::uint32_t entryStart;  // where the open entry's data begins
    std::uint64_t entrySize;   // the open entry's bytes so far, before compression
    std::uint32_t crc;         // of the open entry's bytes given to zlib so far
    bool compressing;          // zlib has had some of the open entry's bytes
    // The open entry's reserved bytes: where they stand in the archive and
    // in the entry, and how the bare CRC register of the bytes that replace
    // them differs from the placeholder's.
    std::uint32_t reserveStart;
    std::uint64_t reserveEnd;
    std::size_t reserveLength;
    std::uint32_t reserveDifference;
    char input[ZIP_BLOCK_BYTES];  // the open entry's bytes not yet given to zlib
    std::size_t inputLength;
    char compressed[ZIP_BLOCK_BYTES];
};

void StartZipArchive(ZIP_ARCHIVE &zip, const ZIP_OUTPUT &output);
// The entry's name must live until the archive is finished.
void StartZipEntry(ZIP_ARCHIVE &zip, const char *name);
void WriteZipEntry(ZIP_ARCHIVE &zip, const char *bytes, std::size_t length);
// Writes `placeholder` into the open entry, to be replaced before the entry
// ends by as many other bytes: one such place an entry, among its first
// ZIP_BLOCK_BYTES bytes. The entry's bytes up to the end of the placeholder
// are stored uncompressed, in a block of their own at the start of the
// entry's deflated data, so that they can be overwritten in place.
void ReserveZipEntryBytes(ZIP_ARCHIVE &zip, const char *placeholder, std::size_t length);
// The reserved bytes, which were `placeholder`, become `bytes`.
void FillZipEntryReserve(ZIP_ARCHIVE &zip, const char *placeholder, const char *bytes);
void EndZipEntry(ZIP_ARCHIVE &zip);
// The central directory: the archive is complete when this returns ZIP_SOUND.
// Either this or AbandonZipArchive ends every archive begun, to free zlib's
// memory.
ZIP_STATE FinishZipArchive(ZIP_ARCHIVE &zip);
void AbandonZipArchive(ZIP_ARCHIVE &zip);
