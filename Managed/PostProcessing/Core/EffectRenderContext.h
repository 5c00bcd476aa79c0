#pragma once
// Vantorel.Post.EffectRenderContext ("PostProcessing.dll"): what every effect renderer, the layer's
// passes and the debug layer receive while the layer records a frame. The layer keeps one per camera:
// Reset at the frame's start, then the camera (which sizes the frame, mono or stereo), then its
// services; renderers read the camera, the buffer, source and destination, and leave results for
// one another in the stack's own fields.
//
// - camera setter: in stereo the frame is the XR eye texture (its descriptor whole, the eye
//   texture's size as the screen, the right eye active when the camera says so, stereo mode 1);
//   otherwise the camera's pixel size for the frame, the descriptor and the screen. Either way
//   eyeCount = 1.
// - Reset: every field back to its reset value (bloomTargetId -1, the user-data map made when
//   missing and emptied); eyeCount and stereoMode keep theirs.
// - MakeDescriptor(depth, format, readWrite): the source descriptor's size and format with the
//   depth bits, its dimension, volume depth, VR usage, samples, memoryless mode, mip flags, random
//   write and shadow sampling copied; a format other than Default (7) replaces the colour format;
//   sRGB unless readWrite is Linear (1).
// - GetScreenTemporary: that descriptor, an override above 0 replacing width or height, a 2D array
//   made 2D in stereo, requested as a temporary target of the buffer; GetScreenTemporaryTexture the
//   same (no array fix-up) as a temporary render texture. The caller releases either.
//
// - antialiasing (None after Reset) and temporalAa (null after Reset): the layer's mode and pass;
//   TemporalAaActive when the mode is Temporal, the frame is not the scene view and the pass says it
//   is supported.
//
// - diagnostics (null after Reset): the layer's debug layer. DebugViewIs(view) is true when it has
//   that view requested this frame (never without a debug layer); PushDebugView(cmd, source, sheet,
//   pass) draws into its overlay target (nothing without a debug layer).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/PostProcessing/Utilities/EffectSheet.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
using UserDataMap = scripting::Dictionary<scripting::String*, scripting::Object*>;

enum class AntialiasingMode : std::int32_t
{
    None = 0,
    Fxaa = 1,
    Smaa = 2,
    Temporal = 3,
};

struct TemporalAaPass;
struct LuminanceHistogram;
struct EffectSettings;
struct EffectDebugLayer;
enum class DebugView : std::int32_t;

inline constexpr std::int32_t kFormatDefault = 7;
inline constexpr std::int32_t kReadWriteLinear = 1;
inline constexpr std::int32_t kDimension2D = 2;
inline constexpr std::int32_t kDimension2DArray = 5;

#define POST_CONTEXT_PROPERTY(Type, name)                                                                   \
    Type get_##name()                                                                                        \
    {                                                                                                        \
        return name;                                                                                         \
    }                                                                                                        \
    void set_##name(Type v)                                                                                  \
    {                                                                                                        \
        name = v;                                                                                            \
    }

struct EffectRenderContext : scripting::Object
{
    SCRIPTING_OBJECT(EffectRenderContext, scripting::Object)

    RazezAraruz::Camera* m_Camera;
    RazezAraruz::Rendering::CommandBuffer* command;
    RazezAraruz::Rendering::RenderTargetIdentifier source;
    RazezAraruz::Rendering::RenderTargetIdentifier destination;
    std::int32_t sourceFormat;
    bool flipY;
    EffectResources* resources;
    EffectSheetCache* sheets;
    UserDataMap* userData;
    std::int32_t width;
    std::int32_t height;
    bool stereo;
    std::int32_t activeEye;
    std::int32_t eyeCount;
    std::int32_t stereoMode;
    std::int32_t screenWidth;
    std::int32_t screenHeight;
    bool sceneView;
    // The stack's own.
    EffectSheet* compositeSheet;
    RazezAraruz::Texture* exposureTexture;
    RazezAraruz::Texture* gradingLut;
    std::int32_t bloomTargetId;
    bool physicalCamera;
    RazezAraruz::RenderTextureDescriptor sourceDescriptor;
    // The layer's anti-aliasing mode and temporal pass.
    AntialiasingMode antialiasing;
    TemporalAaPass* temporalAa;
    // The layer's luminance histogram (auto exposure reads it), and the auto-exposure settings of
    // the frame once auto exposure ran (null after Reset).
    LuminanceHistogram* logHistogram;
    EffectSettings* exposureSettings;
    EffectDebugLayer* diagnostics;

