// camera-run: plays a data folder's first scene headless and prints what its camera brain writes into
// the engine camera, frame by frame. It starts the engine on the data folder as particle-run does
// (Tools/HeadlessEngine: the player's start-up on a virtual clock moved 1/60 s a frame, the job system
// made with the workers asked for, the first scene loaded synchronously), with the global random
// generator seeded from 0 before the scene loads.
//
// Standard output gets a "scene" line, then for each frame a "frame N live ..." line and a line for
// each change of the live camera in that frame, then an "end" line. The hash is XXH64 over the main
// camera's printed values (as floats) and every virtual camera's state in scene order. The engine's
// log goes to standard error, so standard output is the same on every run of the same data, whatever
// the number of workers. With --model the first brain's output is recomputed each frame from its
// blend's two endpoint states (or its live camera's state) by the independent double-precision model
// (Tools/CameraRun/CameraModel.h), every external camera named "Model*" from its transform and look-at
// target, and the largest differences are printed.
//
// Threads: the main thread runs everything; the job system's workers run the engine's jobs.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <xxhash.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Body/FramingBody.h"
#include "Managed/Vevazuraduz/Components/Composer.h"
#include "Managed/Vevazuraduz/Components/OrbitalTransposer.h"
#include "Managed/Vevazuraduz/Components/Transposer.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Core/CameraBlend.h"
#include "Managed/Vevazuraduz/Core/CameraState.h"
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"
#include "Managed/Vevazuraduz/Core/VevazuraduzExternalCamera.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzBlendListCamera.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzClearShot.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzMixingCamera.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzStateDrivenCamera.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/UnknownOption.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tools/CameraRun/CameraModel.h"
#include "Tools/HeadlessEngine/HeadlessEngine.h"
#include "Tools/ScriptedToolSanitizerOptions.h"

namespace
{
constexpr int kExitOK = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 64;

constexpr int kDefaultFrames = 2040;
constexpr long kMostFrames = 1000000;
// The model's limits: beyond either the run fails.
constexpr double kModelPositionLimit = 1e-4;
constexpr double kModelAngleLimit = 0.01;

const char kUsage[] = "usage: camera-run [--workers N] [--frames N] [--no-frames] [--model] DATA_FOLDER\n"
                      "       camera-run --help\n";

const char kHelp[] =
    "Plays a data folder's first scene headless, 1/60 s a frame on a virtual clock, and prints what\n"
    "its camera brain writes into the engine camera.\n"
    "\n"
    "Options:\n"
    "  --workers N   start the job system with N workers (1 to 128, default 1)\n"
    "  --frames N    run N frames (1 to 1000000, default 2040)\n"
    "  --no-frames   leave out the per-frame lines\n"
    "  --model       recompute the first brain's output with the independent model each frame,\n"
    "                every external camera named Model* from its transform and target, and every\n"
    "                standard camera named Model* (transposer or framing body, composer) from its\n"
    "                targets\n"
    "  --help        print this text and exit\n"
    "\n"
    "Output (standard output; the engine's log goes to standard error):\n"
    "  scene PATH: brains B, cameras C\n"
    "  frame N live NAME pos (x, y, z) rot (x, y, z, w) fov F ortho O near N far F hash H\n"
    "  frame N: NAME activated from NAME       the live camera changed in frame N\n"
    "  frame N: cut to NAME                    ... without a blend\n"
    "  frame N: NAME shows NAME                the live manager camera's child changed in frame N\n"
    "  end: frames N, live NAME, state H\n"
    "  model 'NAME': N frames, position within E, angle within A degrees   (with --model)\n"
    "  The main camera is the first brain's engine camera; values have five decimals; H is 16 hex\n"
    "  digits.\n"
    "\n"
    "Exit status:\n"
    "  0   the frames ran (with --model: within 1e-4 and 0.01 degrees)\n"
    "  1   the engine did not start on the data folder, its first scene has no brain, or the model\n"
    "      differs beyond its limits\n"
    "  64  bad usage\n";

struct Options
{
    int workers = 1;
    int frames = kDefaultFrames;
    bool printFrames = true;
    bool model = false;
    std::string dataFolder;
};

std::string ReadFrames(const char* value, int& frames)
{
    const std::string text = value != nullptr ? value : "";
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0' || parsed < 1 || parsed > kMostFrames)
        return "\"--frames\" needs a number from 1 to " + std::to_string(kMostFrames) + ", not '" + text +
               "'";
    frames = static_cast<int>(parsed);
    return "";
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
            help = true;
            return "";
        }
        if (argument == "--no-frames")
            options.printFrames = false;
        else if (argument == "--model")
            options.model = true;
        else if (argument == "--workers" || argument == "--frames")
        {
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1]))
                return "\"" + argument + "\" needs a number";
            const std::string problem = argument == "--workers"
                                            ? tools::ReadWorkersOption(argv[++i], options.workers)
                                            : ReadFrames(argv[++i], options.frames);
            if (!problem.empty())
                return problem;
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            static const char* const kOptionNames[] = {"--frames", "--help", "--model", "--no-frames",
                                                       "--workers"};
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

