/*
 * Follows fingers across input events and gives the engine one stable picture per frame.
 * HandOverTouches writes each event into the live slots, found by touch identity, and
 * UpdateTouchPhases closes the frame by copying the used slots to the snapshot that GetTouch and
 * GetActiveTouchCount read. The input frame number ties the two together: a slot's lastFrame tells
 * whether its finger had an event in this frame, which decides if values add up, start again or go
 * stationary. A slot is free when its identity is null, and its index is the finger id.
 */
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"

#include <algorithm>

#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/MotionInput.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The last entry fills the gap, so the order is not kept. One match is enough, because
// SetViewTouchProcessing removes a view before adding it and so no view is in a set twice.
void RemoveFromSet(const void** set, size_t& count, const void* view)
{
    for (size_t i = 0; i < count; ++i)
        if (set[i] == view)
        {
            set[i] = set[count - 1];
            set[--count] = nullptr;
            return;
        }
}

// When the set is full nothing is stored. The caller has already taken the view out of both sets,
// so it is left with default processing.
bool AddToSet(const void** set, size_t& count, const void* view)
{
    if (count == TouchTable::kMaxProcessedViews)
    {
        ErrorStringMsg("SetViewTouchProcessing: more than %zu views of one kind; this one keeps the default",
                       TouchTable::kMaxProcessedViews);
        return false;
    }
    set[count++] = view;
    return true;
}
} // namespace

TouchTable::TouchTable()
{
    ClearTouchTable();
}

bool IsPenSupported(int32_t deviceGeneration, int32_t osMajor, int32_t osMinor)
{
    // The minor number counts only for major 9, so 10.0 passes and 9.0 does not.
    const bool osSupports = osMajor > 9 || (osMajor == 9 && osMinor >= 1);
    const bool penDevice = deviceGeneration == 27 || deviceGeneration == 30 || deviceGeneration == 35;
    return osSupports && penDevice;
}

bool TouchTable::IsOver(int32_t phase)
{
    return phase == static_cast<int32_t>(TouchPhase::kEnded) ||
           phase == static_cast<int32_t>(TouchPhase::kCanceled);
}

bool TouchTable::InSet(const void* const* set, size_t count, const void* view) const
{
    return std::find(set, set + count, view) != set + count;
}

// Clears what belongs to one frame or one touch but leaves identity, finger id, type, position and
// timestamp. The pressure of 1 is what a touch without force sensing reports, as UpdateSlot then
// writes no other.
void TouchTable::ResetSlot(Slot& slot, TouchPhase phase)
{
    slot.touch.positionDeltaX = slot.touch.positionDeltaY = 0.0f;
    slot.touch.timeDelta = 0.0f;
    slot.touch.tapCount = 0;
    slot.touch.phase = static_cast<int32_t>(phase);
    slot.hasDeferred = false;
    slot.touch.pressure = slot.touch.maximumPossiblePressure = 1.0f;
    slot.touch.altitudeAngle = slot.touch.azimuthAngle = 0.0f;
}

// The finger's slot: the first live slot holding the identity whose finger has not ended (a finger
// that ended in this frame does not match, so a new touch with the same identity gets a new slot).
bool TouchTable::FindSlot(const void* identity, size_t& index) const
{
    // Slots from m_LiveCount on are free, so the search can stop there.
    for (size_t i = 0; i < m_LiveCount; ++i)
    {
        const Slot& slot = m_Live[i];
        // A deferred end means this finger has already begun and ended, so a touch with its
        // identity is a new one.
        if (slot.identity != identity || slot.hasDeferred)
            continue;
        if (slot.lastFrame >= m_InputFrame && IsOver(slot.touch.phase))
            continue;
        index = i;
        return true;
    }
    return false;
}

bool TouchTable::TakeFreeSlot(const void* identity, size_t& index)
{
    // Takes the lowest free slot, so gaps are filled first and finger ids stay small. m_LiveCount
    // grows only when the slot lies past it: filling slot 5 of 128 leaves it at 128.
    for (size_t i = 0; i < kTouchTableSlots; ++i)
        if (m_Live[i].identity == nullptr)
        {
            m_Live[i].identity = identity;
            m_LiveCount = std::max(m_LiveCount, i + 1);
            index = i;
            return true;
        }
    ErrorString("Out of free touches!");
    return false;
}