    static EffectRenderContext* New();
    // A new context starts reset.
    void Construct()
    {
        Reset();
    }

    RazezAraruz::Camera* get_camera()
    {
        return m_Camera;
    }
    void set_camera(RazezAraruz::Camera* camera);
    POST_CONTEXT_PROPERTY(RazezAraruz::Rendering::CommandBuffer*, command)
    POST_CONTEXT_PROPERTY(RazezAraruz::Rendering::RenderTargetIdentifier, source)
    POST_CONTEXT_PROPERTY(RazezAraruz::Rendering::RenderTargetIdentifier, destination)
    POST_CONTEXT_PROPERTY(std::int32_t, sourceFormat)
    POST_CONTEXT_PROPERTY(bool, flipY)
    POST_CONTEXT_PROPERTY(EffectResources*, resources)
    POST_CONTEXT_PROPERTY(EffectSheetCache*, sheets)
    POST_CONTEXT_PROPERTY(UserDataMap*, userData)
    POST_CONTEXT_PROPERTY(std::int32_t, width)
    POST_CONTEXT_PROPERTY(std::int32_t, height)
    POST_CONTEXT_PROPERTY(bool, stereo)
    POST_CONTEXT_PROPERTY(std::int32_t, activeEye)
    POST_CONTEXT_PROPERTY(std::int32_t, eyeCount)
    POST_CONTEXT_PROPERTY(std::int32_t, stereoMode)
    POST_CONTEXT_PROPERTY(std::int32_t, screenWidth)
    POST_CONTEXT_PROPERTY(std::int32_t, screenHeight)
    POST_CONTEXT_PROPERTY(bool, sceneView)
    POST_CONTEXT_PROPERTY(AntialiasingMode, antialiasing)
    POST_CONTEXT_PROPERTY(TemporalAaPass*, temporalAa)

    // Temporal mode, not the scene view, and the temporal pass supported.
    bool TemporalAaActive();
    EffectDebugLayer* get_diagnostics()
    {
        return diagnostics;
    }
    void set_diagnostics(EffectDebugLayer* value)
    {
        diagnostics = value;
    }
    bool DebugViewIs(DebugView view);
    void PushDebugView(RazezAraruz::Rendering::CommandBuffer* cmd, RazezAraruz::Rendering::RenderTargetIdentifier source,
                       EffectSheet* sheet, std::int32_t pass);

    void Reset();
    RazezAraruz::RenderTextureDescriptor MakeDescriptor(std::int32_t depthBits, std::int32_t format,
                                                        std::int32_t readWrite);
    void GetScreenTemporary(RazezAraruz::Rendering::CommandBuffer* buffer, std::int32_t nameId,
                            std::int32_t depthBits, std::int32_t format, std::int32_t readWrite,
                            std::int32_t filter, std::int32_t widthOverride, std::int32_t heightOverride);
    RazezAraruz::RenderTexture* GetScreenTemporaryTexture(std::int32_t depthBits, std::int32_t format,
                                                          std::int32_t readWrite, std::int32_t widthOverride,
                                                          std::int32_t heightOverride);
    // The descriptor of a screen temporary, overrides applied (native-only: the two requests' rule).
    RazezAraruz::RenderTextureDescriptor ScreenDescriptor(std::int32_t depthBits, std::int32_t format,
                                                          std::int32_t readWrite, std::int32_t widthOverride,
                                                          std::int32_t heightOverride, bool arrayFixUp);
};

#undef POST_CONTEXT_PROPERTY
} // namespace Vantorel::Post

SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::AntialiasingMode)
