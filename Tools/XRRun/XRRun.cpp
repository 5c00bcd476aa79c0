// xr-run: drives the XR subsystems of a data folder's plug-in manifests headless and prints what they
// report per frame. It starts the engine on the data folder as the replaying tools do
// (Tools/HeadlessEngine: the player's start-up on a virtual clock moved 1/60 s a frame, the job
// system made with the workers asked for, the first scene loaded synchronously). Before the first
// scene it scans the folder's "DurezSubsystems" manifests, lets the sample plug-in (linked in, as a
// device maker's plug-in would be loaded) register its lifecycle providers, then creates, initialises
// and starts the subsystem of every descriptor, in the manager's descriptor order.
//
// The sample plug-in reports its controller from a thread of its own; the run waits (30 s at most)
// until every started input subsystem has had that report queued before the first frame, so the
// controller always arrives in frame 1 whatever the number of workers.
//
// Standard output gets a "descriptor" line per descriptor, then per frame the events of that frame
// (camera frame; plane added, updated, removed; point cloud; reference point; tracking state; device added,
// removed) and a "frame N hash H" line, then the lines of the shutdown and an "end" line. The engine's
// log goes to standard error, so standard output is the same on every run of the same data.
//
// Threads: the main thread runs everything; the job system's workers run the providers' jobs; the
// plug-in's own thread reports the controller.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <xxhash.h>

#include "Managed/RazezAraruz.XRModule/XRModule.h"
#include "Modules/XR/Tests/XRSamplePluginApi.h"
#include "Modules/XR/XRCameraSubsystem.h"
#include "Modules/XR/XRDepthSubsystem.h"
#include "Modules/XR/XRExampleSubsystem.h"
#include "Modules/XR/XRInputDevice.h"
#include "Modules/XR/XRInputSubsystem.h"
#include "Modules/XR/XRPlaneSubsystem.h"
#include "Modules/XR/XRRaycastSubsystem.h"
#include "Modules/XR/XRReferencePointSubsystem.h"
#include "Modules/XR/XRScriptingHooks.h"
#include "Modules/XR/XRSessionSubsystem.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/UnknownOption.h"
#include "Tools/HeadlessEngine/HeadlessEngine.h"
#include "Tools/ScriptedToolSanitizerOptions.h"

