/*
 * Owns the solver world and keeps rigidbody bodies and game object transforms in agreement around
 * each step. Simulate first pushes transform edits into the bodies, steps the world while jobs
 * save the old poses, writes the new poses back from shallow to deep in the hierarchy, drops the
 * change marks this caused and then lets ProcessContacts run. Between steps UpdatePosesAt moves
 * the interpolating transforms with the saved poses. The depth buckets decide the order of the
 * write-back, and bucketsChanged makes the next step rebuild the pose record array from them. The
 * change systems exist as long as the world does.
 */
#include "Modules/Physics2D/PhysicsManager2D.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
constexpr const char* kNegativeTimeError =
    "Physics2D.Simulate(...) was called with a negative time.  This is not supported therefore the "
    "simulation was not run.";
constexpr const char* kNestedStepError =
    "Physics2D.Simulate(...) was called from a physics callback.  This is not supported as it can cause "
    "many side effects therefore the simulation was not run.";
constexpr TransformChangeMask kAnimationChange = TransformChangeMask(1u << 6);
// UpdatePosesAt does nothing when the last step was shorter than this, which keeps its division by
// stepDelta away from zero, for example after Simulate(0).
constexpr float kMinimumStepDelta = 1.1920929e-7f;

// Set by CreatePhysicsManager2D and reset by DestroyPhysicsManager2D; null before and after, so
// the callbacks and entry points here check it.
PhysicsManager2D* s_Manager = nullptr;

// A handle below zero gives an empty mask, so it adds nothing when the bits are combined. Handle 3
// gives 8.
uint64_t SystemBit(int32_t system)
{
    return system >= 0 ? (uint64_t(1) << system) : 0;
}

// Null when the access has no hierarchy or a negative index; both sync passes skip such entries.
Transform* TransformAt(const TransformAccess& access)
{
    return access.hierarchy != nullptr && access.index >= 0 ? access.hierarchy->transforms[access.index]
                                                            : nullptr;
}

Rigidbody2D* RigidbodyOf(const Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Rigidbody2D*>(GameObjectQueryComponent(
                                       *gameObject, Rigidbody2D::GetClassRuntimeType()))
                                 : nullptr;
}

template <class Visit>
void ForEachCollider(const Transform& transform, Visit visit)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // The count is read again on each turn, so a visit that removes components does not make the
    // loop run past the end.
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = GameObjectGetComponentAt(*gameObject, i);
        if (component != nullptr && component->Is<Collider2D>())
            visit(*static_cast<Collider2D*>(component));
    }
}

// Counts the ancestors: a root has depth 0, its grandchild 2. A null transform also gives 0.
int32_t HierarchyDepth(const Transform* transform)
{
    int32_t depth = 0;
    for (const Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr;
         t = t->GetParent())
        ++depth;
    return depth;
}

// Runs for transforms whose parent changed. The rigidbody looks up its parent rigidbody again and
// is unlinked and relinked, because its depth, and with it its bucket, may be different now.
void OnRigidbodyParentChanged(const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind,
                              void*)
{
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    if (manager == nullptr)
        return;
    ForEachDispatchedTransform(accesses, count,
                               [&](Transform& transform)
                               {
                                   Rigidbody2D* body = RigidbodyOf(transform);
                                   if (body == nullptr || body->GetBody() == nullptr)
                                       return;
                                   body->FindParentRigidbody(nullptr);
                                   manager->UnlinkRigidbody(*body);
                                   manager->LinkRigidbody(*body);
                                   // The saved poses belong to the old place in the hierarchy.
                                   // InterpolatesNow refuses the record until SavePosesBatch sets
                                   // the flag again in the next step.
                                   body->GetPoseRecord().hasPose = false;
                               });
}

void OnColliderParentChanged(const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind,
                             void*)
{
    ForEachDispatchedTransform(accesses, count,
                               [&](Transform& transform)
                               {
                                   GameObject* gameObject = transform.GetGameObjectPtr();
                                   if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject))
                                       return;
                                   // The flag limits the call to the first enabled collider of the
                                   // game object; the visitor has no way to stop the loop, so
                                   // later colliders are visited and ignored.
                                   bool done = false;
                                   ForEachCollider(transform,
                                                   [&](Collider2D& collider)
                                                   {
                                                       if (done || !collider.GetEnabled())
                                                           return;
                                                       done = true;
                                                       collider.ReattachAfterHierarchyChange();
                                                   });
                               });
}

void SetInterest(Transform* transform, std::initializer_list<int32_t> systems, bool interested)
{
    if (transform == nullptr)
        return;
    const TransformAccess access = TransformGetTransformAccess(*transform);
    if (access.hierarchy == nullptr)
        return;
    // Negative handles are passed over, so interest asked for before the systems are registered
    // leaves no trace and has to be asked for again.
    for (int32_t system : systems)
        if (system >= 0)
            GetTransformChangeDispatch().SetSystemInterested(access.hierarchy, access.index, system,
                                                             interested);
}

