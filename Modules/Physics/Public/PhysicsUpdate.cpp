/*
 * Steps the physics scene and keeps transforms and kit bodies in agreement around each step.
 * Simulate hands pending transform changes to bodies and colliders, records the poses before the
 * step, runs the kit, waits for it, then writes the new poses back and delivers the reports.
 * Between steps, InterpolateBodies shows each listed body at a pose derived from the recorded and
 * current ones, and ResetInterpolatedTransforms puts the actors' own poses back when a fixed step
 * is due. The step's start time and duration, the interpolation records and the pending fences
 * carry state between these calls.
 */
#include "Modules/Physics/Public/PhysicsUpdate.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics/Public/SimulationCallbackReceiver.h"
#include "PhysicsKit/KitActor.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

void PhysicsFixedUpdateCallback()
{
    PhysicsFixedUpdate(GetPlayerLoopIsPlaying());
}

void PhysicsUpdateCallback()
{
    PhysicsUpdate(GetPlayerLoopIsPlaying());
}

void PhysicsResetInterpolatedTransformPositionCallback()
{
    PhysicsResetInterpolatedTransformPosition(GetPlayerLoopIsPlaying());
}

// While playing this runs the automatic step; otherwise the scene is not advanced and only
// transform changes reach the bodies and colliders.
void PhysicsFixedUpdate(bool playing)
{
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return;
    if (playing)
        manager->FixedUpdate();
    else
        manager->SyncTransforms();
}

void PhysicsUpdate(bool playing)
{
    PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr && playing)
        manager->InterpolateBodies();
}

// Runs only when a fixed step is due, so that code in the coming step finds the actors' poses in
// the transforms and not the blended ones left by the last PhysicsUpdate. In a frame without a
// fixed step the blended poses stay.
void PhysicsResetInterpolatedTransformPosition(bool playing)
{
    PhysicsManager* manager = GetPhysicsManager();
    const TimeManager* time = GetTimeManagerPtr();
    if (manager != nullptr && playing && time != nullptr && time->IsFixedStepDue())
        manager->ResetInterpolatedTransforms();
}

