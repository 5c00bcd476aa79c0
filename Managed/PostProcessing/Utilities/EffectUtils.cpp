/*
 * Makes the shared textures, triangle, materials and sheets on first read, then records
 * full-screen passes with them. The getters follow one pattern: look in a static slot, build if it
 * is empty (for engine objects, also if destroyed), store, return. Most draw helpers check their
 * arguments, bind the source as a global texture, set the target, clear if asked and draw the
 * triangle, in that order, because the clear and the draw act on whatever target is current. The
 * rest answers platform queries, shifts projections by sub-pixel offsets, walks field paths and
 * registers the class with the scripting runtime.
 */
#include "Managed/PostProcessing/Utilities/EffectUtils.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipeline.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.VRModule/VRModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Vantorel::Post
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Material;
using RazezAraruz::Texture2D;
using RazezAraruz::Texture3D;

// Names set on the objects made below. They serve as labels here: the objects are found again
// through their static slots, not by name.
constexpr const char* kWhiteName = "PostWhite";
constexpr const char* kBlackName = "PostBlack";
constexpr const char* kClearName = "PostClear";
constexpr const char* kWhite3DName = "PostWhite3D";
constexpr const char* kBlack3DName = "PostBlack3D";
constexpr const char* kClear3DName = "PostClear3D";
constexpr const char* kTriangleName = "PostScreenTriangle";
constexpr const char* kEngineBlitMaterialName = "PostCopyBlit";
constexpr const char* kTriangleCopyMaterialName = "PostCopy";
constexpr const char* kSliceCopyMaterialName = "PostCopySlice";
// ln 2 as the stack writes it.
constexpr float kLn2 = 0.6931472f;
// The triangle's index order; the copy programs draw with culling off.
constexpr std::int32_t kTriangleIndices[3] = {0, 1, 2};

// The slots behind this pointer double as the "not made yet" flags, so the getters rely on them
// starting out null.
EffectUtilsStatics* Statics()
{
    return scripting::StaticsOf<EffectUtils, EffectUtilsStatics>();
}

// Asks the engine object's own conversion to bool instead of comparing the pointer, because a slot
// can still hold a non-null reference to an object that was destroyed. A plain null test would
// hand that dead object out again.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

Texture2D* NewSolid2D(const char* name, Color color)
{
    auto* texture = static_cast<Texture2D*>(scripting::ObjectNew(Texture2D::ManagedClass()));
    texture->ConstructWithFormat(1, 1, kTextureFormatARGB32, false);
    texture->set_name(scripting::StringNew(name));
    // The single texel has to be written before ApplyAll, which passes the pixel data on to the
    // texture the GPU samples.
    texture->SetPixel(0, 0, color);
    texture->ApplyAll();
    return texture;
}

Texture3D* NewSolid3D(const char* name, Color color)
{
    auto* texture = static_cast<Texture3D*>(scripting::ObjectNew(Texture3D::ManagedClass()));
    texture->ConstructWithTextureFormat(1, 1, 1, kTextureFormatARGB32, false);
    texture->set_name(scripting::StringNew(name));
    // A 1 x 1 x 1 volume takes its pixels as an array, so one colour is wrapped in an array of
    // length 1.
    scripting::Array* voxels = scripting::ArrayNew(scripting::ManagedClassOf<Color>::Get(), 1, nullptr);
    scripting::ArrayData<Color>(voxels)[0] = color;
    texture->SetPixelsTop(voxels);
    texture->ApplyAll();
    return texture;
}

// Shared body of the six solid-texture getters. The slot comes in as a pointer to member and the
// maker as a template argument, so T ties the two together: a 2D maker cannot be paired with a 3D
// slot without a compile error.
template <class T, T* (*Make)(const char*, Color)>
T* Solid(T* EffectUtilsStatics::*field, const char* name, Color color)
{
    EffectUtilsStatics* statics = Statics();
    // True both on the first read and after the texture was destroyed. In either case the slot is
    // overwritten, so callers should read the getter again rather than hold on to an old pointer.
    if (!Alive(statics->*field))
        statics->*field = Make(name, color);
    return statics->*field;
}

