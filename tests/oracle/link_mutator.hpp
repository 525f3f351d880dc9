#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace velquarin::oracle {

// Changes of the kinds libFuzzer makes (bytes inserted, dropped, replaced, escaped, copied,
// tokens of the dictionary put in), from a generator whose sequence the standard fixes: the same
// seed gives the same links on every machine.
class LinkMutator {
 public:
  LinkMutator(std::uint64_t seed, std::vector<std::string> tokens);

  // One to four changes; `donor` is text another change may splice in.
  std::string mutate(std::string text, std::string_view donor);

  // A number below `bound`, which must not be 0.
  std::size_t below(std::size_t bound);

 private:
  void changeOnce(std::string& text, std::string_view donor);

  std::mt19937_64 random_;
  std::vector<std::string> tokens_;
};

// The tokens of a libFuzzer dictionary file: one "quoted" token a line, optionally named
// (name="token"), with \\, \" and \xNN escapes; "#" starts a comment line. Empty when the file
// cannot be read.
std::vector<std::string> readDictionary(const std::string& path);

}  // namespace velquarin::oracle
