/*
 * Cuts a log's text at a newline, so no partial line is kept.
 */
#include "platform/plain/log_shortening.hpp"

namespace velquarin {

std::string shortenedLog(std::string_view old, std::string_view line, std::size_t mostBytes) {
  // In the nine bytes "a1\nb2\nc3\n" the search starts at 4, finds 5 and keeps "c3\n".
  const std::size_t lineEnd = old.find('\n', old.size() / 2);
  std::string text(lineEnd == std::string_view::npos ? std::string_view()
                                                     : old.substr(lineEnd + 1));
  if (text.size() + line.size() > mostBytes) text.clear();
  text += line;
  return text;
}

}  // namespace velquarin
