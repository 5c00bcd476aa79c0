/*
 * Reads buttons and axes through the input kit by action number, and separately tracks the angle
 * of the engine's raw stick axes for the debug overlay. The GameInput functions keep no state:
 * each call asks the kit again and falls back to a neutral value when there is no player.
 * VirtualInput keeps its instance, last angle and last change in static fields shared by all its
 * functions. Its Update measures the angle, compares it with the stored one and then replaces it,
 * so the change depends on one measurement per frame.
 */
#include "Game/Flow/GameInput.h"

#include <cmath>

#include "Game/Services/DebugOverlay.h"
#include "InputKit/InputKit.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Game
{
namespace
{
// The index is the action number, so the order must follow the Action enum. The direction names
// are not in numeric order: entry 10 is MoveDirection3 and entry 12 is MoveDirection0. A name left
// out at the end would compile and leave a null pointer.
constexpr const char* kActionNames[GameInput::kActionCount] = {
    "MoveHorizontal", "MoveVertical",   "Confirm", "Cancel",       "ToggleOptions",  "Back",
    "Previous",       "Next",           "Restart", "Achievements", "MoveDirection3", "MoveDirection1",
    "MoveDirection0", "MoveDirection2", "Undo",    "Menu",
};
} // namespace

const char* GameInput::ActionName(std::int32_t action)
{
    return action >= 0 && action < kActionCount ? kActionNames[action] : "";
}

inputkit::Player* GameInput::Player()
{
    inputkit::PlayerCollection* players = inputkit::GetKit().Players();
    return players != nullptr ? players->GetPlayer(0) : nullptr;
}

std::int32_t GameInput::get_ActiveControllerCode()
{
    inputkit::Kit& kit = inputkit::GetKit();
    return kit.IsReady() ? kit.LastActiveController().code : 0;
}

bool GameInput::get_SuppressClickSound()
{
    inputkit::Kit& kit = inputkit::GetKit();
    return kit.IsReady() && kit.SuppressClickSound();
}

// The range check guards the table index. The ignore code blocks buttons only; GetAxis keeps
// reading the stick while that controller is active.
bool GameInput::IsPressed(std::int32_t action)
{
    inputkit::Player* player = Player();
    if (player == nullptr || action < 0 || action >= kActionCount ||
        get_ActiveControllerCode() == kIgnoreButtonsCode)
        return false;
    return player->GetButtonDown(kActionNames[action]);
}

float GameInput::GetAxis(std::int32_t action)
{
    inputkit::Player* player = Player();
    if (player == nullptr || action < 0 || action >= kActionCount)
        return 0.0f;
    return player->GetAxis(kActionNames[action]);
}

// The signs pick one of four quadrants: (0.5, 0.5) gives 1, (0.5, -0.5) gives 2, (-0.5, -0.5)
// gives 3 and (-0.5, 0.5) gives 0. The result is -1 only when both values lie within the dead
// zone, its edge included. A zero a counts as negative and a zero b as positive, so (0, 0.5) gives
// 0.
std::int32_t GameInput::DirectionOf(float a, float b)
{
    if (std::fabs(a) <= kDeadZone && std::fabs(b) <= kDeadZone)
        return -1;
    if (a > 0.0f)
        return b < 0.0f ? 2 : 1;
    return b < 0.0f ? 3 : 0;
}

std::int32_t GameInput::Direction()
{
    inputkit::Player* player = Player();
    if (player == nullptr)
        return -1;
    return DirectionOf(player->GetAxis(kActionNames[kMoveX]), player->GetAxis(kActionNames[kMoveY]));
}

// ---- VirtualInput ----

struct VirtualInputStatics
{
    VirtualInput* s_Instance;
    float s_AngleDelta;
    float s_LastAngle;
    scripting::String* s_AxisX;
    scripting::String* s_AxisY;
};

namespace
{
// The axis names are created on first use and then kept, so the per-frame reads do not build new
// strings. Code that needs the names must come through here.
VirtualInputStatics& Statics()
{
    VirtualInputStatics* statics = scripting::StaticsOf<VirtualInput, VirtualInputStatics>();
    if (statics->s_AxisX == nullptr)
        statics->s_AxisX = scripting::StringNew(VirtualInput::kAxisX);
    if (statics->s_AxisY == nullptr)
        statics->s_AxisY = scripting::StringNew(VirtualInput::kAxisY);
    return *statics;
}

void AppendOverlayLine(const char* label, float value)
{
    DebugOverlay::AppendKeyValueLine(scripting::StringNew(label),
                                     scripting::StringNew(FormatText("%g", value).c_str()));
}
} // namespace

VirtualInput* VirtualInput::get_Instance()
{
    VirtualInputStatics& statics = Statics();
    // The engine's conversion is false for a destroyed object as well as for null, so a lost
    // instance is replaced by a new one.
    if (RazezAraruz::Object::op_Implicit(statics.s_Instance))
        return statics.s_Instance;
    auto* holder = NewObject<RazezAraruz::GameObject>();
    holder->ConstructWithName(scripting::StringNew(kObjectName));
    VirtualInput* instance = holder->AddComponent<VirtualInput>();
    if (!RazezAraruz::Object::op_Implicit(instance))
    {
        RazezAraruz::Object::Destroy(holder);
        return nullptr;
    }
    statics.s_Instance = instance;
    RazezAraruz::Object::DontDestroyOnLoad(holder);
    holder->set_hideFlags(static_cast<RazezAraruz::HideFlags>(3));
    // Starting from the present angle keeps the first measured change from being a jump from 0.
    statics.s_LastAngle = StickAngle();
    return instance;
}

// x is passed first, so the angle is measured from the positive y axis towards positive x: (0, 1)
// gives 0, (1, 0) gives 90 and (-1, 0) gives -90 degrees.
float VirtualInput::AngleOf(float x, float y)
{
    return std::atan2(x, y) * 57.29578f;
}

float VirtualInput::StickAngle()
{
    VirtualInputStatics& statics = Statics();
    return AngleOf(RazezAraruz::Input::GetAxisRaw(statics.s_AxisX),
                   RazezAraruz::Input::GetAxisRaw(statics.s_AxisY));
}

// When this returns false, angle keeps the caller's value; TrackRotation relies on that for its 0.
bool VirtualInput::TryGetStickAngle(float limit, float& angle)
{
    VirtualInputStatics& statics = Statics();
    const float x = RazezAraruz::Input::GetAxisRaw(statics.s_AxisX);
    const float y = RazezAraruz::Input::GetAxisRaw(statics.s_AxisY);
    if (std::fabs(x) < limit && std::fabs(y) < limit)
        return false;
    angle = AngleOf(x, y);
    return true;
}

void VirtualInput::TrackAngle(float angle)
{
    VirtualInputStatics& statics = Statics();
    float last = statics.s_LastAngle;
    const bool anglePositive = angle >= 0.0f;
    const bool lastPositive = last >= 0.0f;
    // A sign change far from 0 means the seam was crossed, so the last angle is shifted by a full
    // turn. From 170 to -170, last becomes -190 and the change is 20; the other way it is -20.
    // Near 0 no shift is needed: -5 to 5 is simply 10.
    if (std::fabs(angle) > 90.0f && anglePositive != lastPositive)
        last -= lastPositive ? 360.0f : -360.0f;
    statics.s_AngleDelta = angle - last;
    AppendOverlayLine(kDeltaLabel, statics.s_AngleDelta);
    statics.s_LastAngle = angle;
}

// A centred stick is tracked as angle 0, so letting it go from 90 degrees records a change of -90.
void VirtualInput::TrackRotation()
{
    float angle = 0.0f;
    TryGetStickAngle(0.1f, angle);
    TrackAngle(angle);
}

float VirtualInput::get_AngleDelta()
{
    return Statics().s_AngleDelta;
}

float VirtualInput::get_LastAngle()
{
    return Statics().s_LastAngle;
}

void VirtualInput::set_LastAngle(float angle)
{
    Statics().s_LastAngle = angle;
}

void VirtualInput::Update()
{
    TrackRotation();
    // This angle ignores the 0.1 limit: at x 0.05 and y 0 it shows 90 while the tracked angle is
    // 0.
    AppendOverlayLine(kAngleLabel, StickAngle());
}
} // namespace Game

namespace Game
{
// Both classes take their member definitions and their registration from the same lists, so the
// two stay in step.
#define SCRIPTING_MEMBERS_DEFINE GameInput
#include "Game/Flow/GameInput.members.inc"
#define SCRIPTING_MEMBERS_DEFINE VirtualInput
#include "Game/Flow/VirtualInput.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::GameInput, Game::kGameNamespace, "GameInput", Game::kGameImageName)
{
    using Game::GameInput;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/GameInput.members.inc"
}

SCRIPTING_CLASS(Game::VirtualInput, Game::kGameNamespace, "VirtualInput", Game::kGameImageName)
{
    using Game::VirtualInput;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/VirtualInput.members.inc"
}
