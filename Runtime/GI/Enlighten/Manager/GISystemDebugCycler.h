#pragma once
// GISystemDebugCycler: a debugging aid showing one realtime GI texture of one GI system, a wire box
// round the bounds of the renderer the system lights and the texture in the screen's corner
// (GIDebugViews.h). When cycling is on, the view steps to the next renderer of the scene mapping
// every interval seconds.
//
// One global object, a runtime static created by the runtime-static set-up (label GI, alignment
// 16). The camera render path calls Update after a camera renders (SetCameraRenderedHook, installed
// by this unit's registration). With its initial values (no target) it draws nothing; its target,
// kind, filter, cycling and interval are set only through the native setters below (tests and
// tools).
//
// Main thread only.

#include <cstdint>

#include "Runtime/Utilities/Hash128.h"

class Object;
class Texture;

class GISystemDebugCycler
{
public:
    // The per-camera hook: nothing unless the player is playing and the realtime GI manager
    // exists; steps once an interval while cycling (and not blocked); then, while the target is
    // alive, rebuilds the texture when its content key changed and draws it with filterMode.
    void Update();
    // Moves n entries through the scene mapping's renderers (wrapping); nothing without entries.
    void Step(int32_t n);
    // Rebuilds the texture when MakeGITextureContentKey(systemHash, textureType) changed.
    void UpdateTexture();
    // The wire bounds of a mesh renderer target, then the texture view at scale 1.
    void Draw(Texture* texture, Object* target, int32_t textureType);

    // Native controls.
    void SetTarget(int32_t instanceID) { m_Target = instanceID; }
    void SetSystemHash(const Hash128& hash) { m_SystemHash = hash; }
    void SetTextureType(int32_t kind) { m_TextureType = kind; }
    void SetFilterMode(int32_t mode) { m_FilterMode = mode; }
    void SetCycling(bool cycling) { m_Cycling = cycling ? 1 : 0; }
    void SetCyclingBlocked(bool blocked) { m_CyclingBlocked = blocked ? 1 : 0; }
    void SetIndex(int32_t index) { m_Index = index; }
    void SetInterval(float seconds) { m_Interval = seconds; }

    int32_t GetTarget() const { return m_Target; }
    int32_t GetTextureType() const { return m_TextureType; }
    const Hash128& GetSystemHash() const { return m_SystemHash; }
    const Hash128& GetBuiltKey() const { return m_BuiltKey; }
    // The debug texture while it is alive (held by instance id, so one destroyed elsewhere reads
    // as none).
    Texture* GetTexture() const;
    int32_t GetIndex() const { return m_Index; }
    double GetNextStepTime() const { return m_NextStepTime; }

    // Destroys the debug texture.
    ~GISystemDebugCycler();

private:
    int32_t m_Target = 0;
    int32_t m_TextureType = 3;
    Hash128 m_SystemHash;
    Hash128 m_BuiltKey;
    int32_t m_TextureID = 0;
    int32_t m_FilterMode = 0;
    uint8_t m_Cycling = 0;
    uint8_t m_CyclingBlocked = 0;
    int32_t m_Index = 0;
    float m_Interval = 2.0f;
    double m_NextStepTime = 0.0;
};

bool GISystemDebugCyclerExists();
// The object, or null before the runtime-static set-up and after its release.
GISystemDebugCycler* GetGISystemDebugCycler();
// Creates the object now when absent (what the set-up does); the tests' and tools' entry.
GISystemDebugCycler* CreateGISystemDebugCycler();
// Frees it (what the release does).
void ReleaseGISystemDebugCycler();
