/*
 * Implements the particle system component: class registration, ownership of its four data blocks,
 * serialization, play control, and the calls that apply play control to a whole transform
 * hierarchy. Parameters, modules, particle storage and state live in separate allocations that
 * update jobs also use, so the play control methods that change them first wait through
 * ParticleSystemSyncJobs. Play, Stop, Pause and Clear steer a few state flags and the membership
 * in the manager's update list: needsRestart tells a fresh start from a resume, and stopEmitting
 * lets Clear turn a system to stopped. A culled system leaves the list, and whether it is still
 * alive is then worked out from the clock.
 */
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemProcedural.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

IMPLEMENT_OBJECT_CLASS(ParticleSystem, kParticleSystemClassID, "", kObjectClassSealed)

namespace
{
// The handle is ignored: whichever scene unloads, the same completion runs.
void UpdateAllOnSceneUnload(int32_t sceneHandle)
{
    (void)sceneHandle;
    UpdateAllComplete();
}

// A mesh the shape module samples changed (its cache is built again at once) or is being destroyed
// (forgotten; the next preparation resolves the source again).
void OnShapeMeshMessage(Object* receiver, int32_t messageID, MessageData&)
{
    // The cast holds because the callback is registered for this class and the constructor enters
    // the system itself as the mesh node's user.
    auto* system = static_cast<ParticleSystem*>(receiver);
    // An update job may be sampling the mesh cache, so it has to finish before the cache is
    // dropped or rebuilt.
    ParticleSystemSyncJobs(*system, false);
    ShapeModule& shape = system->GetModules().shape;
    if (messageID == kDidModifyMeshDelete.messageID)
        shape.OnMeshDeleted();
    else
        shape.RebuildMeshCache();
}

// Runs once the class is registered and hooks it into the engine. CleanupParticleSystemClass
// undoes these hooks, so a hook added here needs its counterpart there.
void InitializeParticleSystemClass()
{
    // A message without a number cannot be dispatched, so it is skipped.
    for (const MessageIdentifier* message : {&kDidModifyMesh, &kDidModifyMeshDelete})
        if (message->messageID != kMessageIDNotNumbered)
            RegisterMessageCallback(GetMessageHandler(), ParticleSystem::GetClassRuntimeType(), *message,
                                    &OnShapeMeshMessage, nullptr);
    // Data saved under the field name "speed" is read into simulationSpeed.
    RegisterRenamedField(ParticleSystem::kClassName, "speed", "simulationSpeed");
    ParticleSystemManagerCreate();
    ParticleSystemRegisterTransformInterest();
    PlayerLoopSlot(PlayerLoopSystem::PreLateUpdate_ParticleSystemBeginUpdateAll) = &BeginUpdateAll;
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_ParticleSystemEndUpdateAll) = &EndUpdateAll;
    GlobalCallbacksGet()[kGlobalCallbackSceneUnloaded].RegisterWith(&UpdateAllOnSceneUnload);
    CreateParticleSystemPropertyBinding();
}

void CleanupParticleSystemClass()
{
    GlobalCallbacksGet()[kGlobalCallbackSceneUnloaded].UnregisterWith(&UpdateAllOnSceneUnload);
    UnregisterParticleLightsCallback();
    PlayerLoopCallback& begin = PlayerLoopSlot(PlayerLoopSystem::PreLateUpdate_ParticleSystemBeginUpdateAll);
    // The slot is emptied only while it still holds this callback, so one installed by someone
    // else since then stays.
    if (begin == &BeginUpdateAll)
        begin = nullptr;
    PlayerLoopCallback& end = PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_ParticleSystemEndUpdateAll);
    if (end == &EndUpdateAll)
        end = nullptr;
    // Running jobs have to end before the manager goes.
    SyncAllSystems();
    ParticleSystemManagerDestroy();
    ParticleSystemUnregisterTransformInterest();
    DestroyParticleSystemPropertyBinding();
}

bool RegisterParticleSystemEngineClass()
{
    return RegisterParticleSystemClass();
}
} // namespace

REGISTER_ENGINE_CLASS("ParticleSystem", kEngineClassOrderBehaviours + 40, &RegisterParticleSystemEngineClass);

bool RegisterParticleSystemClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeParticleSystemClass;
    extras.cleanup = &CleanupParticleSystemClass;
    return ParticleSystem::RegisterClass("ParticleSystem", extras);
}

