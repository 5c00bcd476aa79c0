#pragma once
// What the presentation blit needs around it in a test: the object tables with the texture classes
// (the lower-resolution blit texture among them), the device as the current one (the blit texture's
// cleanup unbinds through it, as in the player) and a screen manager of a fixed size whose full-
// screen mode a test sets. Stop releases the blit texture while the device still exists.

#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"

class BlitTestScreen final : public ScreenManager
{
public:
    BlitTestScreen(int32_t width, int32_t height) : m_Width(width), m_Height(height) {}
    int32_t GetWidth() const override { return m_Width; }
    int32_t GetHeight() const override { return m_Height; }
    int32_t GetFullScreenMode() const override { return mode; }
    int32_t mode = -1;

private:
    int32_t m_Width;
    int32_t m_Height;
};

inline ::testing::AssertionResult StartBlitTextureObjects(GfxDevice* device, ScreenManager& screen)
{
    if (!CreateObjectTablesAndTypeRegistry() || !EditorExtension::RegisterClass("Core") ||
        !NamedObject::RegisterClass("Core") || !RegisterTextureClasses("Core") ||
        !RegisterLowerResBlitTextureClass("Core"))
        return ::testing::AssertionFailure() << "the object tables or the texture classes";
    InitializeAllRuntimeTypes();
    SetGfxDevice(device);
    SetScreenManager(&screen);
    return ::testing::AssertionSuccess();
}

inline void StopBlitTextureObjects(ScreenManager& screen)
{
    ScreenManagerReleaseLowerResBlitTexture(screen);
    SetScreenManager(nullptr);
    SetGfxDevice(nullptr);
    ResetTextureGlobalState();
    DestroyObjectTablesAndTypeRegistry();
}

// The blit texture stands for a width x height source: its size and texel size (1/w, rowSign/h).
inline void ExpectBlitTextureStandsFor(const LowerResBlitTexture& blit, int width, int height, float rowSign)
{
    EXPECT_EQ(blit.GetDataWidth(), width);
    EXPECT_EQ(blit.GetDataHeight(), height);
    float texelWidth = 0.0f, texelHeight = 0.0f;
    blit.GetTexelSize(texelWidth, texelHeight);
    EXPECT_FLOAT_EQ(texelWidth, 1.0f / float(width));
    EXPECT_FLOAT_EQ(texelHeight, rowSign / float(height));
}
