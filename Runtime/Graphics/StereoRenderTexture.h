#pragma once
// StereoRenderTexture: a pair of temporary render textures, one per eye, taken from and given back to
// the temporary render-texture pool (RenderBufferManager). The right eye has a texture of its own only
// when the descriptor's VR usage is 1 (two eyes rendered apart); otherwise both eyes see the left one.
//
// Ownership: the pool owns the textures; the pair holds them between Allocate and Release, and gives
// them back when destroyed while holding them. Threads: main thread only.

#include <cstdint>

class RenderBufferManager;
class RenderTexture;
struct RenderTextureDescriptor;

// The VR usage whose two eyes render into textures of their own.
inline constexpr int32_t kVRUsageTwoEyes = 1;

class StereoRenderTexture
{
public:
    StereoRenderTexture() = default;
    ~StereoRenderTexture();
    StereoRenderTexture(const StereoRenderTexture&) = delete;
    StereoRenderTexture& operator=(const StereoRenderTexture&) = delete;

    // Takes the eyes' textures from the pool (the global one unless given). An allocated pair logs
    // "StereoRenderTexture already allocated." and changes nothing.
    void Allocate(const RenderTextureDescriptor& descriptor, RenderBufferManager* pool = nullptr);
    // Gives the textures back; a pair not allocated logs
    // "Can't release a temp StereoRenderTexture that is not allocated.".
    void Release();

    // Index 0 the left eye, 1 the right one when it has its own texture; else the left texture.
    RenderTexture* GetEye(int eye) const { return eye == 1 && m_Right != nullptr ? m_Right : m_Left; }
    bool IsAllocated() const { return m_Allocated; }
    bool IsEmpty() const { return m_Left == nullptr; }

private:
    RenderTexture* m_Left = nullptr;
    RenderTexture* m_Right = nullptr;
    RenderBufferManager* m_Pool = nullptr;
    bool m_Allocated = false;
};