// All four blocks are allocated under the object's own label. The destructor frees them under
// GetMemoryLabel() again, so that label must stay the same for the object's life.
ParticleSystem::ParticleSystem(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
    const MemLabelId own = GetMemoryLabel();
    m_Modules = ParticleModuleSetCreate(own);
    m_Parameters = NEW_WITH_LABEL(ParticleSystemParameters, own)(own);
    m_Particles = ParticleStorageCreate(own);
    m_State = NEW_WITH_LABEL(ParticleSystemState, own)();
    m_Modules->shape.meshUserNode.user = this;
}

// Takes the system out of everything that can still reach it from outside, in order: its own job,
// the manager's jobs, the update list, the lights and the mesh's user list. After this the blocks
// can be freed on another thread.
void ParticleSystem::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    // The flag is cleared before the wait, and a pending job without a fence group has nothing to
    // wait for.
    if (jobPending)
    {
        jobPending = false;
        if (jobFence.group != nullptr)
            SyncFence(jobFence);
    }
    // The renderer's geometry jobs read the module set, which goes with the system.
    if (ParticleManagerJobsPending())
        WaitForManagerJobs();
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->Remove(*this);
    LightsModuleCleanup(m_Modules->lights);
    // The shape's source mesh keeps its users in a list the main thread walks (its change and delete
    // messages); the system leaves it here, not in the destructor, which may run on the batch-delete
    // thread while the mesh is being deleted on this one.
    m_Modules->shape.UnlinkMeshUserNode();
}

ParticleSystem::~ParticleSystem()
{
    // The main-thread clean-up has left the update list; the destructor may run on the batch-delete
    // thread, so it touches the manager only for a system deleted without that clean-up.
    if (activeIndex >= 0 || jobPending)
        MainThreadCleanup();
    // By now no job may be using these blocks, which MainThreadCleanup has seen to.
    ParticleModuleSetDestroy(m_Modules);
    DeleteWithLabel(m_Parameters, GetMemoryLabel());
    DeleteWithLabel(m_State, GetMemoryLabel());
    ParticleStorageRelease(m_Particles);
}

// Picks the routine at compile time from the transfer type; a type that none of the tests names
// goes to the safe read. Both read paths also get m_ReadFlags, which the write, remap and type
// tree paths do not need.
template <class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, StreamedBinaryWrite> ||
                  std::is_same_v<TransferFunction, JSONWrite>)
        ParticleSystemTransferWrite(transfer, *m_Parameters, *m_Modules);
    else if constexpr (std::is_same_v<TransferFunction, StreamedBinaryRead> ||
                       std::is_same_v<TransferFunction, JSONRead>)
        ParticleSystemTransferRead(transfer, *m_Parameters, *m_Modules, m_ReadFlags);
    else if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        ParticleSystemTransferRemap(transfer, *m_Parameters, *m_Modules);
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        ParticleSystemTransferTypeTree(transfer, *m_Parameters, *m_Modules);
    else
        ParticleSystemTransferSafeRead(transfer, *m_Parameters, *m_Modules, m_ReadFlags);
}

IMPLEMENT_OBJECT_TRANSFER(ParticleSystem)

namespace
{
// The system's own routine under a node of the caller's naming.
struct ParticleSystemField
{
    ParticleSystem& system;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        system.Transfer(transfer);
    }
};
} // namespace

void ParticleSystemTransferAsField(TypeTreeBuilder& transfer, ParticleSystem& system, const char* name)
{
    // The wrapper supplies the Transfer method the builder calls, so the system's fields appear
    // under the given name. It holds only a reference and must not outlive this call.
    ParticleSystemField field{system};
    transfer.TransferWithTypeString(field, name, ParticleSystem::kClassName);
}

// ---- Play control -----------------------------------------------------------------------------------

namespace
{
double CurrentTime()
{
    return ParticleFrameTimeFromTimeManager().now;
}

bool InActiveHierarchy(const ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    return gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject);
}

// Does nothing when there is no manager, as before class initialization or after its cleanup.
void JoinUpdateList(ParticleSystem& system)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->Add(system);
}

void LeaveUpdateList(ParticleSystem& system)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->Remove(system);
}

uint32_t NextSeed()
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    // Without a manager the seed is 0, the same for each system that asks.
    return manager != nullptr ? manager->NextRandomSeed() : 0u;
}

// The start delay as a fresh start draws it: at time 0 with the first value of the seed's generator.
float DrawStartDelay(const ParticleSystemParameters& p)
{
    // A local generator is used, so this draw does not advance the emission generator, which Play
    // seeds separately from the same seed.
    XorshiftRandom random;
    RandomSeed(random, p.randomSeed);
    // A negative delay counts as none.
    return std::max(MinMaxCurveEvaluate(p.startDelay, 0.0f, RandomFloat01(random)), 0.0f);
}

