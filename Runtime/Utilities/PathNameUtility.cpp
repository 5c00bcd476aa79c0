/*
 * Splits, joins and rewrites path strings by looking for "/" and "." alone, without resolving "."
 * or ".." components. The extension functions share one search for the dot, both prefix tests end
 * in one comparison over pointer and length, and replacing a prefix reuses the join.
 * SkipPathPrefix and LastPathComponent return pointers into the caller's buffer, which must
 * outlive them.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstring>

namespace
{
// Position of the extension's "." in the last component, npos when there is none.
size_t ExtensionDot(const core::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == core::string::npos)
        return dot;
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: in "a.b/c" the dot is at 1 and the slash
    // at 3, so there is no extension.
    return slash == core::string::npos || dot > slash ? dot : core::string::npos;
}

bool StartsWithSlash(const core::string& s)
{
    return !s.empty() && s[0] == '/';
}

bool EndsWithSlash(const core::string& s)
{
    return !s.empty() && s.back() == '/';
}

core::string WithSlashes(const core::string& text)
{
    core::string copy(text);
    for (char& c : copy)
        if (c == '\\')
            c = '/';
    return copy;
}
} // namespace

core::string AppendPathNameExtension(const core::string& path, const core::string& extension)
{
    if (extension.empty())
        return path;
    return path + '.' + extension;
}

core::string GetPathNameExtension(const core::string& path)
{
    const size_t dot = ExtensionDot(path);
    return dot == core::string::npos ? core::string() : path.substr(dot + 1);
}

core::string DeletePathNameExtension(const core::string& path)
{
    const size_t dot = ExtensionDot(path);
    return dot == core::string::npos ? path : path.substr(0, dot);
}

core::string GetLastPathNameComponent(const core::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == core::string::npos ? path : path.substr(slash + 1);
}

core::string DeleteLastPathNameComponent(const core::string& path)
{
    return ParentPath(path);
}

core::string GetPathAfterFirstSeparator(const core::string& path)
{
    const size_t slash = path.find('/');
    return slash == core::string::npos ? core::string() : path.substr(slash + 1);
}

core::string DeleteLeadingSeparator(const core::string& path)
{
    // A lone "/" and a path opening with "//" stay as they are; only a single leading slash with
    // something behind it is dropped.
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return path.substr(1);
    return path;
}

void ConvertBackslashesToSlashesInPlace(char* text)
{
    for (; text != nullptr && *text != '\0'; ++text)
        if (*text == '\\')
            *text = '/';
}

const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool exact)
{
    const char* after = nullptr;
    if (exact)
    {
        // strncmp stops at a shared terminator, so path "ab" would match prefix "ab" given with
        // length 5. The strnlen test keeps the result from pointing past the end of path.
        if (strncmp(path, prefix, prefixLength) == 0 && strnlen(path, prefixLength) == prefixLength)
            after = path + prefixLength;
    }
    else
    {
        const char* found = static_cast<const char*>(memmem(path, strlen(path), prefix, prefixLength));
        if (found != nullptr)
            after = found + prefixLength;
    }
    if (after == nullptr)
        return path;
    while (*after == '/')
        ++after;
    return after;
}

namespace
{
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

size_t LengthWithoutTrailingSlash(const char* text, size_t length)
{
    return length > 0 && text[length - 1] == '/' ? length - 1 : length;
}

bool IsPathPrefixOf(const char* path, size_t pathLength, const char* prefix, size_t prefixLength)
{
    // Trimming comes before the lengths are compared. For "/A/b/c" and "/a/b/" they become 6 and
    // 4, the first four characters agree and path[4] is "/", so it matches. A prefix of "/" trims
    // to nothing and matches every path.
    pathLength = LengthWithoutTrailingSlash(path, pathLength);
    prefixLength = LengthWithoutTrailingSlash(prefix, prefixLength);
    if (pathLength < prefixLength)
        return false;
    for (size_t i = 0; i < prefixLength; ++i)
        if (AsciiLower(path[i]) != AsciiLower(prefix[i]))
            return false;
    return prefixLength == 0 || pathLength == prefixLength || path[prefixLength] == '/';
}
} // namespace

bool IsPathPrefix(const char* path, const char* prefix)
{
    const char* p = path != nullptr ? path : "";
    const char* q = prefix != nullptr ? prefix : "";
    return IsPathPrefixOf(p, strlen(p), q, strlen(q));
}

bool IsPathPrefix(const core::string& path, const core::string& prefix)
{
    return IsPathPrefixOf(path.data(), path.size(), prefix.data(), prefix.size());
}

// Only the length of oldPrefix is used, so the caller must already know that path starts with it.
// Slash conversion keeps the length: "C:\a\b" with a 4-character old prefix leaves "/b", and the
// new prefix "D:\x" gives "D:/x/b".
core::string ReplacePathPrefix(const core::string& path, const core::string& oldPrefix,
                               const core::string& newPrefix)
{
    const core::string source = WithSlashes(path);
    const core::string rest =
        oldPrefix.size() < source.size() ? source.substr(oldPrefix.size()) : core::string();
    return AppendPathName(WithSlashes(newPrefix), rest);
}

core::string AppendPathName(const core::string& a, const core::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    if (EndsWithSlash(a) && StartsWithSlash(b))
        return a + core::string::borrow(b.data() + 1, b.size() - 1);
    if (!EndsWithSlash(a) && !StartsWithSlash(b))
        return a + '/' + b;
    return a + b;
}

core::string ParentPath(const core::string& path)
{
    // For "/a//b/" the end moves back to 5, the slash before "b" is found at 3 and the run of
    // slashes shrinks to 2, giving "/a". The zero test must come before end - 1, which would wrap.
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    if (end == 0)
        return core::string();
    size_t slash = path.rfind('/', end - 1);
    if (slash == core::string::npos)
        return core::string();
    while (slash > 0 && path[slash - 1] == '/')
        --slash;
    return slash == 0 ? core::string("/") : path.substr(0, slash);
}

const char* LastPathComponent(const char* path)
{
    if (path == nullptr)
        return nullptr;
    if (const char* slash = strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = strrchr(path, '\\'))
        return backslash + 1;
    return path;
}
