/*
 * Reaches the launcher's verdict with Boost.URL doing the parsing and decoding, and the functions
 * of peer_rules doing the comparisons. The link is parsed first, then its query items are decoded,
 * and the one "target" value is parsed as a URI of its own. Any failed step returns the empty
 * verdict.
 */
#include "boost_url_peer.hpp"

#include <boost/url/decode_view.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <optional>
#include <string>

#include "peer_rules.hpp"

namespace velquarin::bench {

namespace urls = boost::urls;

LaunchVerdict judgeWithBoostUrl(std::string_view link) {
  const auto parsed = urls::parse_uri(link);
  if (!parsed) return {};
  const urls::url_view& uri = *parsed;
  if (!uri.has_authority() || !uri.has_query()) return {};
  if (!isLaunchAddress(
          uri.scheme(), uri.encoded_host(),
          uri.has_port() ? std::optional<std::string_view>(uri.port()) : std::nullopt)) {
    return {};
  }
  if (uri.has_userinfo() && !isText(uri.encoded_userinfo().decode())) return {};

  // The encoded view, decoded item by item: the decoded one would turn "+" into a space.
  int count = 0;
  // Stays empty for an item without "=", so a bare "target" is counted but still rejected below.
  std::optional<std::string> target;
  for (const urls::param_pct_view item : uri.encoded_params()) {
    std::optional<std::string> value;
    if (item.has_value) {
      value = item.value.decode();
      if (!isText(*value)) return {};
    }
    const std::string name = item.key.decode();
    if (!isItemName(name)) return {};
    if (name == kTargetItemName) {
      ++count;
      target = std::move(value);
    }
  }
  // Exactly one "target" is allowed; with two, the count of 2 rejects the link whichever value
  // came last.
  if (count != 1 || !target || !fitsTargetLimit(*target)) return {};

  const auto targetUri = urls::parse_uri(*target);
  if (!targetUri || !targetUri->has_authority()) return {};
  // Held in a local because TargetParts only views it; the other parts view `*target`, which is
  // therefore moved from only after the check.
  const std::string path = targetUri->path();
  const TargetParts parts{
      .scheme = targetUri->scheme(),
      .host = targetUri->encoded_host(),
      .port =
          targetUri->has_port() ? std::optional<std::string_view>(targetUri->port()) : std::nullopt,
      .hasUserinfo = targetUri->has_userinfo(),
      .encodedPath = targetUri->encoded_path(),
      .decodedPath = path,
  };
  if (!isAllowedTarget(parts)) return {};
  return LaunchVerdict{.accepted = true, .target = std::move(*target)};
}

}  // namespace velquarin::bench