void SetHierarchyInterest(Transform* transform, int32_t system, bool interested)
{
    if (transform == nullptr || system < 0)
        return;
    const TransformAccess access = TransformGetTransformAccess(*transform);
    if (access.hierarchy != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(access.hierarchy, access.index, system,
                                                              interested);
}

float ZAngleOf(const Quaternionf& q)
{
    return TwistAngle(q);
}

// The pose passes over the record array, split into at most 16 batches of at least the settings'
// poses per job. The jobs read the records' rigidbodies and write only the records.
struct PoseJobData
{
    // Points into the manager's record array, and the jobs get a pointer to this struct itself.
    // Both must stay in place and unchanged in size until the fence has been waited for.
    RigidbodyPoseRecord* const* records = nullptr;
    JobBatchRange ranges[kJobMaxBatchCount];
    float t = 0.0f, elapsed = 0.0f;
};

// Runs while the world steps: the poses before the step become the previous poses.
void SavePosesBatch(void* user, unsigned index)
{
    const PoseJobData& data = *static_cast<const PoseJobData*>(user);
    const JobBatchRange& range = data.ranges[index];
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        RigidbodyPoseRecord* record = data.records[i];
        // Null entries are expected: UnlinkRigidbody leaves a hole in the array instead of moving
        // the other records.
        if (record == nullptr || record->owner == nullptr || !record->owner->GetSimulated())
            continue;
        if (record->owner->GetInterpolate() != 0)
        {
            record->previousPosition = record->currentPosition;
            record->previousRotation = record->currentRotation;
            record->hasPose = true;
        }
        else
        {
            record->hasPose = false;
        }
    }
}

// Decides both which records the jobs compute and which ones UpdatePosesAt applies. The two must
// agree, or a transform would receive an output pose that was not computed for this frame.
// Sleeping bodies are left out, so their transforms keep the pose they have.
bool InterpolatesNow(const RigidbodyPoseRecord* record)
{
    if (record == nullptr || !record->hasPose || record->owner == nullptr)
        return false;
    const Rigidbody2D& rigidbody = *record->owner;
    return rigidbody.GetSimulated() && rigidbody.GetInterpolate() != 0 && !rigidbody.IsSleeping();
}

// The output poses between two steps; the main thread waits and applies them.
void InterpolatePosesBatch(void* user, unsigned index)
{
    const PoseJobData& data = *static_cast<const PoseJobData*>(user);
    const JobBatchRange& range = data.ranges[index];
    const float t = data.t;
    for (uint32_t i = range.start; i < range.start + range.count; ++i)
    {
        RigidbodyPoseRecord* record = data.records[i];
        if (!InterpolatesNow(record))
            continue;
        // Mode 1 blends from the previous pose to the current one: with x going from 2 to 4 and t
        // = 0.25 the output is 2 * 0.75 + 4 * 0.25 = 2.5. The z coordinate comes from the saved
        // pose, since the solver has none.
        if (record->owner->GetInterpolate() == 1)
        {
            record->outputPosition =
                Vector3f(record->previousPosition.x * (1.0f - t) + record->currentPosition.x * t,
                         record->previousPosition.y * (1.0f - t) + record->currentPosition.y * t,
                         record->previousPosition.z);
            QuaternionSlerp(record->outputRotation, record->previousRotation, record->currentRotation, t);
        }
        else
        {
            // Other non-zero modes run ahead of the last step with the body's velocity. The
            // elapsed time is not clamped as t is, so the pose keeps moving if the next step is
            // late. The rotation stays that of the last step.
            const Vector2f velocity = record->owner->GetVelocity();
            record->outputPosition =
                Vector3f(record->currentPosition.x + velocity.x * data.elapsed,
                         record->currentPosition.y + velocity.y * data.elapsed, record->previousPosition.z);
            record->outputRotation = record->currentRotation;
        }
    }
}

// Splits the records and schedules the batches into fence (run at once without a job system);
// false when there is nothing to run.
bool SchedulePoseJob(JobFence& fence, PoseJobData& data, const dynamic_array<RigidbodyPoseRecord*>& records,
                     JobForEachFunc batch)
{
    if (records.empty())
        return false;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // The setting is raised to at least 1, so a zero or negative value cannot reach the batch
    // count as a divisor.
    const size_t perJob = settings != nullptr
                              ? size_t(std::max(settings->m_JobOptions.m_InterpolationPosesPerJob, 1))
                              : size_t(100);
    const int batches =
        FillJobBatchRanges(data.ranges, records.size(),
                           std::min(ComputeJobBatchCount(records.size(), perJob), kJobMaxBatchCount));
    if (batches <= 0)
        return false;
    data.records = records.data();
    // Without a job queue the batches finish right here, and false tells the caller that there is
    // no fence to wait for. False therefore does not mean that the poses were left uncomputed.
    if (GetJobQueue() == nullptr)
    {
        for (int i = 0; i < batches; ++i)
            batch(&data, unsigned(i));
        return false;
    }
    ScheduleJobForEach(fence, batch, &data, unsigned(batches), nullptr);
    return true;
}
} // namespace

