// Card slots and card views (CardView.h).

#include "Game/Screens/CardView.h"

#include <algorithm>
#include <string>

#include "Game/Screens/Pulse.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Vector3;

// A count of 0 or less hides the badge and leaves its old text in place, as the text is only
// rewritten when shown.
void ShowCount(RazezAraruz::GameObject* badge, TextMesh::TMP_TextBase* text, std::int32_t count)
{
    const bool shown = count > 0;
    if (Live(badge))
        badge->SetActive(shown);
    if (shown && Live(text))
        text->set_text(scripting::StringNew(std::to_string(count).c_str()));
}

void SetSprite(RazezAraruz::UI::Image* image, RazezAraruz::Sprite* sprite)
{
    if (Live(image))
        image->set_sprite(sprite);
}

// Switches the image's whole game object, so its children go with it.
void ShowImage(RazezAraruz::UI::Image* image, bool shown)
{
    if (Live(image))
        image->get_gameObject()->SetActive(shown);
}

// Mixes from the resting colour at 0 to the flash colour at 1. Both are read on each call, so a
// palette applied during a flash takes effect at once.
void ApplyFlash(CardView* self, float s)
{
    self->SetFaceColour(Color::Lerp(self->m_FaceColour, self->m_FlashColour, s));
}

// Places the view again two steps later, reading the slot's target and m_PlaceIndex afresh, so a
// slot that has moved in the meantime is followed.
scripting::CoroutineBody PlaceAgainBody(CardView* self)
{
    co_yield nullptr;
    co_yield nullptr;
    self->PlaceBelow(self->m_PlaceIndex);
}
} // namespace

// ---- CardLayout ----

void CardLayout::Construct()
{
    m_Moved = GameEvent::New();
    // A straight line from (0, 0) to (1, 1): the share of the way covered equals the share of time
    // passed.
    m_MoveCurve = RazezAraruz::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
}

void CardLayout::Start()
{
    m_CachedComponent = get_transform();
    // Seeds the comparison in Update, so starting does not count as a move.
    m_LastLocalPosition = CachedTransform()->get_localPosition();
}

// The transform kept at start; fetched again when there is none yet or it has gone (a rect transform
// added later replaces the plain one).
RazezAraruz::Transform* CardLayout::CachedTransform()
{
    if (!Live(m_CachedComponent))
        m_CachedComponent = get_transform();
    return static_cast<RazezAraruz::Transform*>(m_CachedComponent);
}

// Only the slot's own local position is compared; a move of its parent alone raises nothing.
void CardLayout::Update()
{
    const Vector3 local = CachedTransform()->get_localPosition();
    if (local != m_LastLocalPosition)
        m_Moved->Raise();
    m_LastLocalPosition = local;
}

Vector3 CardLayout::TargetPosition()
{
    RazezAraruz::Transform* transform = CachedTransform();
    // With no offset the scale adds nothing, and working it out is the costly part of the call.
    if (m_Offset.x == 0.0f && m_Offset.y == 0.0f && m_Offset.z == 0.0f)
        return transform->get_position();
    // The offset is in the slot's scaled units: a raise of 60 under a world scale of 0.5 lifts the
    // target by 30.
    return transform->get_position() + Vector3::Scale(m_Offset, transform->get_lossyScale());
}

void CardLayout::ResetOffset()
{
    m_Offset = Vector3{0.0f, 0.0f, 0.0f};
    m_Moved->Raise();
}

void CardLayout::SetRaised(bool raised)
{
    m_Offset = Vector3{0.0f, raised ? kRaise : 0.0f, 0.0f};
    m_Moved->Raise();
}

// Without the event no new glide starts. Glide still reads the new target, but with the start,
// elapsed time and duration of the last StartGlide.
void CardLayout::SetDropped()
{
    m_Offset = Vector3{0.0f, kDrop, 0.0f};
}

// ---- CardView ----

void CardView::Construct()
{
    MenuPanel::Construct();
    m_FocusA = GameEvent::New();
    m_FocusB = GameEvent::New();
    m_CardClicked = CardEvent::New();
    m_DefaultFace = Color{0.0f, 1.0f, 0.0f, 1.0f};
    m_DefaultFlash = Color{1.0f, 0.0f, 0.0f, 1.0f};
    // Nonzero from the beginning, because Glide divides by it and may run before the first
    // StartGlide.
    m_MoveDuration = 1.0f;
    m_FaceColour = Color{0.5f, 0.5f, 0.5f, 1.0f};
    m_FlashColour = Color{0.5f, 0.5f, 0.5f, 1.0f};
    m_ViewSubscriptions = SubscriptionSet::New();
}

