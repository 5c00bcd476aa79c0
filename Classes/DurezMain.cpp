/*
 * Runs the application from process start to exit status. DurezMain installs the layer's hooks
 * through InitAppLayer, starts the runtime, then hands control to UIApplicationMain with a
 * controller that lives just for that call. Once it returns, the quit and console handlers are
 * taken out and the main screen is destroyed. The hooks are plain function pointers into this
 * layer, through which the engine gets languages, fonts, device answers and logging.
 */
#include "Classes/DurezMain.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>
#include <vector>

#include "Classes/DeviceSettings.h"
#include "Classes/DurezAppController.h"
#include "Classes/iPhone_Sensors.h"
#include "Modules/TextRendering/FontFaces.h"
#include "PlatformDependent/Linux/Foundation/NSLog.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/DurezEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"
#include "PlatformDependent/iPhonePlayer/PlatformUtilities/PlatformUtilities.h"

bool gyroscopeEnabled = false;
bool preciseStylusTouchEnabled = false;

namespace
{
const OSVersionFlags kOSVersionFlags;
std::terminate_handler g_PreviousTerminate = nullptr;

// The layer's constant data, whose address the module-registration line prints.
const char kLayerConstants[] = "vantorel application layer";

// The engine's fallback font list: the platform's whole list, its first families in the language's
// order.
std::vector<core::string> GetFallbackFontList()
{
    // The platform's array ends with a null pointer; there is no count.
    std::vector<core::string> fonts;
    for (const char* const* name = GetPlatformFallbackFontNames(); *name != nullptr; ++name)
        fonts.emplace_back(*name);
    return fonts;
}

void RegisterNativeModules() {}

// Rethrows the current exception to learn its type and text. Without one (std::terminate called
// directly), or with one not derived from std::exception, the line says "unknown" and gives no
// reason.
void LogUncaughtException()
{
    const char* name = "unknown";
    const char* reason = "";
    if (std::exception_ptr current = std::current_exception())
    {
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& exception)
        {
            name = typeid(exception).name();
            reason = exception.what();
        }
        catch (...)
        {
        }
    }
    NSLog("Uncaught exception: %s: %s\n%s", name, reason, "");
    if (g_PreviousTerminate != nullptr)
        g_PreviousTerminate();
    // A terminate handler must not return, so this ends the process when there was no earlier
    // handler or when it came back.
    std::abort();
}

int LogToSystemConsole(int, const char* format, va_list args)
{
    NSLogv(format, args);
    return 1;
}
} // namespace

const OSVersionFlags& GetOSVersionFlags()
{
    return kOSVersionFlags;
}

// Reads the tracer's process id from the kernel's status file, where 0 means none. For
// "TracerPid:\t1234" the number is parsed after the 10 characters of the label; strtol skips the
// tab and gives 1234. When the file cannot be opened the answer is false.
bool IsDebuggerAttachedToConsole()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return false;
    char line[256];
    long tracer = 0;
    while (std::fgets(line, sizeof(line), status) != nullptr)
    {
        if (std::strncmp(line, "TracerPid:", 10) == 0)
        {
            tracer = std::strtol(line + 10, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return tracer != 0;
}

// Dynamic fonts find system faces through the platform's font look-up.
static void LookupSystemFontForText(SystemFontMatch& out, const core::string& family, bool bold, bool italic)
{
    SystemFontInfo info;
    FindSystemFont(info, family, bold, italic);
    out.familyName = info.familyName;
    out.path = info.path;
    out.bold = info.bold;
    out.italic = info.italic;
}

void InitAppLayer()
{
    // The handler in force until now is kept, so that LogUncaughtException can pass on to it after
    // logging.
    g_PreviousTerminate = std::set_terminate(&LogUncaughtException);
    SetPlatformUtilitySources(&GetPreferredLanguage, &GetFallbackFontList);
    SetSystemFontSources(&LookupSystemFontForText, &GetSystemFallbackFonts);
    ApplicationLayerDeviceAnswers device;
    device.vendorIdentifier = &GetVendorIdentifier;
    device.gyroscopeAvailable = &GyroscopeAvailable;
    device.deviceName = &GetDeviceName;
    SetApplicationLayerDeviceAnswers(device);
    // Decided once, here: a debugger attached later does not change where the log goes.
    if (!IsDebuggerAttachedToConsole())
        DurezSetConsoleLogHandler(&LogToSystemConsole);
}

int DurezMain(int argc, const char* const* argv, const DurezMainOptions& options)
{
    DurezMarkStartTime();
    InitAppLayer();
    DurezSetStartOptions(options.start);
    DurezStartRuntime(argc, argv);
    RegisterNativeModules();
    NSLog("-> registered mono modules %p\n", static_cast<const void*>(kLayerConstants));
    // These are globals, so they are put back to false for each run of DurezMain in the process.
    gyroscopeEnabled = false;
    preciseStylusTouchEnabled = false;
    // Writing to a closed pipe or socket then fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    DurezSetQuitHandler(&QuitApplication);

    int status = 0;
    {
        // The inner scope destroys the controller before the handlers are cleared and the screen
        // goes, so its destructor still finds them in place. A makeController that is set must
        // return an object, since the result is dereferenced unchecked.
        std::unique_ptr<DurezAppController> controller =
            options.makeController ? options.makeController() : std::make_unique<DurezAppController>();
        status = UIApplicationMain(argc, argv, *controller, options.application);
    }
    DurezSetQuitHandler(nullptr);
    DurezSetConsoleLogHandler(nullptr);
    UIScreen::DestroyMainScreen();
    return status;
}