// The largest value the curve gives over its whole range.
double CurveUpperEnd(const MinMaxCurve& curve)
{
    // A constant curve is just its scalar; the modes below replace this value.
    double upper = curve.scalar;
    switch (curve.GetMode())
    {
        case kCurveModeRandomConstants:
            upper = std::max(curve.scalar, curve.minScalar);
            break;
        case kCurveModeCurve:
        case kCurveModeRandomCurves:
        {
            FloatRange range{0.0f, 0.0f};
            // Tells the first usable curve from later ones. Without it the initial 0 would win
            // over a curve that lies wholly below zero, such as one reaching from -3 to -1.
            bool any = false;
            for (const MinMaxCurveBlock* block : {curve.maxCurve, curve.minCurve})
            {
                if (block == nullptr)
                    continue;
                // Starts inverted, so a curve that yields no range keeps low above high and is
                // passed over.
                FloatRange part{INFINITY, -INFINITY};
                AnimationCurveValueRange(block->curve, part);
                if (part.low > part.high)
                    continue;
                // The upper curve is scaled by scalar, the lower one by minScalar.
                const double scale = block == curve.maxCurve ? curve.scalar : curve.minScalar;
                // Both ends are scaled because a negative scale swaps them: the range -1 to 0.5
                // times -2 gives 2 and -1, so the upper end is 2.
                const double a = part.low * scale, b = part.high * scale;
                range.high = any ? std::max<float>(range.high, float(std::max(a, b))) : float(std::max(a, b));
                any = true;
            }
            upper = any ? range.high : 0.0;
            break;
        }
        default:
            break;
    }
    // Positive infinity becomes the estimate limit. NaN and negative infinity fail the comparison
    // and become 0, so the later arithmetic stays finite.
    return std::isfinite(upper) ? upper : (upper > 0 ? double(kParticleEstimateLimit) : 0.0);
}

double WholeCount(float scalar)
{
    // Written as a negated test so that NaN also gives 0. A scalar of 2.9 counts as 2.
    if (!(scalar > 0.0f))
        return 0.0;
    return std::min(std::trunc(double(scalar)), double(kParticleEstimateLimit));
}
} // namespace

