/*
 * Sorts a path or URL into a media type by its extension alone, without opening anything, and
 * strips the file scheme for a reader. The extension tables are tried first; the scheme test is
 * the fallback for what they don't know.
 */
#include "Modules/Video/Public/VideoMediaType.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace
{
bool EqualsNoCase(std::string_view a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view ExtensionOf(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    const std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = leaf.find_last_of('.');
    if (dot == std::string_view::npos)
        return {};
    std::string_view extension = leaf.substr(dot + 1);
    const size_t query = extension.find_last_of('?');
    return query == std::string_view::npos ? extension : extension.substr(0, query);
}
} // namespace

bool VideoPathHasUrlScheme(const char* path)
{
    if (!path)
        return false;
    size_t i = 0;
    while (std::isalpha(static_cast<unsigned char>(path[i])))
        ++i;
    // At least one letter is required, so "://x" has no scheme.
    return i > 0 && std::strncmp(path + i, "://", 3) == 0;
}

int GetVideoMediaTypeOfPath(const char* path)
{
    if (!path)
        return kVideoMediaUnknown;
    const std::string_view extension = ExtensionOf(path);
    for (const char* platform : {"mov", "dv", "mp4", "m4v", "mpg", "mpeg"})
        if (EqualsNoCase(extension, platform))
            return kVideoMediaPlatform;
    if (EqualsNoCase(extension, "ogv"))
        return kVideoMediaOgg;
    for (const char* webm : {"vp8", "webm", "resource"})
        if (EqualsNoCase(extension, webm))
            return kVideoMediaWebM;
    if (VideoPathHasUrlScheme(path) && std::strncmp(path, "file://", 7) != 0)
        return kVideoMediaPlatform;
    return kVideoMediaUnknown;
}

core::string VideoMediaReaderPath(const char* path)
{
    if (!path)
        return core::string(kMemVideo);
    if (std::strncmp(path, "file://", 7) == 0)
        return core::string(path + 7, kMemVideo);
    return core::string(path, kMemVideo);
}
