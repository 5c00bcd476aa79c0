#pragma once
// The game's gateway to the input kit, and the stick-angle diagnostic.
//
// GameInput (static): the sixteen action names of the game, the stick's dead zone, player 0 of the
// kit, the last-active controller's code (readers that handle buttons do nothing in a frame in which
// it is kIgnoreButtonsCode; the move choice takes its direction from the stick when it is
// kGamepadCode), the click-sound flag and the stick's translation into one of the board's four move
// directions. Without the kit (its absent mode) or without player 0, Player is null, Direction is -1
// and no button reads as pressed.
//
// VirtualInput: a hidden behaviour kept across scene loads that measures the angle of the engine's
// two stick axes each frame and writes it, with its change since the previous frame, to the
// diagnostic overlay. The change is carried across the +-180 degree seam, so a turn from 170 to -170
// degrees reads 20.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace inputkit
{
class Player;
}

namespace Game
{
struct GameInput : scripting::Object
{
    SCRIPTING_OBJECT(GameInput, scripting::Object)

    enum Action : std::int32_t
    {
        kMoveX = 0,
        kMoveY = 1,
        kConfirm = 2,
        kCancel = 3,
        kToggleOptions = 4,
        kBack = 5,
        kPrevious = 6,
        kNext = 7,
        kRestart = 8,
        kAchievements = 9,
        kMoveDirection3 = 10,
        kMoveDirection1 = 11,
        kMoveDirection0 = 12,
        kMoveDirection2 = 13,
        kUndo = 14,
        kMenu = 15,
        kActionCount = 16,
    };
    static constexpr float kDeadZone = 0.1f;
    static constexpr std::int32_t kIgnoreButtonsCode = 20;
    static constexpr std::int32_t kGamepadCode = 2;

    // The action's name in the input configuration; "" outside 0..15.
    static const char* ActionName(std::int32_t action);
    // Player 0 of the kit's collection, or null (no kit, no collection, or no such player).
    static inputkit::Player* Player();
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/GameInput.members.inc"
};

inline bool GameInput::get_HasPlayer()
{
    return Player() != nullptr;
}

struct VirtualInput : GameBehaviour
{
    SCRIPTING_OBJECT(VirtualInput, GameBehaviour)

    static constexpr const char* kObjectName = "VirtualInput";
    static constexpr const char* kAxisX = "Horizontal";
    static constexpr const char* kAxisY = "Vertical";
    static constexpr const char* kAngleLabel = "Stick angle";
    static constexpr const char* kDeltaLabel = "Stick angle change";

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/VirtualInput.members.inc"
    // False when both axis magnitudes are below the limit; else the angle.
    static bool TryGetStickAngle(float limit, float& angle);
    // One frame's measurement at the given angle (0 inside the dead zone): the change since the last
    // angle, carried across the seam, written to the overlay; then the angle is kept.
    static void TrackAngle(float angle);
    static float get_LastAngle();
    static void set_LastAngle(float angle);
};
} // namespace Game