// A node outside a list has a null next, so a second call does nothing. Both links are cleared to
// keep that rule.
void Rigidbody2DListNode::Unlink()
{
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
}

// Called on the list's head, which is itself a node of the ring. The new node leaves its former
// list first, so it is in one list at most and pushing it again moves it to the end.
void Rigidbody2DListNode::PushBack(Rigidbody2DListNode& node)
{
    if (&node == this)
        return;
    node.Unlink();
    // A head that was never used, or was unlinked, has null links; it is closed into a ring of one
    // before the node goes in.
    if (next == nullptr)
        previous = next = this;
    node.previous = previous;
    node.next = this;
    previous->next = &node;
    previous = &node;
}

// The rotation about z in radians, from -pi to pi. A quaternion and its negative are the same
// rotation, so the sign is turned to make w positive first: z = w = -0.7071 then gives pi/2, where
// the raw values would give -3pi/2.
float TwistAngle(const Quaternionf& q)
{
    float z = q.z, w = q.w;
    if (w < 0.0f)
    {
        z = -z;
        w = -w;
    }
    return 2.0f * std::atan2(z, w);
}

// Replaces the turn about z and keeps the tilt about x and y, which a 2D body knows nothing of.
// The turn already in the rotation is phi, and only the difference is applied, in world space from
// the left: with phi = 0.5 and angle = 0.8 the extra turn is 0.3, and TwistAngle of the result is
// 0.8 again.
Quaternionf ComposeTwistRotation(const Quaternionf& q, float angle)
{
    Quaternionf p = q;
    if (p.w < 0.0f)
        p = Quaternionf(-p.x, -p.y, -p.z, -p.w);
    const float phi = 2.0f * std::atan2(p.z, p.w);
    const float half = 0.5f * (angle - phi);
    const Quaternionf turn(0.0f, 0.0f, std::sin(half), std::cos(half));
    return turn * p;
}

PhysicsManager2D* GetPhysicsManager2DInstance()
{
    return s_Manager;
}

// Repeated calls return the same manager. It starts without a world; CreateWorld or
// RecreateWorldIfEmpty has to supply one.
PhysicsManager2D& CreatePhysicsManager2D()
{
    if (s_Manager == nullptr)
    {
        s_Manager = new PhysicsManager2D();
        SetPhysicsManager2D(s_Manager);
    }
    return *s_Manager;
}

void DestroyPhysicsManager2D()
{
    if (s_Manager == nullptr)
        return;
    // The shared pointer is cleared only if it still names this manager, so another one installed
    // there is left alone.
    if (GetPhysicsManager2D() == s_Manager)
        SetPhysicsManager2D(nullptr);
    // The instance pointer is reset after the delete, so code that runs during the destruction
    // still finds the manager through GetPhysicsManager2DInstance.
    delete s_Manager;
    s_Manager = nullptr;
}

void Physics2DFixedUpdate(bool playing)
{
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    if (manager == nullptr)
        return;
    // Outside play nothing is stepped, but edits to transforms still reach the bodies and
    // colliders.
    if (playing)
        manager->FixedUpdate();
    else
        manager->SyncTransformChanges();
}

void Physics2DUpdate(bool playing)
{
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    if (manager != nullptr && playing)
        manager->UpdatePoses();
}

PhysicsManager2D::PhysicsManager2D() = default;

PhysicsManager2D::~PhysicsManager2D()
{
    DestroyWorld();
    // DestroyWorld returns early when there is no world, so rigidbodies still linked at that point
    // are taken out here; otherwise their nodes would point at freed buckets.
    for (Rigidbody2DListNode& bucket : buckets)
        while (!bucket.IsEmpty())
            bucket.next->Unlink();
}

