#pragma once

#include <string>
#include <string_view>

// File-system path text handled the way NSString's path methods do it: runs of separators count
// as one, a trailing separator is dropped (a root keeps its own), and nothing touches the file
// system.
namespace velquarin {

// POSIX paths use "/". Windows paths take "\" and "/" alike and are written with "\"; their roots
// are "\", a drive ("C:\") and the "\\" that starts a network path.
enum class PathStyle { posix, windows };

// "/a/b" and "/a/b/" give "/a"; "/a" and "/" give "/"; "a" and "" give "". On Windows
// "C:\a\b.exe" gives "C:\a", and "C:\a" gives "C:\".
std::string deleteLastPathComponent(std::string_view path, PathStyle style = PathStyle::posix);

// "/a" + "b" gives "/a/b"; "/" + "b" gives "/b"; "" + "b" gives "b". The component may hold
// separators of its own ("player/flashplayer").
std::string appendPathComponent(std::string_view path, std::string_view component,
                                PathStyle style = PathStyle::posix);

// The last component: "/a/b.exe" gives "b.exe", "/" gives "/".
std::string lastPathComponent(std::string_view path, PathStyle style = PathStyle::posix);

// The text after the last "." of the last component, or "" when there is none; a leading "." (as
// in ".app") starts a hidden name, not an extension.
std::string pathExtension(std::string_view path, PathStyle style = PathStyle::posix);

// Whether the path's extension is `lowerCaseExtension` in any case: "Flash Player.APP" has "app".
// ASCII folding is enough for the extensions asked about.
bool hasPathExtension(std::string_view path, std::string_view lowerCaseExtension,
                      PathStyle style = PathStyle::posix);

}  // namespace velquarin
