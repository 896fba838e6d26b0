// Dumps of real FT-X chips, published with their makers' own reading of
// them, as rows of hex bytes: 128 words, without word 0x80, which reads
// 0xFFFF on these chips.
#pragma once

extern const char SQ50_FT240X[];
extern const char LC231X_FT231X[];