// Material counterpart of Solid: finds the shader by name, then labels and flags the new material.
// The slot is assigned last, so if an exception interrupts the setup the slot keeps its old value
// and the next read tries again.
Material* CopyMaterial(Material* EffectUtilsStatics::*field, const char* shaderName, const char* name)
{
    EffectUtilsStatics* statics = Statics();
    if (!Alive(statics->*field))
    {
        Material* material = Material::New(RazezAraruz::Shader::Find(scripting::StringNew(shaderName)));
        material->set_name(scripting::StringNew(name));
        material->set_hideFlags(static_cast<RazezAraruz::HideFlags>(kCopyMaterialHideFlags));
        statics->*field = material;
    }
    return statics->*field;
}

constexpr Color kWhite{1, 1, 1, 1};
// Opaque black. It differs from kClear in alpha alone, which matters to any pass that blends with
// or multiplies by the texture's alpha.
constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kClear{0, 0, 0, 0};
} // namespace

void EffectUtils::StaticConstructor()
{
    // GetNeutralStrip uses this cache without a null test, so it must exist before the first strip
    // is asked for.
    Statics()->s_StripCache = StripCache::New();
}

Texture2D* EffectUtils::get_solidWhite()
{
    return Solid<Texture2D, NewSolid2D>(&EffectUtilsStatics::s_WhiteTexture, kWhiteName, kWhite);
}

Texture3D* EffectUtils::get_solidWhite3D()
{
    return Solid<Texture3D, NewSolid3D>(&EffectUtilsStatics::s_WhiteTexture3D, kWhite3DName, kWhite);
}

Texture2D* EffectUtils::get_solidBlack()
{
    return Solid<Texture2D, NewSolid2D>(&EffectUtilsStatics::s_BlackTexture, kBlackName, kBlack);
}

Texture3D* EffectUtils::get_solidBlack3D()
{
    return Solid<Texture3D, NewSolid3D>(&EffectUtilsStatics::s_BlackTexture3D, kBlack3DName, kBlack);
}

Texture2D* EffectUtils::get_solidClear()
{
    return Solid<Texture2D, NewSolid2D>(&EffectUtilsStatics::s_TransparentTexture, kClearName, kClear);
}

Texture3D* EffectUtils::get_solidClear3D()
{
    return Solid<Texture3D, NewSolid3D>(&EffectUtilsStatics::s_TransparentTexture3D, kClear3DName, kClear);
}

// Builds an identity lookup table laid out flat: sampling it with a colour gives that colour back.
// The cache is asked before the range check, which costs accepted sizes nothing, since a rejected
// size never reaches Add.
Texture2D* EffectUtils::GetNeutralStrip(std::int32_t size)
{
    StripCache* cache = Statics()->s_StripCache;
    Texture2D* strip = nullptr;
    if (cache->TryGetValue(size, strip))
        return strip;
    // Below 2 there is no step between entries (1 / (size - 1)); above 256 the strip's width (size²)
    // passes the largest texture side.
    if (size < 2 || size > 256)
    {
        const std::string message =
            "The neutral strip size must be from 2 to 256; got " + std::to_string(size) + ".";
        auto* exception = static_cast<scripting::ArgumentOutOfRangeException*>(
            scripting::ExceptionNew(scripting::ArgumentOutOfRangeException::ManagedClass(), message.c_str()));
        // The parameter name is filled in only when the exception object was created; Raise is
        // called either way. The code below counts on Raise not returning.
        if (exception != nullptr)
            exception->m_ParamName = scripting::StringNew("size");
        scripting::Raise(exception);
    }
    // The cube is computed in size_t, the same type as the loop indices. Size 32 gives 32768
    // entries, and the largest accepted size, 256, gives 16777216.
    const std::size_t side = static_cast<std::size_t>(size);
    scripting::Array* colors = scripting::ArrayNew(scripting::ManagedClassOf<Color>::Get(),
                                                   static_cast<std::intptr_t>(side * side * side), nullptr);
    Color* entries = scripting::ArrayData<Color>(colors);
    // Spreads size entries evenly over 0 to 1 with both ends included. Size 2 gives a step of 1,
    // so the values are 0 and 1; size 5 gives 0.25, so they are 0, 0.25, 0.5, 0.75 and 1.
    const float step = 1.0f / static_cast<float>(size - 1);
    // The index is row y (size² entries per row), then slice z (size entries wide), then x. With
    // size 32, the entry x = 1, y = 2, z = 3 lands at 3 * 32 + 2 * 1024 + 1 = 2145, which is
    // column 97 of row 2. A shader that samples the strip must use the same layout.
    for (std::size_t z = 0; z < side; ++z)
        for (std::size_t y = 0; y < side; ++y)
            for (std::size_t x = 0; x < side; ++x)
                entries[z * side + y * side * side + x] =
                    Color{static_cast<float>(x) * step, static_cast<float>(y) * step,
                          static_cast<float>(z) * step, 1.0f};
    const std::int32_t format = TextureFormatSupport::IsTextureFormatSupported(
                                    static_cast<RazezAraruz::TextureFormat>(kTextureFormatRGBAHalf))
                                    ? kTextureFormatRGBAHalf
                                    : kTextureFormatARGB32;
    strip = static_cast<Texture2D*>(scripting::ObjectNew(Texture2D::ManagedClass()));
    // The slices sit side by side, so size 32 makes a texture 1024 wide and 32 high. The final
    // true marks the data as linear; an sRGB conversion on sampling would bend the ramp and the
    // table would no longer be neutral.
    strip->ConstructWithFormatLinear(size * size, size, format, false, true);
    strip->set_name(scripting::StringNew((std::string(kStripNamePrefix) + std::to_string(size)).c_str()));
    strip->set_hideFlags(static_cast<RazezAraruz::HideFlags>(kStackHideFlags));
    strip->set_filterMode(1); // bilinear
    // Clamping keeps a lookup at the far left or right edge from blending with the opposite end of
    // the strip.
    strip->set_wrapMode(1);   // clamp
    strip->set_anisoLevel(0);
    strip->SetPixelsAll(colors);
    strip->ApplyAll();
    // Added once the strip is complete, so a build that raises leaves no entry behind. The key
    // cannot be a duplicate, because TryGetValue has just missed.
    cache->Add(size, strip);
    return strip;
}

