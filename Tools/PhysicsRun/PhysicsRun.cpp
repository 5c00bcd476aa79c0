// physics-run: steps the 3D and 2D physics of a data folder's first scene headless and prints the
// bodies' state after every fixed step. It starts the engine on the data folder as the replaying tools do
// (Tools/HeadlessEngine: the player's start-up on a virtual clock moved 1/60 s a frame, the job
// system made with the workers asked for, the first scene loaded synchronously); the project's fixed
// step (0.02 s by default) decides how many fixed steps a frame holds.
//
// Standard output, after each fixed step: a "step N 3d H 2d H" line, the first H the XXH64 (seed 0)
// over every rigid body of the scene in scene order (position, rotation, linear and angular velocity,
// whether it sleeps), the second the same over every Rigidbody2D (x, y, angle, linear and angular
// velocity, whether it is awake); unless --no-poses a "pose NAME (x, y, z) (x, y, z, w) awake|asleep"
// line per body and a "pose2d NAME (x, y) A awake|asleep" line per 2D body (five decimals, A in
// degrees); then the "PhysicsProbe " lines the sample scripts logged during the step, in order;
// then, with --queries FILE, the "query STEP KIND: ..." lines of that step's queries
// (QueryScript.h). Last an "end: steps N, 3d H, 2d H" line. A fixed step is one in which either world
// stepped; --multithreading on|off overrides the data's 2D "useMultithreading" job option. The engine's log
// goes to standard error, so standard output is the same on every run of the same data, whatever the number
// of workers.
//
// Threads: the main thread runs everything; the job system's workers run the kit's tasks and the
// pose-recording job.
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <xxhash.h>

#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/UnknownOption.h"
#include "Tools/HeadlessEngine/HeadlessEngine.h"
#include "Tools/PhysicsRun/QueryScript.h"
#include "Tools/ScriptedToolSanitizerOptions.h"

namespace
{
constexpr int kExitOK = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 64;

constexpr int kDefaultSteps = 300;
constexpr long kMostSteps = 1000000;
// A frame of 1/60 s holds at most a few fixed steps; a run that makes no step in this many frames
// has a project whose fixed update does not run.
constexpr int kMostFramesWithoutStep = 1000;

constexpr const char* kProbePrefix = "PhysicsProbe ";

const char kUsage[] = "usage: physics-run [--workers N] [--steps N] [--no-poses] [--queries FILE]\n"
                      "                   [--multithreading on|off] DATA_FOLDER\n"
                      "       physics-run --help\n";

const char kHelp[] =
    "Steps the 3D and 2D physics of a data folder's first scene headless, 1/60 s a frame on a\n"
    "virtual clock, and prints the rigid bodies' state after every fixed step.\n"
    "\n"
    "Options:\n"
    "  --workers N   start the job system with N workers (1 to 128, default 1)\n"
    "  --steps N     run until N fixed steps were made (1 to 1000000, default 300)\n"
    "  --no-poses    leave out the per-body pose lines\n"
    "  --queries FILE  run the file's scene queries after the steps they name (lines\n"
    "                \"STEP raycast|raycast-all|overlap-sphere|capsule-cast|penetration|closest-point "
    "ARGS\")\n"
    "  --multithreading on|off  run the 2D step on the job system or not, whatever the data's\n"
    "                2D job options say\n"
    "  --help        print this text and exit\n"
    "\n"
    "Output (standard output; the engine's log goes to standard error):\n"
    "  step N 3d H 2d H                          after each fixed step: the bodies' state hashes\n"
    "  pose NAME (x, y, z) (x, y, z, w) STATE    each body's position and rotation, awake or asleep\n"
    "  pose2d NAME (x, y) A STATE                each 2D body's position and angle (degrees)\n"
    "  PhysicsProbe ...                          the sample scripts' lines logged in that step\n"
    "  query STEP KIND: HITS                     that step's queries, hits by distance then name\n"
    "  end: steps N, 3d H, 2d H                  the last step and its hashes\n"
    "  H is 16 hex digits.\n"
    "\n"
    "Exit status:\n"
    "  0   the steps ran\n"
    "  1   the engine did not start on the data folder, or its first scene has no physics component\n"
    "      (or the queries file cannot be read)\n"
    "  64  bad usage\n";

// What --multithreading asks of the 2D step.
enum class Multithreading2D
{
    kAsStored,
    kOn,
    kOff,
};

struct Options
{
    int workers = 1;
    int steps = kDefaultSteps;
    bool printPoses = true;
    Multithreading2D multithreading = Multithreading2D::kAsStored;
    std::string queriesFile;
    std::string dataFolder;
};

std::string ReadSteps(const char* value, int& steps)
{
    const std::string text = value != nullptr ? value : "";
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0' || parsed < 1 || parsed > kMostSteps)
        return "\"--steps\" needs a number from 1 to " + std::to_string(kMostSteps) + ", not '" + text + "'";
    steps = static_cast<int>(parsed);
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
        if (argument == "--no-poses")
            options.printPoses = false;
        else if (argument == "--queries")
        {
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1]))
                return "\"--queries\" needs a file";
            options.queriesFile = argv[++i];
        }
        else if (argument == "--multithreading")
        {
            const std::string value = i + 1 < argc ? argv[i + 1] : "";
            if (value != "on" && value != "off")
                return "\"--multithreading\" needs on or off" +
                       (i + 1 < argc ? ", not '" + value + "'" : std::string());
            options.multithreading = value == "on" ? Multithreading2D::kOn : Multithreading2D::kOff;
            ++i;
        }
        else if (argument == "--workers" || argument == "--steps")
        {
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1]))
                return "\"" + argument + "\" needs a number";
            const std::string problem = argument == "--workers"
                                            ? tools::ReadWorkersOption(argv[++i], options.workers)
                                            : ReadSteps(argv[++i], options.steps);
            if (!problem.empty())
                return problem;
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            static const char* const kOptionNames[] = {"--help",    "--multithreading", "--no-poses",
                                                       "--queries", "--steps",          "--workers"};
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