namespace
{
constexpr const char* kNegativeStepWarning =
    "Physics.Simulate(...) was called with a negative time. This is not "
    "supported therefore the simulation was not run.";
constexpr const char* kNestedStepWarning = "Physics.Simulate(...) was called from a physics callback. This "
                                           "is not supported as it can cause many side "
                                           "effects therefore the simulation was not run.";
constexpr const char* kTooDeepError =
    "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange";

void LogStepWarning(const char* text)
{
    LogEntry entry;
    entry.message = text;
    entry.mode = kLogModeWarning;
    entry.file = __FILE__;
    entry.line = __LINE__;
    DispatchLogEntry(entry);
}

// Nothing is stepped in a world without bodies unless the vehicles module has work or a debugger
// watches (the kit offers none).
bool WorldNeedsStep(const PhysicsKit::KitScene& scene)
{
    PhysicsKit::KitSimulationStatistics statistics;
    scene.getSimulationStatistics(statistics);
    const IVehicles* vehicles = GetVehiclesModule();
    // Static bodies count too, so a world holding nothing but static bodies is still stepped.
    return statistics.nbStaticBodies != 0 || statistics.nbDynamicBodies != 0 ||
           (vehicles != nullptr && vehicles->HasWork());
}

// Gives null for an access without a hierarchy or with a negative index, so callers must test the
// result before use.
Transform* TransformAt(const TransformAccess& access)
{
    return access.hierarchy != nullptr && access.index >= 0 ? access.hierarchy->transforms[access.index]
                                                            : nullptr;
}

Vector3f ToVector(const PhysicsKit::KitVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf ToQuaternion(const PhysicsKit::KitQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Walks the lists from depth 0 up to and including kMaxBodyDepth, the list SetBodyDepth uses for
// all deeper bodies. The following node is read before the visit, so a visit may unlink the body
// it is given, but must leave the following one in place.
template <class Visit>
void ForEachBodyInDepthOrder(PhysicsManager& manager, Visit visit)
{
    for (int32_t depth = 0; depth <= kMaxBodyDepth; ++depth)
    {
        RigidbodyListNode& list = manager.GetBodyList(depth);
        if (list.IsEmpty())
            continue;
        for (RigidbodyListNode* node = list.next; node != &list;)
        {
            RigidbodyListNode* next = node->next;
            visit(*static_cast<Rigidbody*>(node->owner));
            node = next;
        }
    }
}

struct PoseJobData
{
    InterpolationRecord* const* records;
    size_t count;
    size_t batch;
};

// Handles the records from index × batch up to the next batch or the end of the list. With 1000
// records in batches of 125, index 7 covers 875 to 999. Batches never overlap, so each record is
// written by one job only.
void RecordPosesJob(void* userData, unsigned index)
{
    const auto& data = *static_cast<const PoseJobData*>(userData);
    const size_t begin = size_t(index) * data.batch;
    const size_t end = std::min(data.count, begin + data.batch);
    for (size_t i = begin; i < end; ++i)
    {
        InterpolationRecord& record = *data.records[i];
        // Cleared for every record, including those that store no pose, because
        // InterpolateBodiesAt skips a body while this is set. An extrapolated body needs no
        // previous pose but still has to pass that test.
        record.reset = 0;
        const PhysicsKit::KitRigidDynamic* actor = record.body->GetActor();
        if (actor == nullptr ||
            record.body->GetInterpolation() != uint8_t(RigidbodyInterpolation::kInterpolate))
            continue;
        const PhysicsKit::KitTransform pose = actor->getGlobalPose();
        record.previousPosition = ToVector(pose.p);
        record.previousRotation = ToQuaternion(pose.q);
    }
}

// Main thread only: one pose recording is pending at a time.
PoseJobData s_PoseJob;

Transform* TransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

// The colliders of the game object of the transform.
template <class Visit>
void ForEachCollider(Transform& transform, Visit visit)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = GameObjectGetComponentAt(*gameObject, i);
        if (component != nullptr && component->Is<Collider>())
            visit(*static_cast<Collider*>(component));
    }
}

Rigidbody* BodyOf(Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Rigidbody*>(GameObjectQueryComponent(
                                       *gameObject, Rigidbody::GetClassRuntimeType()))
                                 : nullptr;
}

// A negative handle stands for a system that is not registered and gives an empty mask, so handles
// can be combined without testing each one first.
uint64_t SystemBit(int32_t system)
{
    return system >= 0 ? (uint64_t(1) << system) : 0;
}

void SetTransformPose(Transform& transform, const PhysicsKit::KitTransform& pose)
{
    TransformSetPositionAndRotation(TransformGetTransformAccess(transform), ToVector(pose.p),
                                    ToQuaternion(pose.q));
}
} // namespace

// Waits for every scheduled job before dropping the fences. Callers rely on this before they
// refill the pose records or let the scene move, as RecordPosesJob reads both.
void PhysicsManager::FinishPendingWork()
{
    for (JobFence& fence : pendingFences)
        if (fence.group != nullptr)
            SyncFence(fence);
    pendingFences.clear();
}

void PhysicsManager::AutoSyncTransforms()
{
    if (m_AutoSyncTransforms)
        SyncTransforms();
}