// One oversized triangle stands in for a full-screen quad. The edge from (-1, 3) to (3, -1) is the
// line x + y = 2, which passes exactly through the corner (1, 1), so the whole square from -1 to 1
// is covered. The corners are already clip-space positions, which is why the draws pass an
// identity matrix.
RazezAraruz::Mesh* EffectUtils::get_screenTriangle()
{
    EffectUtilsStatics* statics = Statics();
    if (Alive(statics->s_ScreenTriangle))
        return statics->s_ScreenTriangle;
    auto* mesh = static_cast<RazezAraruz::Mesh*>(scripting::ObjectNew(RazezAraruz::Mesh::ManagedClass()));
    mesh->Construct();
    mesh->set_name(scripting::StringNew(kTriangleName));
    scripting::Array* vertices =
        scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Vector3>::Get(), 3, nullptr);
    RazezAraruz::Vector3* corners = scripting::ArrayData<RazezAraruz::Vector3>(vertices);
    corners[0] = RazezAraruz::Vector3{-1, -1, 0};
    corners[1] = RazezAraruz::Vector3{-1, 3, 0};
    corners[2] = RazezAraruz::Vector3{3, -1, 0};
    // Vertices go in before the indices that refer to them.
    mesh->set_vertices(vertices);
    scripting::Array* indices = scripting::ArrayNew(scripting::Int32Class(), 3, nullptr);
    for (std::size_t i = 0; i < 3; ++i)
        scripting::ArrayData<std::int32_t>(indices)[i] = kTriangleIndices[i];
    mesh->SetIndices(indices, RazezAraruz::MeshTopology::Triangles, 0, false);
    mesh->UploadMeshData(false);
    // Stored after the upload, so the slot never refers to a half-built mesh.
    statics->s_ScreenTriangle = mesh;
    return mesh;
}

// EngineBlit below does not read this material; it leaves the choice of material to the engine.
Material* EffectUtils::get_engineBlitMaterial()
{
    return CopyMaterial(&EffectUtilsStatics::s_EngineBlitMaterial, kEngineBlitCopyShaderName,
                        kEngineBlitMaterialName);
}

Material* EffectUtils::get_triangleCopyMaterial()
{
    return CopyMaterial(&EffectUtilsStatics::s_TriangleCopyMaterial, kTriangleCopyShaderName,
                        kTriangleCopyMaterialName);
}

Material* EffectUtils::get_sliceCopyMaterial()
{
    return CopyMaterial(&EffectUtilsStatics::s_SliceCopyMaterial, kSliceCopyShaderName,
                        kSliceCopyMaterialName);
}