void CardView::InitBody()
{
    MenuPanel::InitBody();
    if (!Live(m_Button))
        m_Button = GetComponent<RazezAraruz::UI::Button>();
}

// The listener doubles as a marker that the click is already hooked up, so a second call does not
// add it twice.
void CardView::AwakeBody()
{
    MenuPanel::AwakeBody();
    if (!Live(m_Button) || m_ClickListener != nullptr)
        return;
    m_ClickListener =
        eventdetail::MakeDelegate<RazezAraruz::Events::EngineDelegate<>, &CardView::OnButtonClicked>(this);
    // Remembers which button got the listener, so OnDestroy removes it from that one even if
    // m_Button has changed since.
    m_ListenedButton = m_Button;
    m_Button->get_onClick()->AddListener(
        static_cast<RazezAraruz::Events::EngineDelegate<>*>(m_ClickListener));
}

// Removal passes the same delegate object that AwakeBody added. The button may already be
// destroyed, hence the test.
void CardView::OnDestroy()
{
    if (m_ClickListener != nullptr && Live(m_ListenedButton))
        m_ListenedButton->get_onClick()->RemoveListener(
            static_cast<RazezAraruz::Events::EngineDelegate<>*>(m_ClickListener));
    m_ClickListener = nullptr;
    m_ListenedButton = nullptr;
    m_ViewSubscriptions->UnsubscribeAll();
    StopAllCoroutines();
    m_FlashRoutine = nullptr;
}

// A hidden view neither moves nor advances its glide time, so it resumes where it stopped.
void CardView::UpdateBody()
{
    MenuPanel::UpdateBody();
    if (get_IsVisible())
        Glide();
}

// The layout, card and index must be stored first, since the calls below read them from the
// fields. ApplyBackground also resets the colours to the defaults, so a palette has to be applied
// after this call to last.
void CardView::Setup(CardData* card, CardLayout* layout, std::int32_t index)
{
    m_Layout = layout;
    m_Card = card;
    m_PlaceIndex = index;
    if (Live(layout))
        m_ViewSubscriptions->SubscribeMethod<&CardView::StartGlide>(layout->get_Moved(), this);
    PlaceBelow(index);
    ShowCounts();
    ApplyBackground();
    ShowSelected(false);
    StartCoroutine(PlaceAgain());
}

void CardView::PlaceBelow(std::int32_t index)
{
    if (!Live(m_Layout))
        return;
    // Index 2 gives 200 + 50 * 2 = 300 world units below the target.
    const float depth = kDealDepth + kDealStep * static_cast<float>(index);
    const Vector3 below = m_Layout->TargetPosition() - Vector3{0.0f, depth, 0.0f};
    get_transform()->set_position(below);
    // Glide measures from m_MoveStart, so it must follow the new position or the card would jump
    // back to its old path.
    m_MoveStart = below;
}

void CardView::ShowCounts()
{
    ShowCount(m_FirstBadge, m_FirstText, m_Card != nullptr ? m_Card->Jumps : 0);
    ShowCount(m_SecondBadge, m_SecondText, m_Card != nullptr ? m_Card->Steps : 0);
}

void CardView::ApplyBackground()
{
    const std::int32_t first = m_Card != nullptr ? m_Card->Jumps : 0;
    const std::int32_t second = m_Card != nullptr ? m_Card->Steps : 0;
    // The first-only set also serves a missing card and one with no positive count. Jumps 0 and
    // steps 3 pick the second-only set; 2 and 1 pick the set for both.
    const UICardViewBGSet& set = second <= 0 ? m_FirstOnlySet : (first <= 0 ? m_SecondOnlySet : m_BothSet);
    SetSprite(m_Background, set.BGSprite);
    SetSprite(m_Frame, set.FrameSprite);
    SetSprite(m_NormalImage, set.NormalSprite);
    SetSprite(m_SelectedImage, set.SelectedSprite);
    m_FaceColour = m_DefaultFace;
    SetFaceColour(m_DefaultFace);
    m_FlashColour = m_DefaultFlash;
    ShowImage(m_NormalImage, true);
    ShowImage(m_SelectedImage, false);
}

