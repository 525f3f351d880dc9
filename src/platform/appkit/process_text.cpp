#include "platform/appkit/process_text.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#ifdef __APPLE__
extern "C" char** environ;  // glibc declares it, Apple's headers do not
#endif

namespace velquarin {

namespace {

// Length of the well-formed UTF-8 sequence at text[at], or 0 if it is not one.
std::size_t utf8SequenceLength(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // bounds of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string repairedUtf8(const std::string& text) {
  std::string repaired;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8SequenceLength(text, at);
    if (length == 0) {
      repaired += "\xEF\xBF\xBD";
      ++at;
    } else {
      repaired.append(text, at, length);
      at += length;
    }
  }
  return repaired;
}

#ifndef __APPLE__
// GNUstep copies the arguments and the environment while it loads, before main, and Foundation
// raises when it first reads a copy that is ill-formed UTF-8. Nothing in this process can change
// those copies, so the program starts again in it (same pid) with each such byte as U+FFFD:
// the count and order of the arguments and the names of the variables stay as they were.
void makeProcessTextReadable(char** argv) {
  bool repairs = false;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  const auto take = [&repairs](char** entries, std::vector<std::string>& into) {
    for (char** entry = entries; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      into.push_back(repairedUtf8(text));
      repairs = repairs || into.back() != text;
    }
  };
  take(argv, arguments);
  take(environ, environment);
  if (!repairs) return;

  const auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
  };
  std::vector<char*> newArgv = pointers(arguments);
  std::vector<char*> newEnvironment = pointers(environment);
  execve("/proc/self/exe", newArgv.data(), newEnvironment.data());
  // Could not start again (no /proc, too large for the kernel): end as quietly as a rejected
  // link does, rather than in GNUstep's exception.
  std::_Exit(0);
}
#else
// Apple's Foundation is not known to raise on such text; the link itself is checked in main.
void makeProcessTextReadable(char** argv) { (void)argv; }
#endif

}  // namespace velquarin