// The view's scale to screen pixels: x * scaleX, height - y * scaleY; false (all 0) for a view
// without size.
bool TouchTable::ScreenScale(const void* view, float& scaleX, float& scaleY, float& screenHeight) const
{
    scaleX = scaleY = screenHeight = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Written as a negated test so that a NaN size is refused along with zero and negative ones,
    // before the divisions below.
    if (view == nullptr || m_Host.viewSize == nullptr || !m_Host.viewSize(view, width, height) ||
        !(width > 0.0f) || !(height > 0.0f))
        return false;
    float screenWidth = 0.0f;
    // The host's function comes first and the host screen is the fallback. With neither, the
    // screen is 0 x 0, both scales are 0 and points land on (0, 0).
    if (m_Host.screenSize != nullptr)
        m_Host.screenSize(screenWidth, screenHeight);
    else if (const HostScreen* screen = GetHostScreenPtr())
    {
        screenWidth = static_cast<float>(screen->GetWidth());
        screenHeight = static_cast<float>(screen->GetHeight());
    }
    scaleX = screenWidth / width;
    scaleY = screenHeight / height;
    return true;
}

// Flips y, as view points count from the top and screen pixels from the bottom. UpdateSlot applies
// the same formula with its cached scale, so a change here belongs there too.
void TouchTable::ViewPointToScreen(float& outX, float& outY, float x, float y, const void* view) const
{
    float scaleX, scaleY, screenHeight;
    if (!ScreenScale(view, scaleX, scaleY, screenHeight))
    {
        outX = outY = 0.0f;
        return;
    }
    outX = x * scaleX;
    outY = screenHeight - y * scaleY;
}

// Merges one event into a slot. The phase is settled first, while lastFrame still tells whether
// the finger was already seen in this frame; a first event of the frame clears the old deltas,
// later ones add to them.
void TouchTable::UpdateSlot(Slot& slot, const PlatformTouch& t, ViewScale& scale)
{
    const TouchPhase phase = t.phase;
    if (phase == TouchPhase::kBegan)
    {
        // The slot may hold the time of an earlier finger; starting from the touch's own time
        // makes the first time delta 0.
        slot.timestamp = t.timestamp;
        ResetSlot(slot, TouchPhase::kBegan);
    }
    else if (slot.lastFrame < m_InputFrame)
        ResetSlot(slot, phase);
    else if (phase == TouchPhase::kEnded || phase == TouchPhase::kCanceled)
    {
        // A begin from this frame has not been in a snapshot yet. The end waits one frame, so that
        // a quick tap is seen as began and then ended.
        if (slot.touch.phase == static_cast<int32_t>(TouchPhase::kBegan))
        {
            slot.deferredPhase = phase;
            slot.hasDeferred = true;
        }
        else
            slot.touch.phase = static_cast<int32_t>(phase);
    }
    else if (phase == TouchPhase::kMoved && slot.touch.phase == static_cast<int32_t>(TouchPhase::kStationary))
        slot.touch.phase = static_cast<int32_t>(TouchPhase::kMoved);

    const void* view = InSet(m_MainCoordinates, m_MainCoordinatesCount, t.view) ? m_Host.mainView : t.view;
    // Must come before the stylus and pressure tests below, which read the type from the slot.
    // When types are not read, the slot keeps the one it had.
    if (m_Host.readTouchType)
        slot.touch.type = t.type;
    float currentX = t.locationX, currentY = t.locationY;
    float previousX = t.previousX, previousY = t.previousY;
    if (m_Host.preciseStylusLocations && m_Host.penSupported && slot.touch.type == kTouchTypeStylus)
    {
        currentX = t.preciseX;
        currentY = t.preciseY;
        previousX = t.precisePreviousX;
        previousY = t.precisePreviousY;
        slot.touch.azimuthAngle = t.azimuthAngle;
        slot.touch.altitudeAngle = t.altitudeAngle;
    }
    slot.touch.rawPositionX = currentX;
    slot.touch.rawPositionY = currentY;
    // The scale is worked out again only when the view changes within the event. The asked flag is
    // needed because a null view is also a possible value to compare with.
    if (!scale.asked || scale.view != view)
    {
        scale.view = view;
        scale.asked = true;
        scale.valid = ScreenScale(view, scale.scaleX, scale.scaleY, scale.screenHeight);
    }
    if (scale.valid)
    {
        slot.touch.positionX = currentX * scale.scaleX;
        slot.touch.positionY = scale.screenHeight - currentY * scale.scaleY;
        // Deltas add up over the events of a frame. Y is taken as previous minus current because
        // the axis is flipped: from 120 to 110 at scale 2 adds +20.
        slot.touch.positionDeltaX += (currentX - previousX) * scale.scaleX;
        slot.touch.positionDeltaY += (previousY - currentY) * scale.scaleY;
    }
    else
        slot.touch.positionX = slot.touch.positionY = 0.0f;
    slot.touch.radius = t.majorRadius;
    slot.touch.radiusVariance = t.majorRadiusTolerance;
    slot.touch.tapCount = t.tapCount;
    // Times 1.0, 1.25 and 1.5 add up to 0.5; a timestamp that runs backwards adds nothing.
    slot.touch.timeDelta += std::max(0.0f, static_cast<float>(t.timestamp - slot.timestamp));
    slot.timestamp = t.timestamp;
    // Marks the finger as seen, which keeps UpdateTouchPhases from turning it stationary in this
    // frame.
    slot.lastFrame = m_InputFrame;
    if (slot.touch.type == kTouchTypeStylus || m_Host.forceTouchAvailable)
    {
        slot.touch.pressure = t.force;
        slot.touch.maximumPossiblePressure = t.maximumPossibleForce;
    }
    if (!(slot.touch.timeDelta >= 0.0f))
        slot.touch.timeDelta = 0.0f;
    // The negated test catches NaN as well as negative times.
    if (!(slot.timestamp >= 0.0))
        slot.timestamp = 0.0;
}