namespace
{
// Reads the options, sends the engine's log to standard error, and takes one XRRun through Begin,
// Run and End on a started engine. Begin hooks the listeners up before a subsystem is initialised;
// they receive the XRRun as a void pointer and print events while the engine runs a frame. After
// the frame, tracking states and devices are polled and compared with what was last seen, and the
// state is hashed. The output is meant to be compared between runs, so planes and reference points
// are hashed in id order and textures are printed as labels instead of instance IDs.
constexpr int kExitOK = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 64;

constexpr int kDefaultFrames = 120;
// A long, so that ReadFrames can compare it with strtol's result before narrowing to int.
constexpr long kMostFrames = 1000000;
// Begin's error message spells out the same 30 s, so the two change together.
constexpr auto kControllerWait = std::chrono::seconds(30);

const char kUsage[] = "usage: xr-run [--workers N] [--frames N] DATA_FOLDER\n"
                      "       xr-run --help\n";

// Limits, defaults, line formats and exit codes are repeated here by hand; a change to the
// constants above or to a printf below needs the same change in this text.
const char kHelp[] =
    "Scans the XR plug-in manifests of a data folder, starts the subsystem of every descriptor\n"
    "headless, 1/60 s a frame on a virtual clock, and prints what the subsystems report.\n"
    "\n"
    "Options:\n"
    "  --workers N   start the job system with N workers (1 to 128, default 1)\n"
    "  --frames N    run N frames (1 to 1000000, default 120)\n"
    "  --help        print this text and exit\n"
    "\n"
    "Output (standard output; the engine's log goes to standard error):\n"
    "  descriptor KIND ID plugin P: initialize S start S     each descriptor, in scan order\n"
    "  managed ID: CLASS bound|unbound|none                   the subsystem's managed object\n"
    "  camera ID: camera found|none material found|none       the scene's camera and material\n"
    "  frame N: camera frame flags F textures T ...           a camera frame the plug-in gave\n"
    "  frame N: plane added|updated|removed ID ...           a plane event (alignment, size, boundary)\n"
    "  frame N: point cloud C points                         a depth cloud\n"
    "  frame N: reference point ID state S ...               a reference point's report\n"
    "  frame N: tracking state S                             the session's tracking state changed\n"
    "  frame N: device added|removed ID NAME                 an input device came or went\n"
    "  frame N hash H                                        after each frame: the state hash\n"
    "  stop: ...                                             the lines of the shutdown\n"
    "  end: frames N, subsystems M, state H\n"
    "  H is 16 hex digits.\n"
    "\n"
    "Exit status:\n"
    "  0   the frames ran\n"
    "  1   the engine did not start on the data folder, the folder declares no XR descriptor, or\n"
    "      a subsystem could not be created\n"
    "  64  bad usage\n";

// XRRun keeps a reference to this object, so it has to outlive the run; main holds it on its
// stack.
struct Options
{
    int workers = 1;
    int frames = kDefaultFrames;
    std::string dataFolder;
};

// Returns "" on success and otherwise the message to show, in which case frames keeps its old
// value. A null value is treated like an empty one.
std::string ReadFrames(const char* value, int& frames)
{
    const std::string text = value != nullptr ? value : "";
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise be taken for a bad number.
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // "12x" fails because end stops at the x, and "0" fails on the range. The empty text needs its
    // own test to be sure of a refusal, since end then already points at the terminator.
    if (text.empty() || errno != 0 || *end != '\0' || parsed < 1 || parsed > kMostFrames)
        return "\"--frames\" needs a number from 1 to " + std::to_string(kMostFrames) + ", not '" + text +
               "'";
    frames = static_cast<int>(parsed);
    return "";
}

// The second character is read only when the first is a dash, so an empty argument stops at its
// terminator. "-5" is not a long option and goes on to the number reader, which answers with the
// allowed range.
bool LooksLikeLongOption(const char* argument)
{
    return argument[0] == '-' && argument[1] == '-';
}

// "" when the options are good, else what is wrong; help set for "--help".
std::string ReadOptions(int argc, char** argv, Options& options, bool& help)
{
    help = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--help")
        {
            // Ends the reading at once: later arguments are not checked and dataFolder stays
            // empty, which is why main has to test help before anything else. A mistake placed
            // before --help is reported instead.
            help = true;
            return "";
        }
        if (argument == "--workers" || argument == "--frames")
        {
            if (i + 1 >= argc || LooksLikeLongOption(argv[i + 1]))
                return "\"" + argument + "\" needs a number";
            // Only the chosen branch is evaluated, so i moves on by exactly one and the value is
            // not read again as an argument.
            const std::string problem = argument == "--workers"
                                            ? tools::ReadWorkersOption(argv[++i], options.workers)
                                            : ReadFrames(argv[++i], options.frames);
            if (!problem.empty())
                return problem;
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            // A lone "-" does not come here; it counts as a positional argument, that is, as the
            // data folder.
            static const char* const kOptionNames[] = {"--frames", "--help", "--workers"};
            return UnknownOptionMessage(argument, kOptionNames);
        }
        else
            positional.push_back(argument);
    }
    if (positional.size() != 1)
        return "one data folder is needed";
    options.dataFolder = positional[0];
    return "";
}

// Installed by main as the console hook, so that log lines do not mix with the report on standard
// output.
int LogToStandardError(int, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return 0;
}

// Four words in hex without padding, such as "1:0:0:ff" for 1, 0, 0, 255. The longest text is 4 ×
// 8 digits, 3 colons and the terminator, 36 characters, which fits the buffer.
std::string IdText(const XRTrackableId& id)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%" PRIx32 ":%" PRIx32 ":%" PRIx32 ":%" PRIx32, id.words[0],
                  id.words[1], id.words[2], id.words[3]);
    return text;
}

// Compares the words as numbers, starting with words[0]; the order means nothing beyond being the
// same on every run, which StateHash needs.
bool IdLess(const XRTrackableId& a, const XRTrackableId& b)
{
    return std::lexicographical_compare(a.words, a.words + 4, b.words, b.words + 4);
}

// Four decimals are for reading: two poses that differ by less can print alike and still give
// different frame hashes, because StateHash takes the full values.
std::string PoseText(const XRPose& pose)
{
    char text[160];
    std::snprintf(text, sizeof(text), "position %.4f %.4f %.4f rotation %.4f %.4f %.4f %.4f",
                  double(pose.position.x), double(pose.position.y), double(pose.position.z),
                  double(pose.rotation.x), double(pose.rotation.y), double(pose.rotation.z),
                  double(pose.rotation.w));
    return text;
}