int LogToStandardError(int, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return 0;
}

uint32_t ZeroSeed()
{
    return 0;
}

void SeedFromZero()
{
    SetRandomSeedSource(&ZeroSeed);
}

// The script behaviours of the active scene whose instances are of the class, depth first from the
// scene's roots in root order, by instance ID (one destroyed later is skipped, not followed).
void CollectBehaviours(Transform& transform, scripting::ClassRecord* klass, std::vector<int32_t>& out)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        for (const ComponentPair& pair : gameObject->GetComponentList())
            if (auto* behaviour = dynamic_cast<MonoBehaviour*>(pair.component))
            {
                ScriptingObjectPtr instance = behaviour->GetInstance();
                if (instance != nullptr && scripting::ObjectIsInstance(instance, klass) != nullptr)
                    out.push_back(behaviour->GetInstanceID());
            }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectBehaviours(*child, klass, out);
}

template <class T>
T* InstanceOf(int32_t instanceID)
{
    auto* behaviour = dynamic_cast<MonoBehaviour*>(ObjectFromInstanceID(instanceID));
    ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    return instance != nullptr && scripting::ObjectIsInstance(instance, T::ManagedClass()) != nullptr
               ? static_cast<T*>(instance)
               : nullptr;
}

std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// A live camera's name, "(none)" for none.
std::string CameraName(Vevazuraduz::IVirtualCamera* camera)
{
    return camera != nullptr ? Utf8(camera->Name()) : "(none)";
}

// Whether the camera is a manager with a live child (a blend list, a clear shot, a state-driven or a
// mixing camera), and
// then its current child in *child.
bool ManagerChild(Vevazuraduz::IVirtualCamera* camera, Vevazuraduz::IVirtualCamera** child)
{
    *child = nullptr;
    if (camera == nullptr)
        return false;
    scripting::Object* object = camera->Self();
    if (scripting::ObjectIsInstance(object, Vevazuraduz::VevazuraduzBlendListCamera::ManagedClass()) !=
        nullptr)
        *child = static_cast<Vevazuraduz::VevazuraduzBlendListCamera*>(object)->get_CurrentChild();
    else if (scripting::ObjectIsInstance(object, Vevazuraduz::VevazuraduzClearShot::ManagedClass()) !=
             nullptr)
        *child = static_cast<Vevazuraduz::VevazuraduzClearShot*>(object)->get_CurrentChild();
    else if (scripting::ObjectIsInstance(object, Vevazuraduz::VevazuraduzStateDrivenCamera::ManagedClass()) !=
             nullptr)
        *child = static_cast<Vevazuraduz::VevazuraduzStateDrivenCamera*>(object)->get_ActiveChild();
    else if (scripting::ObjectIsInstance(object, Vevazuraduz::VevazuraduzMixingCamera::ManagedClass()) !=
             nullptr)
    {
        Vevazuraduz::VirtualCameraBase* live =
            static_cast<Vevazuraduz::VevazuraduzMixingCamera*>(object)->get_LiveChild();
        *child = live != nullptr ? live->AsInterface() : nullptr;
    }
    else
        return false;
    return true;
}

std::string HashText(uint64_t hash)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

template <class T>
void HashValue(XXH64_state_t& state, const T& value)
{
    XXH64_update(&state, &value, sizeof value);
}

