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

namespace Game
{
struct BoardBlock;

// Logged once by an animator or arrow that finds no renderer (followed by the object's name).
inline constexpr const char* kSurfaceNoRendererMessage = "has no renderer: its surface is not animated";

struct MaterialAnimator : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(MaterialAnimator, RazezAraruz::MonoBehaviour)

    RazezAraruz::Renderer* m_Renderer;
    RazezAraruz::Vector2 m_ScrollSpeed;
    RazezAraruz::Vector2 m_Tiling;
    bool m_Pulse;
    RazezAraruz::Vector2 m_PulseFrequency;
    bool m_KeepRotation;
    RazezAraruz::Material* m_Material;
    bool m_ReportedNoRenderer; // not serialized: the one missing-renderer error was logged

    // Scroll speed (1, 1), tiling (2, 2), pulse frequency (1, 1), keep rotation.
    void Construct();
    // The per-block material aligned to the block's cell (see the .cpp); without a renderer, one
    // error and nothing else. A null block logs an error.
    void Setup(BoardBlock* block);
    // Scrolls the material's main texture by this frame's step; nothing before Setup.
    void Animate();
    void Awake();
    void OnValidate();
    void Update();
    // The renderer, fetched from the game object when missing; null (one error) when there is none.
    RazezAraruz::Renderer* RendererOrReport();
};

struct SpriteFrameAnimator : MaterialAnimator
{
    SCRIPTING_OBJECT(SpriteFrameAnimator, MaterialAnimator)

    scripting::List<RazezAraruz::Texture*>* m_Frames;
    float m_FrameTime;
    float m_LoopLength;
    float m_Timer;

    // The base defaults, frame time 1/12 s, loop length 1, no frames.
    void Construct();
    // The base wake-up, then the loop length: frames × frame time + the smallest positive float.
    void Awake();
    void Update();
    // Advances the timer (wrapping once past the loop length) and shows the frame it reaches when
    // that frame differs from the last and exists.
    void StepFrames();
    // The frame index at the time, −1 when there is none (a frame time that is not positive, a time
    // before 0 or too far for an index).
    std::int32_t FrameAt(float time);
};

struct AimArrow : GameBehaviour
{
    SCRIPTING_OBJECT(AimArrow, GameBehaviour)

    RazezAraruz::Renderer* m_Renderer;
    RazezAraruz::Material* m_Material;
    bool m_Visible;
    std::int32_t m_Facing;
    bool m_ReportedNoRenderer; // not serialized

    void Awake();
    // Its own copy of the renderer's material, then hidden.
    void Start();
    // While visible, the pattern runs along the arrow: the main texture offset x falls by deltaTime.
    void Update();
    bool get_Visible() { return m_Visible; }
    // Showing a hidden arrow plays a selection haptic; the renderer follows the flag.
    void SetVisible(bool visible);
    // A visible arrow turning to another direction plays a selection haptic; the arrow's local
    // rotation becomes (0, direction × 90, 0).
    void SetFacing(std::int32_t direction);
    RazezAraruz::Renderer* RendererOrReport();
};
} // namespace Game
