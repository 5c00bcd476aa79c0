#include "Runtime/Utilities/PathNameUtility.h"

#include <cstring>

#include "Runtime/Utilities/FileUtilities.h"

namespace
{
// Position of the extension's "." in the last component, npos when there is none.
size_t ExtensionDot(const core::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == core::string::npos)
        return dot;
    const size_t slash = path.rfind('/');
    return slash == core::string::npos || dot > slash ? dot : core::string::npos;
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

core::string ReplacePathPrefix(const core::string& path, const core::string& oldPrefix,
                               const core::string& newPrefix)
{
    const core::string source = WithSlashes(path);
    const core::string rest =
        oldPrefix.size() < source.size() ? source.substr(oldPrefix.size()) : core::string();
    return AppendPathName(WithSlashes(newPrefix), rest);
}
