#pragma once

// The classification, the scan and the decoder of runs of escapes on each vector path this build
// has; scanText(), classifyBlock() and decodeEscapes() pick one.

#include <string_view>

#include "validation/text_scan.hpp"
#include "validation/vector_isa.hpp"

namespace velquarin {

#if VELQUARIN_X86_VECTORS
BlockClasses classifySse2(const char* block);
BlockClasses classifyAvx2(const char* block);  // only where the processor has AVX2
TextScan scanSse2(std::string_view text, PositionIndex* index);
TextScan scanAvx2(std::string_view text, PositionIndex* index);
// Sixteen escapes in a row ("%XX" each, 48 bytes) into the sixteen bytes they stand for.
void decodeSixteenEscapesAvx2(const char* escapes, char* out);
#endif

#if VELQUARIN_NEON
BlockClasses classifyNeon(const char* block);
TextScan scanNeon(std::string_view text, PositionIndex* index);
void decodeSixteenEscapesNeon(const char* escapes, char* out);
#endif

}  // namespace velquarin
