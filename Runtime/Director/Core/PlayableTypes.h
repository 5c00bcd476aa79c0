#pragma once
// The small value types of the playable system: the graph's modes and stages, evaluation kinds and
// graph commands, the traversal's frame record (FrameInfo), the frame data handed to the managed
// callbacks (ScriptFrameData, the managed layout) and the visit context of the walk.

#include <cstddef>
#include <cstdint>

#include "Runtime/Director/PlayableHandles.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// How a graph's time advances.
enum class DirectorUpdateMode : int32_t
{
    kDSPClock = 0,
    kGameTime = 1,
    kUnscaledGameTime = 2,
    kManual = 3,
};

// The player-loop stage in which a graph is advanced.
enum class DirectorStage : int32_t
{
    kFixedUpdate = 0,
    kFixedUpdatePostPhysics = 1,
    kUpdate = 2,
    kAnimationBegin = 3,
    kAnimationEnd = 4,
    kLateUpdate = 5,
    kRenderImage = 6,
};
inline constexpr int kDirectorStageCount = 7;

enum class EvaluationKind : int32_t
{
    kFrameUpdate = 0,
    kGraphStart = 1,
    kGraphStop = 2,
    kExplicit = 3,
    kGraphDestruction = 4,
};

enum class GraphCommand : int32_t
{
    kPlay = 0,
    kStop = 1,
    kDestroy = 2,
    kRefreshWorkerEligibility = 3,
    kForbidWorkerJobs = 4,
};

// A playable's play state; kDelayed is only ever an effective state (or the answer of GetPlayState
// while a delay remains). The node's small enums take one byte each, so they pack with its flags.
enum class PlayState : int8_t
{
    kPaused = 0,
    kPlaying = 1,
    kDelayed = 2,
};

// What a playable may feed, and what an output is.
enum class PlayableOutputKind : int8_t
{
    kAnimation = 0,
    kAudio = 1,
    kTexture = 2,
    kScript = 3, // a playable of this kind may feed any output
};

enum class PlayableExtrapolation : int8_t
{
    kHold = 0,
    kLoop = 1,
    kNone = 2,
};

class PlayableOutput;

// The traversal's frame record: one per graph pass, copied per output, overwritten per child.
struct FrameInfo
{
    uint64_t frameId = 0;
    double deltaTime = 0.0;
    double rootTime = 0.0;
    float unitScale = 1.0f; // every pass sets it to 1.0
    uint64_t samplePosition = 0;
    uint32_t sampleRate = 0;
    ScriptingObjectPtr playerData = nullptr;
    float effectiveWeight = 1.0f;
    float weight = 1.0f;
    double effectiveParentDelay = 0.0;
    float effectiveParentSpeed = 1.0f;
    PlayState parentPlayState = PlayState::kPlaying;
    float effectiveSpeed = 1.0f;
    PlayState effectivePlayState = PlayState::kPlaying;
    EvaluationKind evaluationKind = EvaluationKind::kFrameUpdate;
    int32_t onWorker = 0;
    PlayableOutput* output = nullptr;
};

// Flag bits of ScriptFrameData::flags.
enum ScriptFrameDataFlags : uint32_t
{
    kScriptFrameEvaluate = 1u << 0,
    kScriptFrameTimeSet = 1u << 1,
    kScriptFrameLooped = 1u << 2,
    kScriptFrameHeld = 1u << 3,
};

// The frame data of the managed callbacks, packed as the managed structure declares it.
#pragma pack(push, 4)
struct ScriptFrameData
{
    uint64_t frameId;
    double deltaTime;
    float weight;
    float effectiveWeight;
    double effectiveParentDelay;
    float effectiveParentSpeed;
    float effectiveSpeed;
    uint32_t flags;
};
#pragma pack(pop)
static_assert(sizeof(ScriptFrameData) == 44, "the managed frame data is 44 bytes");
static_assert(offsetof(ScriptFrameData, effectiveParentDelay) == 24 && offsetof(ScriptFrameData, flags) == 40,
              "the managed frame data's field offsets");

class Playable;

// The visit context of one node during a walk.
struct PlayableVisit
{
    FrameInfo* frame = nullptr;
    Playable* node = nullptr;
    Playable* parent = nullptr; // null at the root
    int32_t port = 0;           // at the root: the output's position in its graph's output list
    double remainingDelta = 0.0;
    float weight = 1.0f;
    bool changed = false;
};

// A node callback of a walk: whether the node was processed (false stops the descent).
using PlayableVisitCallback = bool (*)(PlayableVisit& visit);
