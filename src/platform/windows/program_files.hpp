#pragma once

#include <string>
#include <vector>

// What the Windows profile asks of a picked program beyond its first bytes.
namespace velquarin::windows {

// The ProductName of the program's version resource, in its first language; empty without one.
std::string programProductName(const std::wstring& path);

// Whether the file lies below one of the folders (compared as Windows compares names, without
// case), or on a removable, optical or read-only volume.
bool isInPassingPlace(const std::wstring& path, const std::vector<std::wstring>& folders);

// The folder GetTempPathW gives, without its final separator; empty when it gives none.
std::wstring temporaryFolder();

// Copies the file to `destination`, making its folders: written under a temporary name beside it,
// flushed to disk and moved over whatever was there. False when it could not be done.
bool copyFileDurably(const std::wstring& source, const std::wstring& destination);

}  // namespace velquarin::windows
