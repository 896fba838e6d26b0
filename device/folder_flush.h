// Makes a folder's names stable on the disk, a new file's among them. On
// Windows' own file systems the file's flush does that; a disk that keeps
// a folder's names only once the folder itself is flushed, as POSIX
// promises and as Wine meets, needs this too.
#pragma once

// True when the folder was flushed, or where the disk or the share offers
// no flush of a folder; false when the flush failed, so that a cut now may
// lose the names.
bool FlushFolder(const wchar_t *folder);