// Tests the classes one after another and the first match wins, so a class derived from one of
// them reports its base's kind. The result is used for output only.
const char* KindOf(XRSubsystem* subsystem)
{
    if (dynamic_cast<XRInputSubsystem*>(subsystem) != nullptr)
        return "input";
    if (dynamic_cast<XRCameraSubsystem*>(subsystem) != nullptr)
        return "camera";
    if (dynamic_cast<XRDepthSubsystem*>(subsystem) != nullptr)
        return "depth";
    if (dynamic_cast<XRPlaneSubsystem*>(subsystem) != nullptr)
        return "planes";
    if (dynamic_cast<XRReferencePointSubsystem*>(subsystem) != nullptr)
        return "referencePoints";
    if (dynamic_cast<XRSessionSubsystem*>(subsystem) != nullptr)
        return "session";
    if (dynamic_cast<XRRaycastSubsystem*>(subsystem) != nullptr)
        return "raycast";
    if (dynamic_cast<XRExampleSubsystem*>(subsystem) != nullptr)
        return "example";
    return "other";
}

// The subsystem's managed object: its class, and whether it holds this subsystem's pointer.
std::string ManagedState(XRSubsystem& subsystem)
{
    // Without a managed object there is nothing to ask for a class or a native pointer, so the
    // answer ends here.
    ScriptingObjectPtr target = GetGCHandleTarget(subsystem.GetManagedWrapper());
    if (target == nullptr)
        return "none";
    ScriptingClassPtr klass = ScriptingObjectGetClass(target);
    std::string name = klass != nullptr ? ScriptingClassGetNamespace(klass) : "";
    // The dot is added only after a namespace: "A.B" and "C" give "A.B.C", while an empty
    // namespace gives just "C".
    name += std::string(name.empty() ? "" : ".") +
            (klass != nullptr ? ScriptingClassGetName(klass) : "(no class)");
    // Compares the native pointer stored in the managed object with this subsystem's address, so
    // "unbound" means that an object exists but points elsewhere or nowhere.
    const bool bound =
        static_cast<RazezAraruz::Experimental::Subsystem*>(target)->m_NativePtr.m_Value == &subsystem;
    return name + (bound ? " bound" : " unbound");
}

// Feeds the value's own bytes to the hash and follows no pointer, which is why StateHash passes
// the contents of vectors through data() and a byte count instead.
template <typename T>
void HashValue(XXH64_state_t& state, const T& value)
{
    XXH64_update(&state, &value, sizeof(value));
}

// Made for one pass: Begin, then Run, then End. Its address is registered as the listeners'
// context, so the object must stay where it is until the subsystems are destroyed; the free
// function Run destroys them on both of its paths before this object goes away. The engine and the
// options are held by reference and must live longer.
class XRRun
{
public:
    XRRun(tools::HeadlessEngine& engine, const Options& options) : m_Engine(engine), m_Options(options) {}