// Bodies take their changes first, then colliders, each from their own set of change systems. A
// transform that carries both a body and colliders is therefore handled once in each loop.
void PhysicsManager::SyncTransforms()
{
    FinishPendingWork();
    const PhysicsChangeHandles& handles = GetPhysicsChangeHandles();
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    const uint64_t position = SystemBit(handles.bodyPosition);
    const uint64_t rotation = SystemBit(handles.bodyRotation);
    const uint64_t animation = SystemBit(handles.bodyPhysicsAnimation);
    dynamic_array<TransformAccess> changed;
    dynamic_array<uint64_t> masks;
    if ((position | rotation | animation) != 0)
        changes.GetAndClearChangedTransformsWithMasks(position | rotation | animation, changed, masks);
    for (size_t i = 0; i < changed.size(); ++i)
    {
        Transform* transform = TransformAt(changed[i]);
        Rigidbody* body = transform != nullptr ? BodyOf(*transform) : nullptr;
        if (body == nullptr)
            continue;
        const uint64_t mask = masks[i];
        // Only a kinematic body whose change carries the animation bit is moved without a
        // teleport; any other change places the body directly at the new pose.
        const bool teleport = !(body->GetIsKinematic() && (mask & animation) != 0);
        const bool moved = (mask & position) != 0;
        const bool turned = (mask & rotation) != 0;
        // With the position bit alone only the position is passed on, and likewise for rotation,
        // so the untouched half of the body's pose is not overwritten from the transform. Both
        // bits together, or the animation bit alone, fall through to TransformChanged.
        if (moved && !turned)
            body->SetPosition(transform->GetPosition(), teleport, true);
        else if (turned && !moved)
            body->SetRotation(transform->GetRotation(), teleport, true);
        else
            body->TransformChanged(teleport);
    }
    const uint64_t scale = SystemBit(handles.colliderScale);
    const uint64_t pose = SystemBit(handles.colliderPositionRotation);
    changed.clear();
    masks.clear();
    if ((scale | pose) != 0)
        changes.GetAndClearChangedTransformsWithMasks(scale | pose, changed, masks);
    for (size_t i = 0; i < changed.size(); ++i)
    {
        Transform* transform = TransformAt(changed[i]);
        if (transform == nullptr)
            continue;
        const uint64_t mask = masks[i];
        ForEachCollider(*transform, [&](Collider& collider)
                        { collider.TransformChangedSlot((mask & pose) != 0, (mask & scale) != 0, false); });
    }
}

// Used right after physics itself has written transforms. The mask holds the body position and
// rotation systems and the collider pose and scale systems; the animation and closest-point
// systems are not part of it.
void PhysicsManager::ClearOwnTransformChanges()
{
    const PhysicsChangeHandles& handles = GetPhysicsChangeHandles();
    const uint64_t systems = SystemBit(handles.colliderScale) | SystemBit(handles.colliderPositionRotation) |
                             SystemBit(handles.bodyPosition) | SystemBit(handles.bodyRotation);
    if (systems != 0)
        GetTransformChangeDispatch().AnyTransformChanged(systems);
}

namespace
{
// Per game-object instance ID, how many of its colliders are registered: a runtime static, so
// that it outlives any one manager as the transforms' interests do.
std::unordered_map<int32_t, int32_t>& ColliderTransformRefCounts()
{
    static std::unordered_map<int32_t, int32_t> counts;
    return counts;
}

// The game object's place in its transform hierarchy; false when it has none.
bool HierarchyPlaceOf(GameObject* gameObject, TransformAccess& access)
{
    auto* transform =
        gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
    if (transform == nullptr)
        return false;
    access = TransformGetTransformAccess(*transform);
    return access.hierarchy != nullptr;
}

// Switches the collider systems for one transform; handles below zero are skipped. The
// closest-point and hierarchy systems are included here although SyncTransforms does not read
// them. A game object without a place in a hierarchy is left alone.
void SetColliderTransformInterest(GameObject* gameObject, bool interested)
{
    TransformAccess access;
    if (!HierarchyPlaceOf(gameObject, access))
        return;
    const PhysicsChangeHandles& handles = GetPhysicsChangeHandles();
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    for (int32_t system : {handles.colliderScale, handles.colliderPositionRotation, handles.colliderClosestPoint})
        if (system >= 0)
            changes.SetSystemInterested(access.hierarchy, access.index, system, interested);
    if (handles.colliderHierarchy >= 0)
        TransformHierarchyChangeDispatch::SetSystemInterested(access.hierarchy, access.index,
                                                              handles.colliderHierarchy, interested);
}
} // namespace