void HashState(XXH64_state_t& state, const Vevazuraduz::CameraState& s)
{
    const float values[] = {s.Lens.FieldOfView,
                            s.Lens.OrthographicSize,
                            s.Lens.NearClipPlane,
                            s.Lens.FarClipPlane,
                            s.Lens.RollAngle,
                            s.UpVector.x,
                            s.UpVector.y,
                            s.UpVector.z,
                            s.LookAtPoint.x,
                            s.LookAtPoint.y,
                            s.LookAtPoint.z,
                            s.BasePosition.x,
                            s.BasePosition.y,
                            s.BasePosition.z,
                            s.BaseOrientation.x,
                            s.BaseOrientation.y,
                            s.BaseOrientation.z,
                            s.BaseOrientation.w,
                            s.PositionAdjustment.x,
                            s.PositionAdjustment.y,
                            s.PositionAdjustment.z,
                            s.OrientationAdjustment.x,
                            s.OrientationAdjustment.y,
                            s.OrientationAdjustment.z,
                            s.OrientationAdjustment.w,
                            s.ShotScore};
    for (float value : values)
        HashValue(state, value);
    HashValue(state, static_cast<int32_t>(s.BlendFlags));
}

cameramodel::State ToModel(const Vevazuraduz::CameraState& s)
{
    cameramodel::State m;
    m.lens.fov = s.Lens.FieldOfView;
    m.lens.nearPlane = s.Lens.NearClipPlane;
    m.lens.farPlane = s.Lens.FarClipPlane;
    m.lens.orthoSize = s.Lens.OrthographicSize;
    m.lens.orthographic = s.Lens.Orthographic;
    m.lens.roll = s.Lens.RollAngle;
    m.up = {s.UpVector.x, s.UpVector.y, s.UpVector.z};
    m.hasLookAt = s.get_HasLookAtPoint();
    if (m.hasLookAt)
        m.lookAt = {s.LookAtPoint.x, s.LookAtPoint.y, s.LookAtPoint.z};
    m.position = {s.BasePosition.x, s.BasePosition.y, s.BasePosition.z};
    m.positionAdjustment = {s.PositionAdjustment.x, s.PositionAdjustment.y, s.PositionAdjustment.z};
    m.orientation =
        glm::dquat(s.BaseOrientation.w, s.BaseOrientation.x, s.BaseOrientation.y, s.BaseOrientation.z);
    m.orientationAdjustment = glm::dquat(s.OrientationAdjustment.w, s.OrientationAdjustment.x,
                                         s.OrientationAdjustment.y, s.OrientationAdjustment.z);
    m.flags = static_cast<int>(s.BlendFlags);
    m.score = s.ShotScore;
    return m;
}

double Distance(RazezAraruz::Vector3 v, glm::dvec3 m)
{
    return glm::length(glm::dvec3(v.x, v.y, v.z) - m);
}

double Angle(RazezAraruz::Quaternion q, glm::dquat m)
{
    const glm::dquat p(q.w, q.x, q.y, q.z);
    if (glm::dot(m, m) < 1e-12 || glm::dot(p, p) < 1e-12)
        return glm::dot(m, m) < 1e-12 && glm::dot(p, p) < 1e-12 ? 0.0 : 180.0;
    return cameramodel::AngleBetween(p, m);
}

class CameraRun
{
public:
    CameraRun(tools::HeadlessEngine& engine, const Options& options) : m_Engine(engine), m_Options(options) {}

    // The scene line; false when the first scene has no brain.
    bool Begin()
    {
        DurezScene* scene = GetSceneManager().GetActiveScene();
        if (scene == nullptr)
            return false;
        dynamic_array<Transform*> roots(kMemTempAlloc);
        scene->GetRoots(roots);
        for (Transform* root : roots)
            if (root != nullptr)
            {
                CollectBehaviours(*root, Vevazuraduz::RedarudizedAdude::ManagedClass(), m_Brains);
                CollectBehaviours(*root, Vevazuraduz::VirtualCameraBase::ManagedClass(), m_Cameras);
            }
        if (m_Brains.empty())
            return false;
        std::printf("scene %s: brains %zu, cameras %zu\n", scene->GetPath().c_str(), m_Brains.size(),
                    m_Cameras.size());
        if (Vevazuraduz::RedarudizedAdude* brain = InstanceOf<Vevazuraduz::RedarudizedAdude>(m_Brains[0]))
        {
            m_Live = brain->get_ActiveCamera();
            m_ModelName = Utf8(brain->get_name());
        }
        for (int32_t id : m_Cameras)
            if (auto* camera = InstanceOf<Vevazuraduz::VevazuraduzExternalCamera>(id))
            {
                const std::string name = Utf8(camera->get_name());
                if (name.rfind("Model", 0) == 0)
                    m_ModelCameras.push_back({id, name});
            }
            else if (auto* standard = InstanceOf<Vevazuraduz::VevazuraduzVirtualCamera>(id))
            {
                const std::string name = Utf8(standard->get_name());
                if (name.rfind("Model", 0) == 0)
                    m_StandardModels.push_back(StandardModelFor(id, name, *standard));
            }
        return true;
    }

