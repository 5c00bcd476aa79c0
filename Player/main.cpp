// The player executable for Linux hosts. It runs the application layer (Classes/DurezMain.h) with
// its own application delegate, a DurezAppController that adds the player's frame count and lines:
// the layer starts the runtime (the command line and boot.config from the data folder: "--data-dir",
// else Data/ beside the executable), launches (the engine without graphics, the rendering API, the
// window and views), and on the first activation starts graphics, requests "level0" asynchronously
// and runs frames from its display link at the target frame rate (30 without a script's target). A
// game that quits (Application.Quit) ends the run after its frame, cleanly.
//
// "--frames N" runs N frames (0: until SIGINT or SIGTERM; the default is kDefaultFrameCount); either
// signal ends the run through the application's termination. SIGTSTP resigns the application (the
// scripts hear the focus and pause messages) before the process stops; SIGCONT makes it active
// again. "-batchmode" sets the batch flag (frames are not rendered). "--dump-scene" prints the active
// scene once the first scene is activated. "--wait-for-first-scene[=N]" counts the frames of
// "--frames" from the first scene's activation on: the frames before it run as usual but do not
// count, for at most N (kDefaultFirstSceneWaitFrames) frames, after which the run ends as a failed
// start-up. "--help" and "--version" are answered before anything starts. The log goes to standard
// output. "--console-stdin" runs the developer console on standard input between frames
// (Player/ConsoleInput.h). "--sdl-screens" takes the screens from the window system's displays
// (HostWindowSystem.h, filled by the SDL backend the player links) before the application launches
// and handles the window system's events after each frame; without a script its keys, pads and
// pointer then feed the input kit (HostInputKitFeed.h), as pads and touches add to a script's
// frames. "--input-events" prints the input system's devices and each input update's events
// (Player/InputEventLines.h). "--window" (which implies "--sdl-screens") opens a window of the main
// screen's size that shows every presented frame (Player/PlayerWindow.h); the main screen then keeps
// the device's size at scale 1 instead of the display's, so the window's pixels are the screen's and
// a click is a touch at the same pixel, and closing the window ends the run cleanly.
// "--virtual-clock" paces the frames on a virtual clock (nothing waits for wall time; each frame's
// loads finish before the next); "--input-script" implies it unless
// "--real-clock" keeps the wall clock's pace. A "--" option the player does not know is bad usage
// (with the option it is a slip of, Runtime/Utilities/UnknownOption.h); single-dash arguments go on
// to the engine and the scripts. The run's last line gives the frames run, the game's time and the
// frames presented, each taken after the frame that made it. "--frame-ring N" keeps the N most
// recent presented frames in the player's frame sink (Player/PlayerEntry.h: a program that runs the
// player in its own process reads them there).
// Exit status: 0 ran and shut down, 1 start-up failed (printed), 4 graphics device lost, 64 bad usage.
#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/Durez/DisplayManager.h"
#include "Classes/DurezAppController.h"
#include "Classes/DurezMain.h"
#include "Game/Board/Ball.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Flow/GameController.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/GameRunObserver.h"
#include "Game/Flow/GameplayState.h"
#include "Game/Flow/MenuController.h"
#include "Game/Screens/SoundButton.h"
#include "InputKit/InputKit.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.UI/EventSystem/ScenePath.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Video/Public/VideoPlaybackMgr.h"
#include "Modules/XR/XRPlayerStartup.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/AVFoundationVideoPlayback.h"
#include "PlatformDependent/Linux/CoreMotion/CMMotionManager.h"
#include "PlatformDependent/Linux/GameController/GCController.h"
#include "PlatformDependent/Linux/HostAudioDevice.h"
#include "PlatformDependent/Linux/HostInputKitFeed.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/Linux/HostWindowSystem.h"
#include "PlatformDependent/Linux/QuartzCore/CADisplayLink.h"
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/DurezEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputBackend.h"
#include "Player/ConsoleInput.h"
#include "Player/InputEventLines.h"
#include "Player/InputScript.h"
#include "Player/PlayerEntry.h"
#include "Player/PlayerWindow.h"
#include "Player/ScriptedDevices.h"
#include "Runtime/Allocator/SanitizerFeatures.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GI/Enlighten/Manager/GIBudgetClock.h"
#include "Runtime/Math/Random.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerStartUp.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/UnknownOption.h"
#include "Runtime/VR/VRDevice.h"
#include "SoundKit/SoundKit.h"

#ifndef VANTOREL_BUILD_TYPE
#define VANTOREL_BUILD_TYPE ""
#endif
#ifndef VANTOREL_SANITIZERS
#define VANTOREL_SANITIZERS ""
#endif

