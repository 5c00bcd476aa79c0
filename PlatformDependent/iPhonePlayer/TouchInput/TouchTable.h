#pragma once
// TouchTable: the engine's touch table, the source of the classic touch API (the count, a touch by
// index, the active count of the simulated mouse). The host hands every platform touch event to
// HandOverTouches between frames; the table keeps one slot per finger (128, fixed storage, nothing
// allocated), sums what happens to a finger between two frames, and once per frame
// UpdateTouchPhases turns the live table into a snapshot that stays constant while the player loop
// runs. Scripts read only the snapshot.
//
// A finger's life as the snapshots show it: began in the frame of its first event, moved in every
// frame it moved, stationary in every frame without an event, ended or cancelled once, then its
// slot is free (a new finger that takes it gets its index as fingerId). A finger that begins and
// ends between two frames is seen as began, then as ended with no movement. A finger missing from
// an event's set of all touches without an end is cancelled. A 129th finger is dropped with the
// error "Out of free touches!".
//
// Platform touches are identified by an opaque identity (the platform's touch object) and belong to
// a view (opaque too); the host says how large a view is. Positions are converted from view points
// (origin top left) to screen pixels (origin bottom left) over the screen's current size; a view of
// zero size (or none) gives the position (0, 0) and no movement.
//
// Threads: main thread only (events arrive between frames on it, the frame pump runs on it).

#include <cstddef>
#include <cstdint>

#include "PlatformDependent/Linux/HostInput.h"

class MotionInput;

inline constexpr size_t kTouchTableSlots = 128;
inline constexpr int32_t kTouchTypeStylus = 2;

// One platform touch as an event reports it.
struct PlatformTouch
{
    const void* identity = nullptr; // the same finger keeps it
    const void* view = nullptr;
    TouchPhase phase = TouchPhase::kBegan;
    float locationX = 0.0f, locationY = 0.0f; // view points
    float previousX = 0.0f, previousY = 0.0f;
    float preciseX = 0.0f, preciseY = 0.0f; // stylus, when precise locations are in use
    float precisePreviousX = 0.0f, precisePreviousY = 0.0f;
    float azimuthAngle = 0.0f, altitudeAngle = 0.0f;
    double timestamp = 0.0; // seconds
    int32_t tapCount = 1;
    int32_t type = kTouchTypeDirect;
    float force = 0.0f, maximumPossibleForce = 0.0f;
    float majorRadius = 0.0f, majorRadiusTolerance = 0.0f;
};

// What the table asks of its host: the size of a view in points (false: unknown, counted as zero),
// the main rendering view, the screen size in pixels (without a function: the host screen's,
// HostScreen.h), and the capabilities.
struct TouchTableHost
{
    bool (*viewSize)(const void* view, float& width, float& height) = nullptr;
    bool (*screenSize)(float& width, float& height) = nullptr;
    const void* mainView = nullptr;
    bool forceTouchAvailable = false;
    bool penSupported = false;
    bool preciseStylusLocations = false;
    bool readTouchType = true; // the platform reports touch types
};

// Whether the device takes a pen: OS 9.1 or newer on one of the pen-capable tablets, the device
// generations 27, 30 and 35 ("iPad6,7" and "iPad6,8", "iPad6,3" and "iPad6,4", "iPad7,1" and
// "iPad7,2"). A host fills TouchTableHost::penSupported from it where it knows the generation.
bool IsPenSupported(int32_t deviceGeneration, int32_t osMajor, int32_t osMinor);

// How the table treats a view's touches (SetViewTouchProcessing).
enum class ViewTouchProcessing : int32_t
{
    kIgnored = 0,             // its touches are skipped
    kMainViewCoordinates = 1, // its touches are placed in the main rendering view
};

class TouchTable
{
public:
    TouchTable();

    void SetHost(const TouchTableHost& host) { m_Host = host; }
    const TouchTableHost& GetHost() const { return m_Host; }
    // The input system's backend: given every event's touches before the table (also while the
    // table is disabled); null takes it away.
    using InputSystemTouchSink = void (*)(const PlatformTouch* touches, size_t count);
    void SetInputSystemTouchSink(InputSystemTouchSink sink) { m_InputSystemSink = sink; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsEnabled() const { return m_Enabled; }

    // The touches of one event and the event's set of all touches (identities).
    void HandOverTouches(const PlatformTouch* touches, size_t count, const void* const* allTouches,
                         size_t allCount);
    // Once per frame before the player loop (nothing while disabled).
    void UpdateTouchPhases();
    // The input frame back to 1, the table cleared and the motion input's samples (when one is set)
    // dropped.
    void ResetTouches();
    void SetMotionInput(MotionInput* motion) { m_Motion = motion; }
    void ClearTouchTable();

    // A view's processing; any other mode value leaves the view in neither set (the default).
    // A set holds at most kMaxProcessedViews views; more are refused (logged).
    void SetViewTouchProcessing(const void* view, int32_t mode);

    size_t GetTouchCount() const { return m_SnapshotCount; }
    // Copies the snapshot's touch index: false (out untouched) past the count.
    bool GetTouch(size_t index, TouchRecord& out) const;
    // Snapshot touches neither ended nor cancelled and not indirect.
    int GetActiveTouchCount() const;
    bool IsPressureSupported() const { return m_Host.forceTouchAvailable || m_Host.penSupported; }
    uint32_t GetInputFrame() const { return m_InputFrame; }

    // point in the view's points to screen pixels: x = p.x * W / w, y = H - p.y * H / h (the same
    // as (1 - p.y / h) * H); (0, 0) for a view without size.
    void ViewPointToScreen(float& outX, float& outY, float x, float y, const void* view) const;

    static constexpr size_t kMaxProcessedViews = 16;

private:
    struct Slot
    {
        TouchRecord touch{};
        const void* identity = nullptr;
        uint32_t lastFrame = 0;
        double timestamp = 0.0;
        TouchPhase deferredPhase = TouchPhase::kBegan; // kBegan: none
        bool hasDeferred = false;
    };

    // One view's scale to screen pixels, asked of the host once per view and event.
    struct ViewScale
    {
        const void* view = nullptr;
        bool asked = false;
        bool valid = false;
        float scaleX = 0.0f, scaleY = 0.0f, screenHeight = 0.0f;
    };

    static bool IsOver(int32_t phase);
    bool ScreenScale(const void* view, float& scaleX, float& scaleY, float& screenHeight) const;
    bool FindSlot(const void* identity, size_t& index) const;
    bool TakeFreeSlot(const void* identity, size_t& index);
    void UpdateSlot(Slot& slot, const PlatformTouch& touch, ViewScale& scale);
    void CancelLostTouches(const void* const* allTouches, size_t allCount);
    bool InSet(const void* const* set, size_t count, const void* view) const;
    static void ResetSlot(Slot& slot, TouchPhase phase);

    TouchTableHost m_Host;
    InputSystemTouchSink m_InputSystemSink = nullptr;
    MotionInput* m_Motion = nullptr;
    bool m_Enabled = true;
    Slot m_Live[kTouchTableSlots];
    Slot m_Snapshot[kTouchTableSlots];
    size_t m_LiveCount = 0;
    size_t m_SnapshotCount = 0;
    uint32_t m_InputFrame = 1;
    const void* m_Ignored[kMaxProcessedViews] = {};
    size_t m_IgnoredCount = 0;
    const void* m_MainCoordinates[kMaxProcessedViews] = {};
    size_t m_MainCoordinatesCount = 0;
};

// The process's touch table, which the platform's input pump and the host's touch events use.
TouchTable& GetTouchTable();