// Runs after the event's own touches are stored, so it covers fingers that have just begun. A null
// set counts as empty and cancels every finger still down; those already over or waiting for a
// deferred end keep the phase they have.
void TouchTable::CancelLostTouches(const void* const* allTouches, size_t allCount)
{
    for (size_t i = 0; i < m_LiveCount; ++i)
    {
        Slot& slot = m_Live[i];
        if (slot.identity == nullptr || IsOver(slot.touch.phase) || slot.hasDeferred)
            continue;
        const bool present = allTouches != nullptr && std::find(allTouches, allTouches + allCount,
                                                                slot.identity) != allTouches + allCount;
        if (!present)
            slot.touch.phase = static_cast<int32_t>(TouchPhase::kCanceled);
    }
}

void TouchTable::HandOverTouches(const PlatformTouch* touches, size_t count, const void* const* allTouches,
                                 size_t allCount)
{
    // A null array with a count of 0 goes on, since an event without touches can still cancel
    // fingers.
    if (touches == nullptr && count != 0)
        return;
    // The input system's backend sees every event first, whether the table is enabled or not.
    if (m_InputSystemSink != nullptr)
        m_InputSystemSink(touches, count);
    if (!m_Enabled)
        return;
    // The touches of one event mostly share one view, whose size holds for the event.
    ViewScale scale;
    for (size_t i = 0; i < count; ++i)
    {
        const PlatformTouch& t = touches[i];
        // A null identity must not reach FindSlot, where it would match a free slot.
        if (t.identity == nullptr || InSet(m_Ignored, m_IgnoredCount, t.view))
            continue;
        size_t index = 0;
        // A slot is taken only when the finger has none. A finger first seen in a later phase also
        // gets one and starts in that phase; with the table full the touch is dropped.
        if (!FindSlot(t.identity, index) && !TakeFreeSlot(t.identity, index))
            continue;
        UpdateSlot(m_Live[index], t, scale);
    }
    CancelLostTouches(allTouches, allCount);
}