EffectSheet* EffectUtils::get_triangleCopySheet()
{
    EffectUtilsStatics* statics = Statics();
    // A null test is used here in place of Alive, so the sheet is built a single time. Building it
    // also creates the copy material if that has not been read yet.
    if (statics->s_TriangleCopySheet == nullptr)
        statics->s_TriangleCopySheet = EffectSheet::New(get_triangleCopyMaterial());
    return statics->s_TriangleCopySheet;
}

EffectSheet* EffectUtils::get_sliceCopySheet()
{
    EffectUtilsStatics* statics = Statics();
    if (statics->s_SliceCopySheet == nullptr)
        statics->s_SliceCopySheet = EffectSheet::New(get_sliceCopyMaterial());
    return statics->s_SliceCopySheet;
}

namespace
{
using RazezAraruz::Rendering::CommandBuffer;
using RazezAraruz::Rendering::RenderTargetIdentifier;
using Load = RazezAraruz::Rendering::RenderBufferLoadAction;
using Store = RazezAraruz::Rendering::RenderBufferStoreAction;

// Returns its argument so that a call can be chained onto the check. The null case depends on
// RaiseNullReference not coming back.
CommandBuffer* Checked(CommandBuffer* cmd)
{
    if (cmd == nullptr)
        scripting::RaiseNullReference();
    return cmd;
}

EffectSheet* Checked(EffectSheet* sheet)
{
    if (sheet == nullptr)
        scripting::RaiseNullReference();
    return sheet;
}

// Binding globally lets any material find the source under the same property id. The binding is
// part of the command stream and stays in force for later commands until another one replaces it.
void BindSource(CommandBuffer* cmd, RenderTargetIdentifier source)
{
    cmd->SetGlobalTexture(ShaderPropertyIds::Ids()->mainTextureId, source);
}

// Clears colour and depth of the target that is current at that point in the buffer, so it must be
// recorded after the target is set and before the draw.
void ClearIf(CommandBuffer* cmd, bool clear)
{
    if (clear)
        cmd->ClearRenderTarget(true, true, Color{0, 0, 0, 0});
}

// Draws submesh 0 with the sheet's material and property block. The block carries the per-sheet
// values, so they must be set on the sheet before this call.
void DrawTriangle(CommandBuffer* cmd, EffectSheet* sheet, std::int32_t pass)
{
    cmd->DrawMesh(EffectUtils::get_screenTriangle(), RazezAraruz::Matrix4x4::get_identity(),
                  sheet->get_sheetMaterial(), 0, pass, sheet->get_propertyBlock());
}
} // namespace

void EffectUtils::SetTargetWithActions(CommandBuffer* cmd, RenderTargetIdentifier target, Load load,
                                       Store store)
{
    Checked(cmd)->SetRenderTarget(target, load, store);
}

void EffectUtils::SetTargetsWithActions(CommandBuffer* cmd, RenderTargetIdentifier color, Load colorLoad,
                                        Store colorStore, RenderTargetIdentifier depth, Load depthLoad,
                                        Store depthStore)
{
    Checked(cmd)->SetRenderTarget(color, colorLoad, colorStore, depth, depthLoad, depthStore);
}

// Plain copy through the shared material, pass 0, with no property block. The old contents may be
// dropped on load because the triangle covers the whole viewport.
void EffectUtils::DrawFullscreenCopy(CommandBuffer* cmd, RenderTargetIdentifier source,
                                     RenderTargetIdentifier destination, bool clear)
{
    Checked(cmd);
    BindSource(cmd, source);
    SetTargetWithActions(cmd, destination, Load::DontCare, Store::Store);
    ClearIf(cmd, clear);
    cmd->DrawMesh(get_screenTriangle(), RazezAraruz::Matrix4x4::get_identity(), get_triangleCopyMaterial(), 0,
                  0);
}

void EffectUtils::DrawFullscreenWithLoad(CommandBuffer* cmd, RenderTargetIdentifier source,
                                         RenderTargetIdentifier destination, EffectSheet* sheet,
                                         std::int32_t pass, Load load)
{
    Checked(cmd);
    Checked(sheet);
    BindSource(cmd, source);
    // Clear is turned into a do-not-care load plus a recorded clear; other values pass through
    // unchanged. Load::Load therefore keeps the old pixels, which a blending pass needs, and
    // records no clear.
    const bool clear = load == Load::Clear;
    SetTargetWithActions(cmd, destination, clear ? Load::DontCare : load, Store::Store);
    ClearIf(cmd, clear);
    DrawTriangle(cmd, sheet, pass);
}