namespace
{
constexpr int kExitOK = 0;
constexpr int kExitStartUpFailed = 1;
constexpr int kExitScriptError = 2;
constexpr int kExitWaitExpired = 3;
constexpr int kExitDeviceLost = 4;
constexpr int kExitUsage = 64;
// A headless run whose graphics device stays lost this many frames in a row ends.
constexpr uint32_t kMaxSkippedRenderFrames = 60;

// The most frames "--frame-ring" keeps (a frame of the tallest profile's screen is about 12 MB).
constexpr int kMaxFrameRing = 16;
// Frames run when "--frames" is not given.
constexpr uint64_t kDefaultFrameCount = 60;
// A progress line every this many frames.
constexpr uint64_t kFramesPerProgressLine = 60;
// The most frames "--wait-for-first-scene" waits for the first scene's activation: two minutes at
// the default 30 Hz, far longer than a first scene takes to load.
constexpr uint64_t kDefaultFirstSceneWaitFrames = 3600;

const char kUsage[] = "usage: vantorel [--data-dir DIR | --data-dir=DIR] [--frames N | --frames=N] "
                      "[--dump-scene] [-batchmode]\n"
                      "                [--wait-for-first-scene[=N]] [--console-stdin] [--sdl-screens]\n"
                      "                [--input-script FILE] [--workers N] [--write-frames DIR [--snapshots-only]]\n"
                      "                [--input-events] [--virtual-clock | --real-clock] [--frame-ring N]\n"
                      "                [--window] [--verbose-graphics] [--audio-out FILE]\n"
                      "                [-OPTION [VALUE]...]\n"
                      "       vantorel --help | --version | --list-classes\n";

const char kHelp[] =
    "Starts the player on a data folder (boot.config, globalgamemanagers and its assets file, level0\n"
    "and its shared assets, optionally packed in data.durez3d), loads the first scene, runs frames of\n"
    "the player loop and shuts it down again. Settings come from boot.config in the data folder and\n"
    "from the command line, which overrides it. The log goes to standard output.\n"
    "\n"
    "Options:\n"
    "  --data-dir DIR, --data-dir=DIR\n"
    "                     the data folder (default: Data/ beside the executable)\n"
    "  --frames N, --frames=N\n"
    "                     run N frames of the player loop (default 60); 0 runs until SIGINT or\n"
    "                     SIGTERM, which also end a counted run early and cleanly\n"
    "  --dump-scene       print the active scene (roots, hierarchy, component classes) once the\n"
    "                     first scene is activated\n"
    "  --wait-for-first-scene, --wait-for-first-scene=N\n"
    "                     count the frames of --frames from the first scene's activation on; the\n"
    "                     frames before it run uncounted, at most N of them (default 3600)\n"
    "  -batchmode         batch mode: frames run without rendering\n"
    "  --console-stdin    run the developer console on standard input: each line read runs as a\n"
    "                     console command and its results print as \"[Status] text\"; lines longer\n"
    "                     than 64 KiB are refused; with --frames 0 the end of input ends the run\n"
    "  --sdl-screens      take the screens from the window system's displays (SDL's video\n"
    "                     subsystem; SDL_VIDEODRIVER chooses the driver) and follow them as they\n"
    "                     come and go; the window system's quit request ends the run; its keys,\n"
    "                     pads and pointer play the game through the input kit\n"
    "  --window           open a window of the main screen's size (implies --sdl-screens) that\n"
    "                     shows every presented frame, pixel for pixel as --write-frames writes it;\n"
    "                     the main screen keeps the device's size, a mouse click is a touch at the\n"
    "                     same pixel, and closing the window ends the run (exit 0); SDL's 'dummy'\n"
    "                     video driver opens no window (a failed start-up)\n"
    "  --input-script FILE\n"
    "                     play the input script FILE (checked whole before the engine starts): its\n"
    "                     actions reach the game through the input kit, frames run on the virtual\n"
    "                     clock (as with --virtual-clock) of 1/60 s a frame, and the run ends at the\n"
    "                     script's end (or after --frames N frames, when given)\n"
    "  --workers N        start the job system with N workers (1 to 128)\n"
    "  --write-frames DIR write every presented frame as a numbered PNG file in the folder DIR\n"
    "                     (frame-1.png, frame-2.png, ...), and an input script's snapshots as\n"
    "                     NAME.png; nothing is presented with -batchmode\n"
    "  --snapshots-only   with --write-frames: only the input script's snapshots are read back and\n"
    "                     written, no numbered frames\n"
    "  --frame-ring N     keep the N most recent presented frames (1 to 16) in the player's frame\n"
    "                     sink's memory, for a program that runs the player in its own process\n"
    "  --input-events     print the input system's devices and each input update's events (the backend\n"
    "                     starts with -enableNativePlatformBackendsForNewInputSystem 1, or that key in\n"
    "                     boot.config, which override the player setting of the name); the motion\n"
    "                     sensors' devices are enabled as they appear\n"
    "  --virtual-clock    pace the frames on a virtual clock: the display link's deadlines are\n"
    "                     reached at once instead of waited for, the game's time follows them (with\n"
    "                     --input-script the script's 1/60 s a frame), and the loads a frame asks\n"
    "                     for finish before the next frame\n"
    "  --real-clock       pace the frames of an input script on the wall clock, for a person\n"
    "                     watching a window (the game's time then follows the wall clock)\n"
    "  --audio-out FILE   write the game's sound to the 16-bit WAV file FILE (the engine options\n"
    "                     -audio-output wav -audio-output-file FILE); with --virtual-clock or\n"
    "                     --input-script the file is the same on every run\n"
    "  --verbose-graphics also log the graphics context's extension list at start-up (it is logged\n"
    "                     with -logFile too, and left out otherwise)\n"
    "  --help             print this text and exit\n"
    "  --version          print the engine version and build type and exit\n"
    "  --list-classes     print the engine's classes as this build registers them (class ID, name,\n"
    "                     namespace, base, module, abstract and sealed, in runtime type order) and\n"
    "                     the stored class IDs read as another class, and exit\n"
    "  -OPTION [VALUE]... an engine option, as a boot.config line OPTION=VALUE would set it\n"
    "                     (for example -max-num-loops-no-job-before-going-idle 20)\n"
    "\n"
    "Files:\n"
    "  persistent data (saves, preferences) lives in $XDG_DATA_HOME/vantorel (by default\n"
    "  ~/.local/share/vantorel), caches in $XDG_CACHE_HOME/vantorel (by default ~/.cache/vantorel);\n"
    "  a relative XDG folder is ignored and the default is used\n"
    "\n"
    "Exit status:\n"
    "  0   ran and shut down cleanly (also when stopped by SIGINT or SIGTERM)\n"
    "  1   start-up failed: a missing or unusable data folder or data file (a first scene that\n"
    "      cannot be read names its cause), the engine could not start, the screens could\n"
    "      not be taken from the window system, the window could not open (--window), or\n"
    "      the first scene waited for was not active in time (the reason is printed)\n"
    "  2   an input-script error (its line is named)\n"
    "  3   an input-script wait passed its frame limit (the scene and states reached are named)\n"
    "  4   the graphics context was lost and could not be made again\n"
    "  64  bad usage (also a \"--\" option the player does not know; single-dash options go on\n"
    "      to the engine and the scripts unchecked)\n";

enum class PlayerRequest
{
    kRun,
    kHelp,
    kVersion,
    kListClasses,
    kBadUsage,
    kScriptError,
};

const char kFramesOption[] = "--frames";
const char kDumpSceneOption[] = "--dump-scene";
const char kWaitForFirstSceneOption[] = "--wait-for-first-scene";
const char kConsoleStdinOption[] = "--console-stdin";
const char kSDLScreensOption[] = "--sdl-screens";
const char kInputEventsOption[] = "--input-events";
const char kVirtualClockOption[] = "--virtual-clock";

// The engine random generator's seed in a frame-exact run (--virtual-clock or --input-script).
uint32_t FrameExactRandomSeed()
{
    return 0;
}
const char kRealClockOption[] = "--real-clock";
const char kVerboseGraphicsOption[] = "--verbose-graphics";
const char kWindowOption[] = "--window";
const char kAudioOutOption[] = "--audio-out";

// What the player's own options ask for.
struct PlayerOptions
{
    uint64_t frameCount = kDefaultFrameCount;
    // "--frames" was given: the run has a frame budget (a scripted run otherwise ends with its script).
    bool frameCountGiven = false;
    bool dumpScene = false;
    bool waitForFirstScene = false;
    uint64_t firstSceneWaitFrames = kDefaultFirstSceneWaitFrames;
    bool consoleStdin = false;
    bool sdlScreens = false;
    // "--window": a window shows the presented frames (the screens come from the window system).
    bool window = false;
    // "--input-script": the checked actions; "--workers": 0 leaves the start-up's default.
    bool inputScript = false;
    std::vector<playerscript::ScriptAction> scriptActions;
    int workers = 0;
    // "--write-frames DIR": the folder presented frames are written to; empty writes none.
    std::string writeFrames;
    // "--snapshots-only": of the presented frames only the script's snapshots are written (a long
    // scripted run then neither reads back nor encodes the frames between them).
    bool snapshotsOnly = false;
    // "--input-events": the input system's devices and events printed after each frame.
    bool inputEvents = false;
    // "--virtual-clock": frames paced on a virtual clock, each frame's loads finished before the next
    // (also with "--input-script", unless "--real-clock" keeps the wall clock's pace).
    bool virtualClock = false;
    bool realClock = false;
    // "--frame-ring N": the presented frames the frame sink keeps in memory (0: none).
    int frameRing = 0;
    // "--verbose-graphics" or "-logFile": the graphics context's extension list is logged.
    bool graphicsExtensionsLogged = false;
    // "--audio-out FILE": the WAV file the sound kit writes (empty: the engine options decide).
    std::string audioOut;
};

const char kInputScriptOption[] = "--input-script";
const char kWorkersOption[] = "--workers";
const char kWriteFramesOption[] = "--write-frames";
const char kSnapshotsOnlyOption[] = "--snapshots-only";
const char kFrameRingOption[] = "--frame-ring";

bool IsKitAction(const std::string& name)
{
    return inputkit::DefaultActionMap().Find(name) != nullptr;
}

// "--input-script FILE": read and checked whole; false (printed) with the request to answer.
bool ReadInputScript(const char* path, PlayerOptions& options, PlayerRequest& failure)
{
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > playerscript::kMaxInputScriptBytes)
    {
        std::fprintf(stderr, "vantorel: the input script '%s' is not a readable file of at most %zu bytes\n",
                     path, playerscript::kMaxInputScriptBytes);
        failure = PlayerRequest::kScriptError;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (!in.good() && !in.eof())
    {
        std::fprintf(stderr, "vantorel: the input script '%s' could not be read\n", path);
        failure = PlayerRequest::kScriptError;
        return false;
    }
    if (!playerscript::ParseInputScript(text, &IsKitAction, options.scriptActions, error))
    {
        std::fprintf(stderr, "vantorel: %s: %s\n", path, error.c_str());
        failure = PlayerRequest::kScriptError;
        return false;
    }
    options.inputScript = true;
    return true;
}

// "--input-script FILE" and "--workers N"; false with the request to answer.
bool ReadScriptOptions(int argc, const char* const* argv, PlayerOptions& options, PlayerRequest& failure)
{
    failure = PlayerRequest::kBadUsage;
    for (int i = 1; i < argc; ++i)
    {
        const bool script = std::strcmp(argv[i], kInputScriptOption) == 0;
        const bool workers = std::strcmp(argv[i], kWorkersOption) == 0;
        const bool writeFrames = std::strcmp(argv[i], kWriteFramesOption) == 0;
        const bool frameRing = std::strcmp(argv[i], kFrameRingOption) == 0;
        if (!script && !workers && !writeFrames && !frameRing)
            continue;
        if (i + 1 >= argc || argv[i + 1][0] == '\0' || LooksLikeOption(argv[i + 1]))
        {
            std::fprintf(stderr, "vantorel: \"%s\" needs %s\n%s", argv[i],
                         script ? "a file" : (writeFrames ? "a folder" : "a number"), kUsage);
            return false;
        }
        const char* value = argv[++i];
        if (writeFrames)
        {
            struct stat info;
            if (stat(value, &info) != 0 || !S_ISDIR(info.st_mode))
            {
                std::fprintf(stderr, "vantorel: \"--write-frames\" needs an existing folder, not '%s'\n%s",
                             value, kUsage);
                return false;
            }
            options.writeFrames = value;
            continue;
        }
        if (script)
        {
            if (!ReadInputScript(value, options, failure))
                return false;
            continue;
        }
        errno = 0;
        char* end = nullptr;
        const long count = std::strtol(value, &end, 10);
        if (frameRing)
        {
            if (errno != 0 || *end != '\0' || count < 1 || count > kMaxFrameRing)
            {
                std::fprintf(stderr, "vantorel: \"--frame-ring\" needs a number from 1 to %d, not '%s'\n%s",
                             kMaxFrameRing, value, kUsage);
                return false;
            }
            options.frameRing = static_cast<int>(count);
            continue;
        }
        if (errno != 0 || *end != '\0' || count < 1 || count > kJobMaxWorkerThreads)
        {
            std::fprintf(stderr, "vantorel: \"--workers\" needs a number from 1 to %d, not '%s'\n%s",
                         kJobMaxWorkerThreads, value, kUsage);
            return false;
        }
        options.workers = static_cast<int>(count);
    }
    // A snapshot is a presented frame written under its own name: it needs the folder frames go to.
    if (options.inputScript && options.writeFrames.empty() &&
        playerscript::UsesDevice(options.scriptActions, playerscript::ScriptActionKind::kSnapshot))
    {
        std::fprintf(stderr,
                     "vantorel: the input script's \"snapshot\" lines need \"--write-frames DIR\"\n%s",
                     kUsage);
        return false;
    }
    if (options.inputScript && options.writeFrames.empty() &&
        playerscript::UsesDevice(options.scriptActions, playerscript::ScriptActionKind::kEyes))
    {
        std::fprintf(stderr, "vantorel: the input script's \"eyes\" lines need \"--write-frames DIR\"\n%s",
                     kUsage);
        return false;
    }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], kSnapshotsOnlyOption) == 0)
            options.snapshotsOnly = true;
    if (options.snapshotsOnly && options.writeFrames.empty())
    {
        std::fprintf(stderr, "vantorel: \"--snapshots-only\" needs \"--write-frames DIR\"\n%s", kUsage);
        return false;
    }
    return true;
}

// The value of "--frames" ("--frames N" or "--frames=N"): null when the option is not given, "" when
// it has no value after it.
const char* FramesArgument(int argc, const char* const* argv)
{
    const size_t length = std::strlen(kFramesOption);
    const char* value = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], kFramesOption) == 0)
            value = i + 1 < argc ? argv[++i] : "";
        else if (std::strncmp(argv[i], kFramesOption, length) == 0 && argv[i][length] == '=')
            value = argv[i] + length + 1;
    }
    return value;
}