// Position, rotation, scale and animation get a handle each, so that SyncRigidbodyChanges can tell
// from the mask what happened to a transform. Colliders need only one, since any of the three
// changes leads to the same check.
void PhysicsManager2D::RegisterChangeSystems()
{
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    handles.rigidbodyT = changes.RegisterSystem("m_RigidbodyTransformChangeSystemHandle_T",
                                                TransformChangeMask::kWorldPosition);
    handles.rigidbodyR = changes.RegisterSystem("m_RigidbodyTransformChangeSystemHandle_R",
                                                TransformChangeMask::kWorldRotation);
    handles.rigidbodyS =
        changes.RegisterSystem("m_RigidbodyTransformChangeSystemHandle_S", TransformChangeMask::kWorldScale);
    handles.rigidbodyAnim =
        changes.RegisterSystem("m_RigidbodyTransformChangeSystemHandle_Anim", kAnimationChange);
    handles.colliders =
        changes.RegisterSystem("m_ColliderTransformChangeSystemHandle_TRS",
                               TransformChangeMask::kWorldPosition | TransformChangeMask::kWorldRotation |
                                   TransformChangeMask::kWorldScale);
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    handles.rigidbodyParent =
        hierarchy.RegisterSystem("m_RigidbodyTransformChangeParentHierarchy",
                                 TransformHierarchyChangeKind::kParent, &OnRigidbodyParentChanged, nullptr);
    handles.colliderParent =
        hierarchy.RegisterSystem("m_ColliderTransformChangeParentHierarchy",
                                 TransformHierarchyChangeKind::kParent, &OnColliderParentChanged, nullptr);
}

void PhysicsManager2D::UnregisterChangeSystems()
{
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    for (int32_t* handle : {&handles.rigidbodyT, &handles.rigidbodyR, &handles.rigidbodyS,
                            &handles.rigidbodyAnim, &handles.colliders})
        changes.UnregisterSystem(handle);
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    hierarchy.UnregisterSystem(&handles.rigidbodyParent);
    hierarchy.UnregisterSystem(&handles.colliderParent);
}

void PhysicsManager2D::CreateWorld(const Vector2f& gravity)
{
    if (world != nullptr)
        return;
    world = new Solver2D::b2PhysicsWorld(Solver2D::b2Vector2{gravity.x, gravity.y});
    Solver2D::b2RigidBodyDesc ground;
    ground.type = Solver2D::kStaticBody;
    ground.awake = false;
    ground.allowSleep = true;
    // The ground body belongs to the world and counts in its bodyCount. That is why IsWorldEmpty
    // compares with 1 and the pose array reserves one less than the count.
    groundBody = world->CreateBody(ground);
    InstallContactCallbacks();
    RegisterChangeSystems();
}

void PhysicsManager2D::DestroyWorld()
{
    if (world == nullptr)
        return;
    // The change systems go first, so no later transform change is recorded for bodies that are
    // about to disappear.
    UnregisterChangeSystems();
    // Components that outlive the world forget what it held.
    for (Solver2D::b2RigidBody* body = world->bodyList; body != nullptr; body = body->next)
    {
        for (Solver2D::b2BodyShape* shape = body->shapeList; shape != nullptr; shape = shape->next)
            if (shape->owner != nullptr)
                static_cast<Collider2D*>(shape->owner)->ForgetShapes();
        if (Rigidbody2D* owner = Rigidbody2D::FromBody(body))
            owner->ForgetBody();
    }
    // The rigidbodies live on after the world, so their nodes are released rather than left in the
    // buckets, and a new world starts with empty ones.
    for (Rigidbody2DListNode& bucket : buckets)
        while (!bucket.IsEmpty())
            bucket.next->Unlink();
    poseRecords.clear();
    // The ends of the contacts the world still holds are no news to anyone.
    world->SetContactListener(nullptr);
    contactPairs.Clear();
    delete world;
    world = nullptr;
    groundBody = nullptr;
    bucketsChanged = true;
}

// True also without a world. Shapes or joints on the ground body count as content, because static
// geometry can be in the world without any body but that one.
bool PhysicsManager2D::IsWorldEmpty() const
{
    if (world == nullptr)
        return true;
    return world->bodyCount == 1 && world->jointCount == 0 && groundBody != nullptr &&
           groundBody->shapeCount == 0 && groundBody->jointList == nullptr;
}

// Also the way to get a first world: a missing one counts as empty, DestroyWorld then does nothing
// and CreateWorld makes it. A world with content is left untouched, so new settings do not reach
// it from here.
void PhysicsManager2D::RecreateWorldIfEmpty()
{
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    if (manager == nullptr || !manager->IsWorldEmpty())
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    manager->DestroyWorld();
    manager->CreateWorld(settings != nullptr ? settings->m_Gravity : Vector2f(0.0f, 0.0f));
}

// False when there are no settings or automatic simulation is off; otherwise the result of
// Simulate. Without a time manager the step is 0.02 seconds.
bool PhysicsManager2D::FixedUpdate()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    if (settings == nullptr || !settings->m_AutoSimulation)
        return false;
    const TimeManager* time = GetTimeManagerPtr();
    return Simulate(time != nullptr ? time->GetFixedDeltaTime() : 0.02f);
}