// Sets the body's interests directly, without a count like the one kept for colliders, so the last
// call for a transform decides.
void PhysicsManager::SetBodyTransformInterest(Rigidbody& body, bool on)
{
    TransformAccess access;
    if (!HierarchyPlaceOf(body.GetGameObjectPtr(), access))
        return;
    const PhysicsChangeHandles& handles = GetPhysicsChangeHandles();
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    for (int32_t system : {handles.bodyPosition, handles.bodyRotation, handles.bodyPhysicsAnimation})
        if (system >= 0)
            changes.SetSystemInterested(access.hierarchy, access.index, system, on);
}

// Several colliders on one game object share its transform's interest, so only the first
// registration switches it on and only the last removal switches it off. For two colliders the
// count goes 1 (on), 2, 1, then the entry is erased (off). Each removal must match an earlier
// registration on the same game object.
void PhysicsManager::RegisterColliderTransform(Collider& collider, bool add)
{
    GameObject* gameObject = collider.GetGameObjectPtr();
    const int32_t key = gameObject != nullptr ? gameObject->GetInstanceID() : 0;
    auto& counts = ColliderTransformRefCounts();
    auto found = counts.find(key);
    if (add)
    {
        if (found != counts.end())
        {
            ++found->second;
            return;
        }
        counts.emplace(key, 1);
        SetColliderTransformInterest(gameObject, true);
        return;
    }
    // A removal without its registration (never expected) changes nothing rather than switching
    // off another collider's interest.
    if (found == counts.end())
        return;
    if (--found->second > 0)
        return;
    counts.erase(found);
    // An empty table holds no storage.
    if (counts.empty())
        std::unordered_map<int32_t, int32_t>().swap(counts);
    SetColliderTransformInterest(gameObject, false);
}

// Entries are erased when they reach zero, so 0 here means that no collider of the game object is
// registered.
int32_t PhysicsManager::GetColliderTransformRefCount(int32_t gameObjectInstanceID)
{
    const auto& counts = ColliderTransformRefCounts();
    auto found = counts.find(gameObjectInstanceID);
    return found == counts.end() ? 0 : found->second;
}

// The last depth with a list of its own is kMaxBodyDepth − 1. Deeper bodies log an error and share
// the list at kMaxBodyDepth; they are still visited, but among themselves in list order and not by
// depth.
void PhysicsManager::SetBodyDepth(size_t depth, Rigidbody& body)
{
    if (depth > size_t(kMaxBodyDepth - 1))
    {
        ErrorStringObject(body.GetInstanceID(), "%s", kTooDeepError);
        depth = size_t(kMaxBodyDepth);
    }
    bodiesByDepth[depth].PushBack(body.GetBodyOrderNode());
}

// Stores the poses that the coming step will move away from and returns the number of batches. The
// jobs may still be running on return, so FinishPendingWork must be called before the actors move
// or the records change.
unsigned PhysicsManager::RecordBodyPoses()
{
    FinishPendingWork();
    poseRecords.clear();
    for (RigidbodyListNode* node = interpolatedBodies.next; node != nullptr && node != &interpolatedBodies;
         node = node->next)
        if (InterpolationRecord* record = static_cast<Rigidbody*>(node->owner)->GetInterpolationRecord())
            poseRecords.push_back(record);
    if (poseRecords.empty())
        return 0;
    // At most 16 batches, and at most two a worker and two more.
    const size_t workers = GetJobQueue() != nullptr ? size_t(std::max(JobQueueGetThreadCount(), 0)) : 0;
    const size_t maxBatches = std::min<size_t>(16, 2 * workers + 2);
    // The batch size is rounded up so that the batch limit holds. With 3 workers the limit is
    // min(16, 8) = 8, and 1000 records give batches of 125, or of kPoseBatchSize if that is
    // larger.
    const size_t batch = std::max(kPoseBatchSize, (poseRecords.size() + maxBatches - 1) / maxBatches);
    const unsigned batches = unsigned((poseRecords.size() + batch - 1) / batch);
    // The job data is static because the jobs read it after this function has returned.
    // Overwriting it is sound only because FinishPendingWork ran at the top.
    s_PoseJob = {poseRecords.data(), poseRecords.size(), batch};
    if (GetJobQueue() == nullptr)
    {
        for (unsigned i = 0; i < batches; ++i)
            RecordPosesJob(&s_PoseJob, i);
        return batches;
    }
    JobFence fence;
    ScheduleJobForEach(fence, &RecordPosesJob, &s_PoseJob, batches, nullptr);
    pendingFences.push_back(fence);
    return batches;
}