// A decimal count of frames without sign, blanks or overflow.
bool ParseFrameCount(const char* text, uint64_t& count)
{
    if (text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    count = value;
    return true;
}

// "--wait-for-first-scene" alone or with "=N": false (printed) for a limit that is not a count of
// frames above 0.
bool ReadFirstSceneWait(const char* argument, PlayerOptions& options)
{
    const size_t length = std::strlen(kWaitForFirstSceneOption);
    if (std::strncmp(argument, kWaitForFirstSceneOption, length) != 0)
        return true;
    if (argument[length] != '\0' && argument[length] != '=')
        return true;
    options.waitForFirstScene = true;
    if (argument[length] == '\0')
        return true;
    const char* limit = argument + length + 1;
    if (!ParseFrameCount(limit, options.firstSceneWaitFrames) || options.firstSceneWaitFrames == 0)
    {
        std::fprintf(stderr, "vantorel: \"%s\" needs a number of frames (1 or more), not '%s'\n%s",
                     kWaitForFirstSceneOption, limit, kUsage);
        return false;
    }
    return true;
}

// Every "--" option the player knows; those in kValueOptions take the next argument as their value,
// those in kEqualsOptions also take it after "=".
const char* const kPlayerOptionNames[] = {
    "--data-dir",        kFramesOption,          kDumpSceneOption,    kWaitForFirstSceneOption,
    kConsoleStdinOption, kSDLScreensOption,      kInputScriptOption,  kWorkersOption,
    kWriteFramesOption,  kInputEventsOption,     kVirtualClockOption, kRealClockOption,
    kFrameRingOption,    kVerboseGraphicsOption, kWindowOption,       "--help",
    "--version",         kAudioOutOption,        "--list-classes",      kSnapshotsOnlyOption,
};
const char* const kValueOptions[] = {"--data-dir",       kFramesOption,    kInputScriptOption, kWorkersOption,
                                     kWriteFramesOption, kFrameRingOption, kAudioOutOption};
const char* const kEqualsOptions[] = {"--data-dir", kFramesOption, kWaitForFirstSceneOption};

template <size_t N>
bool IsOneOf(std::string_view name, const char* const (&names)[N])
{
    for (const char* known : names)
    {
        if (name == known)
            return true;
    }
    return false;
}

// A "--" option the player does not know (or "=VALUE" after one that takes none) is bad usage: the
// player's own options are all "--" ones, and the engine's single-dash options (-batchmode,
// -screen-width 320, ...) and any the scripts read go on unchecked. Null when every one is known.
const char* FindUnknownOption(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument = argv[i];
        if (argument.size() < 2 || argument[0] != '-' || argument[1] != '-')
            continue;
        const std::string_view name = OptionName(argument);
        const bool hasEquals = name.size() != argument.size();
        if (!IsOneOf(name, kPlayerOptionNames) || (hasEquals && !IsOneOf(name, kEqualsOptions)))
            return argv[i];
        // The value after an option that takes one is not an option, whatever it looks like.
        if (!hasEquals && IsOneOf(name, kValueOptions) && i + 1 < argc && !LooksLikeOption(argv[i + 1]))
            ++i;
    }
    return nullptr;
}

// The options the player answers itself; every argument also goes on to the command line and
// boot.config, where engine options are read.
PlayerRequest ReadPlayerRequest(int argc, const char* const* argv, PlayerOptions& options)
{
    options = PlayerOptions();
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0)
            return PlayerRequest::kHelp;
        if (std::strcmp(argv[i], "--version") == 0)
            return PlayerRequest::kVersion;
        if (std::strcmp(argv[i], "--list-classes") == 0)
            return PlayerRequest::kListClasses;
    }
    if (const char* unknown = FindUnknownOption(argc, argv))
    {
        std::fprintf(stderr, "vantorel: %s\n%s", UnknownOptionMessage(unknown, kPlayerOptionNames).c_str(),
                     kUsage);
        return PlayerRequest::kBadUsage;
    }
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], kDumpSceneOption) == 0)
            options.dumpScene = true;
        if (std::strcmp(argv[i], kConsoleStdinOption) == 0)
            options.consoleStdin = true;
        if (std::strcmp(argv[i], kSDLScreensOption) == 0)
            options.sdlScreens = true;
        if (std::strcmp(argv[i], kWindowOption) == 0)
            options.window = options.sdlScreens = true;
        if (std::strcmp(argv[i], kInputEventsOption) == 0)
            options.inputEvents = true;
        if (std::strcmp(argv[i], kVirtualClockOption) == 0)
            options.virtualClock = true;
        if (std::strcmp(argv[i], kRealClockOption) == 0)
            options.realClock = true;
        if (std::strcmp(argv[i], kVerboseGraphicsOption) == 0 || strcasecmp(argv[i], "-logFile") == 0)
            options.graphicsExtensionsLogged = true;
        if (!ReadFirstSceneWait(argv[i], options))
            return PlayerRequest::kBadUsage;
        if (std::strcmp(argv[i], kAudioOutOption) == 0)
        {
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1]) || argv[i + 1][0] == '\0')
            {
                std::fprintf(stderr, "vantorel: \"--audio-out\" needs a file\n%s", kUsage);
                return PlayerRequest::kBadUsage;
            }
            options.audioOut = argv[++i];
        }
    }
    if (const char* frames = FramesArgument(argc, argv))
    {
        if (!ParseFrameCount(frames, options.frameCount))
        {
            std::fprintf(stderr, "vantorel: \"--frames\" needs a number of frames (0 or more), not '%s'\n%s",
                         frames, kUsage);
            return PlayerRequest::kBadUsage;
        }
        options.frameCountGiven = true;
    }
    if (options.virtualClock && options.realClock)
    {
        std::fprintf(stderr, "vantorel: \"--virtual-clock\" and \"--real-clock\" name two clocks\n%s",
                     kUsage);
        return PlayerRequest::kBadUsage;
    }
    if (PlayerRequest failure; !ReadScriptOptions(argc, argv, options, failure))
        return failure;
    // A script's frames are frame-exact on the virtual clock; "--real-clock" keeps the wall clock's pace.
    if (options.inputScript && !options.realClock)
        options.virtualClock = true;
    const char* dataDir = PlayerDataFolderArgument(argc, argv);
    if (dataDir != nullptr && dataDir[0] == '\0')
    {
        std::fprintf(stderr, "vantorel: \"--data-dir\" needs a folder\n%s", kUsage);
        return PlayerRequest::kBadUsage;
    }
    return PlayerRequest::kRun;
}

void PrintVersion()
{
    const char* buildType = VANTOREL_BUILD_TYPE[0] != '\0' ? VANTOREL_BUILD_TYPE : "no build type";
    if (VANTOREL_SANITIZERS[0] != '\0')
        std::printf("vantorel %s (%s build, sanitizers %s)\n", kEngineVersionText, buildType,
                    VANTOREL_SANITIZERS);
    else
        std::printf("vantorel %s (%s build)\n", kEngineVersionText, buildType);
}

// "--list-classes": the classes registered as the engine starts them, one line each in runtime type
// order ("class ID NAME namespace=NS base=BASE module=MODULE", then " abstract" and " sealed" where
// they hold; "-" for an empty namespace or no base), then each stored class ID read as another
// ("alias FROM TO"). Exit 1 when a class could not be registered (the log names it).
int ListEngineClasses()
{
    const bool registered = InitializeEngineClassList();
    BuildClassIDRemapTable();
    const RuntimeTypeArray& types = GetRuntimeTypeArray();
    for (uint32_t i = 0; i < types.count; ++i)
    {
        const RuntimeTypeRecord* type = types.types[i];
        if (type == nullptr)
            continue;
        const char* ns =
            type->classNamespace != nullptr && type->classNamespace[0] != '\0' ? type->classNamespace : "-";
        const char* base = type->base != nullptr ? type->base->className : "-";
        std::printf("class %d %s namespace=%s base=%s module=%s%s%s\n", type->persistentTypeID,
                    type->className, ns, base, type->moduleName != nullptr ? type->moduleName : "-",
                    type->isAbstract ? " abstract" : "", type->isSealed ? " sealed" : "");
    }
    for (const ClassIDRemapEntry& entry : GetClassIDRemapEntries())
        std::printf("alias %d %d\n", entry.from, entry.to);
    std::fflush(stdout);
    ClearClassIDRemapTable();
    CleanupEngineClassList();
    return registered ? kExitOK : kExitStartUpFailed;
}

// The frames presented so far, counted where each present happens: by the null device in batch mode,
// else by the main display's surface (OpenGL ES or Metal).
uint64_t PresentedFrames()
{
    if (const GfxDeviceNull* device = dynamic_cast<const GfxDeviceNull*>(GetGfxDevicePtr()))
        return device->GetCounters().presents;
    const DisplayManager* displays = DisplayManager::Instance();
    const DisplayConnection* main = displays != nullptr ? displays->GetMainDisplay() : nullptr;
    return main != nullptr && main->GetSurface() != nullptr ? main->GetSurface()->presents : 0;
}

// The frames drawn but not shown, when there were any: the start-up's first frame fills the
// buffers before the view is put up, and a game that quits goes inactive inside its last frame.
std::string UnshownFrames(uint64_t frames, uint64_t presented, bool quit)
{
    const uint64_t unshown = frames > presented ? frames - presented : 0;
    if (unshown == 0)
        return {};
    if (unshown == 1)
        return " (the start-up's first frame is drawn, not shown)";
    if (unshown == 2 && quit)
        return " (the start-up's first frame is drawn, not shown, and the game quit in the last)";
    return " (" + std::to_string(unshown) + " frames drawn, not shown, the start-up's first among them)";
}