    // The frames; false when the model differs beyond its limits.
    bool Run()
    {
        for (int frame = 1; frame <= m_Options.frames; ++frame)
        {
            m_Engine.Frame();
            const std::string line = Capture();
            if (m_Options.printFrames)
                std::printf("frame %d %s hash %s\n", frame, line.c_str(), HashText(m_Hash).c_str());
            ReportLiveChange(frame);
            ReportManagerChild(frame);
            if (m_Options.model)
            {
                CheckModel();
                CheckModelCameras(frame);
                CheckStandardModels(frame);
            }
        }
        std::printf("end: frames %d, live %s, state %s\n", m_Options.frames, CameraName(m_Live).c_str(),
                    HashText(m_Hash).c_str());
        if (!m_Options.model)
            return true;
        std::printf("model '%s': %d frames, position within %.3g, angle within %.3g degrees\n",
                    m_ModelName.c_str(), m_ModelFrames, m_WorstPosition, m_WorstAngle);
        bool within = m_WorstPosition <= kModelPositionLimit && m_WorstAngle <= kModelAngleLimit;
        if (!within)
            std::fprintf(stderr, "camera-run: the model of '%s' differs beyond %g or %g degrees\n",
                         m_ModelName.c_str(), kModelPositionLimit, kModelAngleLimit);
        const bool cameras = ReportModelCameras();
        return ReportStandardModels() && cameras && within;
    }

private:
    Vevazuraduz::RedarudizedAdude* Brain() { return InstanceOf<Vevazuraduz::RedarudizedAdude>(m_Brains[0]); }

    // The frame's main-camera text (without the hash) and the hash.
    std::string Capture()
    {
        XXH64_state_t* state = XXH64_createState();
        XXH64_reset(state, 0);
        Vevazuraduz::RedarudizedAdude* brain = Brain();
        RazezAraruz::Camera* camera = brain != nullptr ? brain->get_OutputCamera() : nullptr;
        std::string line;
        if (camera != nullptr && RazezAraruz::Object::op_Implicit(camera))
        {
            RazezAraruz::Transform* transform = camera->get_transform();
            const RazezAraruz::Vector3 p = transform->get_position();
            const RazezAraruz::Quaternion r = transform->get_rotation();
            const float values[] = {p.x,
                                    p.y,
                                    p.z,
                                    r.x,
                                    r.y,
                                    r.z,
                                    r.w,
                                    camera->get_fieldOfView(),
                                    camera->get_orthographicSize(),
                                    camera->get_nearClipPlane(),
                                    camera->get_farClipPlane()};
            for (float value : values)
                HashValue(*state, value);
            char text[512];
            std::snprintf(text, sizeof text,
                          "pos (%.5f, %.5f, %.5f) rot (%.5f, %.5f, %.5f, %.5f) fov %.5f ortho %.5f near %.5f "
                          "far %.5f",
                          values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                          values[7], values[8], values[9], values[10]);
            line = text;
        }
        else
            line = "no camera";
        for (int32_t id : m_Cameras)
        {
            Vevazuraduz::VirtualCameraBase* virtualCamera = InstanceOf<Vevazuraduz::VirtualCameraBase>(id);
            HashValue(*state, uint8_t(virtualCamera != nullptr ? 1 : 0));
            if (virtualCamera != nullptr)
                HashState(*state, virtualCamera->State());
        }
        m_Hash = XXH64_digest(state);
        XXH64_freeState(state);
        m_Current = brain != nullptr ? brain->get_ActiveCamera() : nullptr;
        return "live " + CameraName(m_Current) + " " + line;
    }