// Returns false only for a refused call. An empty world returns true at once, before the delta is
// checked and without moving stepTime on.
bool PhysicsManager2D::Simulate(float deltaTime)
{
    if (IsWorldEmpty())
        return true;
    // Written as a negated comparison so that NaN is refused together with negative values. Zero
    // passes and runs a step of no length.
    if (!(deltaTime >= 0.0f))
    {
        ErrorString(kNegativeTimeError);
        return false;
    }
    if (simulating)
    {
        ErrorString(kNestedStepError);
        return false;
    }
    // Stays set until ProcessContacts has returned, so a script that calls Simulate from a
    // collision message is refused too.
    simulating = true;
    // Transforms edited since the last step must reach the bodies before it, or the write-back
    // below would overwrite the edits with the old solver poses.
    SyncTransformChanges();
    const TimeManager* time = GetTimeManagerPtr();
    stepTime = time != nullptr ? time->GetFixedTime() : stepTime + double(deltaTime);
    stepDelta = deltaTime;
    // The poses before the step become the previous poses, on jobs while the world steps.
    PoseJobData saveData;
    JobFence saveFence;
    const bool saving = SchedulePoseJob(saveFence, saveData, poseRecords, &SavePosesBatch);
    ++stepCounter;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    world->Step(deltaTime, settings != nullptr ? settings->m_VelocityIterations : 8,
                settings != nullptr ? settings->m_PositionIterations : 3);
    // The jobs copy currentPosition and currentRotation, which WriteBack is about to replace, and
    // read the array that may be cleared below, so they must be done first. saveData also has to
    // outlive them.
    if (saving)
        SyncFence(saveFence);
    // Bodies were linked or unlinked since the last step. The array is emptied here and WriteBack
    // refills it as it goes through the buckets; every index is reset first because the old
    // positions no longer hold.
    if (bucketsChanged)
    {
        for (RigidbodyPoseRecord* record : poseRecords)
            if (record != nullptr)
                record->index = -1;
        poseRecords.clear();
        poseRecords.reserve(size_t(std::max(world->bodyCount - 1, 0)));
    }
    // Parents come before their children. Setting a parent's pose carries its child transforms
    // along, so a child has to write its own world pose afterwards to end where the solver put it.
    for (int32_t depth = 0; depth <= kMaxBodyDepth2D; ++depth)
    {
        Rigidbody2DListNode& bucket = buckets[depth];
        if (bucket.IsEmpty())
            continue;
        for (Rigidbody2DListNode* node = bucket.next; node != &bucket;)
        {
            // Read before the call, so that the walk does not depend on the node still being
            // linked after WriteBack.
            Rigidbody2DListNode* next = node->next;
            WriteBack(*node->owner, depth);
            node = next;
        }
    }
    // Cleared only now, because WriteBack reads the flag to decide whether to add records to the
    // array.
    bucketsChanged = false;
    // The write-back marked the transforms as changed. Left in place, those marks would make the
    // next sync treat solver results as edits, set the poses again and wake the bodies. It happens
    // before the messages go out, so moves made by scripts in their callbacks are kept for the
    // next sync.
    DiscardTransformChanges();
    ProcessContacts(nullptr, IsPlaying());
    simulating = false;
    return true;
}

