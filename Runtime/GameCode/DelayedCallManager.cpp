/*
 * Runs functions on engine objects after a delay and, separately, callbacks at the end of a frame.
 * CallDelayed turns a request into a pooled record in m_Calls, ordered by due time and then
 * sequence. Update walks the due part, and RunCall frees or re-times each record before calling
 * its function, so that function may schedule or cancel calls itself. Records hold an instance ID
 * rather than a pointer, so a vanished object makes its record drop out. Delayed destruction is
 * one such call. The end-of-frame part uses no manager state: two queues swap roles at each
 * trigger.
 */
#include "Runtime/GameCode/DelayedCallManager.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr size_t kDelayedCallPoolChunkSize = 32768;
constexpr size_t kDelayedCallPoolAlignment = 16;

// The pool's name as the pool list reports it: "FixedSize <block size>".
struct PoolName
{
    // The longest result is 22 bytes: ten characters of prefix, up to eleven for a 32-bit int, and
    // the terminator.
    char text[32];
    PoolName() { snprintf(text, sizeof(text), "FixedSize %d", int(kDelayedCallNodeSize)); }
};

// What a pass and a schedule read from the time manager; zeros while there is none.
struct DelayedCallTimes
{
    double fixedTime = 0.0;
    double dynamicTime = 0.0;
    double currentTime = 0.0;
    int32_t frameCount = 0;
};

// Takes all clocks at one moment, so one pass or one placement never mixes readings. Without a
// time manager everything is zero: a call with no delay is due at once, a positive delay never
// comes due, and a kNextFrame record waits for frame 1.
DelayedCallTimes ReadTimes(const TimeManager* timeManager)
{
    DelayedCallTimes times;
    if (timeManager != nullptr)
    {
        times.fixedTime = timeManager->GetFixedTime();
        times.dynamicTime = timeManager->GetDynamicTime();
        times.currentTime = timeManager->GetCurTime();
        times.frameCount = timeManager->GetFrameCount();
    }
    return times;
}

double BaseTime(const DelayedCallTimes& times, DelayedCallMode mode)
{
    const bool fixed = HasAnyFlag(mode, DelayedCallMode::kFixedStep);
    const bool frame = HasAnyFlag(mode, DelayedCallMode::kFrameRate);
    if (fixed && frame)
        return times.fixedTime < times.dynamicTime ? times.fixedTime : times.dynamicTime;
    if (fixed)
        return times.fixedTime;
    if (frame)
        return times.dynamicTime;
    return times.currentTime;
}

// The object without loading it: a record whose object is not in memory is dropped.
Object* FindBoundObject(int32_t instanceID)
{
    return InstanceIDToObjectLocked(instanceID, InstanceIDLockMode::kLocked);
}

// Adapter with the signature a record needs. Returning false tells RunCall not to run a clean-up;
// no user data is attached to these records.
bool DestroyDelayedCall(Object* object, void*)
{
    DestroyObjectForDelayedCall(object);
    return false;
}

void DestroyGameObjectTree(GameObject& gameObject);

// Deactivates the component while it is still attached, then detaches it, then deletes it. A
// component without a game object is just deleted.
void DestroyComponentOfGameObject(Component& component)
{
    if (GameObject* owner = component.GetGameObjectPtr())
    {
        if (component.CanBeEnabled() && GameObjectIsActiveInHierarchy(*owner))
            component.Deactivate(DeactivationMode::kNormal);
        // Looked up after Deactivate, not before, since deactivation can run other code that
        // changes the component list; a negative index means the component is no longer in it.
        const ptrdiff_t index = GameObjectFindComponentIndex(*owner, &component);
        if (index >= 0)
            GameObjectRemoveComponentAt(*owner, size_t(index));
    }
    DeleteObjectInternal(&component);
}