// What the frames did, for the console: each count taken after the frame that made it (a game that
// quit has shut the engine down before the run's end).
// Data without a time manager keeps no game time; the line says so instead of a zero.
void ReportFrames(uint64_t frames, bool hasGameTime, double gameTime, uint64_t presented, bool quit)
{
    const std::string unshown = UnshownFrames(frames, presented, quit);
    if (hasGameTime)
        PrintConsole("vantorel: %" PRIu64 " frames run, game time %.3f s, %" PRIu64 " frames presented%s\n",
                     frames, gameTime, presented, unshown.c_str());
    else
        PrintConsole("vantorel: %" PRIu64 " frames run, no game time (the data has no time manager), %" PRIu64
                     " frames presented%s\n",
                     frames, presented, unshown.c_str());
}

// The device start-up made: its renderer, the rendering API selected and the threading mode.
void ReportDevice()
{
    const GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    PrintConsole("vantorel: graphics device renderer %d (rendering API %s), threading mode %d\n",
                 int(device->GetRenderer()), GetRenderingAPIName(GetSelectedRenderingAPI()),
                 int(GetGfxThreadingMode()));
    const HostScreen& screen = GetHostScreen();
    PrintConsole("vantorel: screen %d x %d\n", screen.GetWidth(), screen.GetHeight());
}

struct FrameState
{
    uint64_t frames = 0;
    // The first scene is still loading (the entry points hold its operation); it is requested
    // before the first frame runs.
    bool firstSceneLoading = true;
    PlayerOptions options;
    // "--wait-for-first-scene": the frames of "--frames" (none for 0) follow the activation, which
    // came after framesBeforeScene frames; the frame that finds either the counted frames run or the
    // wait's limit passed ends the run.
    uint64_t framesBeforeScene = 0;
    bool countedFramesDone = false;
    bool framesDone = false;
    bool firstSceneWaitExpired = false;
    // The device stayed lost for kMaxSkippedRenderFrames frames: the run ends with kExitDeviceLost.
    bool deviceLost = false;
    // The game quit (Application.Quit): the engine shut down after that frame.
    bool quit = false;
    // "--sdl-screens": the window system asked the player to quit.
    bool windowSystemQuit = false;
    // "--window": the window, opened before the engine starts, and whether it was closed.
    std::unique_ptr<PlayerWindow> window;
    bool windowClosed = false;
    // "--console-stdin": started once the engine is up, before the first frame.
    PlayerConsoleInput* console = nullptr;
    // Made with the engine (it needs the managed runtime) and kept until the process ends.
    std::unique_ptr<PlayerConsoleInput> consoleInput;
    // "--input-script": the run, stepped before each frame, and its clock.
    std::unique_ptr<playerscript::InputScriptRun> script;
    VirtualClock clock;
    bool scriptEnded = false;
    // Display-link ticks that ran no frame while the application was inactive: the script counts them
    // as its frames, so its waits after a resign end and it can make the application active again.
    uint64_t inactiveTicks = 0;
    // "--virtual-clock": the run loop's clock (and the engine's, without a script).
    VirtualClock loopClock;
    // After each frame: the game's time and frame count and the frames presented so far.
    bool hasGameTime = false;
    double gameTime = 0.0;
    int gameFrames = 0;
    uint64_t presented = 0;
    // What the run has reported: the active scene and the machines' states.
    std::string reportedScene;
    std::int32_t reportedStates[3] = {-1, -1, -1};
};

void EndRun(int status);

// A tap is a touch of its own finger, the last one a script can name, so that it never takes over
// a finger of the script's touch lines.
constexpr std::int32_t kTapFinger = 31;
// Where the finger of the last tap is down (the centre of the tapped object), while it is down.
struct TapTouch
{
    bool down = false;
    float x = 0.0f, y = 0.0f;
};
TapTouch g_TapTouch;

// Hands the tap's finger in `phase` at its place to the touch table.
std::string TouchTapFinger(const char* phase, std::int64_t frame)
{
    playerscript::ScriptAction touch;
    touch.kind = playerscript::ScriptActionKind::kTouch;
    touch.verb = phase;
    touch.index = kTapFinger;
    touch.numbers[0] = g_TapTouch.x;
    touch.numbers[1] = g_TapTouch.y;
    touch.text = std::string("touch ") + phase + " " + std::to_string(kTapFinger);
    return playerscript::ApplyScriptedDevice(touch, frame);
}

// A script's "app terminate" ended the run (not a signal).
bool g_ScriptTerminated = false;

// "snapshot NAME": the folder of "--write-frames", and the snapshot waiting for its frame with the
// frames it has waited. A snapshot not written within kSnapshotFrameLimit frames fails the run.
constexpr int kSnapshotFrameLimit = 60;
std::string g_SnapshotFolder;
std::string g_PendingSnapshot;
int g_SnapshotFramesWaited = 0;
// "eyes NAME": the name whose eye textures are written after the next drawn frame.
std::string g_PendingEyes;
std::string g_PendingMonoEyes;
// "eyes NAME mirror MODE": the name and mode of the mirror capture written after the next frame.
std::string g_PendingMirror;
int32_t g_PendingMirrorMode = 0;
// "eyes NAME device": the name the device's own eye textures are written as after the next frame.
std::string g_PendingDeviceEyes;

