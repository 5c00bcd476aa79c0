#pragma once
// DelayedCallManager: native callbacks bound to an engine object, run later by the player loop's
// passes: after a delay in game seconds, no earlier than the next frame, repeatedly at a rate, or at
// one point of the frame. Each pass has a mask; a call runs in a pass whose mask shares a bit with
// the call's mode. The manager is the global game manager of slot 8 (GetDelayedCallManager).
//
// Records are kept in time order (equal times in scheduling order) and are allocated one by one
// from a fixed-block pool; a pass visits them from the earliest until one lies in the future, and
// stays correct while the calls it makes schedule or cancel other calls: a call scheduled during a
// pass never runs in that pass, a call cancelled before its turn does not run. A call whose object
// no longer exists is dropped when it comes due, with its clean-up.
//
// Differences from a plain timer list, on purpose: a repeating call catches up at most
// kDelayedCallMaxRepeatsPerPass times in one pass and then skips the missed repeats; a repeat rate
// that is not a positive number is refused (logged) and the call runs once.
//
// End-of-frame callbacks are a separate mechanism beside the manager: two lock-free queues that any
// thread may add to and the main thread drains once per frame.
//
// Threads: the manager is main-thread only and locks nothing. EnqueueEndOfFrameCallback may be
// called from any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/DelayedCallQueue.h"
#include "Runtime/Utilities/EnumFlags.h"
#include "Runtime/Utilities/MemoryPool.h"

class TimeManager;
struct RuntimeTypeRecord;

inline constexpr int32_t kDelayedCallManagerClassID = 98;

// Mode bits of a call; the pass masks use the same bits.
enum class DelayedCallMode : uint32_t
{
    kNone = 0,
    kFixedStep = 1,       // fixed-step pass; the delay counts from the fixed-step time
    kFrameRate = 2,       // per-frame passes; the delay counts from the per-frame time
    kStartup = 4,         // the start-up pass at the beginning of the frame
    kNextFrame = 8,       // never runs in the frame it was scheduled in (or, repeating, last ran in)
    kAfterSceneLoad = 16, // the pass made after a scene load
    kEndOfFrame = 32,     // the end-of-frame pass
    kRunOnClear = 64,     // clearing the manager still makes the call
};
ENGINE_ENUM_FLAGS(DelayedCallMode)

// The mode DestroyObjectDelayed schedules with: fixed step, frame rate, run on clear.
inline constexpr DelayedCallMode kDestroyObjectDelayedMode =
    DelayedCallMode::kFixedStep | DelayedCallMode::kFrameRate | DelayedCallMode::kRunOnClear;

// DelayedCallFunction (DelayedCallQueue.h): a single call that returns true has its clean-up run
// on its user data; a repeating call's result is ignored.
// Whether a record's user data matches the user data a cancel or query was given.
using DelayedCallMatchFunction = bool (*)(void* recordUserData, void* userData);

// Where a call goes in the manager's order and which passes may run it: due time, first frame (-1:
// not limited), the pass stamp it was made in, and its sequence among equal times.
struct DelayedCallPlacement
{
    double time = 0.0;
    int32_t frame = -1;
    int32_t stamp = 0;
    uint64_t sequence = 0;
};

// Whether a call placed at `later` would run directly after the call placed at `earlier`, in the
// same passes: equal time, frame and stamp, and nothing scheduled in between. A caller that keeps
// several calls of one mode in one record (a batch) may add a call to the record exactly then.
inline bool DelayedCallPlacementFollows(const DelayedCallPlacement& earlier,
                                        const DelayedCallPlacement& later)
{
    return earlier.time == later.time && earlier.frame == later.frame && earlier.stamp == later.stamp &&
           earlier.sequence + 1 == later.sequence;
}

