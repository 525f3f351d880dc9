#pragma once

#include <string>
#include <string_view>

namespace velquarin {

// The rule that refused a link: the first one the check found broken. It explains a verdict to the
// people who build links and to the launcher's log; it never changes one.
enum class LinkRule {
  none,              // accepted
  linkScheme,        // the link does not start with "velquarin-local://"
  linkUserinfo,      // the link's user part does not decode to text
  linkHost,          // the link's host is not "launch"
  linkPort,          // the link's port is past 65535
  linkCharacters,    // a character or escape RFC 3986 does not allow, after the link's host
  itemName,          // a query item's name does not decode to printable ASCII
  itemValue,         // another query item's value does not decode to text
  targetMissing,     // no "target" item
  targetRepeated,    // more than one "target" item
  targetEmpty,       // a "target" item without a value
  targetNotAscii,    // the target holds bytes past ASCII
  targetTooLong,     // the target is over 8192 units
  targetScheme,      // the target is neither "https://" nor "http://"
  targetUserinfo,    // the target has user information in front of its host
  targetHost,        // the host is not allowed for the scheme, or not written plainly
  targetPort,        // a port other than 443 over https, or none a parser reads alike
  targetCharacters,  // a character or escape RFC 3986 does not allow, after the target's host
  targetPath,        // the path is not "/spacemap/preloader.swf"
  targetLocal,       // a target on the player's own network, in a build that takes none
};

struct LaunchVerdict {
  bool accepted = false;
  // The decoded value of the link's one "target" item, exactly as it is to reach the projector.
  // Empty unless accepted.
  std::string target;
  // What refused the link; none when it is accepted.
  LinkRule refusedBy = LinkRule::none;
};

// Decides whether a launch link (UTF-8 text) may start the game. Never fails; no side effects.
LaunchVerdict validateLaunchLink(std::string_view link);

// A rule's stable name, such as "target-path": for logs, and for code that tells rules apart.
std::string_view linkRuleName(LinkRule rule);

// The rule in a short Portuguese sentence without a final stop, for the people who build links.
std::string linkRuleDescription(LinkRule rule);

}  // namespace velquarin
