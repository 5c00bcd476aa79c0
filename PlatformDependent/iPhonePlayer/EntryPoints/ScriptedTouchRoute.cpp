/*
 * Feeds scripted touches into the engine's touch table and answers touch reads from that table. A
 * script goes to the host first; once accepted, its touches are turned into platform events with a
 * flipped y axis and a previous position taken from the finger's last script, then handed over in
 * one call. The static route object remembers those positions between scripts. Installing gives
 * the table a view to measure against and puts the route in the host platform's input seam;
 * uninstalling reverses both.
 */
#include "PlatformDependent/iPhonePlayer/EntryPoints/ScriptedTouchRoute.h"

#include <cstdint>

#include "PlatformDependent/Linux/HostInput.h"
#include "PlatformDependent/Linux/HostPlatform.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
// The view every scripted touch lies in; only its address matters.
const char kScriptView = 0;

// Reads the screen's size on every call, so a resize is followed. Another view, or no screen, gets
// false and leaves width and height unwritten.
bool ScriptViewSize(const void* view, float& width, float& height)
{
    const HostScreen* screen = GetHostScreenPtr();
    if (view != &kScriptView || screen == nullptr)
        return false;
    width = static_cast<float>(screen->GetWidth());
    height = static_cast<float>(screen->GetHeight());
    return true;
}

// A finger's identity in the table: any stable non-null value per fingerId.
const void* FingerIdentity(int32_t fingerId)
{
    // The added 1 keeps finger 0 from becoming null: it maps to 1, finger 4 to 5. The value is
    // only an identity and must not be dereferenced. Going through uint32_t first stops a negative
    // id from being sign-extended.
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(static_cast<uint32_t>(fingerId)) + 1u);
}

class TableTouchInput final : public HostInput
{
public:
    // Positions from an earlier installation are dropped too, so a finger number used again does
    // not start with movement from its old place.
    void SetHost(HostInput* host)
    {
        m_Host = host;
        for (Remembered& last : m_Last)
            last = Remembered();
        m_Next = 0;
    }
    HostInput* Host() const { return m_Host; }