// Destroys from the leaves up: deactivate, announce the destruction, destroy the children
// recursively, then the components, and the game object itself last.
void DestroyGameObjectTree(GameObject& gameObject)
{
    // Stops re-entry, for instance when a callback run by the deactivation or by a child's
    // destruction asks for the same object again.
    if (gameObject.IsBeingDestroyed())
        return;
    if (gameObject.IsSelfActive())
        GameObjectSetActive(gameObject, false);
    GameObjectWillDestroy(gameObject);
    // Children first: collect them, since each destroy changes the child list.
    const GameObjectTransformServices* services = GetGameObjectTransformServices();
    Component* transform = GameObjectGetTransform(gameObject);
    // The child list is reachable only through the installed transform services; without them this
    // step is skipped and just the object and its components are destroyed.
    if (transform != nullptr && services != nullptr && services->getChildCount != nullptr &&
        services->getChildGameObject != nullptr)
    {
        dynamic_array<int32_t> children(kMemTempAlloc);
        const size_t count = services->getChildCount(transform);
        for (size_t i = 0; i < count; ++i)
            if (GameObject* child = services->getChildGameObject(transform, i))
                children.push_back(child->GetInstanceID());
        // Each ID is looked up again because destroying one child can take a sibling with it; a
        // child already gone is passed over.
        for (int32_t childID : children)
            if (Object* child = FindBoundObject(childID); child != nullptr && child->Is<GameObject>())
                DestroyGameObjectTree(*static_cast<GameObject*>(child));
    }
    GameObjectComponentList& components = gameObject.GetComponentList();
    // Removes from the back, so no remaining entry changes its index. The list is tested afresh
    // each round, and the pointer is read before its entry goes. An entry with a null component is
    // removed without a delete.
    while (!components.empty())
    {
        Component* component = components.back().component;
        GameObjectRemoveComponentAt(gameObject, components.size() - 1);
        if (component != nullptr)
            DeleteObjectInternal(component);
    }
    DeleteObjectInternal(&gameObject);
}

// ---- End-of-frame queues ----

std::atomic<AtomicQueue*> s_EndOfFrameQueues[2];
// Index, 0 or 1, of the queue the next trigger will take; the other one collects callbacks for the
// frame after.
std::atomic<uint32_t> s_EndOfFrameCurrent{0};
// Spin lock held only while the two queues are being created; enqueueing and triggering do not
// take it.
std::atomic<bool> s_EndOfFrameCreateLock{false};
constexpr MemLabelId kEndOfFrameLabel = kMemThread;

// Creates both queues on first use, from whichever thread comes first. Slot 1 is stored last, with
// release order, so a thread that sees it non-null can also see slot 0; that is why every
// readiness test looks at slot 1.
bool EnsureEndOfFrameQueues()
{
    if (s_EndOfFrameQueues[1].load(std::memory_order_acquire) != nullptr)
        return true;
    AtomicBackoff backoff;
    while (s_EndOfFrameCreateLock.exchange(true, std::memory_order_acquire))
        backoff.Pause();
    // Checked again under the lock, as another thread may have finished the creation while this
    // one was waiting.
    bool created = s_EndOfFrameQueues[1].load(std::memory_order_relaxed) != nullptr;
    if (!created)
    {
        AtomicQueue* first = AtomicQueueCreate(kEndOfFrameLabel);
        AtomicQueue* second = first != nullptr ? AtomicQueueCreate(kEndOfFrameLabel) : nullptr;
        if (second == nullptr)
        {
            AtomicQueueDestroy(first, kEndOfFrameLabel);
            ErrorString("The end-of-frame callback queues could not be created.");
        }
        else
        {
            s_EndOfFrameQueues[0].store(first, std::memory_order_relaxed);
            s_EndOfFrameQueues[1].store(second, std::memory_order_release);
            created = true;
        }
    }
    s_EndOfFrameCreateLock.store(false, std::memory_order_release);
    return created;
}
} // namespace

IMPLEMENT_OBJECT_CLASS(DelayedCallManager, kDelayedCallManagerClassID, "", kObjectClassNone)

// No stored fields of its own.
template <class TransferFunction>
void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_TRANSFER(DelayedCallManager)

bool DelayedCallManager::RegisterDelayedCallManagerClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

