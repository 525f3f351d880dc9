/*
 * Decides a launch link by parsing twice with uriparser: first the link itself, then the target
 * unescaped out of its query. The first check that fails ends the decision with a default
 * LaunchVerdict, so each later step can rely on the earlier ones. The parts are handed on as
 * views, which need the parse and the strings they came from to stay alive until the rules have
 * read them.
 */
#include "uriparser_peer.hpp"

#include <uriparser/Uri.h>

#include <algorithm>
#include <optional>
#include <string>

#include "peer_rules.hpp"
#include "uriparser_support.hpp"

namespace velquarin::bench {
namespace {

std::string_view viewOf(const UriTextRangeA& range) {
  if (range.first == nullptr) return {};
  return {range.first, static_cast<std::size_t>(range.afterLast - range.first)};
}

// A range that is empty but not null counts as present, a distinction viewOf loses because it
// gives an empty view for both.
bool isPresent(const UriTextRangeA& range) { return range.first != nullptr; }

// The query is split by hand: uriDissectQueryMallocExA hands back NUL-terminated strings, which
// an escaped NUL would cut.
std::optional<std::string> singleTargetValue(std::string_view query) {
  int count = 0;
  std::optional<std::string> target;
  std::size_t start = 0;
  // With <= an empty query or a trailing "&" still yields one empty item, whose name goes through
  // isItemName too. For "a=1&" the items are "a=1" (start 0, end 3) and "" (start 4), then start
  // becomes 5 and the loop ends.
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view item = query.substr(start, end - start);
    start = end + 1;
    const std::size_t equals = item.find('=');
    std::optional<std::string> value;
    if (equals != std::string_view::npos) {
      value = unescapeWithUriparser(item.substr(equals + 1));
      if (!isText(*value)) return std::nullopt;
    }
    // Without "=", equals is npos and the whole item is the name; such a target item is counted
    // but leaves no value, so the result is none.
    const std::string name = unescapeWithUriparser(item.substr(0, equals));
    if (!isItemName(name)) return std::nullopt;
    if (name == kTargetItemName) {
      ++count;
      target = std::move(value);
    }
  }
  if (count != 1) return std::nullopt;
  return target;
}

// The segments as written, without the "/" that an authority puts in front of them.
std::string_view segments(const UriUriA& uri) {
  if (uri.pathHead == nullptr) return {};
  const char* first = uri.pathHead->text.first;
  const char* last = uri.pathTail->text.afterLast;
  return {first, static_cast<std::size_t>(last - first)};
}

}  // namespace

LaunchVerdict judgeWithUriparser(std::string_view link) {
  const UriparserParse parsed(link);
  const UriUriA* uri = parsed.get();
  if (uri == nullptr || !isPresent(uri->hostText) || !isPresent(uri->query)) return {};
  if (!isLaunchAddress(
          viewOf(uri->scheme), viewOf(uri->hostText),
          isPresent(uri->portText) ? std::optional(viewOf(uri->portText)) : std::nullopt)) {
    return {};
  }
  if (isPresent(uri->userInfo) && !isText(unescapeWithUriparser(viewOf(uri->userInfo)))) return {};

  auto target = singleTargetValue(viewOf(uri->query));
  if (!target || !fitsTargetLimit(*target)) return {};

  const UriparserParse parsedTarget(*target);
  const UriUriA* targetUri = parsedTarget.get();
  if (targetUri == nullptr || !isPresent(targetUri->hostText)) return {};
  // uriparser hands back an IP literal without its brackets; none is ever allowed.
  if (targetUri->hostData.ip6 != nullptr || isPresent(targetUri->hostData.ipFuture)) return {};
  const std::string_view encodedPath = segments(*targetUri);
  const std::string path = "/" + unescapeWithUriparser(encodedPath);
  const TargetParts parts{
      .scheme = viewOf(targetUri->scheme),
      .host = viewOf(targetUri->hostText),
      .port = isPresent(targetUri->portText) ? std::optional(viewOf(targetUri->portText))
                                             : std::nullopt,
      .hasUserinfo = isPresent(targetUri->userInfo),
      .encodedPath = encodedPath,
      .decodedPath = path,
  };
  if (!isAllowedTarget(parts)) return {};
  // Moved only now, after the rules have read the views taken from the target's parse.
  return LaunchVerdict{.accepted = true, .target = std::move(*target)};
}

}  // namespace velquarin::bench
