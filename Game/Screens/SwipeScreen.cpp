// The swipe screen and its indicator (SwipeScreen.h).

#include "Game/Screens/SwipeScreen.h"

#include "Game/Board/Ball.h"
#include "Game/Board/Board.h"
#include "Game/Board/BoardHooks.h"
#include "Game/Board/SurfaceAnimators.h"
#include "Game/Screens/ScreenHooks.h"
#include "Game/Screens/WeakTarget.h"
#include "InputKit/InputKit.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Layout/CanvasScaler.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// Null once the screen is gone, which turns the pointer callbacks below into no-ops.
SwipeScreen* ScreenOf(scripting::GCHandle handle)
{
    return LiveTarget<SwipeScreen>(handle);
}
} // namespace

// ---- SwipeIndicator ----

void SwipeIndicator::StartBody()
{
    MenuPanel::StartBody();
    // The marker stays hidden until a pointer goes down.
    ShowOrigin(false);
}

void SwipeIndicator::ShowOrigin(bool visible)
{
    if (Live(m_OriginMarker))
        m_OriginMarker->get_gameObject()->SetActive(visible);
}

void SwipeIndicator::ShowHint(bool enabled)
{
    if (Live(m_EnabledHint))
        m_EnabledHint->SetActive(enabled);
    if (Live(m_DisabledHint))
        m_DisabledHint->SetActive(!enabled);
}

// Maps a pointer position to canvas units measured from the centre. With a 1000 x 2000 safe area
// and a 1080 x 1920 reference, the point (250, 1500) gives the fractions 0.25 and 0.75, then 270 -
// 540 = -270 and 1440 - 960 = 480.
void SwipeIndicator::SetOrigin(float x, float y)
{
    if (!Live(m_OriginMarker))
        return;
    const RazezAraruz::Rect area = RazezAraruz::Screen::get_safeArea();
    // An empty safe area maps everything to its origin rather than dividing by zero.
    float u = area.get_width() > 0.0f ? x / area.get_width() : 0.0f;
    float v = area.get_height() > 0.0f ? y / area.get_height() : 0.0f;
    // Without a scaler the reference is zero, so the marker sits at its parent's origin.
    const Vector2 reference = Live(m_Scaler) ? m_Scaler->get_referenceResolution() : Vector2{0.0f, 0.0f};
    u = u * reference.x - reference.x * 0.5f;
    v = v * reference.y - reference.y * 0.5f;
    m_OriginMarker->set_localPosition(Vector3{u, v, 0.0f});
}

void SwipeIndicator::SetArrow(Vector3 vector, bool visible)
{
    if (!Live(m_Arrow))
        return;
    m_Arrow->get_gameObject()->SetActive(visible);
    // A hidden arrow keeps its last rotation; it is turned again when next shown.
    if (!visible)
        return;
    // Each step of the direction index is a quarter turn clockwise: 0 leaves the arrow as drawn, 1
    // gives -90 degrees and 3 gives -270. The arrow's art must therefore point in direction 0.
    const float angle = -90.0f * static_cast<float>(Directions::FromSwipe(vector.x, vector.y));
    m_Arrow->get_transform()->set_localRotation(RazezAraruz::Quaternion::Euler(0.0f, 0.0f, angle));
}

// ---- SwipeScreen ----

void SwipeScreen::Construct()
{
    // The events are created with the screen because the pointer handlers raise them without null
    // checks.
    MenuScreen::Construct();
    m_DragStarted = GameEvent::New();
    m_DragEnded = GameEvent::New();
    m_DirectionChanged = DirectionEvent::New();
    m_SwipeCompleted = GameEvent::New();
}

// The limit itself counts as long. The answer comes from the stored drag vector, so it is only
// meaningful until OnPointerUp clears that vector.
bool SwipeScreen::IsLongSwipe()
{
    return m_DragVector.get_magnitude() >= kSwipeLength;
}

void SwipeScreen::Listen()
{
    // Calling this while already listening changes nothing, so there is at most one listener for
    // each screen.
    if (m_PointerHandle != 0)
        return;
    inputkit::Kit& kit = inputkit::GetKit();
    // The three callbacks share one weak handle by value, so the kit does not keep the screen
    // alive through them.
    const scripting::GCHandle self = scripting::GCHandleNewWeak(this, false);
    inputkit::PointerListener listener;
    listener.onDown = [self](const inputkit::PointerPosition&)
    {
        if (SwipeScreen* screen = ScreenOf(self))
            screen->OnPointerDown();
    };
    listener.onDrag = [self](const inputkit::PointerPosition& start, const inputkit::PointerPosition& current)
    {
        // The offset is the total since the pointer went down, not the movement since the last
        // call.
        if (SwipeScreen* screen = ScreenOf(self))
            screen->OnDrag(current.x - start.x, current.y - start.y);
    };
    listener.onUp = [self](const inputkit::PointerPosition&, const inputkit::PointerPosition&)
    {
        if (SwipeScreen* screen = ScreenOf(self))
            screen->OnPointerUp();
    };
    m_PointerHandle = kit.AddPointerListener(std::move(listener));
    m_WeakSelf = self;
}