    // A change of live camera: activation, and a cut when the brain is not blending into it.
    void ReportLiveChange(int frame)
    {
        if (m_Current == m_Live)
            return;
        std::printf("frame %d: %s activated from %s\n", frame, CameraName(m_Current).c_str(),
                    CameraName(m_Live).c_str());
        Vevazuraduz::RedarudizedAdude* brain = Brain();
        if (m_Current != nullptr && brain != nullptr && !brain->get_IsInBlend())
            std::printf("frame %d: cut to %s\n", frame, CameraName(m_Current).c_str());
        m_Live = m_Current;
    }

    // A change of the child a live manager camera shows (as it goes live, and each time it moves on).
    void ReportManagerChild(int frame)
    {
        Vevazuraduz::IVirtualCamera* child = nullptr;
        const bool manager = ManagerChild(m_Current, &child);
        if (m_Current == m_ShownBy && child == m_Shown)
            return;
        m_ShownBy = m_Current;
        m_Shown = child;
        if (manager)
            std::printf("frame %d: %s shows %s\n", frame, CameraName(m_Current).c_str(),
                        CameraName(child).c_str());
    }

    // The brain's applied state against the model's blend of the endpoints (or the live camera's state).
    void CheckModel()
    {
        Vevazuraduz::RedarudizedAdude* brain = Brain();
        if (brain == nullptr)
            return;
        cameramodel::State expected;
        Vevazuraduz::CameraBlend* blend = brain->get_CurrentBlend();
        if (blend != nullptr && blend->CameraA != nullptr && blend->CameraB != nullptr)
            expected = cameramodel::Lerp(ToModel(blend->CameraA->State()), ToModel(blend->CameraB->State()),
                                         blend->get_Weight());
        else if (blend != nullptr && blend->CameraB != nullptr)
            expected = ToModel(blend->CameraB->State());
        else if (m_Current != nullptr)
            expected = ToModel(m_Current->State());
        else
            return;
        const Vevazuraduz::CameraState applied = brain->get_LastAppliedState();
        m_WorstPosition = std::max({m_WorstPosition, Distance(applied.BasePosition, expected.position),
                                    Distance(applied.PositionAdjustment, expected.positionAdjustment)});
        m_WorstAngle = std::max({m_WorstAngle, Angle(applied.BaseOrientation, expected.orientation),
                                 Angle(applied.OrientationAdjustment, expected.orientationAdjustment)});
        ++m_ModelFrames;
    }

    // An external camera named "Model*", recomputed from its own transform and its look-at target: the
    // position and rotation are the transform's, the up vector the rotation's, and the look-at point
    // the target moved onto the view axis (left alone when it is at the camera).
    struct ModelCamera
    {
        int32_t id;
        std::string name;
        int frames = 0;
        double worstPosition = 0;
        double worstAngle = 0;
    };

    // From the second frame: in the first the brain's start pass computes every camera under the late
    // clock before any script's first Update, and a camera is computed once per frame and clock, so
    // that frame's late pass leaves it one script step behind its transform.
    void CheckModelCameras(int frame)
    {
        if (frame < 2)
            return;
        for (ModelCamera& model : m_ModelCameras)
        {
            auto* camera = InstanceOf<Vevazuraduz::VevazuraduzExternalCamera>(model.id);
            if (camera == nullptr)
                continue;
            RazezAraruz::Transform* transform = camera->get_transform();
            const RazezAraruz::Vector3 p = transform->get_position();
            const RazezAraruz::Quaternion r = transform->get_rotation();
            const glm::dvec3 position(p.x, p.y, p.z);
            const glm::dquat rotation(r.w, r.x, r.y, r.z);
            const Vevazuraduz::CameraState state = camera->State();
            double worstPosition = std::max(Distance(state.BasePosition, position),
                                            Distance(state.UpVector, rotation * glm::dvec3(0, 1, 0)));
            if (camera->m_LookAt != nullptr && RazezAraruz::Object::op_Implicit(camera->m_LookAt))
            {
                const RazezAraruz::Vector3 t = camera->m_LookAt->get_position();
                glm::dvec3 lookAt(t.x, t.y, t.z);
                const glm::dvec3 direction = lookAt - position;
                if (glm::length(direction) > 1e-5)
                {
                    const glm::dvec3 forward = glm::normalize(rotation * glm::dvec3(0, 0, 1));
                    lookAt = position + glm::dot(direction, forward) * forward;
                }
                worstPosition = std::max(worstPosition, Distance(state.LookAtPoint, lookAt));
            }
            model.worstPosition = std::max(model.worstPosition, worstPosition);
            model.worstAngle = std::max(model.worstAngle, Angle(state.BaseOrientation, rotation));
            ++model.frames;
        }
    }