DelayedCallManager::DelayedCallManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Pool(kMemPoolAlloc, PoolName().text, kDelayedCallNodeSize,
                                             kDelayedCallPoolChunkSize, kDelayedCallPoolAlignment),
      m_Calls(kMemManager)
{
    m_Pool.RegisterPool();
}

// Clean-up functions that release user data have to run earlier, in MainThreadCleanup.
DelayedCallManager::~DelayedCallManager()
{
    // The records go with the pool; no call and no clean-up runs.
    m_Calls.Clear();
}

void DelayedCallManager::MainThreadCleanup()
{
    // This runs while the manager is deleted, under the object table's lock. Asking the persistent
    // manager for objects that are read but not yet integrated would take its integration lock
    // beneath the table's, the reverse of the order loading takes them in; only objects already in
    // the table are looked up here, and the rest count as gone.
    ClearAllWith(&InstanceIDMapFind);
    Super::MainThreadCleanup();
}

// Records are built in pool memory, so they must go back through FreeRecord and never through
// delete. Returns null when the pool has no memory to give.
DelayedCallRecord* DelayedCallManager::AllocateRecord()
{
    void* memory = m_Pool.Allocate();
    return memory != nullptr ? new (memory) DelayedCallRecord : nullptr;
}

// The record must already be out of m_Calls, or never have entered it, because the queue would
// otherwise still refer to returned memory.
void DelayedCallManager::FreeRecord(DelayedCallRecord* record)
{
    record->~DelayedCallRecord();
    m_Pool.Deallocate(record);
}

// Takes charge of userData at once: on each failure path cleanup runs before null is returned, so
// a caller must not release the data again. The returned record belongs to the manager and is
// valid only until it has run, been cancelled or been cleared.
DelayedCallRecord* DelayedCallManager::CallDelayed(DelayedCallFunction call, Object* object,
                                                   float delaySeconds, void* userData, float repeatRate,
                                                   DelayedCallCleanupFunction cleanup, DelayedCallMode mode)
{
    // NaN is refused because it compares false with everything and would break the time order of
    // the queue. Infinite delays pass; positive infinity never comes due.
    if (call == nullptr || std::isnan(delaySeconds))
    {
        ErrorStringMsg("CallDelayed refused: %s.",
                       call == nullptr ? "no call was given" : "the delay is not a number");
        if (cleanup != nullptr)
            cleanup(userData);
        return nullptr;
    }
    bool repeat = repeatRate != 0.0f;
    // Written as a negated test so that a NaN rate fails it too. A negative, infinite or NaN rate
    // is downgraded to a single call, while 0 means a single call from the start and logs nothing.
    if (repeat && !(repeatRate > 0.0f && std::isfinite(repeatRate)))
    {
        ErrorStringMsg("CallDelayed: the repeat rate %g is not a positive number; the call runs once.",
                       double(repeatRate));
        repeat = false;
        repeatRate = 0.0f;
    }
    DelayedCallRecord* record = AllocateRecord();
    if (record == nullptr)
    {
        ErrorString("CallDelayed: no record could be allocated.");
        if (cleanup != nullptr)
            cleanup(userData);
        return nullptr;
    }
    const DelayedCallPlacement placement = GetPlacement(delaySeconds, mode);
    record->time = placement.time;
    record->frame = placement.frame;
    record->repeatRate = repeatRate;
    record->repeat = repeat;
    record->userData = userData;
    record->call = call;
    record->cleanup = cleanup;
    // Only the ID is stored, so a pending call does not keep its object alive.
    record->objectInstanceID = object != nullptr ? object->GetInstanceID() : kInstanceIDNone;
    record->mode = mode;
    // A record made during a pass carries that pass's stamp, which makes Update leave it for a
    // later pass even if it is already due.
    record->stamp = m_PassStamp;
    if (!m_Calls.Insert(record))
    {
        FreeRecord(record);
        if (cleanup != nullptr)
            cleanup(userData);
        return nullptr;
    }
    return record;
}

