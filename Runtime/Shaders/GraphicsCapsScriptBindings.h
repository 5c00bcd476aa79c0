#pragma once
// What scripts ask of the graphics capabilities (the SystemInfo queries): answers read from the
// process's capabilities record. Format numbers come from scripts, so a number outside the format
// tables answers false.

#include <cstdint>

struct ScriptingGraphicsCaps
{
    static int GetGraphicsDeviceType();
    static bool GetGraphicsUVStartsAtTop();
    static int GetGraphicsShaderLevel();
    static bool Supports3DRenderTextures();
    static bool Supports2DArrayTextures();
    static int GetCopyTextureSupport();
    static bool SupportsComputeShaders();
    static int SupportedRenderTargetCount();
    // The random-write targets (images and storage buffers) one program may bind at once.
    static int SupportedRandomWriteTargetCount();
    static bool UsesReversedZBuffer();
    static bool HasRenderTexture(int renderTextureFormat);
    static bool SupportsTextureFormat(int textureFormat);
    static bool IsFormatSupported(int graphicsFormat, int usage);
};
