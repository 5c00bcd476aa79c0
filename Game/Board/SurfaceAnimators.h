#pragma once
// Animated surface materials and the aim arrow. A MaterialAnimator gives its block its own copy of
// the surface material, aligns the texture to the grid (neighbouring blocks join seamlessly) and
// scrolls it each frame; a SpriteFrameAnimator also flips through texture frames. The aim arrow shows
// the direction a card will send the ball.
//
// Missing parts never stop the game: an animator or arrow without a renderer logs one error (the
// first time it needs the renderer) and then animates nothing; a frame animator without a material
// (no Setup yet, or no renderer) advances its timer but changes no texture; a frame time that is not
// positive keeps frame 0. A zero tiling gives an infinite texture scale (not guarded: the data
// chooses it).
//
// The main texture's offset and scale are the material's "_MainTex" scale-and-offset.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct BoardBlock;

// Logged once by an animator or arrow that finds no renderer (followed by the object's name).
inline constexpr const char* kSurfaceNoRendererMessage = "has no renderer: its surface is not animated";

struct MaterialAnimator : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(MaterialAnimator, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/MaterialAnimator.members.inc"

    // The renderer, fetched from the game object when missing; null (one error) when there is none.
    RazezAraruz::Renderer* RendererOrReport();
};

struct SpriteFrameAnimator : MaterialAnimator
{
    SCRIPTING_OBJECT(SpriteFrameAnimator, MaterialAnimator)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/SpriteFrameAnimator.members.inc"

    // The frame index at the time, −1 when there is none (a frame time that is not positive, a time
    // before 0 or too far for an index).
    std::int32_t FrameAt(float time);
};

struct AimArrow : GameBehaviour
{
    SCRIPTING_OBJECT(AimArrow, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/AimArrow.members.inc"

    RazezAraruz::Renderer* RendererOrReport();
};

inline bool AimArrow::get_Visible()
{
    return m_Visible;
}
} // namespace Game