void EffectUtils::DrawFullscreenSheet(CommandBuffer* cmd, RenderTargetIdentifier source,
                                      RenderTargetIdentifier destination, EffectSheet* sheet,
                                      std::int32_t pass, bool clear)
{
    DrawFullscreenWithLoad(cmd, source, destination, sheet, pass, clear ? Load::Clear : Load::DontCare);
}

// Colour is never loaded, but existing depth is loaded unless a clear is asked, so the pass can
// test against depth written earlier. With clear set, ClearIf wipes the depth as well as the
// colour.
void EffectUtils::DrawFullscreenWithDepth(CommandBuffer* cmd, RenderTargetIdentifier source,
                                          RenderTargetIdentifier destination, RenderTargetIdentifier depth,
                                          EffectSheet* sheet, std::int32_t pass, bool clear)
{
    Checked(cmd);
    Checked(sheet);
    BindSource(cmd, source);
    SetTargetsWithActions(cmd, destination, Load::DontCare, Store::Store, depth,
                          clear ? Load::DontCare : Load::Load, Store::Store);
    ClearIf(cmd, clear);
    DrawTriangle(cmd, sheet, pass);
}

void EffectUtils::DrawFullscreenMulti(CommandBuffer* cmd, RenderTargetIdentifier source,
                                      scripting::Array* destinations, RenderTargetIdentifier depth,
                                      EffectSheet* sheet, std::int32_t pass, bool clear)
{
    Checked(cmd);
    Checked(sheet);
    BindSource(cmd, source);
    // This overload takes no load or store actions, unlike the single-target forms. The pass is
    // expected to write to the whole array of targets in one draw.
    cmd->SetRenderTarget(destinations, depth);
    ClearIf(cmd, clear);
    DrawTriangle(cmd, sheet, pass);
}

void EffectUtils::DrawFullscreenFromSlice(CommandBuffer* cmd, RenderTargetIdentifier source,
                                          RenderTargetIdentifier destination, EffectSheet* sheet,
                                          std::int32_t pass, bool clear, std::int32_t slice)
{
    Checked(cmd);
    Checked(sheet);
    BindSource(cmd, source);
    // The slice index is a global value, so the pass must read it under this property id. It
    // remains set after the draw until another command changes it.
    cmd->SetGlobalInt(ShaderPropertyIds::Ids()->depthSliceId, slice);
    SetTargetWithActions(cmd, destination, Load::DontCare, Store::Store);
    ClearIf(cmd, clear);
    DrawTriangle(cmd, sheet, pass);
}

void EffectUtils::DrawFullscreenToSlice(CommandBuffer* cmd, RenderTargetIdentifier source,
                                        RenderTargetIdentifier destination, EffectSheet* sheet,
                                        std::int32_t pass, bool clear, std::int32_t slice)
{
    Checked(cmd);
    Checked(sheet);
    BindSource(cmd, source);
    // Here the index names the slice to write, not the one to read. It shares its property id with
    // DrawFullscreenFromSlice, so one pass cannot be given different source and target slices
    // through it.
    cmd->SetGlobalInt(ShaderPropertyIds::Ids()->depthSliceId, slice);
    // Every slice of the target, so the pass chooses its slice itself.
    cmd->SetRenderTarget(destination, 0, RazezAraruz::CubemapFace::Unknown, -1);
    ClearIf(cmd, clear);
    DrawTriangle(cmd, sheet, pass);
}

// The target is set first and the blit then aims at the current target. Naming the destination in
// the blit itself would bypass the load and store actions chosen here. A null command buffer is
// caught inside SetTargetWithActions.
void EffectUtils::EngineBlit(CommandBuffer* cmd, RenderTargetIdentifier source,
                             RenderTargetIdentifier destination)
{
    SetTargetWithActions(cmd, destination, Load::DontCare, Store::Store);
    cmd->Blit(source, RenderTargetIdentifier::Of(RazezAraruz::Rendering::RenderTargetKind::CurrentActive));
}

// Same order as EngineBlit, with the caller's material and pass handed on to the engine as they
// are.
void EffectUtils::EngineBlitThrough(CommandBuffer* cmd, RenderTargetIdentifier source,
                                    RenderTargetIdentifier destination, Material* material, std::int32_t pass)
{
    SetTargetWithActions(cmd, destination, Load::DontCare, Store::Store);
    cmd->Blit(source, RenderTargetIdentifier::Of(RazezAraruz::Rendering::RenderTargetKind::CurrentActive),
              material, pass);
}

