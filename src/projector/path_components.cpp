#include "projector/path_components.hpp"

namespace velquarin {

namespace {

std::string normalizeSlashes(std::string_view path) {
  std::string result;
  result.reserve(path.size());
  for (char c : path) {
    if (c == '/' && !result.empty() && result.back() == '/') {
      continue;
    }
    result.push_back(c);
  }
  if (result.size() > 1 && result.back() == '/') {
    result.pop_back();
  }
  return result;
}

}  // namespace

std::string deleteLastPathComponent(std::string_view path) {
  std::string fixed = normalizeSlashes(path);
  if (fixed.empty() || fixed == "/") {
    return fixed;
  }
  const std::size_t slash = fixed.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  if (slash == 0) {
    return "/";
  }
  fixed.resize(slash);
  return fixed;
}

std::string appendPathComponent(std::string_view path, std::string_view component) {
  std::string joined(path);
  if (!joined.empty() && !component.empty()) {
    joined.push_back('/');
  }
  joined.append(component);
  return normalizeSlashes(joined);
}

std::string pathExtension(std::string_view path) {
  const std::string fixed = normalizeSlashes(path);
  const std::size_t slash = fixed.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = fixed.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) {
    return {};
  }
  return fixed.substr(dot + 1);
}

}  // namespace velquarin
