// The service endpoint rule (see WebEndpointPolicy.h).

#include "Managed/RazezAraruz.DurezWebRequestModule/WebEndpointPolicy.h"

#include <strings.h>

namespace RazezAraruz::Networking
{
namespace
{
bool HasPrefixNoCase(const std::string& text, const char* prefix, size_t length)
{
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

// The part after "scheme://" up to the path, query or fragment; false without "//".
bool AuthorityOf(const std::string& url, size_t schemeLength, std::string& authority)
{
    if (url.compare(schemeLength, 2, "//") != 0)
        return false;
    const size_t start = schemeLength + 2;
    const size_t end = url.find_first_of("/?#\\", start);
    authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}
} // namespace

std::string WebAddressHost(const std::string& url)
{
    size_t schemeLength = 0;
    if (HasPrefixNoCase(url, "https:", 6))
        schemeLength = 6;
    else if (HasPrefixNoCase(url, "http:", 5))
        schemeLength = 5;
    else
        return "";
    std::string authority;
    if (!AuthorityOf(url, schemeLength, authority))
        return "";
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == '[')
    {
        const size_t close = authority.find(']');
        return close == std::string::npos ? "" : authority.substr(0, close + 1);
    }
    const size_t colon = authority.find(':');
    if (colon != std::string::npos)
    {
        for (size_t i = colon + 1; i < authority.size(); ++i)
            if (authority[i] < '0' || authority[i] > '9')
                return "";
        authority.erase(colon);
    }
    return authority;
}

bool IsAllowedServiceEndpoint(const std::string& url)
{
    const std::string host = WebAddressHost(url);
    if (host.empty())
        return false;
    if (HasPrefixNoCase(url, "https:", 6))
        return true;
    return strcasecmp(host.c_str(), "127.0.0.1") == 0 || strcasecmp(host.c_str(), "localhost") == 0;
}
} // namespace RazezAraruz::Networking