// Starts a stopped system afresh or resumes a paused one; needsRestart decides which. Pause clears
// that flag, so time, particles and seeds survive a resume, while Stop and Deactivate set it. A
// sub-emitter child takes a shorter path that only marks it as playing. An inactive game object
// makes the call a no-op.
void ParticleSystem::Play(bool fromScript)
{
    if (!InActiveHierarchy(*this))
        return;
    ParticleSystemSyncJobs(*this, false);
    ParticleSystemRefreshTransforms(*this);
    ParticleSystemParameters& p = *m_Parameters;
    ParticleSystemState& s = *m_State;

    // Room is made up front for the smaller of the configured maximum and the estimate.
    const int32_t cap = std::min(m_Modules->initial.maxNumParticles, EstimateParticleCount());
    // Rounds up to a multiple of the granularity, which must be a power of two for the mask to
    // work. Were it 16, 100 particles would reserve (100 + 15) & ~15 = 112.
    const size_t reserve =
        (size_t(std::max(cap, 0)) + kParticleCapacityGranularity - 1) & ~(kParticleCapacityGranularity - 1);
    // Storage is not shrunk here, and a failed reservation is only reported: playing goes on with
    // the room there is.
    if (reserve > m_Particles->GetCapacity() && !ParticleStorageReserve(*m_Particles, reserve))
        ErrorStringObject(GetInstanceID(), "A particle system could not reserve room for %zu particles",
                          reserve);

    if (!s.isSubEmitterChild)
    {
        if (s.needsRestart)
        {
            // The seed is chosen before anything is drawn from it, since the delay, the emission
            // generator and the modules below all start from this value.
            if (p.autoRandomSeed)
                p.randomSeed = NextSeed();
            s.playState = kParticlePlayStatePlaying;
            if (!p.prewarm)
                s.startDelayRemaining = DrawStartDelay(p);
            else if (fromScript && p.looping)
                // The particles of the prewarm window stay; the cycle itself starts again at 0.
                Simulate(0.0f, ParticleSimulateFlags::kRestart | ParticleSimulateFlags::kFixedTimeStep);
            s.resetValue = 0.0f;
            s.time = 0.0f;
            s.cycleCount = 0;
            s.ParticleStateChangedByScript = false;
            s.forced3DRotation = false;
            s.forced3DSize = false;
            // Worked out after the script and forced flags are cleared and before the end of Play,
            // where it decides on bounds and on joining the list.
            s.proceduralCapable = ComputeProceduralCapable(p, *m_Modules);
            s.timeToSimulate = 0.0f;
            s.emissionState = EmissionState();
            s.emissionState.interval = 0.0f;
            // The emission state was just replaced by a default one, so its generator has to be
            // seeded after that, not before.
            RandomSeed(s.emissionState.random, p.randomSeed);
            InitialModuleResetSeedForPlay(m_Modules->initial, p.randomSeed);
            ForceModuleSeedRandom(m_Modules->force, p.randomSeed);
            CollisionModuleResetSeed(m_Modules->collision, p);
            LightsModuleResetSeed(m_Modules->lights, p.randomSeed);
            m_Modules->shape.ResetSeed(p.randomSeed);
            NoiseModuleResetScroll(m_Modules->noise);
            const SubModule& sub = m_Modules->sub;
            if (sub.enabled)
            {
                // Sub-emitters restart their module generators with their parent, each from its
                // own seed and not the parent's. The system itself is skipped because its modules
                // were reset above.
                for (const SubEmitterData& data : sub.subEmitters)
                {
                    ParticleSystem* emitter = data.emitter;
                    if (emitter != nullptr && emitter != this)
                    {
                        InitialModuleResetSeedForPlay(emitter->GetModules().initial,
                                                      emitter->GetParameters().randomSeed);
                        ForceModuleSeedRandom(emitter->GetModules().force,
                                              emitter->GetParameters().randomSeed);
                        CollisionModuleResetSeed(emitter->GetModules().collision, emitter->GetParameters());
                        LightsModuleResetSeed(emitter->GetModules().lights,
                                              emitter->GetParameters().randomSeed);
                        emitter->GetModules().shape.ResetSeed(emitter->GetParameters().randomSeed);
                    }
                }
            }
        }
        // Remembered before the flag is cleared below; the bounds are computed on a fresh start,
        // not on a resume.
        const bool freshStart = s.needsRestart;
        s.playState = kParticlePlayStatePlaying;
        s.stopEmitting = false;
        s.firstUpdatePending = true;
        s.needsRestart = false;
        // A procedural system's bounds come from its settings: right from the start.
        if (freshStart && s.proceduralCapable && !s.ParticleStateChangedByScript)
            UpdateBounds(*this, *m_Particles, s);
        // A culled procedural system counts as playing but stays out of the update list, as its
        // state follows from its settings and the clock.
        if (s.culled && s.proceduralCapable && !s.ParticleStateChangedByScript)
            return;
        JoinUpdateList(*this);
        return;
    }
    // A child that is already playing is left alone, so repeated calls neither change its seed nor
    // add it again.
    if (s.playState != kParticlePlayStatePlaying)
    {
        s.playState = kParticlePlayStatePlaying;
        s.needsRestart = true;
        JoinUpdateList(*this);
        if (p.autoRandomSeed)
            p.randomSeed = NextSeed();
    }
}

// Ends emission and lets living particles run out, unless clearing is asked for or nothing is
// alive. The next Play then starts afresh.
void ParticleSystem::Stop(int32_t stopBehaviour)
{
    ParticleSystemSyncJobs(*this, false);
    ParticleSystemState& s = *m_State;
    s.needsRestart = true;
    // Has to be set before Clear(), which turns the system to stopped only when it sees this flag.
    s.stopEmitting = true;
    // IsAliveAt measures the remaining life of the last particles from this moment.
    s.stopTime = CurrentTime();
    if (stopBehaviour == kParticleStopEmittingAndClear ||
        (m_Particles->GetParticleCount() == 0 && s.proceduralEmissions.empty()))
        Clear();
}

// needsRestart is cleared so that the next Play resumes where the system was. Particles stay in
// storage but get no updates, since the system leaves the list.
void ParticleSystem::Pause()
{
    ParticleSystemSyncJobs(*this, false);
    m_State->playState = kParticlePlayStatePaused;
    m_State->needsRestart = false;
    LeaveUpdateList(*this);
}

