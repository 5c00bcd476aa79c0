#pragma once
// Operations on path names held in engine strings. The engine always uses "/" as separator; a
// name's extension is the part after the last "." of its last component. Nothing here touches the
// file system. Pure functions: any thread.

#include <cstddef>

#include "Runtime/Utilities/CoreString.h"

// Joins two paths with one "/" at the seam; an empty part yields the other part.
core::string AppendPathName(const core::string& a, const core::string& b);
// The path without its last component and trailing separators: "/" when the parent is the root,
// empty when the path has no separator.
core::string ParentPath(const core::string& path);
core::string AppendPathNameExtension(const core::string& path, const core::string& extension);
core::string GetPathNameExtension(const core::string& path);
core::string DeletePathNameExtension(const core::string& path);
core::string GetLastPathNameComponent(const core::string& path);
// The text after the last "/" or, when there is none, after the last "\\"; the whole path when it
// has neither; null for null. Points into path.
const char* LastPathComponent(const char* path);
// Trailing separators are ignored; "/" when only the root remains; empty when the path has no
// separator or only separators.
core::string DeleteLastPathNameComponent(const core::string& path);
core::string GetPathAfterFirstSeparator(const core::string& path);
core::string DeleteLeadingSeparator(const core::string& path);
void ConvertBackslashesToSlashesInPlace(char* text);
// exact: the position after prefix when path starts with it; otherwise the position after its
// first occurrence anywhere. After a match the "/" characters there are skipped; without a match
// the path itself is returned.
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool exact);
// True when path begins with prefix as whole leading components, so "/a/DataX" is not under
// "/a/Data": one trailing "/" of either is ignored, letters compare ASCII case-insensitively, and
// the path ends where the prefix ends or continues with "/". An empty prefix matches every path.
bool IsPathPrefix(const char* path, const char* prefix);
bool IsPathPrefix(const core::string& path, const core::string& prefix);
// Replaces the first oldPrefix.size() characters of path with newPrefix, one "/" at the seam.
core::string ReplacePathPrefix(const core::string& path, const core::string& oldPrefix,
                               const core::string& newPrefix);
inline bool IsPathSeparator(char c)
{
    return c == '/';
}
