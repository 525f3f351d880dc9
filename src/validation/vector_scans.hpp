#pragma once

// The classification and the scan on each vector path this build has; scanText() and
// classifyBlock() pick one.

#include <string_view>

#include "validation/text_scan.hpp"
#include "validation/vector_isa.hpp"

namespace velquarin {

#if VELQUARIN_X86_VECTORS
BlockClasses classifySse2(const char* block);
BlockClasses classifyAvx2(const char* block);  // only where the processor has AVX2
TextScan scanSse2(std::string_view text, PositionIndex* index);
TextScan scanAvx2(std::string_view text, PositionIndex* index);
#endif

#if VELQUARIN_NEON
BlockClasses classifyNeon(const char* block);
TextScan scanNeon(std::string_view text, PositionIndex* index);
#endif

}  // namespace velquarin