// Textures of one height side by side (the first on the left) into `path`, rows top first; `what`
// names the script line in the errors. `slices`, when given, names the slice of each texture to read
// (-1 for a plain texture). False, logged, when the sizes cannot sit side by side or the pixels
// cannot be read or written.
bool WriteTexturesSideBySide(const char* what, RenderTexture* const* textures, int count,
                             const std::string& path, const int* slices = nullptr)
{
    int width = 0;
    const int height = textures[0]->GetDescriptor().height;
    for (int i = 0; i < count; ++i)
    {
        const RenderTextureDescriptor& desc = textures[i]->GetDescriptor();
        if (desc.width <= 0 || desc.height != height || desc.width > kFrameSinkMaxSide - width)
        {
            ErrorString((std::string("vantorel: ") + what +
                         ": the eye textures' sizes cannot be written side by side")
                            .c_str());
            return false;
        }
        width += desc.width;
    }
    if (height <= 0 || height > kFrameSinkMaxSide)
    {
        ErrorString(
            (std::string("vantorel: ") + what + ": the eye textures' sizes cannot be written side by side")
                .c_str());
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    RenderTexture* const active = GetActiveRenderTexture();
    std::vector<uint8_t> image(size_t(width) * size_t(height) * 4u);
    bool read = true;
    int x = 0;
    for (int i = 0; i < count && read; ++i)
    {
        const int eyeWidth = textures[i]->GetDescriptor().width;
        std::vector<uint8_t> pixels(size_t(eyeWidth) * size_t(height) * 4u);
        if (slices != nullptr && slices[i] >= 0)
            RenderTextureSetActive(textures[i], 0, -1, slices[i]);
        else
            RenderTextureSetActive(textures[i]);
        read = device.CaptureScreenshot(0, 0, eyeWidth, height, pixels.data());
        // The read rows come bottom first; the file's rows go top first.
        for (int row = 0; read && row < height; ++row)
            std::memcpy(&image[(size_t(height - 1 - row) * size_t(width) + size_t(x)) * 4u],
                        &pixels[size_t(row) * size_t(eyeWidth) * 4u], size_t(eyeWidth) * 4u);
        x += eyeWidth;
    }
    RenderTextureSetActive(active);
    if (!read)
    {
        ErrorString((std::string("vantorel: ") + what + ": the eye textures could not be read").c_str());
        return false;
    }
    return WriteFramePNG(path.c_str(), image.data(), width, height, size_t(width) * 4u);
}

// The VR device's eye textures as they were drawn (left eye, then right, side by side; a texture
// holding both eyes is written once, whole) into `path`. False, logged, without a device, without
// eye textures, or when the pixels cannot be read or written.
bool WriteEyeTextures(const std::string& path)
{
    IVRDevice* vr = GetVRDevice();
    RenderTexture* left = vr != nullptr ? vr->GetEyeTexture(0) : nullptr;
    RenderTexture* right = vr != nullptr ? vr->GetEyeTexture(1) : nullptr;
    if (left == nullptr || right == nullptr || !IsGfxDeviceCreated())
    {
        ErrorString("vantorel: \"eyes\": the VR device has no eye textures");
        return false;
    }
    RenderTexture* const eyes[2] = {left, right};
    return WriteTexturesSideBySide("\"eyes\"", eyes, left == right ? 1 : 2, path);
}

// The VR device's own eye textures of the frame into `path`: the device pair the engine's eyes
// were copied into before present, or the pair the engine drew into when it draws into the
// device's own. Separate textures side by side, a double-wide texture whole, a texture array's two
// slices side by side. False, logged, without a device or its textures, or when the pixels cannot
// be read or written.
bool WriteDeviceEyeTextures(const std::string& path)
{
    const VRDevice* vr = GetCurrentVRDevice();
    const VREyeTextureSet* set = vr != nullptr ? vr->GetEyeTextureSet() : nullptr;
    const VREyeTargetPair* pair = nullptr;
    if (set != nullptr)
        pair = set->intermediateInUse ? set->CurrentDevicePair() : set->CurrentTarget();
    if (pair == nullptr || pair->textures[0] == nullptr || !IsGfxDeviceCreated())
    {
        ErrorString("vantorel: \"eyes NAME device\": the VR device has no eye textures of its own");
        return false;
    }
    if (pair->kind == kVRLayoutArray)
    {
        RenderTexture* const slicesOf[2] = {pair->textures[0], pair->textures[0]};
        const int slices[2] = {0, 1};
        return WriteTexturesSideBySide("\"eyes NAME device\"", slicesOf, 2, path, slices);
    }
    if (pair->kind == kVRLayoutSeparate && pair->textures[1] == nullptr)
    {
        ErrorString("vantorel: \"eyes NAME device\": the VR device's right eye texture is missing");
        return false;
    }
    return WriteTexturesSideBySide("\"eyes NAME device\"", pair->textures,
                                   pair->kind == kVRLayoutSeparate ? 2 : 1, path);
}

// The VR device's mirror captured in `mode` into a texture both eyes wide (rows read bottom first,
// written top first) into `path`. False, logged, without a device or eye textures, or when the
// mirror could not be drawn, read or written.
bool WriteMirrorCapture(const std::string& path, int32_t mode)
{
    VRDevice* vr = GetCurrentVRDevice();
    if (vr == nullptr || !IsGfxDeviceCreated() || !vr->PrepareMirrorCapture(0, 0, mode))
    {
        ErrorString("vantorel: \"eyes NAME mirror MODE\": the VR device has no eye textures to capture");
        return false;
    }
    const std::unique_ptr<VRMirrorImage> image = vr->CaptureMirrorImage();
    if (image == nullptr || image->width <= 0 || image->height <= 0 || image->width > kFrameSinkMaxSide ||
        image->height > kFrameSinkMaxSide)
    {
        ErrorString("vantorel: \"eyes NAME mirror MODE\": the mirror could not be captured");
        return false;
    }
    const size_t row = size_t(image->width) * 4u;
    std::vector<uint8_t> flipped(image->pixels.size());
    for (int32_t y = 0; y < image->height; ++y)
        std::memcpy(&flipped[size_t(image->height - 1 - y) * row], &image->pixels[size_t(y) * row], row);
    return WriteFramePNG(path.c_str(), flipped.data(), image->width, image->height, row);
}

// The first on-screen camera drawn through the VR device, or null.
Camera* FindStereoCamera()
{
    for (int32_t id : GetRenderManager().GetOnScreenCameras())
    {
        Object* object = ObjectFromInstanceID(id);
        if (object != nullptr && object->Is<Camera>() && static_cast<Camera*>(object)->GetStereoEnabled())
            return static_cast<Camera*>(object);
    }
    return nullptr;
}

// The stereo camera drawn as a mono camera once per eye, with that eye's view and projection, into
// a texture made like the eye texture (its size, format and samples, without the eye's VR usage),
// the two written side by side as WriteEyeTextures writes the eyes: each should show what the eye
// shows. The camera's target and matrices are given back. False, logged, without separate eye
// textures or a stereo camera, or when a texture cannot be made, read or written.
bool WriteMonoEyes(const std::string& path)
{
    IVRDevice* vr = GetVRDevice();
    RenderTexture* eyes[2] = {vr != nullptr ? vr->GetEyeTexture(0) : nullptr,
                              vr != nullptr ? vr->GetEyeTexture(1) : nullptr};
    if (eyes[0] == nullptr || eyes[1] == nullptr || eyes[0] == eyes[1] || !IsGfxDeviceCreated())
    {
        ErrorString("vantorel: \"eyes NAME mono\": the VR device has no separate eye textures");
        return false;
    }
    Camera* camera = FindStereoCamera();
    if (camera == nullptr)
    {
        ErrorString("vantorel: \"eyes NAME mono\": no camera draws through the VR device");
        return false;
    }
    RenderTexture* monos[2] = {nullptr, nullptr};
    bool made = true;
    for (int eye = 0; eye < 2 && made; ++eye)
    {
        RenderTextureDescriptor d = eyes[eye]->GetDescriptor();
        d.flags &= ~uint32_t(kRTFlagEyeTexture);
        d.vrUsage = 0;
        Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemRenderer,
                                               kCreateObjectDefault);
        monos[eye] = static_cast<RenderTexture*>(object);
        if (monos[eye] == nullptr)
        {
            made = false;
            break;
        }
        monos[eye]->Reset();
        monos[eye]->SetHideFlags(61);
        monos[eye]->SetDescriptor(d);
        monos[eye]->SetAutoGenerateMips(false);
        monos[eye]->AwakeFromLoad(kAwakeAfterAddOrClone);
        made = monos[eye]->Create();
    }
    bool written = false;
    if (!made)
        ErrorString("vantorel: \"eyes NAME mono\": the mono textures could not be made");
    else
    {
        const CameraEye sides[2] = {CameraEye::kLeft, CameraEye::kRight};
        // The eyes' matrices as the stereo render takes them: asked while the camera is stereo, at
        // the aspect the device gives its eyes.
        const float savedAspect = camera->GetAspect();
        const bool savedImplicitAspect = camera->IsAspectImplicit();
        float aspect = 0.0f;
        if (vr->GetAspect(*camera, camera->GetSinglePassStereoMode(), camera->GetTargetEye(), aspect) &&
            aspect > 0.0f)
            camera->SetAspect(aspect);
        const Matrix4x4f views[2] = {camera->GetEyeViewMatrix(sides[0]), camera->GetEyeViewMatrix(sides[1])};
        const Matrix4x4f projections[2] = {camera->GetEyeProjectionMatrix(sides[0]),
                                           camera->GetEyeProjectionMatrix(sides[1])};
        const CameraMatrixState saved = CameraSaveMatrices(*camera);
        RenderTexture* const previousTarget = camera->GetTargetTexture();
        for (int eye = 0; eye < 2; ++eye)
        {
            // A camera with a target texture draws mono.
            CameraSetTargetTexture(*camera, monos[eye]);
            camera->SetWorldToCameraMatrix(views[eye]);
            camera->SetProjectionMatrix(projections[eye]);
            CameraStandaloneRender(*camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
        }
        CameraSetTargetTexture(*camera, previousTarget);
        CameraRestoreMatrices(*camera, saved);
        if (savedImplicitAspect)
            camera->ResetAspect();
        else
            camera->SetAspect(savedAspect);
        written = WriteTexturesSideBySide("\"eyes NAME mono\"", monos, 2, path);
    }
    for (RenderTexture* mono : monos)
        if (mono != nullptr)
            DeleteObjectInternal(mono);
    return written;
}

// What the input script asks of the player: the game's machines through the game root, the active
// scene, and the touches of a tap (finger kTapFinger at the centre of the object named by its path
// from a root of the active scene; the event system's raycasters decide what it lands on).
class PlayerScriptHost : public playerscript::ScriptHost
{
public:
    std::int32_t MachineState(playerscript::ScriptMachine machine) override
    {
        Game::GameRoot* root = Game::GameRoot::FindInstance();
        if (root == nullptr)
            return -1;
        if (machine == playerscript::ScriptMachine::kMenu)
        {
            Game::MainMenuSystem* menu = root->get_MainMenuSystem();
            Game::MenuController* controller = menu != nullptr ? menu->get_MenuController() : nullptr;
            return Game::Live(controller) ? controller->get_CurrentId() : -1;
        }
        Game::LevelSession* session = root->get_LevelSession();
        Game::GameController* controller = session != nullptr ? session->get_GameController() : nullptr;
        Game::StateMachine* top = Game::Live(controller) ? controller->get_Machine() : nullptr;
        if (top == nullptr)
            return -1;
        if (machine == playerscript::ScriptMachine::kLevel)
            return top->get_CurrentId();
        Game::GameplayState* gameplay = controller->get_GameplayState();
        return gameplay != nullptr && top->get_CurrentState() == gameplay
                   ? gameplay->get_Children()->get_CurrentId()
                   : -1;
    }
    std::string ActiveScene() override
    {
        DurezScene* scene = GetSceneManager().GetActiveScene();
        return scene != nullptr ? std::string(scene->GetName().c_str()) : std::string();
    }
    bool Tap(const std::string& path) override
    {
        using RazezAraruz::EventSystems::ScenePath;
        RazezAraruz::GameObject* target = ScenePath::Find(path);
        if (target == nullptr)
            return false;
        RazezAraruz::Vector2 centre{};
        if (!ScenePath::ScreenCentre(target, centre))
        {
            // Named but nowhere on the screen: nothing is touched, and the script's next wait tells.
            PrintConsole("vantorel: tap '%s' has no place on the screen; nothing is touched\n", path.c_str());
            return true;
        }
        g_TapTouch = {true, centre.x, centre.y};
        if (const std::string wrong = TouchTapFinger("began", m_Frame); !wrong.empty())
        {
            PrintConsole("vantorel: tap '%s': %s\n", path.c_str(), wrong.c_str());
            g_TapTouch.down = false;
        }
        return true;
    }
    // "locate PATH": the object's centre in screen pixels (origin bottom left, as touch lines give
    // places), where a program that drives the window system's pointer aims.
    std::string Locate(const std::string& path) override
    {
        using RazezAraruz::EventSystems::ScenePath;
        RazezAraruz::GameObject* target = ScenePath::Find(path);
        if (target == nullptr)
            return "the path names nothing in the scene now";
        RazezAraruz::Vector2 centre{};
        if (!ScenePath::ScreenCentre(target, centre))
        {
            PrintConsole("vantorel: '%s' has no place on the screen\n", path.c_str());
            return "";
        }
        PrintConsole("vantorel: '%s' is centred at (%.2f, %.2f) on the screen\n", path.c_str(), centre.x,
                     centre.y);
        return "";
    }
    void EndTap() override
    {
        if (!g_TapTouch.down)
            return;
        g_TapTouch.down = false;
        if (const std::string wrong = TouchTapFinger("ended", m_Frame); !wrong.empty())
            PrintConsole("vantorel: the tap's finger was not lifted: %s\n", wrong.c_str());
    }
    // The frame the script is stepping (for the touches of a tap).
    void SetFrame(std::int64_t frame) { m_Frame = frame; }
    // The player's frames come from the display link, so the script is the kit's source: the frame
    // is handed to the kit here, between this frame and the next.
    std::string Device(const playerscript::ScriptAction& action, std::int64_t frame) override
    {
        if (action.kind == playerscript::ScriptActionKind::kApp && action.verb == "terminate")
            g_ScriptTerminated = true;
        return playerscript::ApplyScriptedDevice(action, frame);
    }
    std::string Snapshot(const std::string& name) override
    {
        if (g_SnapshotFolder.empty())
            return "\"snapshot\" needs \"--write-frames DIR\"";
        GetPlayerFrameSink().WriteNextFrameTo(core::string((g_SnapshotFolder + "/" + name + ".png").c_str()));
        g_PendingSnapshot = name;
        g_SnapshotFramesWaited = 0;
        return "";
    }
    std::string Eyes(const std::string& name) override
    {
        if (g_SnapshotFolder.empty())
            return "\"eyes\" needs \"--write-frames DIR\"";
        IVRDevice* vr = GetVRDevice();
        if (vr == nullptr || vr->GetEyeTexture(0) == nullptr)
            return "\"eyes\" needs a VR device drawing into eye textures";
        g_PendingEyes = name;
        return "";
    }
    std::string MonoEyes(const std::string& name) override
    {
        if (g_SnapshotFolder.empty())
            return "\"eyes NAME mono\" needs \"--write-frames DIR\"";
        g_PendingMonoEyes = name;
        return "";
    }
    std::string MirrorCapture(const std::string& name, std::int32_t mode) override
    {
        if (g_SnapshotFolder.empty())
            return "\"eyes NAME mirror MODE\" needs \"--write-frames DIR\"";
        g_PendingMirror = name;
        g_PendingMirrorMode = mode;
        return "";
    }
    std::string DeviceEyes(const std::string& name) override
    {
        if (g_SnapshotFolder.empty())
            return "\"eyes NAME device\" needs \"--write-frames DIR\"";
        g_PendingDeviceEyes = name;
        return "";
    }
    void Queue(const inputkit::FrameInput& frame) override
    {
        // The script's frame with what the devices hold (its pads, its touches).
        inputkit::FrameInput merged = frame;
        HostAddDevicesToKitFrame(merged);
        inputkit::GetKit().BeginFrame(merged);
    }

private:
    std::int64_t m_Frame = 0;
};

// With an input script, a line for each sound, save commit and level result as the game makes it.
class RunLines : public Game::GameRunObserver
{
public:
    void OnSound(std::int32_t index) override { PrintConsole("vantorel: sound %d\n", index); }
    void OnSaveCommitted(const std::string& key) override
    {
        PrintConsole("vantorel: save committed '%s'\n", key.c_str());
    }
    void OnLevelResult(const std::string& saveId, std::int32_t result) override
    {
        PrintConsole("vantorel: level '%s' result %d\n", saveId.c_str(), result);
    }
    // The move's direction and the cells it went from and to (or "off the board" for a lost ball),
    // then where one cell in that
    // direction goes on the screen: from the top of the start block to its neighbour's cell at the
    // same height (pixels, origin bottom left, through the main camera), the way the ball sets out
    // whatever the neighbour's own height (a lower one, or a hole, would be drawn further down).
    void OnMoveFinished(Game::Ball* ball, std::int32_t direction) override
    {
        static constexpr const char* kNames[] = {"West", "North", "East", "South"};
        Game::BoardBlock* from = Game::Live(ball) ? ball->get_MoveStartBlock() : nullptr;
        Game::BoardBlock* to = Game::Live(ball) ? ball->get_CurrentBlock() : nullptr;
        if (!Game::Live(from) || !Game::Live(to))
            return;
        const bool named = direction >= 0 && direction < 4;
        char screen[112] = "";
        RazezAraruz::Camera* camera = RazezAraruz::Camera::get_main();
        Game::BoardBlock* next = named ? from->Neighbour(direction) : nullptr;
        if (RazezAraruz::Object::IsAlive(camera) && Game::Live(next))
        {
            const RazezAraruz::Vector3 a = camera->WorldToScreenPoint(from->TopPoint());
            RazezAraruz::Vector3 level = next->TopPoint();
            level.y = from->TopPoint().y;
            const RazezAraruz::Vector3 b = camera->WorldToScreenPoint(level);
            std::snprintf(screen, sizeof screen, "; one cell %s on the screen: (%.1f, %.1f) to (%.1f, %.1f)",
                          kNames[direction], a.x, a.y, b.x, b.y);
        }
        // A ball that left the board is hidden where it was lost: the move names no cell it reached.
        char reached[48] = "off the board";
        if (!ball->get_IsHidden())
            std::snprintf(reached, sizeof reached, "to cell (%d, %d)", to->get_X(), to->get_Y());
        PrintConsole("vantorel: move %s from cell (%d, %d) %s%s\n", named ? kNames[direction] : "none",
                     from->get_X(), from->get_Y(), reached, screen);
    }
};
RunLines g_RunLines;

// A line for each scene load and machine change since the last frame.
void ReportGameChanges(FrameState& state, PlayerScriptHost& host)
{
    const std::string scene = host.ActiveScene();
    if (scene != state.reportedScene)
    {
        state.reportedScene = scene;
        PrintConsole("vantorel: scene '%s' loaded\n", scene.c_str());
    }
    for (playerscript::ScriptMachine machine :
         {playerscript::ScriptMachine::kMenu, playerscript::ScriptMachine::kLevel,
          playerscript::ScriptMachine::kMove})
    {
        const std::int32_t id = host.MachineState(machine);
        std::int32_t& reported = state.reportedStates[static_cast<int>(machine)];
        if (id != reported)
        {
            reported = id;
            PrintConsole("vantorel: %s machine in state %d\n", playerscript::MachineName(machine), id);
        }
    }
}

// After each frame: what became of a snapshot the script asked for. Written: its line; not written
// (the file failed, or no frame was presented in time): the run ends as a script error.
void CheckSnapshot(FrameState& state)
{
    if (!g_PendingEyes.empty())
    {
        const std::string name = g_PendingEyes;
        g_PendingEyes.clear();
        if (WriteEyeTextures(g_SnapshotFolder + "/" + name + ".png"))
            PrintConsole("vantorel: eyes '%s' written\n", name.c_str());
        else
        {
            ErrorString(("vantorel: eyes '" + name + "' were not written").c_str());
            state.scriptEnded = true;
            EndRun(kExitScriptError);
            return;
        }
    }
    if (!g_PendingMonoEyes.empty())
    {
        const std::string name = g_PendingMonoEyes;
        g_PendingMonoEyes.clear();
        if (WriteMonoEyes(g_SnapshotFolder + "/" + name + ".png"))
            PrintConsole("vantorel: mono eyes '%s' written\n", name.c_str());
        else
        {
            ErrorString(("vantorel: mono eyes '" + name + "' were not written").c_str());
            state.scriptEnded = true;
            EndRun(kExitScriptError);
            return;
        }
    }
    if (!g_PendingMirror.empty())
    {
        const std::string name = g_PendingMirror;
        g_PendingMirror.clear();
        if (WriteMirrorCapture(g_SnapshotFolder + "/" + name + ".png", g_PendingMirrorMode))
            PrintConsole("vantorel: mirror capture '%s' written\n", name.c_str());
        else
        {
            ErrorString(("vantorel: mirror capture '" + name + "' was not written").c_str());
            state.scriptEnded = true;
            EndRun(kExitScriptError);
            return;
        }
    }
    if (!g_PendingDeviceEyes.empty())
    {
        const std::string name = g_PendingDeviceEyes;
        g_PendingDeviceEyes.clear();
        if (WriteDeviceEyeTextures(g_SnapshotFolder + "/" + name + ".png"))
            PrintConsole("vantorel: device eyes '%s' written\n", name.c_str());
        else
        {
            ErrorString(("vantorel: device eyes '" + name + "' were not written").c_str());
            state.scriptEnded = true;
            EndRun(kExitScriptError);
            return;
        }
    }
    if (g_PendingSnapshot.empty())
        return;
    const FrameSink::SnapshotState snapshot = GetPlayerFrameSink().TakeSnapshotState();
    if (snapshot == FrameSink::SnapshotState::kPending && ++g_SnapshotFramesWaited <= kSnapshotFrameLimit)
        return;
    if (snapshot == FrameSink::SnapshotState::kWritten)
        PrintConsole("vantorel: snapshot '%s' written\n", g_PendingSnapshot.c_str());
    else
    {
        ErrorString(
            ("vantorel: snapshot '" + g_PendingSnapshot + "' was not written" +
             (snapshot == FrameSink::SnapshotState::kFailed
                  ? std::string(": the file could not be written")
                  : ": no frame was presented within " + std::to_string(kSnapshotFrameLimit) + " frames"))
                .c_str());
        state.scriptEnded = true;
        EndRun(kExitScriptError);
    }
    g_PendingSnapshot.clear();
}

// Steps the script for the frame about to run; its end or failure ends the run.
void StepInputScript(FrameState& state)
{
    // An action may run a frame of its own (the application resigning repaints once): that frame
    // does not step the script again, or the same action would start inside itself without end.
    static bool s_Stepping = false;
    if (state.script == nullptr || state.scriptEnded || s_Stepping)
        return;
    struct SteppingScope
    {
        SteppingScope() { s_Stepping = true; }
        ~SteppingScope() { s_Stepping = false; }
    } stepping;
    PlayerScriptHost host;
    const auto scriptFrame = static_cast<std::int64_t>(state.frames + state.inactiveTicks);
    host.SetFrame(scriptFrame);
    ReportGameChanges(state, host);
    switch (state.script->Step(scriptFrame, host))
    {
        case playerscript::ScriptStatus::kRunning:
            return;
        case playerscript::ScriptStatus::kFinished:
            // A snapshot still waiting for its frame keeps the run going until it is written or fails.
            if (!g_PendingSnapshot.empty())
                return;
            state.scriptEnded = true;
            PrintConsole("vantorel: the input script ended after %" PRIu64 " frames\n", state.frames);
            EndRun(kExitOK);
            return;
        case playerscript::ScriptStatus::kScriptError:
            state.scriptEnded = true;
            ErrorString(("vantorel: input script " + state.script->Message()).c_str());
            EndRun(kExitScriptError);
            return;
        case playerscript::ScriptStatus::kWaitExpired:
            state.scriptEnded = true;
            ErrorString(("vantorel: input script " + state.script->Message()).c_str());
            EndRun(kExitWaitExpired);
            return;
    }
}

// The dump goes out in one console write: a line another thread prints meanwhile (a worker's start
// line, say) lands before or after it, never between its lines.
void PrintActiveScene()
{
    core::string dump;
    if (!DumpActiveScene(dump))
    {
        ErrorString("vantorel: there is no active scene to print");
        return;
    }
    PrintConsole("%s", dump.c_str());
}

// Ends the run after the current turn of the application's loop with an exit status.
void EndRun(int status)
{
    if (UIApplication* application = UIApplication::Shared())
        application->Terminate(status);
}

// Once the first scene is active it is reported (and printed).
void CheckFirstScene(FrameState& state)
{
    if (!state.firstSceneLoading || DurezIsFirstSceneLoading())
        return;
    state.firstSceneLoading = false;
    state.framesBeforeScene = state.frames;
    PrintConsole("vantorel: the first scene is active after %" PRIu64 " frames\n", state.frames);
    if (state.options.dumpScene)
        PrintActiveScene();
}

// The counts of the end line, taken after every frame while the engine is up.
void RecordFrameCounts(FrameState& state)
{
    if (const TimeManager* time = GetTimeManagerPtr())
    {
        state.hasGameTime = true;
        state.gameTime = time->GetCurTime();
        state.gameFrames = time->GetFrameCount();
    }
    state.presented = PresentedFrames();
}

// The end of a counted run: the frames asked for, or, with "--wait-for-first-scene", the counted
// frames after the activation or the wait's limit while the first scene is still not active.
void CheckFrameCount(FrameState& state)
{
    const PlayerOptions& options = state.options;
    if (!options.waitForFirstScene)
    {
        if (options.frameCount != 0 && state.frames >= options.frameCount)
        {
            state.framesDone = true;
            EndRun(kExitOK);
        }
        return;
    }
    if (state.firstSceneLoading)
    {
        if (state.frames >= options.firstSceneWaitFrames)
        {
            state.firstSceneWaitExpired = true;
            EndRun(kExitStartUpFailed);
        }
        return;
    }
    if (options.frameCount != 0 && state.frames - state.framesBeforeScene >= options.frameCount)
    {
        state.countedFramesDone = true;
        EndRun(kExitOK);
    }
}

// The player's lines at the end of the run, before the engine shuts down: how it ended, then what the
// frames did.
void ReportEnd(const FrameState& state)
{
    if (state.deviceLost)
    {
        // The device line said so.
    }
    else if (state.quit)
        PrintConsole("vantorel: the game quit after %" PRIu64 " frames\n", state.frames);
    else if (state.windowClosed)
        PrintConsole("vantorel: the window was closed after %" PRIu64 " frames\n", state.frames);
    else if (state.windowSystemQuit)
        PrintConsole("vantorel: the window system asked to quit after %" PRIu64 " frames\n", state.frames);
    else if (state.firstSceneWaitExpired)
        ErrorStringMsg("vantorel: the first scene was not active within the wait's limit of %" PRIu64
                       " frames",
                       state.frames);
    else if (state.scriptEnded)
    {
        // The script's own line said how it ended.
    }
    else if (state.countedFramesDone)
        PrintConsole("vantorel: ran %" PRIu64 " frames once the first scene was active (%" PRIu64
                     " in all)\n",
                     state.options.frameCount, state.frames);
    else if (state.framesDone)
        PrintConsole("vantorel: ran %" PRIu64 " frames\n", state.frames);
    else if (g_ScriptTerminated)
        PrintConsole("vantorel: the input script terminated the application after %" PRIu64 " frames\n",
                     state.frames);
    else
        PrintConsole("vantorel: stopped by SIGINT or SIGTERM after %" PRIu64 " frames\n", state.frames);
    ReportFrames(state.frames, state.hasGameTime, state.gameTime, state.presented, state.quit);
}

// The player's application delegate: the application layer's controller, with the player's frame
// count, its first-scene and device checks, the developer console between frames and its lines at
// suspension, resumption and termination.
class PlayerAppController : public DurezAppController
{
public:
    explicit PlayerAppController(FrameState& state) : m_State(state)
    {
        // A game that quits ends the run after its frame, cleanly (the engine has shut down).
        SetQuitHandler(
            [this]
            {
                m_State.quit = true;
                EndRun(kExitOK);
            });
    }

    // "--window": the runtime has read the command line and boot.config, so the device is known.
    // The main screen keeps the device's size at scale 1 (the window's pixels are the screen's) and
    // the window is shown at that size before the views are made from the screen.
    bool WillFinishLaunching(UIApplication& application) override
    {
        if (m_State.window != nullptr && !ShowWindow())
        {
            ErrorString("vantorel: the window could not be shown at the main screen's size");
            EndRun(kExitStartUpFailed);
        }
        return DurezAppController::WillFinishLaunching(application);
    }

    // Graphics are up: what the start-up made, and the console.
    void ShouldAttachRenderDelegate() override
    {
        ReportDevice();
        if (m_State.options.consoleStdin && m_State.consoleInput == nullptr)
        {
            m_State.consoleInput = std::make_unique<PlayerConsoleInput>();
            if (m_State.consoleInput->Start())
                m_State.console = m_State.consoleInput.get();
        }
    }

    // The first scene is requested (a start-up that fails there has ended the process): the frames
    // about to run.
    void StartDurez(UIApplication& application) override
    {
        DurezAppController::StartDurez(application);
        const PlayerOptions& options = m_State.options;
        if (options.inputScript && (!options.frameCountGiven || options.frameCount == 0))
            PrintConsole("vantorel: running the input script to its end\n");
        else if (options.inputScript && options.frameCount != 0)
            PrintConsole("vantorel: running the input script, at most %" PRIu64 " frames\n",
                         options.frameCount);
        else if (options.frameCount == 0)
            PrintConsole("vantorel: running frames until SIGINT or SIGTERM\n");
        else if (options.waitForFirstScene)
            PrintConsole("vantorel: running %" PRIu64 " frames once the first scene is active\n",
                         options.frameCount);
        else
            PrintConsole("vantorel: running %" PRIu64 " frames\n", options.frameCount);
    }

    // The application is inactive (resigned): no frame runs, but the script goes on, one step a tick.
    void DidSkipInactiveFrame() override
    {
        FrameState& state = m_State;
        if (state.quit || state.script == nullptr || state.scriptEnded)
            return;
        ++state.inactiveTicks;
        StepInputScript(state);
    }

    void DidRunFrame() override
    {
        FrameState& state = m_State;
        ++state.frames;
        RecordFrameCounts(state);
        if (state.quit)
            return;
        // The window shows this frame before any line about it is printed.
        if (state.window != nullptr)
            state.window->Update();
        // A scripted run (and one on the virtual clock) is frame-exact: the loads a frame asks for
        // are finished before the next frame, so every run sees each scene arrive in the same frame.
        // A scene whose activation its owner holds back (the VR splash's first scene) stays loaded
        // until the owner allows it, as in any other run.
        if (state.script != nullptr || state.options.virtualClock)
            GetPreloadManager().WaitForAllAsyncOperationsToLoad();
        CheckFirstScene(state);
        if (state.script != nullptr)
        {
            CheckSnapshot(state);
            StepInputScript(state);
        }
        // A scripted run ends with its script, or earlier after the frames of "--frames".
        if (state.script == nullptr || (state.options.frameCountGiven && !state.scriptEnded))
            CheckFrameCount(state);
        if (!state.deviceLost && GetConsecutiveSkippedRenderFrames() >= kMaxSkippedRenderFrames)
        {
            ErrorString("vantorel: graphics device lost and could not be re-created");
            state.deviceLost = true;
            EndRun(kExitDeviceLost);
        }
        if (state.frames % kFramesPerProgressLine == 0)
            PrintConsole("vantorel: frame %" PRIu64 "\n", state.frames);
        if (state.options.sdlScreens)
        {
            GetHostWindowSystem()->PumpEvents();
            if (state.window != nullptr && state.window->CloseRequested() && !state.windowClosed)
            {
                state.windowClosed = true;
                EndRun(kExitOK);
            }
            // Without a script the window system's devices are the kit's source.
            if (state.script == nullptr)
                HostFeedInputKitFromDevices();
        }
        // The console's lines run between frames; with no frame count the end of its input ends the run.
        if (state.console != nullptr && !state.console->Poll() && state.options.frameCount == 0)
            EndRun(kExitOK);
    }

    void DidEnterBackground(UIApplication& application) override
    {
        DurezAppController::DidEnterBackground(application);
        PrintConsole("vantorel: paused by SIGTSTP after %" PRIu64 " frames\n", m_State.frames);
    }

    void WillEnterForeground(UIApplication& application) override
    {
        PrintConsole("vantorel: resumed by SIGCONT\n");
        DurezAppController::WillEnterForeground(application);
    }

    void WillTerminate(UIApplication& application) override
    {
        if (m_State.options.inputEvents)
            playerinput::FlushInputSystemEvents();
        ReportEnd(m_State);
        if (m_State.options.virtualClock)
            ReportVirtualClock();
        if (const DisplayConnection* main = GetMainDisplay();
            main != nullptr && main->GetSurfaceGLES() != nullptr)
            PrintConsole("vantorel: the OpenGL ES surface presented %" PRIu64 " frames\n",
                         main->GetSurface()->presents);
        if (!m_State.quit && DurezIsFirstSceneLoading())
            PrintConsole("vantorel: the first scene was not activated within the frames run\n");
        DurezAppController::WillTerminate(application);
    }

private:
    bool ShowWindow()
    {
        const DeviceProfile& device = GetHostDeviceProfile();
        UIScreen* main = UIScreen::MainScreen();
        if (main == nullptr || !main->SetPixelSize(device.screenWidth, device.screenHeight, 1,
                                                   main->GetMaximumFramesPerSecond()))
            return false;
        return m_State.window->Show(device.screenWidth, device.screenHeight);
    }

    // "--virtual-clock": where the clock and the game's time got to, and the display link's rate.
    void ReportVirtualClock() const
    {
        const CADisplayLink* link = GetDisplayLink();
        PrintConsole(
            "vantorel: virtual clock at %.3f s, game time %.3f s after %d frames, the display link at %d "
            "frames a second\n",
            m_State.loopClock.Now(), m_State.gameTime, m_State.gameFrames,
            link != nullptr ? link->GetEffectiveFramesPerSecond() : 0);
    }

    FrameState& m_State;
};

// The player's start-up options: the entry points' defaults (the data folder from the command line,
// the first scene requested asynchronously, frames rendered unless in batch mode) with the
// foundation line; the application layer answers the process signals itself.
PlayerStartOptions StartOptions()
{
    PlayerStartOptions options = DurezDefaultStartOptions();
    options.installHostSignals = false;
    options.foundationMessage = "vantorel: runtime foundation started (memory manager, log, runtime statics)";
    return options;
}
} // namespace

