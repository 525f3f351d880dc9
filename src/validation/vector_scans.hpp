#pragma once

// The classification, the scan, the decode and the count of each vector path this build has;
// scanText(), classifyBlock(), decodeEscapes() and PositionIndex::count() pick one.

#include <cstddef>
#include <string_view>

#include "validation/text_scan.hpp"
#include "validation/vector_isa.hpp"

namespace velquarin {

// The decoders take text[from, to) of a text scanned well formed, so that every "%" in it starts
// a whole escape, and write what it stands for to `out`, which has room for 16 bytes more. The
// counts are PositionIndex::count().
#if VELQUARIN_X86_VECTORS
BlockClasses classifySse2(const char* block);
BlockClasses classifySsse3(const char* block);
BlockClasses classifyAvx2(const char* block);
TextScan scanSse2(std::string_view text, PositionIndex* index);
TextScan scanSsse3(std::string_view text, PositionIndex* index);
TextScan scanAvx2(std::string_view text, PositionIndex* index);
// Sixteen escapes in a row, 48 bytes, into the sixteen bytes they stand for.
void decodeSixteenEscapesSse2(const char* escapes, char* out);
void decodeEscapesSsse3(std::string_view text, const PositionIndex& index, std::size_t from,
                        std::size_t to, char* out);
void decodeEscapesAvx2(std::string_view text, const PositionIndex& index, std::size_t from,
                       std::size_t to, char* out);
std::size_t countBitsSse2(const PositionIndex& index, PositionIndex::Kind kind, std::size_t from,
                          std::size_t to);
std::size_t countBitsAvx2(const PositionIndex& index, PositionIndex::Kind kind, std::size_t from,
                          std::size_t to);
#endif

#if VELQUARIN_NEON
BlockClasses classifyNeon(const char* block);
TextScan scanNeon(std::string_view text, PositionIndex* index);
void decodeEscapesNeon(std::string_view text, const PositionIndex& index, std::size_t from,
                       std::size_t to, char* out);
#endif

}  // namespace velquarin