// Copies the actors' poses to the transforms, shallow bodies first. A child written before its
// parent would be carried along when the parent's transform moves afterwards.
void PhysicsManager::WriteBackBodyPoses()
{
    // The ID must lie within the message mask's bits, or the shift that tests the mask below would
    // be out of range.
    const bool velocityMessage =
        kOnDidVelocityChange.messageID >= 0 && kOnDidVelocityChange.messageID < kMessageMaskBitCount;
    ForEachBodyInDepthOrder(*this,
                            [&](Rigidbody& body)
                            {
                                PhysicsKit::KitRigidDynamic* actor = body.GetActor();
                                if (actor == nullptr)
                                    return;
                                // A sleeping body moved nowhere: its transform is not looked up.
                                const bool targetPending =
                                    body.IsKinematicTargetPending() && actor->isKinematic();
                                // A kinematic body with a pending target goes on even when asleep,
                                // since its transform still has to be passed to the body.
                                if (!targetPending && actor->isSleeping())
                                    return;
                                Transform* transform = TransformOf(body);
                                if (transform == nullptr)
                                    return;
                                // Here the data runs the other way: the body is told of its
                                // transform as a teleport, and the actor's pose is not written to
                                // the transform.
                                if (targetPending)
                                {
                                    body.TransformChanged(true);
                                    return;
                                }
                                // Constraints are applied before the pose is read, so the
                                // transform receives whatever pose they leave.
                                if (body.GetConstraints() != 0)
                                    body.ApplyConstraints();
                                SetTransformPose(*transform, actor->getGlobalPose());
                                GameObject& gameObject = body.GetGameObject();
                                if (velocityMessage && (gameObject.GetMessageMask() &
                                                        (1u << kOnDidVelocityChange.messageID)) != 0)
                                {
                                    // The message carries a pointer to this local copy. Receivers
                                    // may read it only during the call, and a change they make to
                                    // it does not reach the actor.
                                    Vector3f velocity = ToVector(actor->getLinearVelocity());
                                    MessageData data;
                                    data.data = reinterpret_cast<intptr_t>(&velocity);
                                    GameObjectSendMessage(gameObject, kOnDidVelocityChange, data);
                                }
                            });
}

void PhysicsManager::InterpolateBodies()
{
    if (!interpolationEnabled || interpolatedBodies.IsEmpty())
        return;
    // Without a time manager the elapsed time is zero, which shows interpolated bodies at their
    // previous pose.
    const TimeManager* time = GetTimeManagerPtr();
    InterpolateBodiesAt(time != nullptr ? time->GetCurTime() : stepStartTime);
}