// Computes where a call scheduled now would land, without scheduling it. A frame of -1 means no
// frame condition, since any frame count passes it; with kNextFrame in frame 10 the record waits
// for frame 11.
DelayedCallPlacement DelayedCallManager::GetPlacement(float delaySeconds, DelayedCallMode mode) const
{
    const DelayedCallTimes times = ReadTimes(CurrentTimeManager());
    DelayedCallPlacement placement;
    placement.time = double(delaySeconds) + BaseTime(times, mode);
    placement.frame = HasAnyFlag(mode, DelayedCallMode::kNextFrame) ? times.frameCount + 1 : -1;
    placement.stamp = m_PassStamp;
    placement.sequence = m_Calls.GetNextSequence();
    return placement;
}

// Remembers the result of the class test, as this is asked on each schedule and pass. The test is
// repeated when the slot's pointer or its runtime type changes; comparing the type as well catches
// a different kind of object at a reused address.
const TimeManager* DelayedCallManager::CurrentTimeManager() const
{
    const Object* slot = GetManagerPtrFromContext(kManagerTimeManager);
    if (slot == nullptr)
        return nullptr;
    const RuntimeTypeRecord* type = slot->GetRuntimeType();
    if (slot != m_TimeSlot || type != m_TimeSlotType)
    {
        m_TimeSlot = slot;
        m_TimeSlotType = type;
        m_TimeManager = slot->Is<TimeManager>() ? static_cast<const TimeManager*>(slot) : nullptr;
    }
    return m_TimeManager;
}

// True when a call scheduled now would come directly behind the earlier placement: same time,
// frame and pass, with nothing numbered in between. An earlier sequence of 7 matches while the
// next one is 8, and no longer once it is 9.
bool DelayedCallManager::PlacementFollowsNow(const DelayedCallPlacement& earlier, float delaySeconds,
                                             DelayedCallMode mode) const
{
    if (earlier.sequence + 1 != m_Calls.GetNextSequence() || earlier.stamp != m_PassStamp)
        return false;
    // GetPlacement's time and frame, compared as they are made.
    const DelayedCallTimes times = ReadTimes(CurrentTimeManager());
    const int32_t frame = HasAnyFlag(mode, DelayedCallMode::kNextFrame) ? times.frameCount + 1 : -1;
    // Exact comparison of doubles works here because both sides come from the same expression;
    // equal inputs give equal results, and a clock that has moved on gives a mismatch.
    return frame == earlier.frame && double(delaySeconds) + BaseTime(times, mode) == earlier.time;
}

// Unlinks all matches first and only then frees them and runs their clean-ups. A clean-up may
// therefore schedule or cancel calls: the queue is already consistent and the removed chain is out
// of its reach.
template <class Match>
size_t DelayedCallManager::CancelMatching(Match match)
{
    DelayedCallRecord* removed = m_Calls.TakeIf(match);
    size_t count = 0;
    while (removed != nullptr)
    {
        // Everything needed is copied out of the record before it is freed, including the link to
        // the next one.
        DelayedCallRecord* next = removed->nextRemoved;
        const DelayedCallCleanupFunction cleanup = removed->cleanup;
        void* userData = removed->userData;
        FreeRecord(removed);
        if (cleanup != nullptr)
            cleanup(userData);
        removed = next;
        ++count;
    }
    return count;
}

// Object and function must both match; the optional match function then compares each record's
// user data with the userData given here. Without it, all calls of that function on that object
// go. Returns how many were cancelled.
size_t DelayedCallManager::CancelDelayedCalls(int32_t objectInstanceID, DelayedCallFunction call,
                                              DelayedCallMatchFunction match, void* userData)
{
    return CancelMatching(
        [&](const DelayedCallRecord* record)
        {
            return record->objectInstanceID == objectInstanceID && record->call == call &&
                   (match == nullptr || match(record->userData, userData));
        });
}

size_t DelayedCallManager::CancelDelayedCallsOfEither(int32_t objectInstanceID, DelayedCallFunction callA,
                                                      DelayedCallFunction callB)
{
    return CancelMatching(
        [&](const DelayedCallRecord* record) {
            return record->objectInstanceID == objectInstanceID &&
                   (record->call == callA || record->call == callB);
        });
}