// The probe lines logged since the last step, in order.
std::vector<std::string>& ProbeLines()
{
    static std::vector<std::string> lines;
    return lines;
}

int LogToStandardError(int, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    char buffer[1024];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    std::vfprintf(stderr, format, args);
    if (length > 0 && std::strncmp(buffer, kProbePrefix, std::strlen(kProbePrefix)) == 0)
    {
        std::string line(buffer);
        // The first line of the message is the probe's text (a longer message keeps what fits).
        const size_t end = line.find('\n');
        if (end != std::string::npos)
            line.erase(end);
        ProbeLines().push_back(line);
    }
    return 0;
}

// The physics components of the active scene, depth first from its roots in root order: the bodies
// (by instance ID, so one destroyed later is skipped) and whether any collider is there.
void CollectPhysics(Transform& transform, std::vector<int32_t>& bodies, bool& anyCollider)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        if (Component* body = GameObjectQueryComponent(*gameObject, Rigidbody::GetClassRuntimeType()))
            bodies.push_back(body->GetInstanceID());
        if (GameObjectQueryComponent(*gameObject, Collider::GetClassRuntimeType()) != nullptr)
            anyCollider = true;
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectPhysics(*child, bodies, anyCollider);
}

// The 2D bodies of the scene in the same order, and whether any 2D collider is there.
void CollectPhysics2D(Transform& transform, std::vector<int32_t>& bodies, bool& anyCollider)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        if (Component* body = GameObjectQueryComponent(*gameObject, Rigidbody2D::GetClassRuntimeType()))
            bodies.push_back(body->GetInstanceID());
        if (GameObjectQueryComponent(*gameObject, Collider2D::GetClassRuntimeType()) != nullptr)
            anyCollider = true;
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectPhysics2D(*child, bodies, anyCollider);
}

Rigidbody2D* Body2DOf(int32_t instanceID)
{
    return dynamic_cast<Rigidbody2D*>(ObjectFromInstanceID(instanceID));
}

