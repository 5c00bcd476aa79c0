#pragma once
// HostPlatform: the host the engine runs on, as one record of the current implementation of each
// seam the engine asks its host through: the screen (HostScreen.h), touches (HostInput.h), the
// device services (HostDevice.h), the debug prompt (HostDebugPrompt.h), the frame loop
// (HostLoop.h) and the text input (HostTextInput.h). Engine code includes only those headers; a backend
// (Backends/<Name>) implements them and is never named by the engine.
//
// A backend registers itself by name while the program starts (a static HostBackendRegistrar in
// the backend's own unit, so linking a backend is what makes it available); the host's start-up
// (the player, a tool, the test main) installs one by name before the engine starts. Asking a seam
// that no installed host has filled logs an error, once per seam until the next install, and
// answers that seam's "absent" implementation (no screen, no touches, no devices), so a program
// that forgot its host runs on and says why it sees nothing.
//
// Threads: install and uninstall on the main thread while the engine is down; the record is then
// read without a lock from any thread. Registrars run during static initialisation.

class HostScreens;
class HostInput;
class HostDevice;
class HostDebugPrompt;
class HostLoop;
class HostTextInput;

// The name the headless backend (Backends/Headless) registers under.
inline constexpr char kHeadlessHostBackend[] = "headless";

// The seams of one host; a null seam counts as not filled. The pointed-to objects belong to the
// backend and outlive the installation.
struct HostPlatform
{
    const char* name = nullptr;
    HostScreens* screens = nullptr;
    HostInput* input = nullptr;
    HostDevice* device = nullptr;
    HostDebugPrompt* debugPrompt = nullptr;
    HostLoop* loop = nullptr;
    HostTextInput* textInput = nullptr;
};

// A backend as the catalogue lists it: its name and the function that fills a record with its
// seams. Kept in static storage by the backend; `next` is the catalogue's link.
struct HostBackend
{
    const char* name = nullptr;
    void (*fill)(HostPlatform& host) = nullptr;
    HostBackend* next = nullptr;
};

// Adds a backend to the catalogue at static initialisation. Of two backends under one name, the
// first registered is the one installed.
struct HostBackendRegistrar
{
    explicit HostBackendRegistrar(HostBackend& backend);
};

// True when a backend of that name is linked into this program.
bool IsHostBackendLinked(const char* name);
// Installs the named backend's seams in place of the current host. False, with a logged error
// naming the backends that are linked, when none has that name; the current host stays then.
bool InstallHostBackend(const char* name);

// Installs a record as given (tests install a host of their own, then put the saved one back).
void InstallHostPlatform(const HostPlatform& host);
// No host: every seam answers its absent implementation (with the error) until the next install.
void UninstallHostPlatform();
// The installed record (every field null while none is installed).
const HostPlatform& GetHostPlatform();

// The seams' own accessors use this: reports (once per seam and installation) a seam asked for
// while unfilled. `seam` names it in the message ("screen", "input" ...).
void ReportUnfilledHostSeam(const char* seam);
