#pragma once

#include <string>
#include <string_view>

// File-system path text handled the way NSString's path methods do it: runs of "/" count as one,
// a trailing "/" is dropped (the root stays "/"), and nothing touches the file system.
namespace velquarin {

// "/a/b" and "/a/b/" give "/a"; "/a" and "/" give "/"; "a" and "" give "".
std::string deleteLastPathComponent(std::string_view path);

// "/a" + "b" gives "/a/b"; "/" + "b" gives "/b"; "" + "b" gives "b".
std::string appendPathComponent(std::string_view path, std::string_view component);

// The text after the last "." of the last component, or "" when there is none; a leading "." (as
// in ".app") starts a hidden name, not an extension.
std::string pathExtension(std::string_view path);

}  // namespace velquarin
