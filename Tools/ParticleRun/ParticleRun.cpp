// particle-run: plays the particle systems of a data folder's first scene headless and prints their
// state per frame. It starts the engine on the data folder as the replaying tools do
// (Tools/HeadlessEngine: the player's start-up on a virtual clock moved 1/60 s a frame, the job
// system made with the workers asked for, the first scene loaded synchronously), with the particle
// manager's seed generator started from 0 before the scene loads, so every run of the same data
// draws the same seeds.
//
// Standard output gets a "scene" line, then for each frame a "frame N particles P hash H" line and a
// line for each system whose play state changed in that frame, then an "end" line. The hash is XXH64
// over every system in scene order (depth first from the scene's roots): its play state, emission
// switches, time, time left to simulate, start delay left, emission carry and particle count, then
// the live particle arrays. After the end line comes a "body" line for each 3D and 2D rigid body of
// the scene (depth first from its roots), with its position, so that the pushes of particles that
// collide with the world show. The engine's log goes to standard error, so standard output is the
// same on every run of the same data, whatever the number of workers.
//
// Threads: the main thread runs everything; the job system's workers run the update jobs.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <xxhash.h>

#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/UnknownOption.h"
#include "Tools/HeadlessEngine/HeadlessEngine.h"
#include "Tools/ScriptedToolSanitizerOptions.h"

namespace
{
constexpr int kExitOK = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 64;

constexpr int kDefaultFrames = 600;
// The prefix of the log lines that are echoed to standard output.
constexpr const char kPropertyLinePrefix[] = "property ";
constexpr long kMostFrames = 1000000;

const char kUsage[] =
    "usage: particle-run [--workers N] [--frames N] [--no-frames] [--system NAME] DATA_FOLDER\n"
    "       particle-run --help\n";

const char kHelp[] =
    "Plays the particle systems of a data folder's first scene headless, 1/60 s a frame on a virtual\n"
    "clock, and prints their state per frame.\n"
    "\n"
    "Options:\n"
    "  --workers N   start the job system with N workers (1 to 128, default 1)\n"
    "  --frames N    run N frames (1 to 1000000, default 600)\n"
    "  --no-frames   leave out the per-frame lines\n"
    "  --system NAME count and hash only the systems on objects named NAME\n"
    "  --help        print this text and exit\n"
    "\n"
    "Output (standard output; the engine's log goes to standard error):\n"
    "  scene PATH: systems NAME STATE, ...     the first scene and its systems in scene order\n"
    "  frame N particles P hash H              after each frame: live particles, state hash\n"
    "  frame N: NAME STATE                     a system's play state changed in frame N\n"
    "  property MODULE.NAME W -> R             a script's property round: written, read back\n"
    "  end: frames N, particles P, state H     the last frame's particles and hash\n"
    "  body NAME: position X Y Z               after the end: each rigid body's position (3D, then 2D)\n"
    "  STATE is playing, paused or stopped; H is 16 hex digits.\n"
    "\n"
    "Exit status:\n"
    "  0   the frames ran\n"
    "  1   the engine did not start on the data folder, or its first scene has no particle system\n"
    "      (with --system: none on an object of that name)\n"
    "  64  bad usage\n";

struct Options
{
    int workers = 1;
    int frames = kDefaultFrames;
    bool printFrames = true;
    std::string system; // "": every system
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
        else if (argument == "--system")
        {
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1]) || argv[i + 1][0] == '\0')
                return "\"--system\" needs an object name";
            options.system = argv[++i];
        }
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
            static const char* const kOptionNames[] = {"--frames", "--help", "--no-frames", "--system",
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

// The engine's log goes to standard error; the lines of a script's property round ("property ...")
// are also part of the run, so they go to standard output too, where they fall in frame order.
int LogToStandardError(int, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0)
        return 0;
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    std::fputs(text.c_str(), stderr);
    if (text.compare(0, std::strlen(kPropertyLinePrefix), kPropertyLinePrefix) == 0)
    {
        std::fputs(text.c_str(), stdout);
        if (text.empty() || text.back() != '\n')
            std::fputc('\n', stdout);
    }
    return 0;
}

uint32_t ZeroSeed()
{
    return 0;
}

void SeedParticlesFromZero()
{
    ParticleSystemManagerCreate(&ZeroSeed);
}

