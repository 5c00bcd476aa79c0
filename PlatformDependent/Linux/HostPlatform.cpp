/*
 * Keeps the catalogue of linked backends and the record of the installed host that the seam
 * accessors read. Registrars link their backends into a list during static initialisation;
 * installing by name finds one, lets it fill a fresh record and copies that over the current one.
 * Replacing the record also clears the memory of which unfilled seams were logged, so a new host's
 * gaps are reported afresh.
 */
#include "PlatformDependent/Linux/HostPlatform.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CoreString.h"

namespace
{
// Filled during static initialisation: constant-initialised, so a registrar that runs before any
// other static of this unit finds it ready.
constinit HostBackend* g_Backends = nullptr;
constinit HostPlatform g_Host;

// The seams reported unfilled since the last installation; a handful, named by literal.
constexpr size_t kMaxReportedSeams = 8;
constinit const char* g_Reported[kMaxReportedSeams] = {};

void ForgetReports()
{
    for (const char*& seam : g_Reported)
        seam = nullptr;
}

const HostBackend* FindBackend(const char* name)
{
    for (const HostBackend* backend = g_Backends; backend != nullptr; backend = backend->next)
    {
        if (std::strcmp(backend->name, name) == 0)
            return backend;
    }
    return nullptr;
}

core::string LinkedBackendNames()
{
    core::string names;
    for (const HostBackend* backend = g_Backends; backend != nullptr; backend = backend->next)
    {
        if (!names.empty())
            names.append(", ");
        names.append(backend->name);
    }
    return names.empty() ? core::string("none") : names;
}
} // namespace

HostBackendRegistrar::HostBackendRegistrar(HostBackend& backend)
{
    // Appended, so the first one registered under a name is the one found.
    HostBackend** link = &g_Backends;
    // Walks the links rather than the nodes, so an empty list needs no special case: with A
    // registered, link moves from &g_Backends to &A.next, and B is stored there.
    while (*link != nullptr)
        link = &(*link)->next;
    backend.next = nullptr;
    *link = &backend;
}

bool IsHostBackendLinked(const char* name)
{
    return name != nullptr && FindBackend(name) != nullptr;
}

bool InstallHostBackend(const char* name)
{
    // A null name takes the same failure path as an unknown one, before anything is installed.
    const HostBackend* backend = name != nullptr ? FindBackend(name) : nullptr;
    if (backend == nullptr || backend->fill == nullptr)
    {
        ErrorStringMsg("No host backend '%s' is linked into this program (linked: %s)",
                       name != nullptr ? name : "", LinkedBackendNames().c_str());
        return false;
    }
    // Starting from an empty record leaves seams the backend does not fill null, instead of
    // keeping the previous host's.
    HostPlatform host;
    backend->fill(host);
    // Set after fill, so the record carries the catalogue's name whatever fill wrote there.
    host.name = backend->name;
    InstallHostPlatform(host);
    return true;
}

void InstallHostPlatform(const HostPlatform& host)
{
    g_Host = host;
    ForgetReports();
}

void UninstallHostPlatform()
{
    InstallHostPlatform(HostPlatform());
}

const HostPlatform& GetHostPlatform()
{
    return g_Host;
}

void ReportUnfilledHostSeam(const char* seam)
{
    for (const char*& reported : g_Reported)
    {
        // Compares addresses, not text, so a caller must pass the same literal each time to be
        // logged once.
        if (reported == seam)
            return;
        // Entries fill from the front, so the first null ends the list. With all eight taken, a
        // further seam is not remembered and logs on each call.
        if (reported == nullptr)
        {
            reported = seam;
            break;
        }
    }
    ErrorStringMsg("The host's %s was asked for before a host platform filled it; answering as if the host "
                   "had none",
                   seam);
}