// Removes the particles and the procedural emissions. A system that still emits stays in the list
// and goes on emitting; one that has stopped emitting has nothing left to do, so it becomes
// stopped, gives back its light nodes and leaves.
void ParticleSystem::Clear()
{
    ParticleSystemSyncJobs(*this, false);
    ParticleStorageClear(*m_Particles);
    m_State->proceduralEmissions.resize(0);
    if (m_State->stopEmitting)
    {
        m_State->playState = kParticlePlayStateStopped;
        LightsModuleRecycleNodes(m_Modules->lights);
        LeaveUpdateList(*this);
    }
}

bool ParticleSystem::IsPlaying() const
{
    // A culled system gets no updates, so its play state may be out of date and the clock answers
    // instead.
    if (m_State->culled)
        return IsAliveAt(CurrentTime());
    return m_State->playState == kParticlePlayStatePlaying;
}

bool ParticleSystem::IsStopped() const
{
    // A culled system whose time has run out reports stopped even while its play state still says
    // playing.
    if (m_State->culled && !IsAliveAt(CurrentTime()))
        return true;
    return m_State->playState == kParticlePlayStateStopped;
}

bool ParticleSystem::IsPaused() const
{
    return m_State->playState == kParticlePlayStatePaused;
}

// Judges by time alone whether particles could still exist, using the scalar of the start
// lifetime. For a system that does not loop, length 5, lifetime 2 and time 1 when culled at 10
// make it alive up to 16, because (16 - 10) + 1 = 7. After a stop, the last particles are given
// one lifetime.
bool ParticleSystem::IsAliveAt(double now) const
{
    const ParticleSystemParameters& p = *m_Parameters;
    const ParticleSystemState& s = *m_State;
    const double lifetime = m_Modules->initial.startLifetime.scalar;
    if (!p.looping && (now - s.cullTime) + s.time > double(p.lengthInSec) + lifetime)
        return false;
    if (s.stopEmitting && now - s.stopTime > lifetime)
        return false;
    return true;
}

size_t ParticleSystem::GetParticleCount() const
{
    return m_Particles->GetParticleCount();
}

// Estimates the largest number of particles alive at once, which Play uses to reserve storage.
// Continuous emission gives lifetime times rate, so 2 seconds at 10 a second give 20; bursts add
// the fullest window of one lifetime. Each part uses the upper end or the scalar of its curve.
int32_t ParticleSystem::EstimateParticleCount() const
{
    const double limit = kParticleEstimateLimit;
    const double lifetime = std::max(CurveUpperEnd(m_Modules->initial.startLifetime), 0.0);
    const EmissionModule& emission = m_Modules->emission;
    // The rate over distance is added as if the system moved one unit a second.
    const double rate = std::max(CurveUpperEnd(emission.rateOverTime), 0.0) +
                        std::max(CurveUpperEnd(emission.rateOverDistance), 0.0);
    const double continuous = std::min(std::ceil(lifetime * rate), limit);

    double bursts = 0.0;
    const int32_t active = ClampParticleInt(emission.m_BurstCount, 0, kMaxEmissionBursts);
    for (int32_t i = 0; i < active; ++i)
    {
        // Each burst opens a window one lifetime long, and the counts inside it are summed. With
        // lifetime 2 and bursts of 10, 20 and 5 at times 0, 1 and 3, the sums are 30, 25 and 5, so
        // 30 is kept.
        const double windowEnd = double(emission.m_Bursts[i].time) + lifetime;
        double sum = WholeCount(emission.m_Bursts[i].countCurve.scalar);
        for (int32_t j = i + 1; j < active; ++j)
        {
            // Ending at the first later burst outside the window relies on the bursts being in
            // ascending time order.
            if (double(emission.m_Bursts[j].time) > windowEnd)
                break;
            sum += WholeCount(emission.m_Bursts[j].countCurve.scalar);
        }
        bursts = std::max(bursts, sum);
    }
    const double total = std::min(continuous + bursts, limit);
    return total > 0.0 ? int32_t(total) : 0;
}

// Culls only a procedural system that no script has changed, because just that one can be brought
// back from settings and time. True means it was culled by this very call; a system already culled
// gives false.
bool ParticleSystem::TryCull(const ParticleFrameTime& time)
{
    ParticleSystemState& s = *m_State;
    if (s.culled || !s.proceduralCapable || s.ParticleStateChangedByScript)
        return false;
    ParticleSystemSyncJobs(*this, false, time);
    s.culled = true;
    // While the player is not running the old cullTime is kept.
    if (time.playerRunning)
        s.cullTime = time.now;
    LeaveUpdateList(*this);
    return true;
}

float ParticleSystem::GetMainProperty(int index) const
{
    return InitialModulePropertyGet(m_Modules->initial, *m_Parameters, index);
}

