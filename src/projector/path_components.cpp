/*
 * Takes path text apart and joins it in two steps: normalize rewrites the input with single
 * separators of the style's own kind, then rootLength tells how much of the front has to survive a
 * cut. The order matters, because rootLength does not recognize a Windows root still written with
 * "/". No state is kept and each public call normalizes afresh, so raw and already normalized text
 * are both accepted.
 */
#include "projector/path_components.hpp"

namespace velquarin {

namespace {

char separatorOf(PathStyle style) { return style == PathStyle::windows ? '\\' : '/'; }

bool isSeparator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::windows && c == '\\');
}

// How many leading characters of a normalized path are its root: "/" or "\", "C:\", "\\"; 0 for a
// relative path. A drive without a separator ("C:") counts as relative text.
std::size_t rootLength(std::string_view path, PathStyle style) {
  if (style == PathStyle::windows) {
    if (path.starts_with("\\\\")) return 2;
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return 3;
  }
  return !path.empty() && path.front() == separatorOf(style) ? 1 : 0;
}

std::string normalize(std::string_view path, PathStyle style) {
  const char separator = separatorOf(style);
  std::string result;
  result.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = isSeparator(path[i], style) ? separator : path[i];
    // A network path's leading pair of separators is one root, not a run.
    const bool networkRoot = style == PathStyle::windows && i == 1 && result == "\\";
    if (c == separator && !result.empty() && result.back() == separator && !networkRoot) continue;
    result.push_back(c);
  }
  // Runs are already folded, so one pop is enough. "C:\a\" loses its end, but "C:\" is all root
  // and keeps it; without it the text would count as relative.
  if (result.size() > rootLength(result, style) && result.back() == separator) result.pop_back();
  return result;
}

}  // namespace

std::string deleteLastPathComponent(std::string_view path, PathStyle style) {
  std::string fixed = normalize(path, style);
  const std::size_t root = rootLength(fixed, style);
  if (fixed.size() == root) return fixed;
  const std::size_t separator = fixed.rfind(separatorOf(style));
  if (separator == std::string::npos) return {};
  // For "C:\a" the last separator is at 2, inside the root of length 3, so the cut moves to 3 and
  // leaves "C:\" rather than "C:".
  fixed.resize(separator < root ? root : separator);
  return fixed;
}

std::string appendPathComponent(std::string_view path, std::string_view component,
                                PathStyle style) {
  std::string joined(path);
  // An empty side adds no separator, so "" + "b" stays relative instead of turning into "/b".
  if (!joined.empty() && !component.empty()) joined.push_back(separatorOf(style));
  joined.append(component);
  return normalize(joined, style);
}

std::string lastPathComponent(std::string_view path, PathStyle style) {
  std::string fixed = normalize(path, style);
  const std::size_t root = rootLength(fixed, style);
  if (fixed.size() == root) return fixed;
  const std::size_t separator = fixed.rfind(separatorOf(style));
  return separator == std::string::npos ? fixed : fixed.substr(separator + 1);
}

std::string pathExtension(std::string_view path, PathStyle style) {
  const std::string name = lastPathComponent(path, style);
  const std::size_t dot = name.rfind('.');
  // The npos test comes first, so front() is not reached for an empty name.
  if (dot == std::string::npos || dot == 0 || isSeparator(name.front(), style)) return {};
  return name.substr(dot + 1);
}

bool hasPathExtension(std::string_view path, std::string_view lowerCaseExtension, PathStyle style) {
  const std::string extension = pathExtension(path, style);
  if (extension.size() != lowerCaseExtension.size()) return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    const char c = extension[i];
    // Just the path's side is folded: a lowerCaseExtension that holds a capital never matches.
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != lowerCaseExtension[i]) return false;
  }
  return true;
}

}  // namespace velquarin