void EffectUtils::CopyOrDraw(CommandBuffer* cmd, RenderTargetIdentifier source,
                             RenderTargetIdentifier destination)
{
    Checked(cmd);
    // Support 0 takes the draw, and any positive value takes the direct copy. The draw asks for no
    // clear, as the triangle overwrites the whole target anyway.
    if (RazezAraruz::SystemInfo::get_copyTextureSupport() <= 0)
        DrawFullscreenCopy(cmd, source, destination, false);
    else
        cmd->CopyTexture(source, destination);
}

// Draws at once rather than recording into a command buffer, so it changes the active render
// target and has to put it back itself.
void EffectUtils::DrawFullscreenImmediate(RazezAraruz::Texture* source,
                                          RazezAraruz::RenderTexture* destination, Material* material,
                                          std::int32_t pass)
{
    if (material == nullptr)
        scripting::RaiseNullReference();
    RazezAraruz::RenderTexture* previous = RazezAraruz::RenderTexture::get_active();
    // Without a live source the material keeps whatever main texture it already had, which lets a
    // caller set up the inputs beforehand.
    if (Alive(source))
        material->set_mainTexture(source);
    // SetPass comes after the texture is assigned and before DrawMeshNow, which takes no material
    // and draws with the pass activated last.
    material->SetPass(pass);
    // Guards the discard alone, since that is a call on the object itself. The destination still
    // goes to SetRenderTarget below, whatever this test says.
    if (Alive(destination))
        destination->DiscardContents(true, false);
    RazezAraruz::Graphics::SetRenderTarget(destination);
    RazezAraruz::Graphics::DrawMeshNow(get_screenTriangle(), RazezAraruz::Matrix4x4::get_identity());
    // Restores the target saved on entry, so that drawing code which runs after this call is not
    // redirected.
    RazezAraruz::RenderTexture::set_active(previous);
}

bool EffectUtils::get_customPipelineActive()
{
    return Alive(RazezAraruz::Rendering::GraphicsSettings::get_renderPipelineAsset());
}

// With a custom pipeline active the answer is true without reading the built-in shader mode,
// because the or stops at its first true operand.
bool EffectUtils::get_deferredShadingAvailable()
{
    // Built-in shader kinds 0 (deferred shading) and 4 (depth normals); mode 0 is disabled.
    return get_customPipelineActive() || RazezAraruz::Rendering::GraphicsSettings::GetShaderMode(0) != 0;
}

bool EffectUtils::get_depthNormalsAvailable()
{
    // Built-in shader kinds 0 (deferred shading) and 4 (depth normals); mode 0 is disabled.
    return get_customPipelineActive() || RazezAraruz::Rendering::GraphicsSettings::GetShaderMode(4) != 0;
}

bool EffectUtils::get_singlePassStereoActive()
{
    // VR usage 2: both eyes in one texture.
    return RazezAraruz::XR::XRSettings::get_eyeTextureDesc().vrUsage == 2;
}

bool EffectUtils::get_xrActive()
{
    return RazezAraruz::XR::XRSettings::get_enabled();
}

// Any Android graphics device other than Vulkan counts as GLES here. On other platforms the result
// is false and the device type is not read.
bool EffectUtils::get_androidGles()
{
    // Platform 11 is Android, device type 21 Vulkan.
    return RazezAraruz::Application::get_platform() == 11 &&
           RazezAraruz::SystemInfo::get_graphicsDeviceType() != 21;
}

// Prefers format 22 and falls back to 9 without testing the fallback. Both values are accepted by
// IsHalfOrFloatFormat, so the two methods must be kept in step if either number changes.
RazezAraruz::RenderTextureFormat EffectUtils::get_preferredHdrFormat()
{
    const auto packed = static_cast<RazezAraruz::RenderTextureFormat>(22);
    return TextureFormatSupport::IsRenderFormatSupported(packed)
               ? packed
               : static_cast<RazezAraruz::RenderTextureFormat>(9);
}