    // Scans, registers the plug-in's providers, creates and starts every descriptor's subsystem, and
    // prints a line for each. "" when the run can go on, else what failed.
    std::string Begin()
    {
        XRSubsystemManager& manager = XRSubsystemManager::Get();
        // The managed runtime is up: subsystems and descriptors get their managed objects.
        if (!InstallXRScriptingHooks())
            return "the managed runtime is not started";
        manager.PublishPluginInterfaces();
        manager.ScanManifests(core::string(m_Options.dataFolder.c_str()));
        // A folder without descriptors is a failure with exit status 1, not a run with nothing to
        // report.
        if (manager.GetDescriptors().empty())
            return "'" + m_Options.dataFolder + "' declares no XR subsystem descriptor (DurezSubsystems)";
        manager.RebuildManagedDescriptors();
        // The providers are registered before the loop below creates, initialises and starts the
        // subsystems that depend on them.
        XRSamplePluginLoad(GetPluginInterfaces());
        const int32_t registered = XRSamplePluginRegisterProviders();
        std::printf("scan: plugins %zu, descriptors %zu, providers registered %d\n",
                    manager.GetPlugins().size(), manager.GetDescriptors().size(), registered);
        // A copy of the pointers, so the loop does not depend on the manager's own container while
        // CreateSubsystem changes the manager.
        const std::vector<XRSubsystemDescriptor*> descriptors(manager.GetDescriptors().begin(),
                                                              manager.GetDescriptors().end());
        for (XRSubsystemDescriptor* descriptor : descriptors)
        {
            XRSubsystem* subsystem = manager.CreateSubsystem(descriptor);
            // The first failed creation gives up the whole run; the caller then destroys the
            // subsystems already made.
            if (subsystem == nullptr)
                return "the subsystem of '" + std::string(descriptor->GetId().c_str()) +
                       "' could not be created";
            // Comes before Initialize and Start so that no event raised in them is missed. Such an
            // event prints as frame 0, because m_Frame has not been counted up yet.
            Watch(subsystem);
            const int32_t initialized = subsystem->Initialize();
            // -1 stands for a Start that was not called because the initialisation failed. Neither
            // failure ends the run: both numbers are printed and the loop goes on.
            const int32_t started = initialized == 0 ? subsystem->Start() : -1;
            const XRSubsystemPlugin* plugin = descriptor->GetPlugin();
            std::printf("descriptor %s %s plugin %s: initialize %d start %d\n", KindOf(subsystem),
                        descriptor->GetId().c_str(), plugin != nullptr ? plugin->name.c_str() : "(none)",
                        initialized, started);
            std::printf("managed %s: %s\n", descriptor->GetId().c_str(), ManagedState(*subsystem).c_str());
            // Only input subsystems that really started are waited for; counting a failed one
            // could keep the wait below going until its deadline.
            if (started == 0 && dynamic_cast<XRInputSubsystem*>(subsystem) != nullptr)
                ++m_InputsStarted;
        }
        // Taken now for the "end" line.
        m_Subsystems = manager.GetInstances().size();
        // The controller reports come from the plug-in's threads: wait until each started input
        // subsystem has had its report queued, so that the first frame drains them.
        const auto deadline = std::chrono::steady_clock::now() + kControllerWait;
        // The steady clock keeps the limit right when the system time is changed during the wait.
        while (XRSamplePluginConnectsReported() < m_InputsStarted &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The loop ends on either condition, so the count is checked again to tell success from a
        // timeout.
        if (XRSamplePluginConnectsReported() < m_InputsStarted)
            return "the sample plug-in's controller was not reported within 30 s";
        return "";
    }

    void Run()
    {
        // The counter is a member because the listeners print it, and it has its new value before
        // the engine runs the frame in which they are called.
        for (m_Frame = 1; m_Frame <= m_Options.frames; ++m_Frame)
        {
            m_Engine.Frame();
            // Must come before StateHash: it refreshes the device lists in m_InputDevices, and the
            // hash reads those lists instead of asking the subsystems. In the other order a new
            // device would enter the hash one frame late.
            ReportFrameChanges();
            m_Hash = StateHash();
            std::printf("frame %d hash %016" PRIx64 "\n", m_Frame, m_Hash);
        }
        // The loop leaves the counter one too high, at 121 after 120 frames. Setting it back makes
        // an event raised during shutdown carry the number of the last frame that ran.
        m_Frame = m_Options.frames;
        std::printf("end: frames %d, subsystems %zu, state %016" PRIx64 "\n", m_Options.frames, m_Subsystems,
                    m_Hash);
    }

    // Stops every running subsystem in creation order, then destroys them all (which shuts them down).
    void End()
    {
        XRSubsystemManager& manager = XRSubsystemManager::Get();
        for (XRSubsystem* subsystem : manager.GetInstances())
        {
            // Subsystems whose initialisation or start failed get no "stop" line, but they are
            // still destroyed below.
            if (!subsystem->IsRunning())
                continue;
            subsystem->Stop();
            std::printf("stop: %s %s\n", KindOf(subsystem), subsystem->GetDescriptor()->GetId().c_str());
        }
        // One more update after stopping lets each input subsystem take in removals, which then
        // print with "stop" in place of a frame number. This has to happen while the instances
        // still exist.
        for (XRInputSubsystem* input : m_Inputs)
        {
            input->Update();
            ReportDevices(*input, "stop");
        }
        manager.DestroyAllInstances();
        // The watched pointers dangle once the instances are gone, so they are dropped. They are
        // not dropped earlier, because OnPlane looks through m_Planes if it is called during the
        // destruction.
        m_Inputs.clear();
        m_Sessions.clear();
        m_Planes.clear();
        m_Anchors.clear();
        m_Depths.clear();
        m_Cameras.clear();
        std::printf("stop: instances left %zu\n", manager.GetInstances().size());
    }

private:
    // The device ids seen at the last report, in the order the subsystem listed them.
    struct WatchedInput
    {
        std::vector<uint64_t> devices;
    };

    // The first object of the type in instance-ID order whose name (for a component, its game
    // object's) is `name`; null when there is none.
    template <class T>
    static T* FindNamed(const char* name)
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        // Sorting makes the choice repeatable when several objects have the same name.
        FindAllObjectsOfType(T::GetClassRuntimeType(), objects, ObjectSortMode::kByInstanceID);
        for (Object* object : objects)
            if (std::string(object->GetName()) == name)
                return static_cast<T*>(object);
        return nullptr;
    }

