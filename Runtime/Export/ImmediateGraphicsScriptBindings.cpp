// Internal calls of the immediate graphics members: RazezAraruz.Graphics' render-target calls, the
// mesh drawn at once with the pass material.SetPass set up (a null or destroyed mesh raises
// NullReferenceException), and Blit (either argument may be null: a null or destroyed source copies the
// current target into the destination, a null destination is the back buffer), and RazezAraruz.GL's
// clear, pixel matrix and GPU projection (RenderTexture's active target and render buffers are in
// RenderTextureIcalls.cpp). Refused render targets raise System.ArgumentException with the engine's
// message and change nothing.
//
// A RenderBuffer crosses as (owning render texture's instance ID, surface address). The address comes
// from script memory, so it is never followed as given: it counts only when it is one of the surfaces
// of the render texture the ID names, or of the device's back buffer for ID 0; anything else is a
// missing surface, which the validation refuses as a bad buffer.

#include <cstddef>

#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/TextureConvertScriptBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/ImmediateGraphics.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderers/MeshDrawNow.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"

namespace
{
// The managed RenderBuffer's layout.
struct ManagedRenderBuffer
{
    int32_t renderTextureInstanceID;
    RenderSurfaceBase* surface;
};
static_assert(sizeof(ManagedRenderBuffer) == sizeof(ScriptingRenderBuffer));

ScriptingRenderBuffer CheckedRenderBuffer(GfxDevice& device, const ManagedRenderBuffer* buffer)
{
    ScriptingRenderBuffer checked;
    if (buffer == nullptr || buffer->surface == nullptr)
        return checked;
    checked.renderTextureInstanceID = buffer->renderTextureInstanceID;
    if (buffer->renderTextureInstanceID == 0)
    {
        if (buffer->surface == device.GetBackBufferColorSurface() ||
            buffer->surface == device.GetBackBufferDepthSurface())
            checked.surface = buffer->surface;
        return checked;
    }
    Object* owner = InstanceIDMapFind(buffer->renderTextureInstanceID);
    if (owner == nullptr || !owner->Is<RenderTexture>())
        return checked;
    const RenderTexture& texture = *static_cast<RenderTexture*>(owner);
    if (buffer->surface == texture.GetColorSurface() ||
        buffer->surface == texture.GetResolvedColorSurface() || buffer->surface == texture.GetDepthSurface())
        checked.surface = buffer->surface;
    return checked;
}

int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount()
{
    return kMaxDrawMeshInstanceCount;
}

void Graphics_Internal_SetRTSimple_Injected(ManagedRenderBuffer* color, ManagedRenderBuffer* depth,
                                            int32_t mipLevel, int32_t cubemapFace, int32_t depthSlice)
{
    ScriptingExceptionPtr refusal = nullptr;
    {
        GfxDevice& device = GetGfxDevice();
        const core::string message =
            SetRenderTargetSimple(device, CheckedRenderBuffer(device, color),
                                  CheckedRenderBuffer(device, depth), mipLevel, cubemapFace, depthSlice);
        if (!message.empty())
            refusal = NewArgumentException("%s", message.c_str());
    }
    if (refusal != nullptr)
        ThrowManagedException(refusal);
}

void Graphics_Internal_SetNullRT()
{
    RenderTextureSetActive(nullptr);
}

// The view the mesh is drawn under: the current camera's, when a camera is rendering.
const Matrix4x4f* CurrentCameraView()
{
    Object* current = GetRenderManager().GetCurrentCamera();
    return current != nullptr && current->Is<Camera>()
               ? &CameraGetWorldToCameraMatrix(*static_cast<Camera*>(current))
               : nullptr;
}

void Graphics_Internal_DrawMeshNow1_Injected(ScriptingObjectPtr mesh, int32_t subMesh, Vector3f* position,
                                             Quaternionf* rotation)
{
    Mesh& target = EngineObjectReceiverOfClassOrThrow<Mesh>(mesh);
    if (position == nullptr || rotation == nullptr)
        return;
    DrawMeshNowAt(GetGfxDevice(), target, subMesh, *position, *rotation, GetImmediateModePassState(),
                  CurrentCameraView());
}

void Graphics_Internal_DrawMeshNow2_Injected(ScriptingObjectPtr mesh, int32_t subMesh, Matrix4x4f* matrix)
{
    Mesh& target = EngineObjectReceiverOfClassOrThrow<Mesh>(mesh);
    if (matrix == nullptr)
        return;
    DrawMeshNow(GetGfxDevice(), target, subMesh, *matrix, 1, GetImmediateModePassState(),
                CurrentCameraView());
}

void Graphics_Blit2(ScriptingObjectPtr source, ScriptingObjectPtr destination)
{
    GraphicsBlit(ObjectArgumentOfClass<Texture>(source), ObjectArgumentOfClass<RenderTexture>(destination));
}

// The managed Internal_DrawTextureArguments' layout: rects, colour and vectors as four floats each,
// the object fields as references.
struct ManagedDrawTextureArguments
{
    Rectf screenRect;
    Rectf sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    ColorRGBAf color;
    Vector4f borderWidths;
    Vector4f cornerRadiuses;
    int32_t pass;
    ScriptingObjectPtr texture;
    ScriptingObjectPtr material;
};

static_assert(offsetof(ManagedDrawTextureArguments, pass) + sizeof(int32_t) == 100,
              "100 bytes of plain draw values before the two references");

// The record as the drawing left it, copied back into the managed structure; the texture and material
// become the wrappers of the native objects drawn with (none for none).
void DrawTextureArgumentsWriteBack(const DrawGUITextureArgs& args, ManagedDrawTextureArguments& out)
{
    out.screenRect = args.screenRect;
    out.sourceRect = args.sourceRect;
    out.leftBorder = args.borders.left;
    out.rightBorder = args.borders.right;
    out.topBorder = args.borders.top;
    out.bottomBorder = args.borders.bottom;
    out.color = args.color;
    out.borderWidths = args.borderWidths;
    out.cornerRadiuses = args.cornerRadii;
    out.pass = args.pass;
    out.texture = args.texture != nullptr ? ManagedObjectForNative(args.texture) : nullptr;
    out.material = args.material != nullptr ? ManagedObjectForNative(args.material) : nullptr;
}

} // namespace