// Normally copies the body's pose to the transform, but a kinematic body under an awake parent
// rigidbody goes the other way. Bodies that are not simulated are left alone entirely, which also
// keeps them out of the pose array.
void PhysicsManager2D::WriteBack(Rigidbody2D& rigidbody, int32_t depth)
{
    if (!rigidbody.GetSimulated())
        return;
    RigidbodyPoseRecord& record = rigidbody.GetPoseRecord();
    Solver2D::b2RigidBody* body = rigidbody.GetBody();
    Transform* transform = rigidbody.GetTransformPtr();
    const bool sleeping = body != nullptr && !body->IsAwake();
    const bool staticDeep = rigidbody.GetBodyType() == int32_t(RigidbodyType2D::kStatic) && depth >= 1;
    // A sleeping body without a parent rigidbody has not moved, so its transform is left as it is.
    // One with a parent rigidbody is written even while asleep, since the parent may have carried
    // its transform away; a static body at depth 1 or more is written for the same reason.
    const bool skip = (rigidbody.GetParentRigidbody() == nullptr && sleeping && !staticDeep) ||
                      body == nullptr || transform == nullptr;
    if (!skip)
    {
        const TransformAccess access = TransformGetTransformAccess(*transform);
        Rigidbody2D* parent = rigidbody.GetParentRigidbody();
        // The parent was written earlier, from a shallower bucket, and has already moved this
        // transform. The body takes that pose and is woken, so the child travels with its parent.
        if (rigidbody.GetBodyType() == int32_t(RigidbodyType2D::kKinematic) && parent != nullptr &&
            !parent->IsSleeping())
        {
            const Vector3f position = TransformGetPosition(access);
            const Quaternionf rotation = TransformGetRotation(access);
            body->SetPose(Solver2D::b2Vector2{position.x, position.y}, ZAngleOf(rotation));
            Solver2D::b2WakeBody(*body);
            record.outputPosition = record.currentPosition = position;
            record.outputRotation = record.currentRotation = rotation;
        }
        else
        {
            // Checked before the pose is read below, so the transform receives what ResetPose
            // leaves in the body.
            if (!std::isfinite(body->pose.position.x) || !std::isfinite(body->pose.position.y) ||
                !std::isfinite(body->sweep.endAngle))
                rigidbody.ResetPose();
            // The solver has neither depth nor tilt: z is taken from the transform, and
            // ComposeTwistRotation changes only the turn about z.
            const Vector3f current = TransformGetPosition(access);
            const Vector3f position(body->pose.position.x, body->pose.position.y, current.z);
            const Quaternionf rotation =
                ComposeTwistRotation(TransformGetRotation(access), body->sweep.endAngle);
            TransformSetPositionAndRotation(access, position, rotation);
            record.outputPosition = record.currentPosition = position;
            record.outputRotation = record.currentRotation = rotation;
        }
    }
    // Reached by skipped bodies as well, so the velocity restoring does not depend on whether a
    // pose was written.
    rigidbody.RestoreMovedLinearVelocity();
    rigidbody.RestoreMovedAngularVelocity();
    // Records are appended only while the array is being rebuilt, which gives them the order of
    // the buckets, parents first. The index is the record's own place, so that UnlinkRigidbody
    // finds it without a search.
    if (bucketsChanged && rigidbody.GetInterpolate() != 0)
    {
        record.index = int32_t(poseRecords.size());
        poseRecords.push_back(&record);
    }
}

// Without a time manager the time is that of the last step, so nothing has elapsed and t is 0.
void PhysicsManager2D::UpdatePoses()
{
    const TimeManager* time = GetTimeManagerPtr();
    UpdatePosesAt(time != nullptr ? time->GetCurTime() : stepTime);
}

// After a step at 1.00 s with a delta of 0.02, a call at 1.005 s gives elapsed = 0.005 and t =
// 0.25. Interpolated bodies are thus shown up to one step behind the solver, and t stops at 1 if
// no new step comes.
void PhysicsManager2D::UpdatePosesAt(double currentTime)
{
    if (IsWorldEmpty() || poseRecords.empty() || stepDelta < kMinimumStepDelta)
        return;
    // Edits are taken in before the transforms are overwritten. A body moved by an edit that was
    // not an animation loses hasPose in that sync and keeps its new place.
    SyncTransformChanges();
    const float elapsed = float(currentTime - stepTime);
    const float t = std::clamp(elapsed / stepDelta, 0.0f, 1.0f);
    PoseJobData data;
    data.t = t;
    data.elapsed = elapsed;
    JobFence fence;
    if (SchedulePoseJob(fence, data, poseRecords, &InterpolatePosesBatch))
        SyncFence(fence);
    // The jobs only filled the records; the transforms are written here, one after another in
    // array order, so a parent is set before the children it carries along.
    for (RigidbodyPoseRecord* record : poseRecords)
        if (InterpolatesNow(record))
            if (Transform* transform = record->owner->GetTransformPtr())
                TransformSetPositionAndRotation(TransformGetTransformAccess(*transform),
                                                record->outputPosition, record->outputRotation);
    // The poses just written are for display. If their marks stayed, the next sync would push them
    // into the bodies as if someone had moved them.
    DiscardTransformChanges();
}

void PhysicsManager2D::SyncTransformsIfAutoSync()
{
    if (GetAutoSyncTransforms())
        SyncTransformChanges();
}

void PhysicsManager2D::SetAutoSyncTransforms(bool value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetAutoSyncTransforms(value);
}

bool PhysicsManager2D::GetAutoSyncTransforms() const
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr && settings->m_AutoSyncTransforms;
}

// Does nothing without a world, where the change systems are not registered either. Rigidbodies go
// first, so the bodies already have their new poses when the collider pass looks at them.
void PhysicsManager2D::SyncTransformChanges()
{
    if (world == nullptr)
        return;
    SyncRigidbodyChanges();
    SyncColliderChanges();
}

