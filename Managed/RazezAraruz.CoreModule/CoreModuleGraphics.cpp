// RazezAraruz.Graphics, RazezAraruz.GL and RazezAraruz.Gizmos over their internal calls (named in
// Runtime/Definitions).

#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
// CubemapFace.Unknown: no face (all faces of a cube).
constexpr std::int32_t kCubemapFaceUnknown = -1;

// Submesh index passed by the Gizmos mesh overloads that take none.
constexpr std::int32_t kAllSubmeshes = -1;
} // namespace

bool Graphics::ConvertTexture(Texture* src, Texture* dst)
{
    // Equivalent to the four-argument form with element 0 on both sides.
    return RazezAraruz::Graphics::s_ConvertTexture_Full(src, 0, dst, 0);
}
bool Graphics::ConvertTexture(Texture* src, std::int32_t srcElement, Texture* dst, std::int32_t dstElement)
{
    // The native answer is returned unchanged, so callers learn of a failed conversion from the
    // bool and not from an exception raised here.
    return RazezAraruz::Graphics::s_ConvertTexture_Full(src, srcElement, dst, dstElement);
}
void Graphics::SetRenderTarget(RenderTexture* rt)
{
    // Null is a valid argument that selects the separate call for no render texture. The early
    // return matters because the line after this block reads the buffers through rt.
    if (rt == nullptr)
    {
        RazezAraruz::Graphics::s_Internal_SetNullRT();
        return;
    }
    // Targets mip level 0 and depth slice 0 with no particular cube face.
    SetRenderTarget(rt->get_colorBuffer(), rt->get_depthBuffer(), 0, kCubemapFaceUnknown, 0);
}
void Graphics::SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer)
{
    SetRenderTarget(colorBuffer, depthBuffer, 0, kCubemapFaceUnknown, 0);
}
void Graphics::SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer, std::int32_t mipLevel,
                               std::int32_t face, std::int32_t depthSlice)
{
    // The buffers are by-value parameters, so the addresses point at this frame's copies and hold
    // for the length of the call. The plain integer face becomes the enum here; the shorter
    // overloads send -1, which is CubemapFace.Unknown.
    RazezAraruz::Graphics::s_Internal_SetRTSimple_Injected(&colorBuffer, &depthBuffer, mipLevel,
                                                           Enums::CubemapFace(face), depthSlice);
}
void Graphics::DrawMeshNow(Mesh* mesh, Vector3 position, Quaternion rotation, std::int32_t materialIndex)
{
    // The test uses Object's equality operator and not a bare pointer comparison, so whatever that
    // operator counts as null is refused with an argument-null exception naming mesh.
    if (RazezAraruz::Object::op_Equality(mesh, nullptr))
        scripting::RaiseArgumentNull("mesh");
    // The internal call takes the material index second, although it is the last parameter here.
    RazezAraruz::Graphics::s_Internal_DrawMeshNow1_Injected(mesh, materialIndex, &position, &rotation);
}
void Graphics::DrawMeshNow(Mesh* mesh, Matrix4x4 matrix, std::int32_t materialIndex)
{
    // Repeats the check of the position and rotation form, because this overload reaches a
    // different internal call and does not pass through that one.
    if (RazezAraruz::Object::op_Equality(mesh, nullptr))
        scripting::RaiseArgumentNull("mesh");
    RazezAraruz::Graphics::s_Internal_DrawMeshNow2_Injected(mesh, materialIndex, &matrix);
}
void Graphics::DrawMeshNow(Mesh* mesh, Matrix4x4 matrix)
{
    // Callers that name no material index send -1.
    DrawMeshNow(mesh, matrix, -1);
}