void CardView::ApplyPalette(WorldPalette* palette)
{
    if (!Live(palette))
        return;
    m_FaceColour = ColorOf(palette, PaletteColor::kCardFace);
    m_FlashColour = ColorOf(palette, PaletteColor::kCardFlash);
    SetFaceColour(m_FaceColour);
    // Must come after SetFaceColour, which tints the normal image too and would overwrite the
    // detail colour.
    TintGraphic(m_NormalImage, ColorOf(palette, PaletteColor::kCardDetail));
}

// Tints without storing the colour in m_FaceColour. ApplyFlash relies on that: its mixed colours
// must not become the next step's resting colour.
void CardView::SetFaceColour(Color colour)
{
    TintGraphic(m_Background, colour);
    TintGraphic(m_Frame, colour);
    TintGraphic(m_NormalImage, colour);
}

void CardView::ShowSelected(bool selected)
{
    ShowImage(m_NormalImage, !selected);
    ShowImage(m_SelectedImage, selected);
}

// Starts from where the view is now, so a slot that moves in mid-glide redirects the card without
// a jump.
void CardView::StartGlide()
{
    if (!Live(m_Layout))
        return;
    const Vector3 here = get_transform()->get_position();
    m_MoveStart = here;
    m_MoveElapsed = 0.0f;
    // 100 units take 100 / 250 = 0.4 s, and 500 units would take 2 s but are held to 1. A distance
    // of 0 gives 0.01, which keeps the divisor in Glide above zero.
    m_MoveDuration =
        std::clamp(Vector3::Distance(here, m_Layout->TargetPosition()) / kGlideSpeed, kMinGlide, kMaxGlide);
}

void CardView::Glide()
{
    if (!Live(m_Layout))
        return;
    // Read every frame, so the path bends toward a target that moves during the glide.
    const Vector3 target = m_Layout->TargetPosition();
    RazezAraruz::Transform* transform = get_transform();
    if (transform->get_position() == target)
        return;
    m_MoveElapsed += RazezAraruz::Time::get_deltaTime();
    RazezAraruz::AnimationCurve* curve = m_Layout->get_MoveCurve();
    const float t = m_MoveElapsed / m_MoveDuration;
    const float e = curve != nullptr ? curve->Evaluate(t) : t;
    // Interpolates from the fixed start, not from the current position. After 0.1 s of a 0.4 s
    // glide t is 0.25, and with the straight curve the card is a quarter of the way.
    transform->set_position(m_MoveStart + (target - m_MoveStart) * e);
}

// A flash requested while one runs replaces it, so two pulses never tint the card against each
// other.
void CardView::Flash()
{
    if (m_FlashRoutine != nullptr)
    {
        RazezAraruz::Coroutine* running = m_FlashRoutine;
        m_FlashRoutine = nullptr;
        StopCoroutine(running);
    }
    RazezAraruz::Coroutine* routine = StartCoroutine(FlashRoutine());
    m_FlashRoutine = routine;
}

scripting::IEnumerator* CardView::FlashRoutine()
{
    return scripting::CoroutineEnumerator::Start(PulseBody<CardView>(this, kFlashDuration, &ApplyFlash));
}

scripting::IEnumerator* CardView::PlaceAgain()
{
    return scripting::CoroutineEnumerator::Start(PlaceAgainBody(this));
}

// Keeps the slot's world position while taking it out of its parent. The view still holds the slot
// and goes on following it.
void CardView::DetachLayout()
{
    if (Live(m_Layout))
        m_Layout->get_transform()->SetParent(nullptr, true);
}
} // namespace Game

using Game::CardLayout;
using Game::CardView;
using Game::UICardViewBGSet;
using namespace RazezAraruz::EventSystems;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE UICardViewBGSet
#include "Game/Screens/UICardViewBGSet.members.inc"
} // namespace Game

SCRIPTING_VALUE_TYPE(Game::UICardViewBGSet, Game::kGameNamespace, "UICardViewBGSet", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/UICardViewBGSet.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE CardLayout
#include "Game/Screens/CardLayout.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CardView
#include "Game/Screens/CardView.members.inc"
} // namespace Game

SCRIPTING_CLASS(CardLayout, Game::kGameNamespace, "CardLayout", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/CardLayout.members.inc"
}

SCRIPTING_CLASS(CardView, Game::kGameNamespace, "CardView", Game::kGameImageName)
{
    // Registers the two receiver interfaces whose events HandlePointerEnter and HandleSelect
    // handle.
    builder.Implements<IPointerEnterReceiver>();
    builder.Implements<ISelectReceiver>();
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/CardView.members.inc"
}