// Fake stacks would move locals off the thread stack, where the scripting runtime's collector does
// not look for references (the runtime kit's rule for every program that links it).
#if defined(ENGINE_ADDRESS_SANITIZER)
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
#endif

FrameSink& GetPlayerFrameSink()
{
    static FrameSink sink(0);
    return sink;
}

// "-audio-output sdl": the sound kit's device output plays through the host's audio device (SDL's,
// which the player links). No driver or no output device answers false (logged); start-up then
// falls back to no sound.
static bool InstallHostAudioDevice()
{
    HostAudioDevice* device = GetHostAudioDevice();
    if (device == nullptr)
    {
        ErrorString("vantorel: no audio device backend is linked");
        return false;
    }
    if (!device->Start())
        return false;
    if (device->DeviceCount() <= 0)
    {
        ErrorStringMsg("vantorel: the %s audio driver lists no output device", device->Name());
        device->Stop();
        return false;
    }
    SoundKit::SetDeviceBackend(device->Backend());
    return true;
}

// Built into a test program with VANTOREL_IN_PROCESS, the player's main is VantorelMain.
#if defined(VANTOREL_IN_PROCESS)
int VantorelMain(int argc, char** argv)
#else
int main(int argc, char** argv)
#endif
{
    PlayerOptions playerOptions;
    switch (ReadPlayerRequest(argc, argv, playerOptions))
    {
        case PlayerRequest::kHelp:
            std::printf("%s\n%s", kUsage, kHelp);
            return kExitOK;
        case PlayerRequest::kVersion:
            PrintVersion();
            return kExitOK;
        case PlayerRequest::kListClasses:
            return ListEngineClasses();
        case PlayerRequest::kBadUsage:
            return kExitUsage;
        case PlayerRequest::kScriptError:
            return kExitScriptError;
        case PlayerRequest::kRun:
            break;
    }
    FrameState state;
    state.options = playerOptions;
    SetGLExtensionListLogged(playerOptions.graphicsExtensionsLogged);
    // MP4 and MOV clips play through the platform's media layer.
    VideoPlaybackMgr::SetDefaultPlatformFactory(&AVFoundationPlaybackFactory::Instance());
    // "--write-frames DIR" and "--frame-ring N": every presented frame, whichever device presents it.
    // Frames are numbered from 1 in each run, and nothing an earlier run in this process asked
    // for (a snapshot, the PNG path) reaches this one.
    FrameSink& frames = GetPlayerFrameSink();
    frames.StartOver();
    g_PendingSnapshot.clear();
    g_PendingEyes.clear();
    g_PendingMonoEyes.clear();
    g_PendingDeviceEyes.clear();
    g_SnapshotFramesWaited = 0;
    g_ScriptTerminated = false;
    frames.SetRingCapacity(size_t(playerOptions.frameRing));
    if (!playerOptions.writeFrames.empty() && !playerOptions.snapshotsOnly)
        frames.SetPngPath(core::string((playerOptions.writeFrames + "/frame-%llu.png").c_str()));
    g_SnapshotFolder = playerOptions.writeFrames;
    // "--window": every frame the sink takes is kept for the window (the sink's ring holds it).
    if (playerOptions.window)
    {
        state.window = std::make_unique<PlayerWindow>();
        state.window->ListenTo(&frames);
    }
    // "--input-events": the input system's hand-over is printed by a native listener.
    if (playerOptions.inputEvents)
        playerinput::InstallInputSystemPrinter();
    // With "--snapshots-only" the sink wants a frame only while a snapshot waits for one.
    if (frames.WantsFrames() || !g_SnapshotFolder.empty())
    {
        SetGLESFrameSink(&frames);
        SetMetalFrameSink(&frames);
    }
    if (playerOptions.inputScript)
    {
        state.script = std::make_unique<playerscript::InputScriptRun>(playerOptions.scriptActions);
        Game::SetGameRunObserver(&g_RunLines);
        playerscript::PrepareScriptedDevices(playerOptions.scriptActions);
        inputkit::GetKit().Install("");
        DurezSetFrameClockStep(playerscript::kFrameSeconds);
        // Scripted touches and samples are stamped on the script's clock, the engine's.
        SetInputSystemUptimeSource(&GetSecondsSinceFirstCall);
    }
    HostWindowSystem* windowSystem = playerOptions.sdlScreens ? GetHostWindowSystem() : nullptr;
    if (playerOptions.sdlScreens)
    {
        if (windowSystem == nullptr || !windowSystem->Start())
        {
            ErrorString("vantorel: the screens could not be taken from the window system");
            UIScreen::DestroyMainScreen();
            return kExitStartUpFailed;
        }
        if (state.window != nullptr && !state.window->Open("Vantorel"))
        {
            state.window->Close();
            windowSystem->Stop();
            UIScreen::DestroyMainScreen();
            return kExitStartUpFailed;
        }
        windowSystem->SetQuitHandler(
            [&state]
            {
                state.windowSystemQuit = true;
                EndRun(kExitOK);
            });
        if (!playerOptions.inputScript)
            inputkit::GetKit().Install("");
        const UIScreen* main = UIScreen::MainScreen();
        std::printf("vantorel: screens from the '%s' video driver: %zu display(s), the main one %g x %g\n",
                    windowSystem->DriverName(), windowSystem->DisplayCount(),
                    main->GetFixedBounds().size.width, main->GetFixedBounds().size.height);
        // The window system's sensors and game controllers, unless the script drives them.
        if (!playerscript::UsesDevice(playerOptions.scriptActions, playerscript::ScriptActionKind::kAccel) &&
            !playerscript::UsesDevice(playerOptions.scriptActions, playerscript::ScriptActionKind::kGyro))
            SetMotionSource(MotionSourceKind::kSDL2);
        if (!playerscript::UsesDevice(playerOptions.scriptActions, playerscript::ScriptActionKind::kPad))
            SetControllerSource(ControllerSourceKind::kSDL2);
    }
    DurezMainOptions options;
    options.start = StartOptions();
    if (playerOptions.workers > 0)
        options.start.jobWorkers = playerOptions.workers;
    if (playerOptions.inputScript)
        options.start.clock = &state.clock;
    // Frame-exact runs give the GI budgets a clock that steps with its readings, and the engine's
    // random generator one fixed seed in place of the wall-clock time (what a script does not seed
    // itself, such as the post-processing dither's per-frame offsets, repeats run to run).
    if (playerOptions.virtualClock || playerOptions.inputScript)
    {
        SetGIBudgetClockStep(kGIBudgetClockFrameExactStep);
        SetRandomSeedSource(&FrameExactRandomSeed);
    }
    if (playerOptions.virtualClock)
    {
        options.application.virtualClock = &state.loopClock;
        if (!playerOptions.inputScript)
            options.start.clock = &state.loopClock;
    }
    options.makeController = [&state] { return std::make_unique<PlayerAppController>(state); };
    // The data's XR plug-ins are loaded and their subsystems started once the scripts are loaded.
    RequestXRPlayerStartup(true);
    SetAudioDeviceInstaller(&InstallHostAudioDevice);
    // "--audio-out FILE": the engine options that write the sound to FILE, added to the command line.
    std::vector<char*> arguments(argv, argv + argc);
    std::string audioOutput = "-audio-output", wav = "wav", audioFile = "-audio-output-file";
    if (!playerOptions.audioOut.empty())
        for (std::string* extra : {&audioOutput, &wav, &audioFile, &playerOptions.audioOut})
            arguments.push_back(extra->data());
    arguments.push_back(nullptr);
    const int status = DurezMain(int(arguments.size()) - 1, arguments.data(), options);
    SetAudioDeviceInstaller(nullptr);
    SoundKit::SetDeviceBackend(nullptr);
    if (HostAudioDevice* device = GetHostAudioDevice())
        device->Stop();
    state.console = nullptr;
    if (playerOptions.inputScript || playerOptions.sdlScreens)
        inputkit::GetKit().Uninstall();
    if (state.window != nullptr)
        state.window->Close();
    if (windowSystem != nullptr)
    {
        windowSystem->SetQuitHandler(nullptr);
        windowSystem->Stop();
    }
    if (status != kExitOK)
        return status;
    std::printf("vantorel: shut down cleanly\n");
    std::fflush(stdout);
    return kExitOK;
}