void ParticleSystem::SetMainProperty(int index, float value)
{
    // The system's own entries (looping, speed, start delay) are read by the job as well, so every
    // entry waits for it.
    ParticleSystemSyncJobs(*this, false);
    InitialModulePropertySet(m_Modules->initial, *m_Parameters, index, value);
}

// Turning the automatic seed off keeps Play from drawing a new one over this value at the next
// fresh start.
void ParticleSystem::SetRandomSeed(uint32_t seed)
{
    m_Parameters->randomSeed = seed;
    m_Parameters->autoRandomSeed = false;
}

namespace
{
// A system draws through the renderer on its game object: one is added when there is none.
void AddRendererWhenMissing(ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    const RuntimeTypeRecord* type = ParticleSystemRenderer::GetClassRuntimeType();
    // An existing renderer is kept, so calling this again adds nothing.
    if (gameObject == nullptr || GameObjectQueryComponent(*gameObject, type) != nullptr)
        return;
    core::string error;
    if (AddComponent(*gameObject, type, nullptr, &error) == nullptr && !error.empty())
        ErrorStringObject(system.GetInstanceID(), "%s", error.c_str());
}

// Accepts null, which lets callers pass the parent of a root transform without a test. Null also
// comes back for a transform whose game object has no particle system.
ParticleSystem* SystemOf(Transform* transform)
{
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<ParticleSystem*>(
        GameObjectQueryComponent(*gameObject, ParticleSystem::GetClassRuntimeType()));
}

// Stops at the first transform without a system, so systems further below such a gap keep their
// own setting.
void PushPlayOnAwakeDown(Transform& transform, bool playOnAwake)
{
    ParticleSystem* system = SystemOf(&transform);
    if (system == nullptr)
        return;
    system->GetParameters().playOnAwake = playOnAwake;
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            PushPlayOnAwakeDown(*child, playOnAwake);
}
} // namespace

// Applies the setting to the whole connected group of systems: it climbs while the parent has one,
// then writes downwards from there. For A, B and C nested with a system each, a call on C sets all
// three; if B had none, only C and the systems directly below it would change.
void ParticleSystem::SetPlayOnAwake(bool playOnAwake)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* top =
        gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
    // Without a game object or transform there is no hierarchy, so only this system is set.
    if (top == nullptr)
    {
        m_Parameters->playOnAwake = playOnAwake;
        return;
    }
    while (SystemOf(top->GetParent()) != nullptr)
        top = top->GetParent();
    PushPlayOnAwakeDown(*top, playOnAwake);
}

void ParticleSystem::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (int32_t(mode) == 16 || GetGameObjectPtr() == nullptr)
        return;
    if (mode == kAwakeFromCode || !InActiveHierarchy(*this))
        return;
    // The module generators are seeded here as well, because a system that does not play on awake
    // gets no reset from Play at this point.
    InitialModuleResetSeed(m_Modules->initial, m_Parameters->randomSeed);
    ForceModuleSeedRandom(m_Modules->force, m_Parameters->randomSeed);
    CollisionModuleResetSeed(m_Modules->collision, *m_Parameters);
    LightsModuleResetSeed(m_Modules->lights, m_Parameters->randomSeed);
    m_Modules->shape.ResetSeed(m_Parameters->randomSeed);
    m_Modules->shape.ResolveSource();
    NoiseModuleResetScroll(m_Modules->noise);
    ParticleSystemState& s = *m_State;
    s.maxParticleSize = 0.0f;
    s.ParticleStateChangedByScript = false;
    s.forced3DRotation = false;
    s.forced3DSize = false;
    // The global IsPlaying() asks about the player; the member of the same name, used below, asks
    // about this system.
    if (::IsPlaying() && m_Parameters->playOnAwake)
        Play(true);
    // Leftover particles need updates even when the system is not playing.
    if (m_Particles->GetParticleCount() > 0 || IsPlaying())
        JoinUpdateList(*this);
}

void ParticleSystem::Reset()
{
    Super::Reset();
    AddRendererWhenMissing(*this);
    m_Parameters->Reset();
    // Has to follow the parameter reset, which would otherwise overwrite the new seed.
    m_Parameters->randomSeed = NextSeed();
    ParticleModuleSet& m = *m_Modules;
    m.initial.Reset();
    m.shape.Reset();
    EmissionModuleInit(m.emission);
    m.size.Reset();
    m.rotation.Reset();
    m.color.Reset();
    m.uv.Reset();
    m.velocity.Reset();
    m.inheritVelocity.Reset();
    m.force.Reset();
    m.externalForces.Reset();
    m.clampVelocity.Reset();
    m.noise.Reset();
    m.sizeBySpeed.Reset();
    m.rotationBySpeed.Reset();
    m.colorBySpeed.Reset();
    m.collision.Reset();
    m.trail.Reset();
    m.trigger.Reset();
    m.sub.Reset();
    m.lights.Reset();
    m.customData.Reset();
}