// A single call that is running right now does not count, since RunCall has already removed it; a
// repeating call does, as it is re-queued before it runs.
bool DelayedCallManager::HasPendingCall(int32_t objectInstanceID, DelayedCallFunction call,
                                        DelayedCallMatchFunction match, void* userData) const
{
    bool found = false;
    m_Calls.ForEach(
        [&](const DelayedCallRecord* record)
        {
            // The walk cannot stop early, so testing found first at least spares the match
            // function once there is a hit.
            if (!found && record->objectInstanceID == objectInstanceID && record->call == call &&
                (match == nullptr || match(record->userData, userData)))
                found = true;
        });
    return found;
}

void DelayedCallManager::ClearAllDelayedCalls()
{
    ClearAllWith(&FindBoundObject);
}

void DelayedCallManager::ClearAllWith(Object* (*findObject)(int32_t instanceID))
{
    // Records scheduled while clearing are cleaned up without their call, so a call that
    // schedules another cannot keep the clearing going.
    const int32_t clearStamp = ++m_PassStamp;
    while (DelayedCallRecord* record = m_Calls.First())
    {
        // Taken out of the queue before the call, so a cancel made inside the call cannot free
        // this record, which is still read afterwards.
        m_Calls.Erase(record);
        if (HasAnyFlag(record->mode, DelayedCallMode::kRunOnClear) && record->stamp != clearStamp)
            if (Object* object = findObject(record->objectInstanceID))
                record->call(object, record->userData);
        // Clean-up runs here whatever the call returned, unlike in RunCall, where a single call's
        // return value decides.
        const DelayedCallCleanupFunction cleanup = record->cleanup;
        void* userData = record->userData;
        FreeRecord(record);
        if (cleanup != nullptr)
            cleanup(userData);
    }
}

// Runs one due call. The caller must not touch the record afterwards, as it may have been freed.
void DelayedCallManager::RunCall(DelayedCallRecord* record, Object* object, double now, int32_t frame)
{
    if (!record->repeat)
    {
        // A single call's record is gone before the function runs, so the function can cancel or
        // re-schedule itself without meeting its own old record. Its return value says whether the
        // clean-up is still to run.
        m_Calls.Erase(record);
        const DelayedCallFunction call = record->call;
        const DelayedCallCleanupFunction cleanup = record->cleanup;
        void* userData = record->userData;
        FreeRecord(record);
        if (call(object, userData) && cleanup != nullptr)
            cleanup(userData);
        return;
    }
    // The repeat counter belongs to one pass and is reset on the record's first run in a new pass.
    if (record->repeatStamp != m_PassStamp)
    {
        record->repeatStamp = m_PassStamp;
        record->repeatsInPass = 0;
    }
    const double rate = double(record->repeatRate);
    double next = record->time + rate;
    // A repeat normally advances by one rate from its due time, not from now, so it keeps its
    // rhythm and catches up on missed runs. This limit bounds the catching up within one pass.
    // Skipping keeps the rhythm too: due time 2.0, rate 0.5 and now 10.2 give floor(16.4) + 1 = 17
    // steps, so 10.5 is next.
    if (++record->repeatsInPass >= kDelayedCallMaxRepeatsPerPass && next <= now)
    {
        // Caught up as far as one pass goes: skip the missed repeats.
        next = std::isfinite(record->time)
                   ? record->time + rate * (std::floor((now - record->time) / rate) + 1.0)
                   : now + rate;
        // Rounding can land the result on or before now; the next run must lie in the future or
        // the record would come up again in this pass.
        if (!(next > now))
            next = now + rate;
    }
    // Moves the frame condition along as well, so a kNextFrame call runs at most once per frame
    // even when its new time is already due.
    if (HasAnyFlag(record->mode, DelayedCallMode::kNextFrame))
        record->frame = frame + 1;
    // Copied first because the record may be freed before or during the call. For a repeating call
    // the return value is ignored, and the clean-up waits until the record is cancelled, cleared
    // or dropped.
    void* userData = record->userData;
    const DelayedCallFunction call = record->call;
    if (!m_Calls.Retime(record, next))
    {
        // Unreachable with a finite rate; never leave a record outside the queue.
        const DelayedCallCleanupFunction cleanup = record->cleanup;
        FreeRecord(record);
        if (cleanup != nullptr)
            cleanup(userData);
    }
    call(object, userData);
}