    // Sorts the subsystem into the list for its type and connects its listener. Sessions and
    // inputs get no listener here; ReportFrameChanges polls them after each frame. A type without
    // a branch, such as raycast, still runs but has only its descriptor, managed and stop lines.
    void Watch(XRSubsystem* subsystem)
    {
        if (auto* camera = dynamic_cast<XRCameraSubsystem*>(subsystem))
        {
            // The sample's scene camera and background material; instance IDs differ between data
            // folders, so only whether each was found is printed.
            Camera* sceneCamera = FindNamed<Camera>("XR Camera");
            Material* material = FindNamed<Material>("XR Background");
            // An instance ID of 0 stands for no camera, and OnCameraFrame tests for the same
            // value.
            camera->SetCamera(sceneCamera != nullptr ? sceneCamera->GetInstanceID() : 0);
            camera->SetMaterial(material != nullptr ? material->GetInstanceID() : 0);
            camera->SetFrameListener(&XRRun::OnCameraFrame, this);
            std::printf("camera %s: camera %s material %s\n", subsystem->GetDescriptor()->GetId().c_str(),
                        sceneCamera != nullptr ? "found" : "none", material != nullptr ? "found" : "none");
            m_Cameras.push_back(camera);
        }
        else if (auto* planes = dynamic_cast<XRPlaneSubsystem*>(subsystem))
        {
            planes->SetEventListener(&XRRun::OnPlane, this);
            m_Planes.push_back(planes);
        }
        else if (auto* anchors = dynamic_cast<XRReferencePointSubsystem*>(subsystem))
        {
            anchors->SetUpdateListener(&XRRun::OnReferencePoint, this);
            m_Anchors.push_back(anchors);
        }
        else if (auto* depth = dynamic_cast<XRDepthSubsystem*>(subsystem))
        {
            depth->SetPointCloudListener(&XRRun::OnPointCloud, this);
            m_Depths.push_back(depth);
        }
        else if (auto* session = dynamic_cast<XRSessionSubsystem*>(subsystem))
        {
            m_Sessions.push_back(session);
            // The state before the start is the starting point, so a change made by Start shows up
            // as a tracking line in frame 1.
            m_TrackingStates.push_back(session->GetLastTrackingState());
        }
        else if (auto* input = dynamic_cast<XRInputSubsystem*>(subsystem))
        {
            m_Inputs.push_back(input);
            // Starts empty, so the first report lists each device present as added. It must be
            // appended together with m_Inputs, because the two are matched by index.
            m_InputDevices.emplace_back();
        }
    }

    static void OnPlane(void* run, XRPlaneEvent event, const XRBoundedPlane& plane)
    {
        // Indexed by the event's numeric value, so the order here has to follow XRPlaneEvent.
        static const char* const kEvents[] = {"added", "updated", "removed"};
        auto* self = static_cast<XRRun*>(run);
        size_t boundary = 0;
        for (XRPlaneSubsystem* planes : self->m_Planes)
        {
            // The plane names its owner only by id, so the watched subsystem with that id is
            // looked up to ask for the boundary. When no owner or no boundary is found, the line
            // shows 0.
            if (planes->GetSubsystemId() == plane.subsystemId)
            {
                const auto* points = planes->GetBoundary(plane.id);
                boundary = points != nullptr ? points->size() : 0;
            }
        }
        std::printf("frame %d: plane %s %s alignment %d center %.4f %.4f %.4f size %.4f %.4f boundary %zu\n",
                    self->m_Frame, kEvents[static_cast<int>(event)], IdText(plane.id).c_str(),
                    static_cast<int>(plane.alignment), double(plane.center.x), double(plane.center.y),
                    double(plane.center.z), double(plane.size.x), double(plane.size.y), boundary);
    }