void ParticleSystem::CheckConsistency()
{
    Super::CheckConsistency();
    // The parameters go first because the emission check uses their length, which should already
    // be corrected.
    m_Parameters->CheckConsistency();
    EmissionModuleCheckConsistency(m_Modules->emission, m_Parameters->lengthInSec);
    m_Modules->shape.CheckConsistency();
}

void ParticleSystem::Deactivate(DeactivationMode mode)
{
    Super::Deactivate(mode);
    ParticleSystemSyncJobs(*this, false);
    ParticleSystemState& s = *m_State;
    // These flags are set before Clear(), so that it stops the system, returns its light nodes and
    // takes it off the list; the next Play is then a fresh start.
    s.needsRestart = true;
    s.stopEmitting = true;
    s.stopTime = CurrentTime();
    Clear();
    LeaveUpdateList(*this);
}

namespace
{
enum class HierarchyOperation
{
    kSimulate,
    kPlay,
    kPause,
    kStop,
    kClear,
};

void PauseSystem(ParticleSystem& system)
{
    system.Pause();
}

// What an operation passes on: the stop behaviour of a stop, the time and flags of a simulation.
struct HierarchyArguments
{
    int32_t stopBehaviour = 0;
    float t = 0.0f;
    ParticleSimulateFlags flags = ParticleSimulateFlags::kNone;
};

// Applies one operation to the system on this transform, to its sub-emitters and, if asked, to the
// transforms below. Sub-emitters are handled even without withChildren, as they belong to their
// parent's effect. Each one goes into visited, so when the walk later reaches its own transform it
// is not driven a second time. For a play this means a sub-emitter found through its parent is not
// played on its own.
void ApplyHierarchyOperation(Transform& transform, bool withChildren, HierarchyOperation operation,
                             const HierarchyArguments& arguments, dynamic_array<ParticleSystem*>& visited)
{
    if (ParticleSystem* system = SystemOf(&transform))
    {
        const SubModule& sub = system->GetModules().sub;
        if (sub.enabled)
        {
            for (const SubEmitterData& data : sub.subEmitters)
            {
                ParticleSystem* emitter = data.emitter;
                if (emitter == nullptr)
                    continue;
                visited.push_back(emitter);
                // A sub-emitter starts with its parent's restart and is then driven by the parent's
                // particles, so it is only brought back to time 0.
                if (operation == HierarchyOperation::kSimulate)
                {
                    // Without a restart the sub-emitter is left as it is; the time in arguments.t
                    // goes to the parent only.
                    if (HasFlag(arguments.flags, ParticleSimulateFlags::kRestart))
                        emitter->Simulate(0.0f, arguments.flags);
                }
                else if (operation == HierarchyOperation::kPause)
                    PauseSystem(*emitter);
                else if (operation == HierarchyOperation::kStop)
                    emitter->Stop(kParticleStopEmittingAndClear);
                else if (operation == HierarchyOperation::kClear)
                    emitter->Clear();
            }
        }
        // Searched after the system's own sub-emitters are added; it finds those listed by systems
        // earlier in the walk.
        const bool seen = std::find(visited.begin(), visited.end(), system) != visited.end();
        if (!seen)
        {
            switch (operation)
            {
                case HierarchyOperation::kSimulate:
                    system->Simulate(arguments.t, arguments.flags);
                    break;
                case HierarchyOperation::kPlay:
                    system->Play(true);
                    break;
                case HierarchyOperation::kPause:
                    PauseSystem(*system);
                    break;
                case HierarchyOperation::kStop:
                    system->Stop(arguments.stopBehaviour);
                    break;
                case HierarchyOperation::kClear:
                    system->Clear();
                    break;
            }
        }
    }
    if (!withChildren)
        return;
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            ApplyHierarchyOperation(*child, true, operation, arguments, visited);
}

void RunHierarchyOperation(Transform& transform, bool withChildren, HierarchyOperation operation,
                           const HierarchyArguments& arguments = {})
{
    // One list serves the whole walk, so a sub-emitter noted at one level is recognized at
    // another.
    dynamic_array<ParticleSystem*> visited(kMemTempAlloc);
    ApplyHierarchyOperation(transform, withChildren, operation, arguments, visited);
}
} // namespace