// Runs the due records that share a flag with mask, in order of time. The time is read once, so a
// slow call does not make further records due in the same pass.
void DelayedCallManager::Update(DelayedCallMode mask)
{
    const DelayedCallTimes times = ReadTimes(CurrentTimeManager());
    const double now = times.currentTime;
    // Marks the pass: records created from here on get this stamp and are skipped below.
    const int32_t stamp = ++m_PassStamp;
    DelayedCallRecord* record = m_Calls.First();
    while (record != nullptr && record->time <= now)
    {
        // The position is a key: records scheduled or cancelled by the call cannot invalidate it.
        const DelayedCallKey key{record->time, record->sequence};
        // A due record that fails one of these tests stays queued and is looked at again in the
        // next pass.
        if (HasAnyFlag(record->mode, mask) && record->stamp != stamp && times.frameCount >= record->frame)
        {
            if (Object* object = FindBoundObject(record->objectInstanceID))
                RunCall(record, object, now, times.frameCount);
            else
            {
                // The object no longer exists in memory, so the function is not called, but the
                // user data is still released.
                m_Calls.Erase(record);
                const DelayedCallCleanupFunction cleanup = record->cleanup;
                void* userData = record->userData;
                FreeRecord(record);
                if (cleanup != nullptr)
                    cleanup(userData);
            }
        }
        // Searches by the saved key, as the record may be freed or moved by now. A repeat whose
        // new time is still due lies further on and is met again in this pass.
        record = m_Calls.FirstAfter(key);
    }
}

// For callers that know the manager exists; others should use GetDelayedCallManagerPtr and test
// for null.
DelayedCallManager& GetDelayedCallManager()
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    AssertMsg(manager != nullptr, "There is no delayed-call manager in slot %d.",
              int(kManagerDelayedCallManager));
    return *manager;
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(kManagerDelayedCallManager);
    return manager != nullptr && manager->Is<DelayedCallManager>() ? static_cast<DelayedCallManager*>(manager)
                                                                   : nullptr;
}

// If the object is destroyed by other means before the delay is over, the record finds nothing and
// is dropped.
void DestroyObjectDelayed(Object* object, float delaySeconds)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
    {
        ErrorStringObject(
            object != nullptr ? object->GetInstanceID() : 0,
            "DestroyObjectDelayed: there is no delayed-call manager; the object is not destroyed.");
        return;
    }
    manager->CallDelayed(&DestroyDelayedCall, object, delaySeconds, nullptr, 0.0f, nullptr,
                         kDestroyObjectDelayedMode);
}

namespace
{
DelayedDestroyFunction gDelayedDestroy = nullptr; // main thread
} // namespace

// The installed function replaces the whole built-in destruction below; null brings the built-in
// one back.
void InstallDelayedDestroyFunction(DelayedDestroyFunction function)
{
    gDelayedDestroy = function;
}

void DestroyObjectForDelayedCall(Object* object)
{
    if (object == nullptr)
        return;
    if (gDelayedDestroy != nullptr)
    {
        gDelayedDestroy(object);
        return;
    }
    if (object->Is<GameObject>())
    {
        DestroyGameObjectTree(*static_cast<GameObject*>(object));
        return;
    }
    if (object->Is<Component>())
    {
        Component* component = static_cast<Component*>(object);
        // A game object cannot do without its transform, so only a transform that has no game
        // object goes on to the component path.
        if (component->Is<Transform>() && component->GetGameObjectPtr() != nullptr)
        {
            ErrorStringObject(
                object->GetInstanceID(),
                "Destroying the transform component of a game object is not allowed; destroy the "
                "game object instead.");
            return;
        }
        DestroyComponentOfGameObject(*component);
        return;
    }
    DeleteObjectInternal(object);
}

