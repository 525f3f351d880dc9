#pragma once

#include <string>

// Process text as Foundation reads it: GNUstep raises on arguments and environment variables that
// are not well-formed UTF-8.
namespace velquarin {

// Each byte that is not part of a well-formed UTF-8 sequence becomes U+FFFD; the rest stays.
std::string repairedUtf8(const std::string& text);

// Returns once Foundation can read every process argument and environment variable; called first
// in main, with its argv, before anything reads them. Where the platform cannot read ill-formed
// UTF-8 (GNUstep) the program starts again with each ill-formed byte replaced by U+FFFD.
void makeProcessTextReadable(char** argv);

}  // namespace velquarin
