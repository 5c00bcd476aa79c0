#pragma once
// The XR subsystems' reports as analytics custom events: in a program that links both the XR
// module and the analytics service, the subsystem manager's analytics sink is the connect client.
// Each report ("xrSubsystemInfo" per scanned descriptor, "xrSubsystemStart" and "xrSubsystemStop"
// per subsystem) becomes a custom event of that name whose parameters are the report's strings in
// their order, sent through the client's custom-event limits. Without a client (not made yet, or
// destroyed at shutdown) a report is dropped; with the connect settings off the client refuses it.
//
// The area's module start-up installs the sink; its shutdown takes it away again when it is still
// this one.
//
// Threads: main thread (the manager reports on it).

#include <cstddef>

struct XRAnalyticsParameter;

namespace RazezAraruz::Analytics
{
// The sink function: `userData` is unused.
void SendXRSubsystemReport(void* userData, const char* eventName, const XRAnalyticsParameter* parameters,
                           size_t count);
// Installs SendXRSubsystemReport as the XR subsystem manager's sink.
void InstallXRSubsystemReports();
// Removes it when it is the installed sink (another sink stays).
void RemoveXRSubsystemReports();
} // namespace RazezAraruz::Analytics