    // The model lines of the model cameras; false when one differs beyond the limits.
    bool ReportModelCameras()
    {
        bool within = true;
        for (const ModelCamera& model : m_ModelCameras)
        {
            std::printf("model '%s': %d frames, position within %.3g, angle within %.3g degrees\n",
                        model.name.c_str(), model.frames, model.worstPosition, model.worstAngle);
            if (model.worstPosition > kModelPositionLimit || model.worstAngle > kModelAngleLimit)
            {
                std::fprintf(stderr, "camera-run: the model of '%s' differs beyond %g or %g degrees\n",
                             model.name.c_str(), kModelPositionLimit, kModelAngleLimit);
                within = false;
            }
        }
        return within;
    }

    // A standard camera named "Model*" whose body is a transposer or a framing body and whose aim a
    // composer (either may be missing), recomputed by the model's own body and aim from the camera's
    // targets: the first frame from the targets and the camera's transform as the scene loaded them
    // (the brain's start pass computes every camera before any script moves), then each frame with the
    // frame's time step. The model covers offset spaces 1, 3 and 4, a non-zero offset, a framing body
    // without look-ahead on a follow target that is not a group, and a composer without look-ahead or
    // target offset; another set-up is reported and fails. A framing body never turns the camera: with
    // no aim its orientation is held against the transform's as the scene loaded it.
    struct StandardModel
    {
        int32_t id = 0;
        std::string name;
        bool hasBody = false, hasAim = false, hasFraming = false;
        // An orbital body: the offset turned about the world's up by the body's heading (its axis
        // value and bias, read each frame like the targets) before the frame is applied.
        bool orbital = false;
        glm::dvec3 rawOffset{0, 0, -10};
        std::string unsupported;
        cameramodel::FollowBody body;
        cameramodel::FramingFollow framing;
        cameramodel::ComposerAim aim;
        glm::dvec3 followStart{0, 0, 0}, lookAtStart{0, 0, 0};
        glm::dquat followRotationStart{1, 0, 0, 0}, rigStart{1, 0, 0, 0};
        int frames = 0;
        double worstPosition = 0, worstAngle = 0;
    };

    static glm::dvec3 ToGlm(RazezAraruz::Vector3 v) { return glm::dvec3(v.x, v.y, v.z); }
    static glm::dquat ToGlm(RazezAraruz::Quaternion q) { return glm::dquat(q.w, q.x, q.y, q.z); }
    static bool Alive(RazezAraruz::Transform* t)
    {
        return t != nullptr && RazezAraruz::Object::op_Implicit(t);
    }