void SimulateWithChildren(Transform& transform, bool withChildren, float t, ParticleSimulateFlags flags)
{
    HierarchyArguments arguments;
    arguments.t = t;
    arguments.flags = flags;
    RunHierarchyOperation(transform, withChildren, HierarchyOperation::kSimulate, arguments);
}

void ParticleSystemPlayWithChildren(Transform& transform, bool withChildren)
{
    RunHierarchyOperation(transform, withChildren, HierarchyOperation::kPlay);
}

void ParticleSystemPauseWithChildren(Transform& transform, bool withChildren)
{
    RunHierarchyOperation(transform, withChildren, HierarchyOperation::kPause);
}

void ParticleSystemStopWithChildren(Transform& transform, bool withChildren, int32_t stopBehaviour)
{
    HierarchyArguments arguments;
    arguments.stopBehaviour = stopBehaviour;
    RunHierarchyOperation(transform, withChildren, HierarchyOperation::kStop, arguments);
}

void ParticleSystemClearWithChildren(Transform& transform, bool withChildren)
{
    RunHierarchyOperation(transform, withChildren, HierarchyOperation::kClear);
}

// Sends the collision and trigger messages gathered by the update to scripts, then empties the
// trigger lists. Script code runs inside these sends and may try to destroy objects, so immediate
// destruction is forbidden until the end; otherwise the storage used here could vanish midway.
void ParticleSystemSendScriptMessages(ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->IsBeingDestroyed())
        return;
    // The early return comes before this line, so the saved flags are restored on each path that
    // changes them.
    const GlobalStateFlags saved =
        SetGlobalStateFlags(GetGlobalStateFlags() | GlobalStateFlags::kForbidImmediateDestroy);
    ParticleStorage& storage = system.GetParticles();
    const ParticleModuleSet& modules = system.GetModules();
    if (modules.collision.enabled && modules.collision.collisionMessages)
    {
        int32_t previous = 0;
        // The list may not change under the sends: walk a copy.
        const dynamic_array<ParticleCollisionEvent> events(storage.collisionEvents);
        for (const ParticleCollisionEvent& event : events)
        {
            // Drops only repeats that follow each other: IDs 7, 7, 9, 7 send for 7, 9 and 7. An ID
            // of 0 at the front is skipped as well, since previous starts at 0.
            if (event.otherInstanceID == previous)
                continue;
            previous = event.otherInstanceID;
            // The collider may have been destroyed since the event was recorded; then the lookup
            // gives null and the event is passed over.
            Component* collider = dynamic_cast<Component*>(ObjectFromInstanceID(event.otherInstanceID));
            GameObject* other = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
            if (other == nullptr)
                continue;
            // Each side is told about the other: the system's object receives the collider's
            // object, and the reverse.
            MessageData toSystem(other, GameObject::GetClassRuntimeType());
            GameObjectSendMessage(*gameObject, kOnParticleCollision, toSystem);
            MessageData toCollider(gameObject, GameObject::GetClassRuntimeType());
            GameObjectSendMessage(*other, kOnParticleCollision, toCollider);
        }
    }
    if (modules.trigger.enabled)
    {
        MessageData none;
        GameObjectSendMessage(*gameObject, kOnParticleTrigger, none);
        // Follows the message, so ages written by a handler are capped before the update uses them
        // again.
        for (float& age : storage.agePercent)
            age = std::min(age, kParticleMaxAgePercent);
    }
    // Emptied even when the trigger module is off, so old entries cannot reach a later message.
    for (auto& list : storage.triggerLists)
        list.resize(0);
    SetGlobalStateFlags(saved);
}

// Carries out the configured action once a system has stopped. Nothing reads the system after an
// action has run, which matters because a script callback or a deactivation can change it.
void ParticleSystemRunStopAction(ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    switch (system.GetParameters().stopAction)
    {
        case kParticleStopActionCallback:
        {
            MessageData none;
            GameObjectSendMessage(*gameObject, kOnParticleSystemStopped, none);
            break;
        }
        case kParticleStopActionDestroy:
            DestroyObjectDelayed(gameObject, -100.0f);
            break;
        case kParticleStopActionDisable:
            GameObjectSetActive(*gameObject, false);
            break;
        // A value other than the three above ends in an error, so callers should come here only
        // when an action is set.
        default:
            ErrorStringObject(system.GetInstanceID(), "Unexpected ParticleSystemStopAction");
            break;
    }
}
