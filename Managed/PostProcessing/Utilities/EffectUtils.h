#pragma once
// Vantorel.Post.EffectUtils ("PostProcessing.dll"): the stack's static toolbox, the objects every
// pass shares, made on first read and kept for the process:
// - six one-pixel default textures (white, black, clear; 2D and 3D, 32-bit ARGB, no mips), made
//   again when destroyed from outside;
// - neutral colour-lookup strips by size (size² × size, red along each slice, green up the rows,
//   blue from slice to slice; half-float RGBA where the device samples it, else 32-bit ARGB;
//   bilinear, clamped, linear), cached and never evicted. A size below 2 has no step between its
//   entries: ArgumentOutOfRangeException naming the size, and nothing is cached;
// - the screen-covering triangle (-1,-1), (-1,3), (3,-1), indices 0, 1, 2;
// - the three copy materials (the engine-blit copy, the triangle copy, the slice copy; hide flags
//   61, made again when destroyed) and the two sheets over the triangle and slice copies (made once);
// - the full-screen draws recorded into command buffers: the source bound as the global main
//   texture, the destination set with load action 2 (do not care) and an explicit clear to
//   (0,0,0,0) where a clear is asked (load action 1 never reaches a set-target, which refuses it),
//   then the triangle drawn with the sheet's material, pass and property block; the slice forms set
//   the global depth slice first; EngineBlit uses the engine's own blit into the set target;
//   CopyOrDraw copies where the device copies textures, else draws the triangle copy;
// - queries of the platform and the render pipeline, read on every call;
// - the jittered projections of temporal anti-aliasing (offsets in pixels): the perspective form
//   moves the camera's projection by the offset over half the viewport, the orthographic form
//   rebuilds the box around the moved centre, and JitterProjectionForScreen moves any projection's
//   frustum planes by the offset over the screen size (the render context's form calls it);
// - ResolveFieldOwner: walks a dotted field path from a root object, each segment an instance field
//   of the current object's runtime type (public or not, base classes included), and answers the
//   object that holds the last one; a null root or a segment that names no field raises
//   NullReferenceException;
// - AllLoadedTypes: the one sequence of every type of every assembly loaded when it was first asked
//   for (each enumeration lists the types again); SceneComponents<T>: a new lazy breadth-first walk
//   of the active scene's components T (SceneQueries.h);
// - SafeDestroy: the engine's deferred destroy of a live object, nothing for a null or destroyed one;
// - PowerOfTwo: exp(x ln 2) in single precision.
//
// Threads: main thread only; the statics are not guarded.

#include <cstdint>

#include "Managed/PostProcessing/Utilities/EffectSheet.h"
#include "Managed/PostProcessing/Utilities/SceneQueries.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace scripting
{
template <class T>
class ClassBuilder;
}

namespace Vantorel::Post
{
using StripCache = scripting::Dictionary<std::int32_t, RazezAraruz::Texture2D*>;

struct EffectUtilsStatics
{
    RazezAraruz::Texture2D* s_WhiteTexture;
    RazezAraruz::Texture3D* s_WhiteTexture3D;
    RazezAraruz::Texture2D* s_BlackTexture;
    RazezAraruz::Texture3D* s_BlackTexture3D;
    RazezAraruz::Texture2D* s_TransparentTexture;
    RazezAraruz::Texture3D* s_TransparentTexture3D;
    StripCache* s_StripCache;
    RazezAraruz::Mesh* s_ScreenTriangle;
    RazezAraruz::Material* s_EngineBlitMaterial;
    RazezAraruz::Material* s_TriangleCopyMaterial;
    RazezAraruz::Material* s_SliceCopyMaterial;
    EffectSheet* s_TriangleCopySheet;
    EffectSheet* s_SliceCopySheet;
    LoadedTypeSequence* s_LoadedTypes;
};

// The copy programs the utilities make their materials from (Tools/PostProcessing/Shaders).
inline constexpr const char* kEngineBlitCopyShaderName = "Vantorel/Post Copy Blit";
inline constexpr const char* kTriangleCopyShaderName = "Vantorel/Post Copy";
inline constexpr const char* kSliceCopyShaderName = "Vantorel/Post Copy Slice";
inline constexpr const char* kStripNamePrefix = "PostNeutralStrip";
// Hide flags of the copy materials (the stack's 52 and not editable).
inline constexpr std::int32_t kCopyMaterialHideFlags = 61;
// Texture formats of the shared textures: 32-bit ARGB, and half-float RGBA for strips where sampled.
inline constexpr std::int32_t kTextureFormatARGB32 = 5;
inline constexpr std::int32_t kTextureFormatRGBAHalf = 17;

struct EffectUtils;
// Adds to EffectUtils' registration the members that take the layer's own types (the render context,
// the layer), which register in the library above this one. That library installs its describer
// during static initialisation, before anything reads the class's members; the last one installed
// is used, and none leaves the class without those members.
using EffectUtilsLayerMembers = void (*)(scripting::ClassBuilder<EffectUtils>& builder);
void SetEffectUtilsLayerMembers(EffectUtilsLayerMembers describe);

struct EffectUtils : scripting::Object
{
    SCRIPTING_OBJECT(EffectUtils, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Utilities/EffectUtils.members.inc"

    // Native only: the projection's frustum planes moved by offset × (horizontal extent / width,
    // vertical extent / height), rebuilt as a frustum.
    static RazezAraruz::Matrix4x4 JitterProjectionForScreen(RazezAraruz::Matrix4x4 projection,
                                                            RazezAraruz::Vector2 offset, std::int32_t width,
                                                            std::int32_t height);

    // The components T of the active scene, breadth first from the roots, read when enumerated.
    template <class T>
    static SceneComponentSequence<T>* SceneComponents()
    {
        return SceneComponentSequence<T>::New();
    }
};
} // namespace Vantorel::Post