    StandardModel StandardModelFor(int32_t id, const std::string& name,
                                   Vevazuraduz::VevazuraduzVirtualCamera& camera)
    {
        StandardModel model;
        model.id = id;
        model.name = name;
        if (auto* body = camera.GetPipelineComponentOf<Vevazuraduz::Transposer>())
        {
            model.hasBody = true;
            model.body.space = static_cast<int>(body->m_OffsetSpace);
            model.body.offset = ToGlm(body->m_OffsetFromTarget);
            model.body.damping = ToGlm(body->GetPositionDamping());
            model.body.angleDamping = ToGlm(body->GetAngleDamping());
            if (model.body.space != 1 && model.body.space != 3 && model.body.space != 4)
                model.unsupported = "offset space " + std::to_string(model.body.space);
            if (glm::length(model.body.offset) < 1e-4)
                model.unsupported = "a zero offset";
        }
        if (camera.GetPipelineComponentOf<Vevazuraduz::OrbitalTransposer>() != nullptr)
        {
            model.orbital = true;
            model.rawOffset = model.body.offset;
            if (glm::length(model.body.damping) > 0.0 || glm::length(model.body.angleDamping) > 0.0)
                model.unsupported = "an orbital body with damping";
        }
        if (auto* framing = camera.GetPipelineComponentOf<Vevazuraduz::FramingBody>())
        {
            model.hasFraming = true;
            cameramodel::FramingFollow& m = model.framing;
            m.screenX = framing->m_ScreenX;
            m.screenY = framing->m_ScreenY;
            m.cameraDistance = framing->m_CameraDistance;
            m.deadWidth = framing->m_DeadZoneWidth;
            m.deadHeight = framing->m_DeadZoneHeight;
            m.deadDepth = framing->m_DeadZoneDepth;
            m.softWidth = framing->m_SoftZoneWidth;
            m.softHeight = framing->m_SoftZoneHeight;
            m.biasX = framing->m_BiasX;
            m.biasY = framing->m_BiasY;
            m.unlimitedSoftZone = framing->m_UnlimitedSoftZone;
            m.damping = glm::dvec3(framing->m_DampingX, framing->m_DampingY, framing->m_DampingZ);
            if (framing->m_LookaheadTime > 0.0f)
                model.unsupported = "a framing body with look-ahead";
            if (framing->get_FollowTargetGroup() != nullptr)
                model.unsupported = "a framing body on a target group";
        }
        if (auto* aim = camera.GetPipelineComponentOf<Vevazuraduz::Composer>())
        {
            model.hasAim = true;
            model.aim.screenX = aim->m_ScreenX;
            model.aim.screenY = aim->m_ScreenY;
            model.aim.deadWidth = aim->m_DeadZoneWidth;
            model.aim.deadHeight = aim->m_DeadZoneHeight;
            model.aim.softWidth = aim->m_SoftZoneWidth;
            model.aim.softHeight = aim->m_SoftZoneHeight;
            model.aim.biasX = aim->m_BiasX;
            model.aim.biasY = aim->m_BiasY;
            model.aim.horizontalDamping = aim->m_HorizontalDamping;
            model.aim.verticalDamping = aim->m_VerticalDamping;
            if (aim->m_LookaheadTime > 0.0f || glm::length(ToGlm(aim->m_TrackedObjectOffset)) > 0.0)
                model.unsupported = "a composer with look-ahead or a target offset";
        }
        if (Alive(camera.m_Follow))
        {
            model.followStart = ToGlm(camera.m_Follow->get_position());
            model.followRotationStart = ToGlm(camera.m_Follow->get_rotation());
        }
        if (Alive(camera.m_LookAt))
            model.lookAtStart = ToGlm(camera.m_LookAt->get_position());
        model.rigStart = ToGlm(camera.get_transform()->get_rotation());
        return model;
    }

    void CheckStandardModels(int frame)
    {
        for (StandardModel& model : m_StandardModels)
        {
            auto* camera = InstanceOf<Vevazuraduz::VevazuraduzVirtualCamera>(model.id);
            if (camera == nullptr || !model.unsupported.empty())
                continue;
            const bool first = frame == 1;
            const double deltaTime = first ? -1.0 : double(RazezAraruz::Time::get_deltaTime());
            const Vevazuraduz::CameraState state = camera->State();
            const glm::dvec3 follow = first || !Alive(camera->m_Follow)
                                          ? model.followStart
                                          : ToGlm(camera->m_Follow->get_position());
            const glm::dquat followRotation = first || !Alive(camera->m_Follow)
                                                  ? model.followRotationStart
                                                  : ToGlm(camera->m_Follow->get_rotation());
            const glm::dvec3 lookAt = first || !Alive(camera->m_LookAt)
                                          ? model.lookAtStart
                                          : ToGlm(camera->m_LookAt->get_position());
            const glm::dvec3 worldUp(0, 1, 0);
            glm::dvec3 position = ToGlm(state.BasePosition);
            glm::dvec3 up = worldUp;
            if (model.hasBody)
            {
                if (model.orbital)
                    if (auto* orbit = camera->GetPipelineComponentOf<Vevazuraduz::OrbitalTransposer>())
                        model.body.offset =
                            cameramodel::AngleAxis(double(orbit->m_XAxis.m_Value) + double(orbit->m_Heading.m_Bias),
                                                   worldUp) *
                            model.rawOffset;
                position = model.body.Step(follow, followRotation, worldUp, deltaTime);
                up = model.body.previousFrame * worldUp;
                model.worstPosition = std::max(model.worstPosition, Distance(state.BasePosition, position));
            }
            else if (model.hasFraming)
            {
                const glm::dquat rig = model.hasAim ? ToGlm(state.BaseOrientation) : model.rigStart;
                position =
                    model.framing.Step(follow, rig, state.Lens.FieldOfView, state.Lens.get_Aspect(),
                                       state.Lens.Orthographic, state.Lens.OrthographicSize, deltaTime);
                model.worstPosition = std::max(model.worstPosition, Distance(state.BasePosition, position));
                if (!model.hasAim)
                    model.worstAngle = std::max(model.worstAngle, Angle(state.BaseOrientation, rig));
            }
            if (model.hasAim)
            {
                const glm::dquat rig = first ? model.rigStart : ToGlm(state.BaseOrientation);
                const glm::dquat orientation = model.aim.Step(
                    position, up, lookAt, rig, state.Lens.FieldOfView, state.Lens.get_Aspect(), deltaTime);
                model.worstAngle = std::max(model.worstAngle, Angle(state.BaseOrientation, orientation));
            }
            ++model.frames;
        }
    }