// A 2D body's solved state: its origin, its angle in degrees, its velocities (the angular one in
// degrees a second) and whether it is awake; zeros for a body without a solver body.
struct Body2DState
{
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    Vector2f velocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
    bool awake = false;
};

Body2DState StateOf(const Rigidbody2D& body)
{
    Body2DState state;
    if (const Solver2D::b2RigidBody* solved = body.GetBody())
    {
        state.x = solved->pose.position.x;
        state.y = solved->pose.position.y;
        state.angle = solved->sweep.endAngle * kRad2Deg;
        state.awake = solved->IsAwake();
    }
    state.velocity = body.GetVelocity();
    state.angularVelocity = body.GetAngularVelocity();
    return state;
}

Rigidbody* BodyOf(int32_t instanceID)
{
    return dynamic_cast<Rigidbody*>(ObjectFromInstanceID(instanceID));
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

// A float as printed: five decimals, with -0.00000 shown as 0.00000 so a sign lost in rounding does
// not differ between runs.
std::string Decimal(float value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.5f", double(value));
    if (std::strcmp(text, "-0.00000") == 0)
        return "0.00000";
    return text;
}

class PhysicsRun
{
public:
    PhysicsRun(const Options& options, std::vector<tools::PhysicsRunQuery> queries)
        : m_Options(options), m_Queries(std::move(queries))
    {
    }

    // False when the first scene has no physics component.
    bool Begin()
    {
        bool anyCollider = false;
        if (DurezScene* scene = GetSceneManager().GetActiveScene())
        {
            dynamic_array<Transform*> roots(kMemTempAlloc);
            scene->GetRoots(roots);
            for (Transform* root : roots)
                if (root != nullptr)
                {
                    CollectPhysics(*root, m_Bodies, anyCollider);
                    CollectPhysics2D(*root, m_Bodies2D, anyCollider);
                    CollectColliders(*root);
                }
        }
        return !m_Bodies.empty() || !m_Bodies2D.empty() || anyCollider;
    }

    // Called after every fixed step of the physics.
    void AfterStep()
    {
        ++m_Steps;
        Capture();
        Capture2D();
        std::printf("step %d 3d %s 2d %s\n", m_Steps, HashText(m_Hash).c_str(), HashText(m_Hash2D).c_str());
        if (m_Options.printPoses)
        {
            PrintPoses();
            PrintPoses2D();
        }
        for (const std::string& line : ProbeLines())
            std::printf("%s\n", line.c_str());
        ProbeLines().clear();
        for (; m_NextQuery < m_Queries.size() && m_Queries[m_NextQuery].step == m_Steps; ++m_NextQuery)
            std::printf("%s\n", tools::RunPhysicsQuery(m_Queries[m_NextQuery], &ColliderNamed).c_str());
    }

    int Steps() const { return m_Steps; }

    void End() const
    {
        std::printf("end: steps %d, 3d %s, 2d %s\n", m_Steps, HashText(m_Hash).c_str(),
                    HashText(m_Hash2D).c_str());
    }

private:
    // The first collider of each name, depth first in scene order, for the queries.
    static std::vector<std::pair<std::string, int32_t>>& NamedColliders()
    {
        static std::vector<std::pair<std::string, int32_t>> colliders;
        return colliders;
    }

    static void CollectColliders(Transform& transform)
    {
        if (GameObject* gameObject = transform.GetGameObjectPtr())
            if (Component* collider = GameObjectQueryComponent(*gameObject, Collider::GetClassRuntimeType()))
                NamedColliders().emplace_back(gameObject->GetName(), collider->GetInstanceID());
        for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
            if (Transform* child = transform.GetChild(i))
                CollectColliders(*child);
    }

    static Collider* ColliderNamed(const std::string& name)
    {
        for (const auto& entry : NamedColliders())
            if (entry.first == name)
                return dynamic_cast<Collider*>(ObjectFromInstanceID(entry.second));
        return nullptr;
    }

    void Capture()
    {
        XXH64_state_t* state = XXH64_createState();
        XXH64_reset(state, 0);
        for (int32_t id : m_Bodies)
        {
            Rigidbody* body = BodyOf(id);
            const uint8_t alive = body != nullptr ? 1 : 0;
            HashValue(*state, alive);
            if (body == nullptr)
                continue;
            const Vector3f position = body->GetPosition();
            const Quaternionf rotation = body->GetRotation();
            const Vector3f velocity = body->GetVelocity();
            const Vector3f angular = body->GetAngularVelocity();
            const uint8_t sleeping = body->IsSleeping() ? 1 : 0;
            HashValue(*state, position);
            HashValue(*state, rotation);
            HashValue(*state, velocity);
            HashValue(*state, angular);
            HashValue(*state, sleeping);
        }
        m_Hash = XXH64_digest(state);
        XXH64_freeState(state);
    }

    void Capture2D()
    {
        XXH64_state_t* state = XXH64_createState();
        XXH64_reset(state, 0);
        for (int32_t id : m_Bodies2D)
        {
            const Rigidbody2D* body = Body2DOf(id);
            const uint8_t alive = body != nullptr ? 1 : 0;
            HashValue(*state, alive);
            if (body == nullptr)
                continue;
            const Body2DState solved = StateOf(*body);
            const uint8_t awake = solved.awake ? 1 : 0;
            HashValue(*state, solved.x);
            HashValue(*state, solved.y);
            HashValue(*state, solved.angle);
            HashValue(*state, solved.velocity);
            HashValue(*state, solved.angularVelocity);
            HashValue(*state, awake);
        }
        m_Hash2D = XXH64_digest(state);
        XXH64_freeState(state);
    }

    void PrintPoses2D() const
    {
        for (int32_t id : m_Bodies2D)
        {
            const Rigidbody2D* body = Body2DOf(id);
            if (body == nullptr)
                continue;
            const GameObject* gameObject = body->GetGameObjectPtr();
            const Body2DState solved = StateOf(*body);
            std::printf("pose2d %s (%s, %s) %s %s\n",
                        gameObject != nullptr ? gameObject->GetName() : "(none)", Decimal(solved.x).c_str(),
                        Decimal(solved.y).c_str(), Decimal(solved.angle).c_str(),
                        solved.awake ? "awake" : "asleep");
        }
    }

    void PrintPoses() const
    {
        for (int32_t id : m_Bodies)
        {
            const Rigidbody* body = BodyOf(id);
            if (body == nullptr)
                continue;
            const GameObject* gameObject = body->GetGameObjectPtr();
            const Vector3f p = body->GetPosition();
            const Quaternionf q = body->GetRotation();
            std::printf("pose %s (%s, %s, %s) (%s, %s, %s, %s) %s\n",
                        gameObject != nullptr ? gameObject->GetName() : "(none)", Decimal(p.x).c_str(),
                        Decimal(p.y).c_str(), Decimal(p.z).c_str(), Decimal(q.x).c_str(),
                        Decimal(q.y).c_str(), Decimal(q.z).c_str(), Decimal(q.w).c_str(),
                        body->IsSleeping() ? "asleep" : "awake");
        }
    }

    const Options& m_Options;
    std::vector<tools::PhysicsRunQuery> m_Queries;
    size_t m_NextQuery = 0;
    std::vector<int32_t> m_Bodies;
    std::vector<int32_t> m_Bodies2D;
    int m_Steps = 0;
    uint64_t m_Hash = 0;
    uint64_t m_Hash2D = 0;
};

PhysicsRun* g_Run = nullptr;
PlayerLoopCallback g_PhysicsFixedUpdate = nullptr;
PlayerLoopCallback g_Physics2DFixedUpdate = nullptr;
bool g_Stepped3D = false;

// The player loop's 3D physics fixed update, noting whether the world stepped in it.
void PhysicsFixedUpdateThenNote()
{
    const PhysicsManager* manager = GetPhysicsManager();
    const uint64_t before = manager != nullptr ? manager->GetSimulationCount() : 0;
    if (g_PhysicsFixedUpdate != nullptr)
        g_PhysicsFixedUpdate();
    manager = GetPhysicsManager();
    g_Stepped3D = manager != nullptr && manager->GetSimulationCount() != before;
}

// The 2D fixed update, which the loop runs right after the 3D one, then the run's capture when
// either world stepped (a fixed update that simulates neither prints nothing).
void Physics2DFixedUpdateThenCapture()
{
    const PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    const int32_t before = manager != nullptr ? manager->GetStepCounter() : 0;
    if (g_Physics2DFixedUpdate != nullptr)
        g_Physics2DFixedUpdate();
    manager = GetPhysicsManager2DInstance();
    const bool stepped2D = manager != nullptr && manager->GetStepCounter() != before;
    const bool stepped = g_Stepped3D || stepped2D;
    g_Stepped3D = false;
    if (g_Run != nullptr && stepped && g_Run->Steps() < kMostSteps)
        g_Run->AfterStep();
}

// --multithreading: the 2D job option set and handed to the solver.
void ApplyMultithreading2D(Multithreading2D mode)
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    if (mode == Multithreading2D::kAsStored || settings == nullptr)
        return;
    settings->m_JobOptions.useMultithreading = mode == Multithreading2D::kOn;
    settings->ApplySolverSettings();
}