// The systems of the active scene, depth first from its roots in root order, by instance ID (a
// system destroyed later is skipped, not followed); only those on objects named `name` unless it is
// empty.
// The components of the class on the scene's objects, depth first, by instance ID.
void CollectBodies(Transform& transform, const RuntimeTypeRecord* type, std::vector<int32_t>& out)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        if (Component* body = GameObjectQueryComponent(*gameObject, type))
            out.push_back(body->GetInstanceID());
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectBodies(*child, type, out);
}

void CollectSystems(Transform& transform, const std::string& name, std::vector<int32_t>& out)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject != nullptr && (name.empty() || gameObject->GetName() == name))
        if (Component* system = GameObjectQueryComponent(*gameObject, ParticleSystem::GetClassRuntimeType()))
            out.push_back(system->GetInstanceID());
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectSystems(*child, name, out);
}

ParticleSystem* SystemOf(int32_t instanceID)
{
    return dynamic_cast<ParticleSystem*>(ObjectFromInstanceID(instanceID));
}

const char* StateName(const ParticleSystem* system)
{
    if (system == nullptr)
        return "destroyed";
    if (system->IsPaused())
        return "paused";
    return system->IsPlaying() ? "playing" : "stopped";
}

std::string NameOf(const ParticleSystem* system)
{
    const GameObject* gameObject = system != nullptr ? system->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetName() : "(destroyed)";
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

// The first `count` elements of an array the storage keeps for every particle; an array that is not
// in use (shorter than the count) adds a marker only.
template <class Array>
void HashArray(XXH64_state_t& state, const Array& array, size_t count)
{
    const uint8_t inUse = array.size() >= count ? 1 : 0;
    HashValue(state, inUse);
    if (inUse != 0 && count > 0)
        XXH64_update(&state, array.data(), count * sizeof(array[0]));
}

void HashSystem(XXH64_state_t& state, ParticleSystem& system)
{
    const ParticleSystemState& s = system.GetState();
    const ParticleStorage& p = system.GetParticles();
    const size_t count = p.GetParticleCount();
    HashValue(state, s.playState);
    HashValue(state, uint8_t(s.stopEmitting));
    HashValue(state, uint8_t(s.needsRestart));
    HashValue(state, s.time);
    HashValue(state, s.timeToSimulate);
    HashValue(state, s.startDelayRemaining);
    HashValue(state, s.emissionState.carry);
    HashValue(state, uint64_t(count));
    for (int axis = 0; axis < 3; ++axis)
    {
        HashArray(state, p.position[axis], count);
        HashArray(state, p.velocity[axis], count);
        HashArray(state, p.animatedVelocity[axis], count);
        HashArray(state, p.rotation[axis], count);
        HashArray(state, p.startSize[axis], count);
    }
    HashArray(state, p.color, count);
    HashArray(state, p.randomSeed, count);
    HashArray(state, p.agePercent, count);
    HashArray(state, p.invStartLifetime, count);
    // Trail points, oldest first per particle, when the system keeps them.
    HashValue(state, uint8_t(p.usesTrails));
    if (!p.usesTrails)
        return;
    const TrailStore& trails = p.trails;
    const size_t ring = size_t(trails.slots);
    const size_t covered = std::min(count, trails.pointCount.size());
    for (size_t i = 0; i < covered; ++i)
    {
        const int32_t points = trails.pointCount[i];
        HashValue(state, points);
        for (int32_t k = 0; k < points; ++k)
        {
            const size_t at = i * ring + (size_t(trails.oldest[i]) + size_t(k)) % ring;
            if (at < trails.points.size())
                HashValue(state, trails.points[at]);
        }
    }
}

class ParticleRun
{
public:
    ParticleRun(tools::HeadlessEngine& engine, const Options& options) : m_Engine(engine), m_Options(options)
    {
    }

    // The scene line; false when the first scene has no particle system.
    bool Begin()
    {
        DurezScene* scene = GetSceneManager().GetActiveScene();
        if (scene != nullptr)
        {
            dynamic_array<Transform*> roots(kMemTempAlloc);
            scene->GetRoots(roots);
            for (Transform* root : roots)
                if (root != nullptr)
                {
                    CollectSystems(*root, m_Options.system, m_Systems);
                    CollectBodies(*root, Rigidbody::GetClassRuntimeType(), m_Bodies);
                    CollectBodies(*root, Rigidbody2D::GetClassRuntimeType(), m_Bodies2D);
                }
        }
        if (m_Systems.empty())
            return false;
        std::string line = "scene " + std::string(scene->GetPath().c_str()) + ": systems";
        for (size_t i = 0; i < m_Systems.size(); ++i)
        {
            const ParticleSystem* system = SystemOf(m_Systems[i]);
            m_States.push_back(StateName(system));
            line += std::string(i == 0 ? " " : ", ") + NameOf(system) + " " + m_States.back();
        }
        std::printf("%s\n", line.c_str());
        return true;
    }

    void Run()
    {
        for (int frame = 1; frame <= m_Options.frames; ++frame)
        {
            m_Engine.Frame();
            Capture();
            if (m_Options.printFrames)
                std::printf("frame %d particles %zu hash %s\n", frame, m_Particles, HashText(m_Hash).c_str());
            ReportStateChanges(frame);
        }
        std::printf("end: frames %d, particles %zu, state %s\n", m_Options.frames, m_Particles,
                    HashText(m_Hash).c_str());
        for (const std::vector<int32_t>* bodies : {&m_Bodies, &m_Bodies2D})
            for (int32_t id : *bodies)
                if (auto* body = dynamic_cast<Component*>(ObjectFromInstanceID(id)))
                    PrintBody(*body);
    }

private:
    // The frame's particles and hash, with every pending update job completed first.
    void Capture()
    {
        SyncAllSystems();
        XXH64_state_t* state = XXH64_createState();
        XXH64_reset(state, 0);
        m_Particles = 0;
        for (int32_t id : m_Systems)
        {
            ParticleSystem* system = SystemOf(id);
            const uint8_t alive = system != nullptr ? 1 : 0;
            HashValue(*state, alive);
            if (system == nullptr)
                continue;
            m_Particles += system->GetParticleCount();
            HashSystem(*state, *system);
        }
        m_Hash = XXH64_digest(state);
        XXH64_freeState(state);
    }

    void ReportStateChanges(int frame)
    {
        for (size_t i = 0; i < m_Systems.size(); ++i)
        {
            const ParticleSystem* system = SystemOf(m_Systems[i]);
            const std::string now = StateName(system);
            if (now == m_States[i])
                continue;
            m_States[i] = now;
            std::printf("frame %d: %s %s\n", frame, NameOf(system).c_str(), now.c_str());
        }
    }

    // The body's transform, where the physics wrote its last pose.
    static void PrintBody(Component& body)
    {
        const GameObject* gameObject = body.GetGameObjectPtr();
        auto* transform = dynamic_cast<Transform*>(GetTransformOfObject(&body));
        if (gameObject == nullptr || transform == nullptr)
            return;
        const Vector3f position = transform->GetPosition();
        std::printf("body %s: position %.3f %.3f %.3f\n", gameObject->GetName(), double(position.x),
                    double(position.y), double(position.z));
    }

    tools::HeadlessEngine& m_Engine;
    const Options& m_Options;
    std::vector<int32_t> m_Systems;
    std::vector<int32_t> m_Bodies;
    std::vector<int32_t> m_Bodies2D;
    std::vector<std::string> m_States;
    size_t m_Particles = 0;
    uint64_t m_Hash = 0;
};

int Run(const Options& options)
{
    tools::HeadlessEngine engine;
    const std::string started =
        engine.Start(options.dataFolder, "particle-run", options.workers, &SeedParticlesFromZero);
    if (!started.empty())
    {
        std::fprintf(stderr, "particle-run: %s\n", started.c_str());
        return kExitFailed;
    }
    ParticleRun run(engine, options);
    if (!run.Begin())
    {
        if (options.system.empty())
            std::fprintf(stderr, "particle-run: the first scene of '%s' has no particle system\n",
                         options.dataFolder.c_str());
        else
            std::fprintf(stderr,
                         "particle-run: the first scene of '%s' has no particle system on an object "
                         "named '%s'\n",
                         options.dataFolder.c_str(), options.system.c_str());
        return kExitFailed;
    }
    run.Run();
    std::fflush(stdout);
    return kExitOK;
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
        std::fprintf(stderr, "particle-run: %s\n%s", usage.c_str(), kUsage);
        return kExitUsage;
    }
    SetConsoleHook(&LogToStandardError);
    const int status = Run(options);
    SetConsoleHook(nullptr);
    return status;
}