// Writes display poses to the transforms only; the actors keep their simulated poses. Pending
// transform changes are synced first, because the loop below overwrites the transforms they would
// be read from.
void PhysicsManager::InterpolateBodiesAt(double currentTime)
{
    if (!interpolationEnabled || interpolatedBodies.IsEmpty())
        return;
    SyncTransforms();
    const double elapsed = currentTime - stepStartTime;
    // The share of the last step that has passed, held to 0 to 1. With a step of 0.02 starting at
    // 1.0, a time of 1.005 gives 0.25, so the position is three quarters previous and one quarter
    // current. Without a step duration the current pose is used.
    const float fraction = stepDuration > 0.0f ? std::clamp(float(elapsed / stepDuration), 0.0f, 1.0f) : 1.0f;
    struct Entry
    {
        size_t depth;
        InterpolationRecord* record;
    };
    // Up to 2000 bytes of entries live on the stack; a longer list takes temporary memory.
    constexpr size_t kStackEntries = 2000 / sizeof(Entry);
    // Counted beforehand to choose between stack and temporary storage; the fill loop is also
    // bounded by this count.
    size_t listed = 0;
    for (RigidbodyListNode* node = interpolatedBodies.next; node != &interpolatedBodies; node = node->next)
        ++listed;
    Entry stackEntries[kStackEntries];
    dynamic_array<Entry> tempEntries(kMemTempAlloc);
    Entry* entries = stackEntries;
    if (listed > kStackEntries)
    {
        tempEntries.resize_uninitialized(listed);
        entries = tempEntries.data();
    }
    size_t count = 0;
    for (RigidbodyListNode* node = interpolatedBodies.next; node != &interpolatedBodies && count < listed;
         node = node->next)
    {
        auto* owner = static_cast<Rigidbody*>(node->owner);
        Transform* transform = TransformOf(*owner);
        if (transform != nullptr && owner->GetInterpolationRecord() != nullptr)
            entries[count++] = {TransformGetDepth(*transform), owner->GetInterpolationRecord()};
    }
    // Shallow bodies first; the order among equal depths is not fixed (each writes its own transform).
    std::sort(entries, entries + count, [](const Entry& a, const Entry& b) { return a.depth < b.depth; });
    for (size_t i = 0; i < count; ++i)
    {
        const Entry& entry = entries[i];
        InterpolationRecord& record = *entry.record;
        Rigidbody& body = *record.body;
        const PhysicsKit::KitRigidDynamic* actor = body.GetActor();
        Transform* transform = TransformOf(body);
        // A record with its reset flag set has had no pose recorded since, so blending from it
        // would start at a stale pose. Sleeping bodies did not move and keep their transform.
        if (actor == nullptr || transform == nullptr || record.reset != 0 || actor->isSleeping())
            continue;
        const PhysicsKit::KitTransform pose = actor->getGlobalPose();
        const Vector3f current = ToVector(pose.p);
        const Quaternionf currentRotation = ToQuaternion(pose.q);
        Vector3f position;
        Quaternionf rotation;
        if (body.GetInterpolation() == uint8_t(RigidbodyInterpolation::kInterpolate))
        {
            position = record.previousPosition * (1.0f - fraction) + current * fraction;
            QuaternionSlerp(rotation, record.previousRotation, currentRotation, fraction);
        }
        else if (body.GetInterpolation() == uint8_t(RigidbodyInterpolation::kExtrapolate))
        {
            // Extrapolation uses the whole elapsed time, not the clamped fraction, so the body
            // keeps moving ahead when the next step is late. At a velocity of 4 and 0.005 seconds
            // it is shown 0.02 ahead.
            const float seconds = float(elapsed);
            position = current + ToVector(actor->getLinearVelocity()) * seconds;
            const Vector3f omega = ToVector(actor->getAngularVelocity());
            const float speed = Magnitude(omega);
            rotation = currentRotation;
            // Below this speed the spin has no usable axis and the division could be by zero, so
            // the current rotation is kept. Otherwise the turn becomes a quaternion from half its
            // angle: 2 radians a second over 0.01 seconds gives a half angle of 0.01.
            if (speed > 0.00001f)
            {
                const float half = speed * seconds * 0.5f;
                const Vector3f axis = omega / speed;
                const float s = std::sin(half);
                Quaternionf delta(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
                if (Magnitude(delta) >= 0.00001f)
                    rotation = delta * currentRotation;
            }
        }
        else
        {
            continue;
        }
        TransformSetPositionAndRotation(TransformGetTransformAccess(*transform), position, rotation);
    }
    ClearOwnTransformChanges();
}

// Undoes the display poses of InterpolateBodiesAt for bodies that are awake. Syncing comes first
// so that a transform moved since then passes its new pose to its body before the loop writes the
// actor's pose over it.
void PhysicsManager::ResetInterpolatedTransforms()
{
    if (interpolatedBodies.IsEmpty())
        return;
    SyncTransforms();
    for (RigidbodyListNode* node = interpolatedBodies.next; node != &interpolatedBodies; node = node->next)
    {
        Rigidbody& body = *static_cast<Rigidbody*>(node->owner);
        const PhysicsKit::KitRigidDynamic* actor = body.GetActor();
        Transform* transform = TransformOf(body);
        if (actor != nullptr && transform != nullptr && !actor->isSleeping())
            SetTransformPose(*transform, actor->getGlobalPose());
    }
    ClearOwnTransformChanges();
}

void PhysicsManager::FixedUpdate()
{
    if (!m_AutoSimulation)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    Simulate(time != nullptr ? time->GetFixedDeltaTime() : kDefaultFixedTimeStep);
}

// Runs one complete step and returns when its results are in the transforms and its reports are
// delivered. The order is fixed: sync transforms, record poses, step, fetch results, write back,
// report.
void PhysicsManager::Simulate(float step)
{
    // The negated comparison refuses zero and NaN along with negative steps.
    if (!(step > 0.0f))
    {
        LogStepWarning(kNegativeStepWarning);
        return;
    }
    // The flag is held until the reports are done, so a step requested from a velocity message or
    // a report callback is refused and cannot re-enter the scene.
    if (inSimulation)
    {
        LogStepWarning(kNestedStepWarning);
        return;
    }
    LogDeferredMessages();
    PhysicsKit::KitScene* scene = GetPhysicsScene();
    if (GetPhysicsSDK() == nullptr || scene == nullptr)
        return;
    SyncTransforms();
    FinishPendingWork();
    if (!WorldNeedsStep(*scene))
        return;
    RecordBodyPoses();
    inSimulation = true;
    const TimeManager* time = GetTimeManagerPtr();
    // The base from which InterpolateBodiesAt measures elapsed time, so it must be set together
    // with the duration for every step.
    stepStartTime = time != nullptr ? time->GetFixedTime() : 0.0;
    stepDuration = step;
    // The pose jobs must have ended before simulate moves the actors, or the records would mix
    // poses from before and after the step.
    FinishPendingWork();
    if (receiver != nullptr && scene->getSimulationEventCallback() != receiver)
        scene->setSimulationEventCallback(receiver);
    // The wheels' suspension and tire forces act over the coming step.
    if (IVehicles* vehicles = GetVehiclesModule())
        if (vehicles->HasWork())
            vehicles->Update(step);
    CompletionTask& task = GetPhysicsCompletionTask();
    task.Init(*scene);
    // The task runs once its last reference goes: after the step when the kit took it, at once
    // when the kit refused the step.
    const bool stepped = scene->simulate(step, &task);
    task.removeReference();
    task.WaitForCompletion();
    // When the kit refuses the step there are no results to fetch, so the count, the transforms
    // and the reports stay as they were.
    if (stepped)
    {
        ++simulationCount;
        scene->fetchResults(true);
        WriteBackBodyPoses();
        ClearOwnTransformChanges();
        // Reports follow the write-back so that their receivers find the new poses in the
        // transforms. Marked trigger pairs are purged only afterwards, once the reports have been
        // processed.
        ProcessReports();
        PurgeMarkedTriggerPairs();
    }
    inSimulation = false;
}