void PhysicsManager2D::SyncRigidbodyChanges()
{
    const uint64_t tBit = SystemBit(handles.rigidbodyT), rBit = SystemBit(handles.rigidbodyR);
    const uint64_t sBit = SystemBit(handles.rigidbodyS), animBit = SystemBit(handles.rigidbodyAnim);
    const uint64_t systems = tBit | rBit | sBit | animBit;
    if (systems == 0)
        return;
    dynamic_array<TransformAccess> changed;
    dynamic_array<uint64_t> masks;
    // All four systems are asked at once, so a transform that was both moved and turned is handled
    // in one go; masks[i] tells which systems saw changed[i]. The marks are cleared by this call,
    // so each change is handled once.
    GetTransformChangeDispatch().GetAndClearChangedTransformsWithMasks(systems, changed, masks);
    for (size_t i = 0; i < changed.size(); ++i)
    {
        Transform* transform = TransformAt(changed[i]);
        Rigidbody2D* rigidbody = transform != nullptr ? RigidbodyOf(*transform) : nullptr;
        Solver2D::b2RigidBody* body = rigidbody != nullptr ? rigidbody->GetBody() : nullptr;
        if (body == nullptr)
            continue;
        RigidbodyPoseRecord& record = rigidbody->GetPoseRecord();
        const uint64_t mask = masks[i];
        const bool translated = (mask & tBit) != 0, rotated = (mask & rBit) != 0;
        // For an animated body that is not static the new pose goes to the solver, but the saved
        // poses and velocities are kept, so it still interpolates instead of jumping.
        const bool animated =
            (mask & animBit) != 0 && rigidbody->GetBodyType() != int32_t(RigidbodyType2D::kStatic);
        const TransformAccess access = TransformGetTransformAccess(*transform);
        const Vector3f position = TransformGetPosition(access);
        bool moved = translated;
        // The transform of an interpolated body normally shows outputPosition, not the body's
        // position. A position still within the tolerance of it is no real move and must not pull
        // the body back to the displayed pose. The test has to come before outputPosition is
        // replaced below.
        if (translated && record.hasPose && rigidbody->GetInterpolate() == 1)
            moved = std::fabs(position.x - record.outputPosition.x) > kInterpolationWriteTolerance2D ||
                    std::fabs(position.y - record.outputPosition.y) > kInterpolationWriteTolerance2D;
        bool poseSet = false;
        if (translated || rotated)
        {
            const Quaternionf rotation = TransformGetRotation(access);
            record.outputPosition = position;
            record.outputRotation = rotation;
            if (rotated || moved)
            {
                // Whatever did not change is taken from the body rather than the transform, which
                // may be showing an interpolated pose: a pure rotation leaves the body's position
                // exactly where the solver has it.
                const Solver2D::b2Vector2 target =
                    translated ? Solver2D::b2Vector2{position.x, position.y} : body->pose.position;
                const float angle = rotated ? ZAngleOf(rotation) : body->sweep.endAngle;
                body->SetPose(target, angle);
                Solver2D::b2WakeBody(*body);
                rigidbody->UpdateConstraints(*body);
                poseSet = true;
            }
        }
        if (!animated)
        {
            // The body was placed by hand. All saved poses become the new one and hasPose is
            // cleared, so it appears there at once instead of sliding over from the old place.
            if (poseSet)
            {
                record.hasPose = false;
                record.previousPosition = record.currentPosition = record.outputPosition;
                record.previousRotation = record.currentRotation = record.outputRotation;
            }
            if (translated)
                rigidbody->RestoreMovedLinearVelocity();
            if (rotated)
                rigidbody->RestoreMovedAngularVelocity();
        }
    }
}

// Recreates a collider's shapes only when its matrix or its body's scale really differs from what
// it was built with, since a changed transform often leaves both as they were.
void PhysicsManager2D::SyncColliderChanges()
{
    const uint64_t bit = SystemBit(handles.colliders);
    if (bit == 0)
        return;
    dynamic_array<TransformAccess> changed;
    dynamic_array<uint64_t> masks;
    GetTransformChangeDispatch().GetAndClearChangedTransformsWithMasks(bit, changed, masks);
    for (const TransformAccess& access : changed)
    {
        Transform* transform = TransformAt(access);
        if (transform == nullptr)
            continue;
        ForEachCollider(*transform,
                        [&](Collider2D& collider)
                        {
                            if (!collider.GetEnabled())
                                return;
                            ColliderMatrix2D matrix;
                            collider.CalculateBodyTransform(matrix, nullptr);
                            Rigidbody2D* attached = collider.FindAttachedRigidbody(nullptr);
                            // Without an attached rigidbody the scale counts as 1 on each axis, so
                            // only the matrix can differ unless the collider was built with
                            // another scale.
                            Vector3f scale(1.0f, 1.0f, 1.0f);
                            if (attached != nullptr)
                                if (Transform* bodyTransform = attached->GetTransformPtr())
                                    scale = bodyTransform->GetLocalScale();
                            const Vector3f d = scale - collider.GetBodyScale();
                            // Compares a squared length, so the limit is a difference of 1e-5. A
                            // scale going from 1 to 1.001 on one axis gives 1e-6, which is above
                            // 1e-10, and the shapes are recreated.
                            const bool sameScale = d.x * d.x + d.y * d.y + d.z * d.z <= 1e-10f;
                            // A composite's contributor has no shapes of its own but keeps its matrix.
                            if (sameScale && matrix.Near(collider.GetColliderTransform(), 1e-5f) &&
                                (!collider.GetShapes().empty() || collider.IsInComposite()))
                                return;
                            collider.RecreateShapesSlot(nullptr);
                        });
    }
}