    static void OnCameraFrame(void* run, const XRCameraSubsystem& camera)
    {
        auto* self = static_cast<XRRun*>(run);
        std::string textures;
        for (const XRCameraTextureRecord& record : camera.GetTextureRecords())
        {
            char text[200];
            // The label's temporary string lives until the whole call has ended, so its c_str()
            // stays valid while snprintf reads it. A longer text is cut at the buffer's size
            // instead of overrunning it.
            std::snprintf(text, sizeof(text), " [%s %dx%d format %d native %" PRIx32 " %s]",
                          record.descriptor.propertyName, record.descriptor.width, record.descriptor.height,
                          record.descriptor.format, record.descriptor.nativeTexture,
                          record.texture != 0 ? self->TextureLabel(record.texture).c_str() : "no texture");
            textures += text;
        }
        // What the scene camera holds now: its projection, read back.
        std::string projection = "no camera";
        // Both a camera ID of 0 and an ID that no longer leads to an object give null here, and
        // the text stays "no camera".
        if (Object* object = camera.GetCamera() != 0 ? ObjectFromInstanceID(camera.GetCamera()) : nullptr)
        {
            // Four of the elements are enough for the printed line; the frame hash takes in the
            // camera subsystem's whole projection matrix.
            const Matrix4x4f& m = CameraGetProjectionMatrix(*static_cast<Camera*>(object));
            char text[120];
            std::snprintf(text, sizeof(text), "camera projection %.4f %.4f %.4f %.4f", double(m.m_Data[0]),
                          double(m.m_Data[5]), double(m.m_Data[10]), double(m.m_Data[14]));
            projection = text;
        }
        const XRCameraParams& params = camera.GetLastParams();
        std::printf("frame %d: camera frame flags %u timestamp %" PRId64
                    " brightness %.4f temperature %.1f near %.2f far %.2f screen %.0fx%.0f orientation %d %s "
                    "textures %zu%s\n",
                    self->m_Frame, camera.GetAvailableFlags(), camera.GetTimestamp(),
                    double(camera.GetAverageBrightness()), double(camera.GetAverageColorTemperature()),
                    double(params.nearClip), double(params.farClip), double(params.screenWidth),
                    double(params.screenHeight), params.screenOrientation, projection.c_str(),
                    camera.GetTextureRecords().size(), textures.c_str());
    }

    // "texture N": the order in which the run first saw the texture's instance ID, so a texture kept
    // across frames keeps its label and a re-made one gets a new one.
    std::string TextureLabel(int32_t texture)
    {
        auto found = std::find(m_TexturesSeen.begin(), m_TexturesSeen.end(), texture);
        // insert returns the position of the new element, so found is valid even when the vector
        // had to move its storage. IDs -20, -36, -20 are labelled texture 1, texture 2, texture 1.
        if (found == m_TexturesSeen.end())
            found = m_TexturesSeen.insert(m_TexturesSeen.end(), texture);
        return "texture " + std::to_string(found - m_TexturesSeen.begin() + 1);
    }

    // The subsystem hands over the earlier state and pose, so nothing about reference points has
    // to be remembered here between calls.
    static void OnReferencePoint(void* run, const XRReferencePoint& point, int32_t previousState,
                                 const XRPose& previousPose)
    {
        auto* self = static_cast<XRRun*>(run);
        std::printf("frame %d: reference point %s state %d (was %d) %s (was %s)\n", self->m_Frame,
                    IdText(point.id).c_str(), point.trackingState, previousState,
                    PoseText(point.pose).c_str(), PoseText(previousPose).c_str());
    }

    // Prints a count and a hash instead of the points, which keeps the line short while a change
    // in any coordinate or confidence should still show.
    static void OnPointCloud(void* run, const std::vector<Vector3f>& points,
                             const std::vector<float>& confidences)
    {
        auto* self = static_cast<XRRun*>(run);
        XXH64_state_t* state = XXH64_createState();
        XXH64_reset(state, 0);
        // An empty vector may return a null data(), so empty input is left out of the hash
        // altogether.
        if (!points.empty())
            XXH64_update(state, points.data(), points.size() * sizeof(Vector3f));
        if (!confidences.empty())
            XXH64_update(state, confidences.data(), confidences.size() * sizeof(float));
        const uint64_t hash = XXH64_digest(state);
        XXH64_freeState(state);
        std::printf("frame %d: point cloud %zu points hash %016" PRIx64 "\n", self->m_Frame, points.size(),
                    hash);
    }

