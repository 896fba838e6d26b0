// kvtdiag /restore: undoes a recovery. Puts a card's own memory back from
// its diagnostics file, after keeping what the card holds now as /cards
// /save keeps a card (card_files.h), and reads every word back. Of the
// card's memory only its configuration is written, and of that only the
// words that differ from the file's, the checksum last: words 0x00 to 0x11
// and 0x50 to 0x7F, never the user area (0x12 to 0x3F), the chip's
// factory words (0x40 to 0x4F) or word 0x80 and beyond.
#pragma once

#include "restore_arguments.h"

// 0: the card holds the file now (or held it already); 1: refused, with
// one line on standard error and nothing written, or a write or a read
// back failed, with a line that names the word and the kept file.
int RestoreCard(const RESTORE_REQUEST &request);