// For use right after the manager has written transforms itself. The answers of
// AnyTransformChanged are ignored. Parent changes go through the other dispatch and are not
// touched.
void PhysicsManager2D::DiscardTransformChanges()
{
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    for (int32_t system : {handles.rigidbodyT, handles.rigidbodyR, handles.rigidbodyS, handles.rigidbodyAnim,
                           handles.colliders})
        if (system >= 0)
            changes.AnyTransformChanged(SystemBit(system));
}

// Bodies deeper than kMaxBodyDepth2D share the last bucket, where they are written in the order of
// linking rather than by depth. The owner is set before the node goes in because Simulate follows
// it without a check.
void PhysicsManager2D::LinkRigidbody(Rigidbody2D& body)
{
    const int32_t depth = std::min(HierarchyDepth(body.GetTransformPtr()), kMaxBodyDepth2D);
    body.GetBucketNode().owner = &body;
    buckets[depth].PushBack(body.GetBucketNode());
    bucketsChanged = true;
}

void PhysicsManager2D::UnlinkRigidbody(Rigidbody2D& body)
{
    body.GetBucketNode().Unlink();
    RigidbodyPoseRecord& record = body.GetPoseRecord();
    // The place is emptied, not erased, so the indices of the other records stay right until the
    // next rebuild. The address is compared too, in case the index no longer names this record.
    if (record.index >= 0 && size_t(record.index) < poseRecords.size() &&
        poseRecords[size_t(record.index)] == &record)
        poseRecords[size_t(record.index)] = nullptr;
    record.index = -1;
    bucketsChanged = true;
}

// Needs the world's change systems: before RegisterChangeSystems there is no handle to attach the
// transform to.
void PhysicsManager2D::AddRigidbodyInterest(Rigidbody2D& body)
{
    Transform* transform = body.GetTransformPtr();
    SetInterest(transform,
                {handles.rigidbodyT, handles.rigidbodyR, handles.rigidbodyS, handles.rigidbodyAnim}, true);
    SetHierarchyInterest(transform, handles.rigidbodyParent, true);
}

void PhysicsManager2D::RemoveRigidbodyInterest(Rigidbody2D& body)
{
    Transform* transform = body.GetTransformPtr();
    SetInterest(transform,
                {handles.rigidbodyT, handles.rigidbodyR, handles.rigidbodyS, handles.rigidbodyAnim}, false);
    SetHierarchyInterest(transform, handles.rigidbodyParent, false);
}

// Interest belongs to the transform, which all colliders of a game object share, so they are
// counted per object. The first one registers it; a second only raises the count to 2.
void PhysicsManager2D::AddColliderInterest(Collider2D& collider)
{
    GameObject* gameObject = collider.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    const int32_t id = gameObject->GetInstanceID();
    for (size_t i = 0; i < colliderObjects.size(); ++i)
        if (colliderObjects[i] == id)
        {
            ++colliderCounts[i];
            return;
        }
    colliderObjects.push_back(id);
    colliderCounts.push_back(1);
    Transform* transform = collider.GetTransformPtr();
    SetInterest(transform, {handles.colliders}, true);
    SetHierarchyInterest(transform, handles.colliderParent, true);
}

// The counterpart of AddColliderInterest: with two colliders the first removal lowers the count
// from 2 to 1 and keeps the interest, the second reaches 0 and ends it. An object that was never
// added is ignored.
void PhysicsManager2D::RemoveColliderInterest(Collider2D& collider)
{
    GameObject* gameObject = collider.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    const int32_t id = gameObject->GetInstanceID();
    for (size_t i = 0; i < colliderObjects.size(); ++i)
    {
        if (colliderObjects[i] != id)
            continue;
        if (--colliderCounts[i] > 0)
            return;
        // The two arrays are parallel, so the same place has to leave both.
        colliderObjects.erase(colliderObjects.begin() + ptrdiff_t(i));
        colliderCounts.erase(colliderCounts.begin() + ptrdiff_t(i));
        Transform* transform = collider.GetTransformPtr();
        SetInterest(transform, {handles.colliders}, false);
        SetHierarchyInterest(transform, handles.colliderParent, false);
        return;
    }
}
