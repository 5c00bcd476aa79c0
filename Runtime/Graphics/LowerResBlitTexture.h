#pragma once
// LowerResBlitTexture: a texture with no CPU data that stands for a surface the platform renders into
// (its lower-resolution presentation path), so that materials can sample that surface like any other
// texture. The screen manager makes the one instance on first request (ScreenManager.h); the platform
// sets its size and binds its texture ID to the surface's device texture (RegisterNativeTexture).
//
// Ownership: the device texture belongs to the surface, never to this object: uploads, unloads and
// setting changes do nothing. Cleanup unbinds the texture ID from the device (the device's own record
// for the binding goes; the surface's texture stays), then the texture cleanup gives the ID back.
//
// It is never stored: no serialized form of its own, and the engine class list registers it with its
// class ID only so that the factory and the class checks know it.
//
// Threads: main thread (as every texture's settings).

#include <cstdint>

#include "Runtime/Graphics/Texture.h"

inline constexpr int32_t kLowerResBlitTextureClassID = 1480428607;
// Hidden, not saved, not unloaded as unused: an engine-owned auxiliary texture.
inline constexpr uint32_t kLowerResBlitTextureHideFlags = 61;

class LowerResBlitTexture final : public Texture
{
    DECLARE_OBJECT_CLASS(LowerResBlitTexture, Texture)
public:
    LowerResBlitTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

    void MainThreadCleanup() override;
    // It names no other object.
    bool SkipsDependencyTracking() const override { return true; }

    // Texture overrides: the surface's device texture is not this object's to set up or release.
    void ApplySettings() override {}
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference&, int, int) const override { return false; }

    // The size of the surface it stands for (its owner sets it).
    void SetSize(int32_t width, int32_t height)
    {
        m_Width = width;
        m_Height = height;
    }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// The engine class list's registration of the class (after Texture's).
bool RegisterLowerResBlitTextureClass(const char* moduleName);