    int ActiveTouchCount() const override { return GetTouchTable().GetActiveTouchCount(); }
    int TouchCount() const override { return static_cast<int>(GetTouchTable().GetTouchCount()); }
    bool GetTouch(int index, Touch& out) const override
    {
        TouchRecord record;
        if (!GetTouchRecord(index, record))
            return false;
        out.fingerId = record.fingerId;
        out.positionX = record.positionX;
        out.positionY = record.positionY;
        out.tapCount = record.tapCount;
        // A plain cast, so the record's phase numbers have to match those of TouchPhase.
        out.phase = static_cast<TouchPhase>(record.phase);
        out.type = record.type;
        return true;
    }
    bool GetTouchRecord(int index, TouchRecord& out) const override
    {
        // Negative indexes are turned away before the cast, which would make -1 a huge size_t.
        return index >= 0 && GetTouchTable().GetTouch(static_cast<size_t>(index), out);
    }
    // A refused script returns before the table or the remembered positions change, so host and
    // table stay in step. The host's count check also has to come first because the two arrays
    // below hold kMaxScriptedTouches entries.
    bool SetScriptedTouches(const Touch* touches, size_t count) override
    {
        // The host checks the count and keeps its own copy (it logs a refusal).
        if (m_Host == nullptr || !m_Host->SetScriptedTouches(touches, count))
            return false;
        const HostScreen* screen = GetHostScreenPtr();
        const float screenHeight = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
        PlatformTouch events[kMaxScriptedTouches];
        const void* all[kMaxScriptedTouches];
        const double now = GetSecondsSinceFirstCall();
        // A finger the script leaves out is cancelled by the table: whatever touches with its number
        // next is a new finger and starts without movement.
        ForgetFingersMissingFrom(touches, count);
        for (size_t i = 0; i < count; ++i)
        {
            const Touch& touch = touches[i];
            PlatformTouch& event = events[i];
            event = PlatformTouch();
            event.identity = FingerIdentity(touch.fingerId);
            event.view = &kScriptView;
            event.phase = touch.phase;
            event.locationX = touch.positionX;
            // Scripts count y from the bottom, the events from the top: on a screen 1000 high, y
            // 100 becomes 900.
            event.locationY = screenHeight - touch.positionY;
            Remembered& last = Remember(touch.fingerId);
            // A fresh finger gets its own position as the previous one, so its movement is zero.
            // Example on that screen: began at y 100 stores 900; moved to y 150 gives location 850
            // with previous 900, a movement of 50 upwards.
            const bool fresh = touch.phase == TouchPhase::kBegan || !last.known;
            event.previousX = fresh ? event.locationX : last.x;
            event.previousY = fresh ? event.locationY : last.y;
            // An ended finger is gone: the next touch with its number is a new one.
            const bool over = touch.phase == TouchPhase::kEnded || touch.phase == TouchPhase::kCanceled;
            last = over ? Remembered() : Remembered{touch.fingerId, event.locationX, event.locationY, true};
            event.timestamp = now;
            event.tapCount = touch.tapCount;
            event.type = touch.type;
            all[i] = event.identity;
        }
        // The script's fingers serve both as the changed touches and as the full list of those
        // present, ended ones included.
        GetTouchTable().HandOverTouches(events, count, all, count);
        return true;
    }
    void ClearScriptedTouches() override
    {
        if (m_Host != nullptr)
            m_Host->ClearScriptedTouches();
        GetTouchTable().ClearTouchTable();
        for (Remembered& last : m_Last)
            last = Remembered();
    }

private:
    // The last position handed over per finger, for the movement of the next script.
    struct Remembered
    {
        int32_t fingerId = 0;
        float x = 0.0f, y = 0.0f;
        bool known = false;
    };
    void ForgetFingersMissingFrom(const Touch* touches, size_t count)
    {
        for (Remembered& last : m_Last)
        {
            bool present = false;
            for (size_t i = 0; i < count && !present; ++i)
                present = touches[i].fingerId == last.fingerId;
            if (last.known && !present)
                last = Remembered();
        }
    }
    // The search runs through the whole array before a free entry is used, since the finger may be
    // known further on. A new entry comes back with known false, which the caller reads as a fresh
    // finger.
    Remembered& Remember(int32_t fingerId)
    {
        Remembered* free = nullptr;
        for (Remembered& last : m_Last)
        {
            if (last.known && last.fingerId == fingerId)
                return last;
            if (!last.known && free == nullptr)
                free = &last;
        }
        // Full (more fingers than one script holds): the oldest entry is reused.
        Remembered& slot = free != nullptr ? *free : m_Last[m_Next++ % kMaxScriptedTouches];
        slot = Remembered();
        return slot;
    }

    HostInput* m_Host = nullptr;
    Remembered m_Last[kMaxScriptedTouches];
    size_t m_Next = 0;
};

TableTouchInput g_RouteInput;
TableTouchInput* g_Route = nullptr;
} // namespace

void InstallScriptedTouchRoute()
{
    if (g_Route != nullptr)
        return;
    HostPlatform host = GetHostPlatform();
    g_RouteInput.SetHost(host.input);
    g_Route = &g_RouteInput;
    // The table gets its view before the route is published, so the first script through the seam
    // can already be measured. Unlike the route itself, a null host input does not stop the
    // installation; scripts are then refused.
    TouchTableHost table;
    table.viewSize = &ScriptViewSize;
    table.mainView = &kScriptView;
    GetTouchTable().SetHost(table);
    host.input = g_Route;
    InstallHostPlatform(host);
}

void UninstallScriptedTouchRoute()
{
    if (g_Route == nullptr)
        return;
    HostPlatform host = GetHostPlatform();
    if (host.input == g_Route)
    {
        host.input = g_Route->Host();
        InstallHostPlatform(host);
    }
    // Done even when another input has replaced the route in the seam, so the table no longer
    // refers to the script view.
    GetTouchTable().SetHost(TouchTableHost());
    g_Route = nullptr;
}

bool IsScriptedTouchRouteInstalled()
{
    return g_Route != nullptr;
}