void Graphics::DrawTexture(Rect screenRect, Texture* texture)
{
    // A null material is passed on as it is; no substitute is chosen at this level.
    DrawTexture(screenRect, texture, nullptr);
}
void Graphics::DrawTexture(Rect screenRect, Texture* texture, Material* mat)
{
    // Fills in the neutral values: a source rectangle from 0,0 with width and height 1, which
    // spans the whole texture in normalised coordinates, no borders, and white with full alpha.
    DrawTexture(screenRect, texture, Rect{0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, 0, 0, Color{1.0f, 1.0f, 1.0f, 1.0f},
                mat, -1);
}
void Graphics::DrawTexture(Rect screenRect, Texture* texture, std::int32_t leftBorder,
                           std::int32_t rightBorder, std::int32_t topBorder, std::int32_t bottomBorder)
{
    // Borders run left, right, top, bottom in each overload. A call with 4, 4, 2, 2 therefore
    // gives 4 to left and right and 2 to top and bottom; the material is null and the pass -1.
    DrawTexture(screenRect, texture, Rect{0.0f, 0.0f, 1.0f, 1.0f}, leftBorder, rightBorder, topBorder,
                bottomBorder, Color{1.0f, 1.0f, 1.0f, 1.0f}, nullptr, -1);
}
void Graphics::DrawTexture(Rect screenRect, Texture* texture, Rect sourceRect, std::int32_t leftBorder,
                           std::int32_t rightBorder, std::int32_t topBorder, std::int32_t bottomBorder,
                           Color color, Material* mat, std::int32_t pass)
{
    // Every other DrawTexture overload ends here. The initialiser is positional, so its order must
    // follow the fields of the structure: pass comes before texture and mat, although the
    // parameter list has mat before pass. The two zero vectors fill fields that this method offers
    // no parameter for.
    Internal_DrawTextureArguments arguments{screenRect,
                                            sourceRect,
                                            leftBorder,
                                            rightBorder,
                                            topBorder,
                                            bottomBorder,
                                            color,
                                            Vector4{0.0f, 0.0f, 0.0f, 0.0f},
                                            Vector4{0.0f, 0.0f, 0.0f, 0.0f},
                                            pass,
                                            texture,
                                            mat};
    // The record lives on this frame, so its address is valid until this method returns.
    s_Internal_DrawTexture(&arguments);
}

void GL::Clear(bool clearDepth, bool clearColor, Color backgroundColor)
{
    // The short form clears with a depth value of 1.0.
    Clear(clearDepth, clearColor, backgroundColor, 1.0f);
}
void GL::Clear(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
{
    // Both flags and the depth travel by value; the colour goes by address of the local copy.
    RazezAraruz::GL::s_GLClear_Injected(clearDepth, clearColor, &backgroundColor, depth);
}
Matrix4x4 GL::GetGPUProjectionMatrix(Matrix4x4 proj, bool renderIntoTexture)
{
    // The internal call writes its result through the last pointer. The matrix starts zeroed and
    // is returned by value, and proj is a copy, so the caller's matrix stays as it was.
    Matrix4x4 converted{};
    RazezAraruz::GL::s_GetGPUProjectionMatrix_Injected(&proj, renderIntoTexture, &converted);
    return converted;
}
void Gizmos::DrawWireSphere(Vector3 center, float radius)
{
    // Structures go by address and plain numbers by value, a pattern the other Gizmos calls share.
    RazezAraruz::Gizmos::s_DrawWireSphere_Injected(&center, radius);
}
void Gizmos::DrawSphere(Vector3 center, float radius)
{
    RazezAraruz::Gizmos::s_DrawSphere_Injected(&center, radius);
}
void Gizmos::DrawWireCube(Vector3 center, Vector3 size)
{
    RazezAraruz::Gizmos::s_DrawWireCube_Injected(&center, &size);
}
void Gizmos::DrawCube(Vector3 center, Vector3 size)
{
    RazezAraruz::Gizmos::s_DrawCube_Injected(&center, &size);
}
void Gizmos::DrawMesh(Mesh* mesh, std::int32_t submeshIndex, Vector3 position, Quaternion rotation,
                      Vector3 scale)
{
    // Position, rotation and scale are copies on this frame; the mesh reference is forwarded
    // without a null check, unlike in DrawMeshNow.
    RazezAraruz::Gizmos::s_DrawMesh_Injected(mesh, submeshIndex, &position, &rotation, &scale);
}
void Gizmos::DrawMesh(Mesh* mesh, Vector3 position, Quaternion rotation, Vector3 scale)
{
    DrawMesh(mesh, kAllSubmeshes, position, rotation, scale);
}
void Gizmos::DrawMesh(Mesh* mesh)
{
    // Origin, identity rotation and unit scale leave the mesh's own coordinates unchanged by these
    // arguments.
    DrawMesh(mesh, kAllSubmeshes, Vector3{0.0f, 0.0f, 0.0f}, Quaternion::get_identity(), Vector3::get_one());
}
void Gizmos::DrawWireMesh(Mesh* mesh, std::int32_t submeshIndex, Vector3 position, Quaternion rotation,
                          Vector3 scale)
{
    RazezAraruz::Gizmos::s_DrawWireMesh_Injected(mesh, submeshIndex, &position, &rotation, &scale);
}
void Gizmos::DrawWireMesh(Mesh* mesh, Vector3 position, Quaternion rotation, Vector3 scale)
{
    // Resolves to the overload with a submesh index, as the solid DrawMesh does, so both treat a
    // missing index alike.
    DrawWireMesh(mesh, kAllSubmeshes, position, rotation, scale);
}
void Gizmos::set_matrix(Matrix4x4 value)
{
    // Takes the address of the parameter copy, so later changes to the caller's matrix have no
    // effect on what was passed.
    RazezAraruz::Gizmos::s_set_matrix_Injected(&value);
}
} // namespace RazezAraruz

using RazezAraruz::kCoreModuleFileName;

using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Graphics
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Graphics, "RazezAraruz", "Graphics", kCoreModuleFileName)
{
    using RazezAraruz::RenderBuffer;
    using RazezAraruz::RenderTexture;
    using RazezAraruz::Texture;
    // Sealed together with abstract is how the runtime's metadata expresses a static class: it can
    // be neither instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
    using RazezAraruz::Color;
    using RazezAraruz::Material;
    using RazezAraruz::Rect;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.members.inc"
}

namespace RazezAraruz
{
// The argument record has its own member list and is registered as a value type, separately from
// Graphics, which fills it.
#define SCRIPTING_MEMBERS_DEFINE Internal_DrawTextureArguments
#include "Managed/RazezAraruz.CoreModule/CoreModuleInternal_DrawTextureArguments.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Internal_DrawTextureArguments, "RazezAraruz",
                     "Internal_DrawTextureArguments", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleInternal_DrawTextureArguments.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE GL
#include "Managed/RazezAraruz.CoreModule/CoreModuleGL.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::GL, "RazezAraruz", "GL", kCoreModuleFileName)
{
    using RazezAraruz::Color;
    // Sealed but not abstract, so unlike Graphics this class is not marked as static.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleGL.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Gizmos
#include "Managed/RazezAraruz.CoreModule/CoreModuleGizmos.members.inc"
} // namespace RazezAraruz

// No flags are set in this block, so the registration keeps the builder's defaults. The using
// declarations let the member list name these types without their namespace.
SCRIPTING_CLASS(RazezAraruz::Gizmos, "RazezAraruz", "Gizmos", kCoreModuleFileName)
{
    using RazezAraruz::Gizmos;
    using RazezAraruz::Mesh;
    using RazezAraruz::Quaternion;
    using RazezAraruz::Vector3;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleGizmos.members.inc"
}