    // Compares the ids known from the last call with those present now and prints the differences.
    // With 1 and 2 known and 2 and 3 present, it prints 3 as added and 1 as removed. The prefix
    // comes from the caller: "frame N" while running, "stop" at the end.
    void ReportDevices(XRInputSubsystem& input, const char* when)
    {
        // The input must be one that Watch has stored; for any other, find returns the end and the
        // index would lie outside m_InputDevices.
        const size_t index =
            static_cast<size_t>(std::find(m_Inputs.begin(), m_Inputs.end(), &input) - m_Inputs.begin());
        // A reference, so the assignment at the end replaces the stored list for the next call.
        std::vector<uint64_t>& known = m_InputDevices[index].devices;
        std::vector<uint64_t> now;
        for (XRInputDevice* device : input.GetDevices())
        {
            const uint64_t id = device->GetDeviceId();
            now.push_back(id);
            if (std::find(known.begin(), known.end(), id) == known.end())
                std::printf("%s: device added %s %016" PRIx64 " %s\n", when,
                            input.GetDescriptor()->GetId().c_str(), id,
                            device->GetDefinition().deviceName.c_str());
        }
        // Only ids were kept, so a removed device is printed without its name; its object is no
        // longer in the subsystem's list to ask.
        for (uint64_t id : known)
        {
            if (std::find(now.begin(), now.end(), id) == now.end())
                std::printf("%s: device removed %s %016" PRIx64 "\n", when,
                            input.GetDescriptor()->GetId().c_str(), id);
        }
        known = std::move(now);
    }

    void ReportFrameChanges()
    {
        for (size_t i = 0; i < m_Sessions.size(); ++i)
        {
            const int32_t state = m_Sessions[i]->GetLastTrackingState();
            // An unchanged state prints nothing. A state that changes and returns within one frame
            // is not seen either, since only the value after the frame is compared.
            if (state == m_TrackingStates[i])
                continue;
            m_TrackingStates[i] = state;
            std::printf("frame %d: tracking state %s %d\n", m_Frame,
                        m_Sessions[i]->GetDescriptor()->GetId().c_str(), state);
        }
        const std::string when = "frame " + std::to_string(m_Frame);
        for (XRInputSubsystem* input : m_Inputs)
            ReportDevices(*input, when.c_str());
    }

    // XXH64 over the subsystems' state in creation order: planes (by id) with their boundaries,
    // reference points (by id), the depth cloud, the tracking states and the input devices' ids.
    uint64_t StateHash() const
    {
        XXH64_state_t* state = XXH64_createState();
        XXH64_reset(state, 0);
        for (const XRPlaneSubsystem* planes : m_Planes)
        {
            // The planes come out of a keyed container whose order need not be the same between
            // runs, so pointers to them are sorted by id. The pointers hold because nothing is
            // added or removed while the hash is made.
            std::vector<const XRBoundedPlane*> sorted;
            for (const auto& entry : planes->GetPlanes())
                sorted.push_back(&entry.second);
            std::sort(sorted.begin(), sorted.end(),
                      [](const XRBoundedPlane* a, const XRBoundedPlane* b) { return IdLess(a->id, b->id); });
            // The count goes in ahead of the elements, so a plane that moves from one subsystem to
            // the next changes the hash even if the plane's own bytes stay the same.
            HashValue(*state, sorted.size());
            for (const XRBoundedPlane* plane : sorted)
            {
                // The fields go in one by one, which keeps padding between them out of the hash.
                // Their order is part of the result: moving or adding a line changes the hash of
                // every frame that has a plane.
                HashValue(*state, plane->id);
                HashValue(*state, plane->relatedId);
                HashValue(*state, plane->pose);
                HashValue(*state, plane->center);
                HashValue(*state, plane->size);
                HashValue(*state, plane->alignment);
                const auto* boundary = planes->GetBoundary(plane->id);
                // A missing boundary and an empty one both count as 0 and hash alike.
                const size_t count = boundary != nullptr ? boundary->size() : 0;
                HashValue(*state, count);
                if (count != 0)
                    XXH64_update(state, boundary->data(), count * sizeof((*boundary)[0]));
            }
        }
        for (const XRReferencePointSubsystem* anchors : m_Anchors)
        {
            std::vector<const XRReferencePoint*> sorted;
            for (const auto& entry : anchors->GetReferencePoints())
                sorted.push_back(&entry.second);
            // Sorted for the same reason as the planes.
            std::sort(sorted.begin(), sorted.end(),
                      [](const XRReferencePoint* a, const XRReferencePoint* b)
                      { return IdLess(a->id, b->id); });
            HashValue(*state, sorted.size());
            for (const XRReferencePoint* point : sorted)
            {
                HashValue(*state, point->id);
                HashValue(*state, point->trackingState);
                HashValue(*state, point->pose);
            }
        }
        for (const XRDepthSubsystem* depth : m_Depths)
        {
            // The points keep the subsystem's own order here, so the same cloud in another order
            // gives another hash.
            HashValue(*state, depth->GetPoints().size());
            if (!depth->GetPoints().empty())
                XXH64_update(state, depth->GetPoints().data(), depth->GetPoints().size() * sizeof(Vector3f));
            if (!depth->GetConfidences().empty())
                XXH64_update(state, depth->GetConfidences().data(),
                             depth->GetConfidences().size() * sizeof(float));
        }
        for (const XRCameraSubsystem* camera : m_Cameras)
        {
            HashValue(*state, camera->GetAvailableFlags());
            HashValue(*state, camera->GetTimestamp());
            HashValue(*state, camera->GetAverageBrightness());
            HashValue(*state, camera->GetAverageColorTemperature());
            HashValue(*state, camera->GetProjectionMatrix());
            HashValue(*state, camera->GetDisplayMatrix());
            HashValue(*state, camera->GetTextureRecords().size());
            for (const XRCameraTextureRecord& record : camera->GetTextureRecords())
            {
                HashValue(*state, record.descriptor);
                // Only whether a texture exists is hashed, not its instance ID, which could differ
                // although the picture is the same.
                HashValue(*state, record.texture != 0);
            }
        }
        for (const XRSessionSubsystem* session : m_Sessions)
            HashValue(*state, session->GetLastTrackingState());
        // Reads the lists that ReportDevices stored this frame; the ids are hashed in the order
        // the subsystem listed them.
        for (const WatchedInput& input : m_InputDevices)
        {
            HashValue(*state, input.devices.size());
            for (uint64_t id : input.devices)
                HashValue(*state, id);
        }
        const uint64_t hash = XXH64_digest(state);
        XXH64_freeState(state);
        return hash;
    }

