// Files made to break the reader: random bytes, and recovered cards with
// their pointers, lengths and words mutated at random. The same seed gives
// the same files.
#pragma once

#include <random>
#include <string>

typedef std::mt19937 HostileRandom;

// The bytes of one hostile file, of an even size up to a whole dump.
std::string HostileDump(HostileRandom &random);
