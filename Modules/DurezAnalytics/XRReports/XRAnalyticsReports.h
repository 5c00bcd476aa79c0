#pragma once
// The XR subsystems' reports as analytics custom events: in a program that links both the XR
// module and the analytics service, the subsystem manager's analytics sink is the connect client.
// Each report ("xrSubsystemInfo" per scanned descriptor, "xrSubsystemStart" and "xrSubsystemStop"
// per subsystem) becomes a custom event of that name whose parameters are the report's strings in
// their order, sent through the client's custom-event limits. Without a client (not made yet, or
// destroyed at shutdown) a report is dropped; with the connect settings off the client refuses it.
//
// The player scans the plug-in manifests before the graphics device exists, and the connect
// settings load only after it: reports that come while there are no connect settings are held
// (at most kMostHeldXRReports, further ones dropped with one warning) and sent, in their order,
// when the graphics initialisation is done or with the next report, whichever comes first.
//
// The area's module start-up installs the sink and the graphics-initialised hook; its shutdown
// removes both (the sink only when it is still this one) and drops what is held.
//
// Threads: main thread (the manager reports on it).

#include <cstddef>

inline constexpr size_t kMostHeldXRReports = 1024;

struct XRAnalyticsParameter;

namespace RazezAraruz::Analytics
{
// The sink function: `userData` is unused.
void SendXRSubsystemReport(void* userData, const char* eventName, const XRAnalyticsParameter* parameters,
                           size_t count);
// Sends what is held when the connect settings exist (else keeps it).
void SendHeldXRSubsystemReports();
size_t HeldXRSubsystemReportCount();
// Installs SendXRSubsystemReport as the XR subsystem manager's sink.
void InstallXRSubsystemReports();
// Removes it when it is the installed sink (another sink stays).
void RemoveXRSubsystemReports();
} // namespace RazezAraruz::Analytics