// Runs both on hiding and on destruction. After the first call the pointer handle is 0, so the
// second removes nothing from the kit.
void SwipeScreen::StopListening()
{
    if (m_PointerHandle != 0)
        inputkit::GetKit().RemovePointerListener(m_PointerHandle);
    m_PointerHandle = 0;
    ReleaseHandle(m_WeakSelf);
}

void SwipeScreen::StartBody()
{
    MenuPanel::StartBody();
    Listen();
    if (Live(m_Indicator))
        m_Indicator->Start();
    m_Loader = RunningLoader().loader;
}

void SwipeScreen::HideBody()
{
    // Listening ends before the base hides the screen, so a hidden screen gets no more pointer
    // calls.
    StopListening();
    MenuScreen::HideBody();
}

void SwipeScreen::OnDestroy()
{
    StopListening();
}

// Disabling silences only DirectionChanged and switches the hint. The arrow, DragStarted,
// DragEnded and SwipeCompleted go on as before, so their listeners must check for themselves if it
// matters to them.
void SwipeScreen::SetSwipeEnabled(bool enabled)
{
    m_SwipeEnabled = enabled;
    if (Live(m_Indicator))
        m_Indicator->ShowHint(enabled);
}

void SwipeScreen::OnPointerDown()
{
    if (Live(m_Indicator))
    {
        m_Indicator->ShowOrigin(true);
        const inputkit::PointerFrame& pointer = inputkit::GetKit().Pointer();
        m_Indicator->SetOrigin(pointer.start.x, pointer.start.y);
        UpdateArrow();
    }
    // Must be set before the OnDrag call below, which ignores calls outside a drag.
    m_IsDragging = true;
    m_DragVector = Vector2{0.0f, 0.0f};
    // Reports a zero drag at once. When swiping is enabled, DirectionChanged is therefore raised
    // before DragStarted.
    OnDrag(0.0f, 0.0f);
    m_DragStarted->Raise();
}

void SwipeScreen::OnDrag(float x, float y)
{
    if (!m_IsDragging)
        return;
    // Stored before UpdateArrow, which decides the arrow's visibility from this vector. It keeps
    // the finger's real direction; inversion applies only to the x and y reported below.
    m_DragVector = Vector2{x, y};
    UpdateArrow();
    if (!m_SwipeEnabled)
        return;
    // Inverting does not alter the length, so it can be measured first: (30, -4) becomes (-30, 4),
    // just as long.
    const float length = m_DragVector.get_magnitude();
    if (IsDragInverted())
    {
        x = -x;
        y = -y;
    }
    m_DirectionChanged->Raise(Directions::FromSwipe(x, y), length >= kSwipeLength);
}

void SwipeScreen::OnPointerUp()
{
    // Cleared before any event is raised, so a late drag call is ignored. Listeners hear DragEnded
    // first and then, for a long swipe, SwipeCompleted.
    m_IsDragging = false;
    m_DragEnded->Raise();
    if (IsLongSwipe())
        m_SwipeCompleted->Raise();
    // Only reset after the length test above; earlier, no swipe would count as completed.
    m_DragVector = Vector2{0.0f, 0.0f};
    // The ball's aim arrow is hidden after the events, so it stays hidden even if a listener has
    // just shown it. Without a running board or ball this step is skipped.
    if (Board* board = RunningBoard(); board != nullptr)
        if (Ball* ball = board->get_Ball(); Live(ball) && Live(ball->get_AimArrow()))
            ball->get_AimArrow()->SetVisible(false);
    if (Live(m_Indicator))
        m_Indicator->ShowOrigin(false);
}

// Takes the direction from the kit's live pointer but the visibility from the stored drag vector.
// The inversion matches the one in OnDrag, so the arrow points the way that DirectionChanged
// reports.
void SwipeScreen::UpdateArrow()
{
    if (!Live(m_Indicator))
        return;
    const inputkit::PointerFrame& pointer = inputkit::GetKit().Pointer();
    Vector2 d{pointer.current.x - pointer.start.x, pointer.current.y - pointer.start.y};
    if (IsDragInverted())
        d = Vector2{-d.x, -d.y};
    m_Indicator->SetArrow(Vector3{d.x, d.y, 0.0f}, IsLongSwipe());
}
} // namespace Game

using Game::SwipeIndicator;
using Game::SwipeScreen;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE SwipeIndicator
#include "Game/Screens/SwipeIndicator.members.inc"
} // namespace Game

SCRIPTING_CLASS(SwipeIndicator, Game::kGameNamespace, "SwipeIndicator", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/SwipeIndicator.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE SwipeScreen
#include "Game/Screens/SwipeScreen.members.inc"
} // namespace Game

SCRIPTING_CLASS(SwipeScreen, Game::kGameNamespace, "SwipeScreen", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/SwipeScreen.members.inc"
}