// An explicit list, so a format added to the enum is reported as false until its number is entered
// here.
bool EffectUtils::IsHalfOrFloatFormat(RazezAraruz::RenderTextureFormat format)
{
    switch (static_cast<std::int32_t>(format))
    {
        case 2:
        case 9:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 22:
            return true;
        default:
            return false;
    }
}

bool EffectUtils::get_linearColorSpaceActive()
{
    return RazezAraruz::QualitySettings::get_activeColorSpace() == 1;
}

// Both conditions must hold. It looks at the rendering path actually in use, so a camera that
// ended up on another path answers false.
bool EffectUtils::ResolvedDepthReadable(RazezAraruz::Camera* camera)
{
    if (camera == nullptr)
        scripting::RaiseNullReference();
    const std::int32_t device = RazezAraruz::SystemInfo::get_graphicsDeviceType();
    // Deferred shading (3) on the device types 2, 14 and 18.
    return camera->get_actualRenderingPath() == 3 && (device == 2 || device == 14 || device == 18);
}

RazezAraruz::Matrix4x4 EffectUtils::PerspectiveWithJitter(RazezAraruz::Camera* camera,
                                                          RazezAraruz::Vector2 offset)
{
    if (camera == nullptr)
        scripting::RaiseNullReference();
    // Half the field of view, in radians.
    const float vertical = std::tan(camera->get_fieldOfView() * 0.008726646f) * camera->get_nearClipPlane();
    // These are half extents of the near plane, so dividing by half the pixel size below gives the
    // near-plane length of one pixel.
    const float horizontal = vertical * camera->get_aspect();
    const float ox = offset.x * horizontal / (0.5f * static_cast<float>(camera->get_pixelWidth()));
    const float oy = offset.y * vertical / (0.5f * static_cast<float>(camera->get_pixelHeight()));
    RazezAraruz::Matrix4x4 projection = camera->get_projectionMatrix();
    // The extents cancel out, leaving offset.x / (half the width). At 1920 pixels an offset of 0.5
    // adds 0.5 / 960, about 0.00052. This column is multiplied by view depth and then divided by
    // it, so the shift on screen is the same at all distances.
    projection.m02 += ox / horizontal;
    projection.m12 += oy / vertical;
    return projection;
}

RazezAraruz::Matrix4x4 EffectUtils::OrthographicWithJitter(RazezAraruz::Camera* camera,
                                                           RazezAraruz::Vector2 offset)
{
    if (camera == nullptr)
        scripting::RaiseNullReference();
    // The orthographic size is half the height of the view, matching the half extent used in the
    // perspective form.
    const float vertical = camera->get_orthographicSize();
    const float horizontal = vertical * camera->get_aspect();
    const float ox = offset.x * horizontal / (0.5f * static_cast<float>(camera->get_pixelWidth()));
    const float oy = offset.y * vertical / (0.5f * static_cast<float>(camera->get_pixelHeight()));
    // Both sides move by the same amount, so the box keeps its size and only its centre shifts.
    // With size 5, a height of 1080 and an offset.y of 0.5, oy is 5 * 0.5 / 540, about 0.0046, and
    // the box runs from about -4.9954 to 5.0046.
    return RazezAraruz::Matrix4x4::Ortho(ox - horizontal, ox + horizontal, oy - vertical, oy + vertical,
                                         camera->get_nearClipPlane(), camera->get_farClipPlane());
}

RazezAraruz::Matrix4x4 EffectUtils::JitterProjectionForScreen(RazezAraruz::Matrix4x4 projection,
                                                              RazezAraruz::Vector2 offset, std::int32_t width,
                                                              std::int32_t height)
{
    RazezAraruz::FrustumPlanes planes = projection.DecomposeProjection();
    // Adding the magnitudes gives the full extent when the two planes lie on opposite sides of the
    // view axis, and it also works for an off-centre frustum such as one eye of a headset.
    const float vertical = std::fabs(planes.top) + std::fabs(planes.bottom);
    const float horizontal = std::fabs(planes.left) + std::fabs(planes.right);
    // Full extent over full size is the same length per pixel as half over half in the forms
    // above. With left -1, right 1, width 1920 and an offset of 1, jx is 2 / 1920, about 0.00104.
    const float jx = offset.x * horizontal / static_cast<float>(width);
    const float jy = offset.y * vertical / static_cast<float>(height);
    planes.left += jx;
    planes.right += jx;
    planes.top += jy;
    planes.bottom += jy;
    return RazezAraruz::Matrix4x4::Frustum(planes);
}