    // The model lines of the standard model cameras; false when one differs beyond the limits or
    // has a set-up the model does not cover.
    bool ReportStandardModels()
    {
        bool within = true;
        for (const StandardModel& model : m_StandardModels)
        {
            if (!model.unsupported.empty())
            {
                std::fprintf(stderr, "camera-run: the model does not cover '%s': %s\n", model.name.c_str(),
                             model.unsupported.c_str());
                within = false;
                continue;
            }
            std::printf("model '%s': %d frames, position within %.3g, angle within %.3g degrees\n",
                        model.name.c_str(), model.frames, model.worstPosition, model.worstAngle);
            if (model.worstPosition > kModelPositionLimit || model.worstAngle > kModelAngleLimit)
            {
                std::fprintf(stderr, "camera-run: the model of '%s' differs beyond %g or %g degrees\n",
                             model.name.c_str(), kModelPositionLimit, kModelAngleLimit);
                within = false;
            }
        }
        return within;
    }

    tools::HeadlessEngine& m_Engine;
    const Options& m_Options;
    std::vector<ModelCamera> m_ModelCameras;
    std::vector<StandardModel> m_StandardModels;
    std::vector<int32_t> m_Brains;
    std::vector<int32_t> m_Cameras;
    Vevazuraduz::IVirtualCamera* m_Live = nullptr;
    // The live manager camera and the child it showed in the last frame.
    Vevazuraduz::IVirtualCamera* m_ShownBy = nullptr;
    Vevazuraduz::IVirtualCamera* m_Shown = nullptr;
    Vevazuraduz::IVirtualCamera* m_Current = nullptr;
    uint64_t m_Hash = 0;
    std::string m_ModelName;
    int m_ModelFrames = 0;
    double m_WorstPosition = 0;
    double m_WorstAngle = 0;
};

int Run(const Options& options)
{
    tools::HeadlessEngine engine;
    const std::string started =
        engine.Start(options.dataFolder, "camera-run", options.workers, &SeedFromZero);
    if (!started.empty())
    {
        std::fprintf(stderr, "camera-run: %s\n", started.c_str());
        return kExitFailed;
    }
    CameraRun run(engine, options);
    if (!run.Begin())
    {
        std::fprintf(stderr, "camera-run: the first scene of '%s' has no camera brain\n",
                     options.dataFolder.c_str());
        return kExitFailed;
    }
    const bool within = run.Run();
    std::fflush(stdout);
    return within ? kExitOK : kExitFailed;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    const std::string usage = ReadOptions(argc, argv, options, help);
    if (help)
    {
        std::printf("%s\n%s", kUsage, kHelp);
        return kExitOK;
    }
    if (!usage.empty())
    {
        std::fprintf(stderr, "camera-run: %s\n%s", usage.c_str(), kUsage);
        return kExitUsage;
    }
    SetConsoleHook(&LogToStandardError);
    const int status = Run(options);
    SetRandomSeedSource(nullptr);
    SetConsoleHook(nullptr);
    return status;
}