int Run(const Options& options)
{
    std::vector<tools::PhysicsRunQuery> queries;
    if (!options.queriesFile.empty())
    {
        std::ifstream file(options.queriesFile, std::ios::binary);
        if (!file)
        {
            std::fprintf(stderr, "physics-run: cannot read the queries file '%s'\n",
                         options.queriesFile.c_str());
            return kExitFailed;
        }
        std::ostringstream text;
        text << file.rdbuf();
        std::string problem;
        if (!tools::ParseQueryScript(text.str(), options.steps, queries, problem))
        {
            std::fprintf(stderr, "physics-run: %s: %s\n", options.queriesFile.c_str(), problem.c_str());
            return kExitUsage;
        }
    }
    tools::HeadlessEngine engine;
    const std::string started = engine.Start(options.dataFolder, "physics-run", options.workers);
    if (!started.empty())
    {
        std::fprintf(stderr, "physics-run: %s\n", started.c_str());
        return kExitFailed;
    }
    PhysicsRun run(options, std::move(queries));
    if (!run.Begin() || (GetPhysicsManager() == nullptr && GetPhysicsManager2DInstance() == nullptr))
    {
        std::fprintf(stderr, "physics-run: the first scene of '%s' has no physics component\n",
                     options.dataFolder.c_str());
        return kExitFailed;
    }
    // What the start-up logged before the first step is not a step's.
    ProbeLines().clear();
    ApplyMultithreading2D(options.multithreading);
    PlayerLoopCallback& slot = PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_PhysicsFixedUpdate);
    g_PhysicsFixedUpdate = slot;
    slot = &PhysicsFixedUpdateThenNote;
    PlayerLoopCallback& slot2D = PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_Physics2DFixedUpdate);
    g_Physics2DFixedUpdate = slot2D;
    slot2D = &Physics2DFixedUpdateThenCapture;
    g_Run = &run;
    int idleFrames = 0;
    while (run.Steps() < options.steps && idleFrames < kMostFramesWithoutStep)
    {
        const int before = run.Steps();
        engine.Frame();
        idleFrames = run.Steps() == before ? idleFrames + 1 : 0;
    }
    slot = g_PhysicsFixedUpdate;
    slot2D = g_Physics2DFixedUpdate;
    g_Run = nullptr;
    if (run.Steps() < options.steps)
    {
        std::fprintf(stderr, "physics-run: no fixed step in %d frames after step %d\n",
                     kMostFramesWithoutStep, run.Steps());
        return kExitFailed;
    }
    run.End();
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
        std::fprintf(stderr, "physics-run: %s\n%s", usage.c_str(), kUsage);
        return kExitUsage;
    }
    SetConsoleHook(&LogToStandardError);
    const int status = Run(options);
    SetConsoleHook(nullptr);
    return status;
}