// For the path "a.b.c" it reads field a, then field b of that value, and returns the object
// holding c; c itself is never looked up. A path without a dot skips the loop and returns root as
// given, null included.
scripting::Object* EffectUtils::ResolveFieldOwner(scripting::String* path, scripting::Object* root)
{
    std::string text;
    if (path == nullptr)
        scripting::RaiseNullReference();
    scripting::StringToUtf8(path, text);
    // A view into text, so text must outlive the loop.
    std::string_view rest = text;
    // Each step reads the first segment's field and keeps the rest of the path.
    for (std::size_t dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.'))
    {
        if (root == nullptr)
            scripting::RaiseNullReference();
        // Copied into its own string because the field lookup needs a null-terminated name, and a
        // view into the middle of the path has none.
        const std::string name(rest.substr(0, dot));
        scripting::FieldRecord* field =
            scripting::ClassGetFieldFromName(scripting::ObjectGetClass(root), name.c_str());
        // Static fields are refused along with unknown names, since the address below is computed
        // from the instance.
        if (field == nullptr || (scripting::FieldGetFlags(field) & scripting::kFieldStatic) != 0)
            scripting::RaiseNullReference();
        const unsigned char* address =
            reinterpret_cast<const unsigned char*>(root) + scripting::FieldGetOffset(field);
        // The declared type decides how the bytes at the address are read. A value type is stored
        // inline and must be boxed before the next step can ask for its class; for a reference the
        // slot holds a pointer, which is copied out.
        scripting::ClassRecord* type = scripting::TypeGetClass(scripting::FieldGetType(field));
        if (type != nullptr && scripting::ClassIsValueType(type))
            root = scripting::ValueBox(type, address);
        else
        {
            scripting::Object* value = nullptr;
            std::memcpy(&value, address, sizeof(value));
            root = value;
        }
        // Skips the segment and its dot: "b.c" remains of "a.b.c", and then "c", which has no dot
        // and ends the loop.
        rest = rest.substr(dot + 1);
    }
    return root;
}

LoadedTypeSequence* EffectUtils::AllLoadedTypes()
{
    EffectUtilsStatics* statics = Statics();
    if (statics->s_LoadedTypes == nullptr)
        statics->s_LoadedTypes = LoadedTypeSequence::New(nullptr);
    return statics->s_LoadedTypes;
}

void EffectUtils::SafeDestroy(RazezAraruz::Object* object)
{
    // The zero passed to Destroy is the delay in seconds.
    if (Alive(object))
        RazezAraruz::Object::Destroy(object, 0.0f);
}

float EffectUtils::PowerOfTwo(float x)
{
    // For x = 3 this is exp(2.0794), about 8. The result is rounded, so whole exponents should not
    // be compared for equality; 0 gives exactly 1, and values well above 128 overflow to infinity.
    return std::exp(x * kLn2);
}

namespace
{
// The slot is a function-local static so that it is constructed on first use. Another library may
// install its describer during static initialisation, before this file's own globals would be
// ready.
std::atomic<EffectUtilsLayerMembers>& LayerMembersSlot()
{
    static std::atomic<EffectUtilsLayerMembers> slot{nullptr};
    return slot;
}
} // namespace

void SetEffectUtilsLayerMembers(EffectUtilsLayerMembers describe)
{
    // The release store pairs with the acquire load in the registration below, so whatever was
    // written before installing the describer is visible when it runs.
    LayerMembersSlot().store(describe, std::memory_order_release);
}

// The same member list is included in three modes: declared in the class body, defined here and
// registered below. A member added to the list therefore reaches all three places.
#define SCRIPTING_MEMBERS_DEFINE EffectUtils
#include "Managed/PostProcessing/Utilities/EffectUtils.members.inc"
} // namespace Vantorel::Post

SCRIPTING_CLASS(Vantorel::Post::EffectUtils, Vantorel::Post::kPostProcessingNamespace, "EffectUtils",
                Vantorel::Post::kPostProcessingFileName)
{
    // Abstract together with sealed is how managed metadata marks a static class, one that can be
    // neither instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Utilities/EffectUtils.members.inc"
    // The slot is read once, when the registration runs. A describer installed later has no effect
    // on this builder, and a null slot simply adds nothing.
    if (EffectUtilsLayerMembers layerMembers = LayerMembersSlot().load(std::memory_order_acquire))
        layerMembers(builder);
}