// Closes the input frame, so it belongs once in each frame, after its events. A second call
// without events between them makes the fingers stationary and drops those that were over.
void TouchTable::UpdateTouchPhases()
{
    if (!m_Enabled)
        return;
    const uint32_t frame = m_InputFrame;
    // One pass: a finger without an event this frame shows its deferred end, else stays still; the
    // snapshot takes every used slot; a finger that is over frees its slot for the next frame.
    m_SnapshotCount = 0;
    // Ends as one past the last slot still in use, so m_LiveCount shrinks when the highest fingers
    // go.
    size_t live = 0;
    for (size_t i = 0; i < m_LiveCount; ++i)
    {
        Slot& slot = m_Live[i];
        if (slot.identity == nullptr)
            continue;
        // With a tap in frame 1, the update of frame 1 skips this branch and shows the begin; in
        // frame 2 lastFrame is older, so the deferred end is shown and the slot freed.
        if (slot.lastFrame < frame && !IsOver(slot.touch.phase))
        {
            slot.touch.phase = static_cast<int32_t>(slot.hasDeferred ? slot.deferredPhase : TouchPhase::kStationary);
            slot.hasDeferred = false;
            slot.touch.positionDeltaX = slot.touch.positionDeltaY = 0.0f;
            slot.lastFrame = frame;
        }
        // Copied before the identity is cleared, because GetActiveTouchCount reads it from the
        // copy. Free slots leave no gap here, so the snapshot index can differ from the finger id.
        m_Snapshot[m_SnapshotCount++] = slot;
        if (IsOver(slot.touch.phase))
            slot.identity = nullptr;
        else
            live = i + 1;
    }
    // Events from here on count for the next frame.
    m_InputFrame = frame + 1;
    m_LiveCount = live;
}

// The frame number starts again, so motion samples kept under the old numbering are cleared too.
// The host, the enabled flag and the view settings stay.
void TouchTable::ResetTouches()
{
    m_InputFrame = 1;
    ClearTouchTable();
    if (m_Motion != nullptr)
        m_Motion->ClearAccelerationEvents();
}

void TouchTable::ClearTouchTable()
{
    m_LiveCount = 0;
    m_SnapshotCount = 0;
    for (size_t i = 0; i < kTouchTableSlots; ++i)
    {
        Slot& slot = m_Live[i];
        slot.touch.fingerId = static_cast<int32_t>(i);
        slot.identity = nullptr;
        // The input frame is at least 1 after a reset, so 0 makes the first event in a slot count
        // as the first of its frame.
        slot.lastFrame = 0;
        slot.touch.phase = static_cast<int32_t>(TouchPhase::kCanceled);
        slot.hasDeferred = false;
    }
}

void TouchTable::SetViewTouchProcessing(const void* view, int32_t mode)
{
    // Leaving both sets first keeps a view in at most one of them, and makes a mode that matches
    // neither case mean default processing.
    RemoveFromSet(m_Ignored, m_IgnoredCount, view);
    RemoveFromSet(m_MainCoordinates, m_MainCoordinatesCount, view);
    if (mode == static_cast<int32_t>(ViewTouchProcessing::kMainViewCoordinates))
        AddToSet(m_MainCoordinates, m_MainCoordinatesCount, view);
    else if (mode == static_cast<int32_t>(ViewTouchProcessing::kIgnored))
        AddToSet(m_Ignored, m_IgnoredCount, view);
}

bool TouchTable::GetTouch(size_t index, TouchRecord& out) const
{
    // Past the end the output is left untouched.
    if (index >= m_SnapshotCount)
        return false;
    out = m_Snapshot[index].touch;
    return true;
}

// Counts from the snapshot, so events since the last update do not show yet. Fingers that are over
// and indirect touches are left out.
int TouchTable::GetActiveTouchCount() const
{
    int active = 0;
    for (size_t i = 0; i < m_SnapshotCount; ++i)
    {
        const Slot& slot = m_Snapshot[i];
        if (slot.identity != nullptr && !IsOver(slot.touch.phase) && slot.touch.type != kTouchTypeIndirect)
            ++active;
    }
    return active;
}

TouchTable& GetTouchTable()
{
    static TouchTable table;
    // The comma expression attaches the motion input and yields true, so the static initializer
    // runs it once, after the table is built, and not on later calls.
    static const bool linked = (table.SetMotionInput(&GetMotionInput()), true);
    (void)linked;
    return table;
}
