#pragma once
// Which addresses a save service may be reached at: "https:" addresses at any host, and "http:" ones
// only at this machine ("127.0.0.1" or "localhost", any port), so that passwords and save data never
// cross a network in clear. The host is the authority's, after any user information and without the
// port, compared without case. Pure text functions; any thread.

#include <string>

namespace RazezAraruz::Networking
{
// True when requests may be posted to the address.
bool IsAllowedServiceEndpoint(const std::string& url);
// The host of an "http:" or "https:" address ("" when it has none or another scheme).
std::string WebAddressHost(const std::string& url);
} // namespace RazezAraruz::Networking
