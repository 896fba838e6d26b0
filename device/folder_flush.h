// Makes a folder's names stable on the disk: in the working folder the kept
// file's new name and the new diagnostics file's, in kvtdiag's /save folder
// a card's file. On Windows' own file systems the rename written through
// and the file's flush do that; a disk that keeps a folder's names only
// once the folder itself is flushed, as POSIX promises and as Wine's
// renames (never written through) meet, needs this too.
#pragma once

// True when the folder was flushed, or where the disk or the share offers
// no flush of a folder; false when the flush failed, so that a cut now may
// lose the names.
bool FlushFolder(const wchar_t *folder);