class DelayedCallManager final : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(DelayedCallManager)
public:
    DelayedCallManager(MemLabelId label, ObjectCreationMode mode);
    // Frees every record; no call and no clean-up runs.
    ~DelayedCallManager() override;
    // Clears every pending call (ClearAllDelayedCalls), then leaves the manager table.
    void MainThreadCleanup() override;

    // Schedules a call bound to object (null: instance ID 0, which is dropped when it comes due)
    // and returns its record, owned by the manager. Null (logged) when call is null or delay is
    // NaN; the clean-up then runs at once on userData. A repeat rate that is negative or not a
    // number is logged and the call is scheduled once.
    DelayedCallRecord* CallDelayed(DelayedCallFunction call, Object* object, float delaySeconds,
                                   void* userData = nullptr, float repeatRate = 0.0f,
                                   DelayedCallCleanupFunction cleanup = nullptr,
                                   DelayedCallMode mode = DelayedCallMode::kFrameRate);
    // Removes every record of the object and call for which match (when given) accepts
    // (record user data, userData); each removed record's clean-up runs. Returns how many.
    size_t CancelDelayedCalls(int32_t objectInstanceID, DelayedCallFunction call,
                              DelayedCallMatchFunction match = nullptr, void* userData = nullptr);
    // Removes every record of the object whose call is callA or callB, with clean-up.
    size_t CancelDelayedCallsOfEither(int32_t objectInstanceID, DelayedCallFunction callA,
                                      DelayedCallFunction callB);
    bool HasPendingCall(int32_t objectInstanceID, DelayedCallFunction call,
                        DelayedCallMatchFunction match = nullptr, void* userData = nullptr) const;
    // Takes the earliest record while any remain: a run-on-clear record whose object exists is
    // called first; then the record is removed and its clean-up runs.
    void ClearAllDelayedCalls();

    // One pass with the mask (see DelayedCallMode).
    void Update(DelayedCallMode mask);

    // The placement a call made now with the delay and mode would take (CallDelayed's rules; NaN is
    // not checked), and the placement of a record.
    DelayedCallPlacement GetPlacement(float delaySeconds, DelayedCallMode mode) const;
    static DelayedCallPlacement GetPlacement(const DelayedCallRecord& record)
    {
        return DelayedCallPlacement{record.time, record.frame, record.stamp, record.sequence};
    }
    // Whether a call made now with the delay and mode would follow `earlier`:
    // DelayedCallPlacementFollows(earlier, GetPlacement(delaySeconds, mode)), with the cheap tests
    // first (nothing scheduled since, no pass begun), so a caller adding to a batch pays for the clock
    // only when it may join.
    bool PlacementFollowsNow(const DelayedCallPlacement& earlier, float delaySeconds,
                             DelayedCallMode mode) const;

    size_t GetPendingCallCount() const { return m_Calls.GetSize(); }
    int32_t GetPassStamp() const { return m_PassStamp; }

    static bool RegisterDelayedCallManagerClass(const char* moduleName = "Core");

private:
    // ClearAllDelayedCalls with the look-up that decides whether a run-on-clear call's object
    // still exists.
    void ClearAllWith(Object* (*findObject)(int32_t instanceID));
    DelayedCallRecord* AllocateRecord();
    void FreeRecord(DelayedCallRecord* record);
    // Unlinks the matching records first and only then runs their clean-ups, so a clean-up may
    // schedule or cancel calls.
    template <class Match>
    size_t CancelMatching(Match match);
    void RunCall(DelayedCallRecord* record, Object* object, double now, int32_t frame);
    // The time manager of the context slot, or null. The class test is made again only when the
    // slot holds another object (or one of another class) than last time.
    const TimeManager* CurrentTimeManager() const;

    // What CurrentTimeManager last found; a cache, not an owner.
    mutable const Object* m_TimeSlot = nullptr;
    mutable const RuntimeTypeRecord* m_TimeSlotType = nullptr;
    mutable const TimeManager* m_TimeManager = nullptr;

    MemoryPool m_Pool;
    DelayedCallQueue m_Calls;
    int32_t m_PassStamp = 0;
};

// Catch-up limit of one repeating call within one pass; past it the missed repeats are skipped and
// the call is re-timed to the first repeat after the pass's time.
inline constexpr uint32_t kDelayedCallMaxRepeatsPerPass = 64;

// Slot 8 of the manager table (asserted to be filled), or null when it is empty.
DelayedCallManager& GetDelayedCallManager();
DelayedCallManager* GetDelayedCallManagerPtr();

// Destroys the object later: a call with the destroy below, mode kDestroyObjectDelayedMode, so that
// clearing the manager destroys it too. Nothing when there is no delayed-call manager (logged).
void DestroyObjectDelayed(Object* object, float delaySeconds = 0.0f);

// The destroy a delayed destroy runs: the installed destroy function when there is one (the engine
// installs its immediate destroy, without force), else the least one: a game object is deactivated,
// its children, components and itself are deleted; a component leaves its game object and is deleted;
// any other object is deleted.
void DestroyObjectForDelayedCall(Object* object);
using DelayedDestroyFunction = void (*)(Object* object);
// Null restores the least destroy above. Main thread, before the first delayed destroy runs.
void InstallDelayedDestroyFunction(DelayedDestroyFunction function);

// ---- End-of-frame callbacks ----

// Work deferred to the end of a frame. The queue does not own the callback object: it must stay
// alive until its OnEndOfFrame ran.
class EndOfFrameCallback
{
public:
    virtual ~EndOfFrameCallback() = default;
    virtual void OnEndOfFrame() = 0;
};

enum class EndOfFrameQueue
{
    kThisFrame = 0, // runs at the end of the current frame
    kNextFrame = 1, // runs at the end of the following frame
};

// Any thread. The queues are created on first use; false (logged) when a node or the queues cannot
// be allocated or callback is null.
bool EnqueueEndOfFrameCallback(EndOfFrameCallback* callback,
                               EndOfFrameQueue queue = EndOfFrameQueue::kThisFrame);
// Main thread, once per frame: takes every callback queued for this frame, switches the queues,
// then runs the callbacks taken. Callbacks queued while they run wait for a later frame. Returns the
// number run.
size_t TriggerEndOfFrameCallbacks();
// Shutdown: drains both queues twice, running what they hold, then frees them.
void CleanupEndOfFrameCallbacks();