// ---- End-of-frame callbacks ----

bool EnqueueEndOfFrameCallback(EndOfFrameCallback* callback, EndOfFrameQueue queue)
{
    if (callback == nullptr)
    {
        ErrorString("EnqueueEndOfFrameCallback: no callback was given.");
        return false;
    }
    if (!EnsureEndOfFrameQueues())
        return false;
    // The node is freed by the trigger under the same label. The callback itself is only pointed
    // to, so it must stay alive until it has run.
    AtomicNode* node = static_cast<AtomicNode*>(MALLOC_WITH_LABEL(kEndOfFrameLabel, sizeof(AtomicNode)));
    if (node == nullptr)
    {
        ErrorString("EnqueueEndOfFrameCallback: no queue node could be allocated.");
        return false;
    }
    node->SetNext(nullptr);
    node->SetData(0, callback);
    node->SetData(1, nullptr);
    node->SetData(2, nullptr);
    // With current index 0, a kNextFrame callback goes to queue 1: the next trigger takes queue 0
    // and flips the index, and the one after that takes queue 1.
    uint32_t index = s_EndOfFrameCurrent.load(std::memory_order_acquire);
    if (queue == EndOfFrameQueue::kNextFrame)
        index ^= 1u;
    AtomicQueueEnqueue(s_EndOfFrameQueues[index].load(std::memory_order_acquire), node);
    return true;
}

size_t TriggerEndOfFrameCallbacks()
{
    // No queues means that nothing was ever enqueued, or that they were cleaned up.
    if (s_EndOfFrameQueues[1].load(std::memory_order_acquire) == nullptr)
        return 0;
    const uint32_t index = s_EndOfFrameCurrent.load(std::memory_order_relaxed);
    AtomicQueue* queue = s_EndOfFrameQueues[index].load(std::memory_order_relaxed);
    // Take the whole queue first, so callbacks queued while these run wait for a later frame.
    AtomicNode* first = nullptr;
    AtomicNode* last = nullptr;
    // Chains the dequeued nodes into a private list through their own links, appending at the end
    // to keep the order in which they came out.
    while (AtomicNode* node = AtomicQueueDequeue(queue))
    {
        node->SetNext(nullptr);
        if (last != nullptr)
            last->SetNext(node);
        else
            first = node;
        last = node;
    }
    // Flipped before the callbacks run. A callback they queue for the current frame goes to the
    // other queue and runs at the next trigger; one for the next frame goes to the queue just
    // emptied and runs at the trigger after that.
    s_EndOfFrameCurrent.store(index ^ 1u, std::memory_order_release);
    size_t count = 0;
    while (first != nullptr)
    {
        // The link and the callback are read before the node is freed, and the node is freed
        // before the callback runs, so nothing is read from the node or the callback object
        // afterwards.
        AtomicNode* next = first->Next();
        EndOfFrameCallback* callback = static_cast<EndOfFrameCallback*>(first->Data(0));
        FREE_WITH_LABEL(kEndOfFrameLabel, first);
        callback->OnEndOfFrame();
        first = next;
        ++count;
    }
    return count;
}

// Runs what is still queued, then destroys the queues. No other thread may enqueue or trigger
// meanwhile, since it could be holding a queue that is being destroyed.
void CleanupEndOfFrameCallbacks()
{
    if (s_EndOfFrameQueues[1].load(std::memory_order_acquire) == nullptr)
        return;
    // Each trigger switches queues, so four passes drain both of them twice and also run callbacks
    // queued by callbacks. The fixed count ends the loop even if a callback keeps queueing itself.
    for (int pass = 0; pass < 4; ++pass)
        TriggerEndOfFrameCallbacks();
    // Slots are set back to null, so a later enqueue creates fresh queues.
    for (std::atomic<AtomicQueue*>& slot : s_EndOfFrameQueues)
        AtomicQueueDestroy(slot.exchange(nullptr, std::memory_order_acq_rel), kEndOfFrameLabel);
    s_EndOfFrameCurrent.store(0, std::memory_order_relaxed);
}