namespace GraphicsScripting
{
// The native side of Graphics.DrawTexture: the managed record drawn as a GUI texture, and the record
// as the drawing left it copied back. A texture or material whose native object is gone counts as
// none: a missing texture is reported by the drawing, a missing material means the built-in one.
void DrawTexture(ManagedDrawTextureArguments& arguments)
{
    DrawGUITextureArgs args;
    args.screenRect = arguments.screenRect;
    args.sourceRect = arguments.sourceRect;
    args.borders =
        GUITextureBorders{arguments.leftBorder, arguments.rightBorder, arguments.topBorder, arguments.bottomBorder};
    args.color = arguments.color;
    args.borderWidths = arguments.borderWidths;
    args.cornerRadii = arguments.cornerRadiuses;
    args.pass = arguments.pass;
    args.texture = ObjectArgumentOfClass<Texture>(arguments.texture);
    args.material = ObjectArgumentOfClass<Material>(arguments.material);
    DrawGUITexture(args);
    DrawTextureArgumentsWriteBack(args, arguments);
}
} // namespace GraphicsScripting

namespace
{
void Graphics_Internal_DrawTexture(ManagedDrawTextureArguments* arguments)
{
    if (arguments == nullptr)
        return;
    GraphicsScripting::DrawTexture(*arguments);
}

void GL_GLClear_Injected(bool clearDepth, bool clearColor, ColorRGBAf* color, float depth)
{
    GLClear(GetGfxDevice(), clearDepth, clearColor, color != nullptr ? *color : ColorRGBAf(0, 0, 0, 0),
            depth);
}

void GL_GLLoadPixelMatrixScript(float left, float right, float bottom, float top)
{
    GLLoadPixelMatrix(GetGfxDevice(), left, right, bottom, top);
}

void GL_GetGPUProjectionMatrix_Injected(Matrix4x4f* projection, bool renderIntoTexture, Matrix4x4f* out)
{
    if (projection == nullptr || out == nullptr)
        return;
    *out = GetGPUProjectionMatrix(GetGfxDevice(), *projection, renderIntoTexture);
}

// Gizmos are drawn by authoring tools only: the player takes the shapes and draws nothing.
void Gizmos_DrawSphereShape(Vector3f*, float) {}
void Gizmos_DrawBoxShape(Vector3f*, Vector3f*) {}
void Gizmos_DrawMeshShape(ScriptingObjectPtr, int32_t, Vector3f*, Quaternionf*, Vector3f*) {}
void Gizmos_set_matrix_Injected(Matrix4x4f*) {}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleGraphics
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleGL
#include "Managed/RazezAraruz.CoreModule/CoreModuleGL.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleGizmos
#include "Managed/RazezAraruz.CoreModule/CoreModuleGizmos.members.inc"