    tools::HeadlessEngine& m_Engine;
    const Options& m_Options;
    // 0 during Begin, then the number of the frame being run; the listeners read it for their
    // lines.
    int m_Frame = 0;
    int32_t m_InputsStarted = 0;
    size_t m_Subsystems = 0;
    // The hash of the latest frame, printed again on the "end" line.
    uint64_t m_Hash = 0;
    // This and the other subsystem lists only point at instances that the manager creates and
    // destroys.
    std::vector<XRPlaneSubsystem*> m_Planes;
    std::vector<XRReferencePointSubsystem*> m_Anchors;
    std::vector<XRDepthSubsystem*> m_Depths;
    std::vector<XRCameraSubsystem*> m_Cameras;
    // Only grows, because a label is the position in this list and must not shift.
    std::vector<int32_t> m_TexturesSeen;
    std::vector<XRSessionSubsystem*> m_Sessions;
    // Matched by index with m_Sessions: the state last printed, or the one found when watching
    // began.
    std::vector<int32_t> m_TrackingStates;
    std::vector<XRInputSubsystem*> m_Inputs;
    // Matched by index with m_Inputs.
    std::vector<WatchedInput> m_InputDevices;
};

// The engine is declared before the XRRun, so it is destroyed after it and the reference inside
// stays good. Start and Begin both answer "" for success and a message otherwise, and either
// message ends the run with exit status 1.
int Run(const Options& options)
{
    tools::HeadlessEngine engine;
    const std::string started = engine.Start(options.dataFolder, "xr-run", options.workers);
    if (!started.empty())
    {
        std::fprintf(stderr, "xr-run: %s\n", started.c_str());
        return kExitFailed;
    }
    XRRun run(engine, options);
    const std::string problem = run.Begin();
    if (!problem.empty())
    {
        // Nothing more goes to standard output: the instances made so far are just destroyed.
        XRSubsystemManager::Get().DestroyAllInstances();
        std::fprintf(stderr, "xr-run: %s\n", problem.c_str());
        return kExitFailed;
    }
    run.Run();
    run.End();
    // The engine is torn down on return, so the report is pushed out first and does not depend on
    // that going well.
    std::fflush(stdout);
    return kExitOK;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    const std::string usage = ReadOptions(argc, argv, options, help);
    // Asked-for help goes to standard output with status 0, while the usage text after a mistake
    // goes to standard error with 64.
    if (help)
    {
        std::printf("%s\n%s", kUsage, kHelp);
        return kExitOK;
    }
    if (!usage.empty())
    {
        std::fprintf(stderr, "xr-run: %s\n%s", usage.c_str(), kUsage);
        return kExitUsage;
    }
    // Set before the engine starts and removed after Run has returned, by which time the engine is
    // destroyed, so its start-up and shutdown messages are redirected too.
    SetConsoleHook(&LogToStandardError);
    const int status = Run(options);
    SetConsoleHook(nullptr);
    return status;
}
