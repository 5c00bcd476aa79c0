// Internal calls of RazezAraruz.Sprite (the fourteen geometry, texture and creation calls),
// RazezAraruz.U2D.SpriteAtlas (CanBindTo), RazezAraruz.U2D.SpriteAtlasManager (Register) and
// RazezAraruz.SortingLayer (GetLayerValueFromID, the tag manager's sorting-layer value), and the
// managed callbacks the native sprite atlas manager reaches through SpriteAtlasManagedCallbacks:
// RequestAtlas and PostRegisteredAtlas of the core module's SpriteAtlasManager, found in the core
// scripting-class table.
//
// Receivers are checked in the engine-object form: a null wrapper, one without a native object or one
// bound to an object of another class raises NullReferenceException without a message.

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteAtlas.h"
#include "Runtime/Graphics/SpriteAtlasManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
::Sprite& SpriteSelf(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<::Sprite>(self);
}

template <class T>
void WriteOut(T* out, const T& value)
{
    if (out != nullptr)
        *out = value;
}

int32_t Sprite_GetPackingMode(ScriptingObjectPtr self)
{
    return SpriteSelf(self).GetPackingMode();
}
int32_t Sprite_GetPacked(ScriptingObjectPtr self)
{
    return SpriteSelf(self).GetPacked() ? 1 : 0;
}
ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(SpriteSelf(self).GetTexture());
}
float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self)
{
    return SpriteSelf(self).GetPixelsToUnits();
}
ScriptingObjectPtr Sprite_get_associatedAlphaSplitTexture(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(SpriteSelf(self).GetAlphaTexture());
}
void Sprite_GetTextureRect_Injected(ScriptingObjectPtr self, SpriteRect* out)
{
    WriteOut(out, SpriteSelf(self).GetTextureRect());
}
void Sprite_GetInnerUVs_Injected(ScriptingObjectPtr self, Vector4f* out)
{
    WriteOut(out, SpriteSelf(self).GetInnerUVs());
}
void Sprite_GetOuterUVs_Injected(ScriptingObjectPtr self, Vector4f* out)
{
    WriteOut(out, SpriteSelf(self).GetOuterUVs());
}
void Sprite_GetPadding_Injected(ScriptingObjectPtr self, Vector4f* out)
{
    WriteOut(out, SpriteSelf(self).GetPadding());
}
void Sprite_get_bounds_Injected(ScriptingObjectPtr self, AABB* out)
{
    WriteOut(out, SpriteSelf(self).GetBounds(false, false, false));
}
void Sprite_get_rect_Injected(ScriptingObjectPtr self, SpriteRect* out)
{
    WriteOut(out, SpriteSelf(self).GetRect());
}
void Sprite_get_border_Injected(ScriptingObjectPtr self, Vector4f* out)
{
    WriteOut(out, SpriteSelf(self).GetBorder());
}
void Sprite_get_pivot_Injected(ScriptingObjectPtr self, Vector2f* out)
{
    WriteOut(out, SpriteSelf(self).GetPivotInPixels());
}

// Absent rectangle, pivot or border take (0, 0, 0, 0), the centre and no border; an unknown mesh type
// is the full rectangle.
::Sprite* SpriteCreateFromScript(Texture2D* texture, const SpriteRect* rect, const Vector2f* pivot,
                                 float pixelsPerUnit, uint32_t extrude, int32_t meshType,
                                 const Vector4f* border, bool generateFallbackPhysicsShape)
{
    const SpriteRect usedRect = rect != nullptr ? *rect : SpriteRect{};
    const Vector2f usedPivot = pivot != nullptr ? *pivot : Vector2f(0.5f, 0.5f);
    const Vector4f usedBorder = border != nullptr ? *border : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const SpriteMeshType kind =
        meshType == int32_t(SpriteMeshType::kTight) ? SpriteMeshType::kTight : SpriteMeshType::kFullRect;
    return CreateSprite(texture, usedRect, usedPivot, pixelsPerUnit, extrude, kind, usedBorder,
                        generateFallbackPhysicsShape);
}
// A missing texture (null, no native object, or not a 2D texture) raises ArgumentNullException for
// "texture" before anything is made.
ScriptingObjectPtr Sprite_CreateSprite_Injected(ScriptingObjectPtr texture, const SpriteRect* rect,
                                                const Vector2f* pivot, float pixelsPerUnit, uint32_t extrude,
                                                int32_t meshType, const Vector4f* border,
                                                bool generateFallbackPhysicsShape)
{
    Object* native = NativePtrFromManagedObject(texture);
    if (native == nullptr || !native->Is<Texture2D>())
        ThrowManagedException(NewArgumentNullException("texture"));
    return ManagedObjectForNative(SpriteCreateFromScript(static_cast<Texture2D*>(native), rect, pivot,
                                                         pixelsPerUnit, extrude, meshType, border,
                                                         generateFallbackPhysicsShape));
}

bool SpriteAtlas_CanBindTo(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    const SpriteAtlas& atlas = EngineObjectReceiverOfClassOrThrow<SpriteAtlas>(self);
    Object* native = NativePtrFromManagedObject(sprite);
    return atlas.CanBindTo(native != nullptr && native->Is<::Sprite>() ? static_cast<::Sprite*>(native)
                                                                       : nullptr);
}

void SpriteAtlasManager_Register(ScriptingObjectPtr atlas)
{
    if (SpriteAtlasManager* manager = GetSpriteAtlasManager())
        manager->Register(ScriptingObjectGetInstanceID(atlas));
}

// ---- The manager's managed callbacks ----

bool RequestAtlasOfManagedCode(const core::string& tag, bool& raised, void*& exception)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().spriteAtlasManager_RequestAtlas;
    if (method == nullptr)
        return false;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    ScriptingArgumentsAddString(invocation.arguments, tag.c_str());
    ScriptingExceptionPtr failure = nullptr;
    const bool answered = ScriptingInvocationInvokeBool(invocation, &failure);
    raised = failure != nullptr;
    exception = failure;
    return answered;
}

void PostRegisteredAtlasToManagedCode(int32_t atlasInstanceID, bool& raised, void*& exception)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().spriteAtlasManager_PostRegisteredAtlas;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    ScriptingArgumentsAddManagedObject(invocation.arguments,
                                       ManagedObjectForNative(ObjectFromInstanceID(atlasInstanceID)));
    ScriptingExceptionPtr failure = nullptr;
    ScriptingInvocationInvoke(invocation, &failure);
    raised = failure != nullptr;
    exception = failure;
}

void LogAtlasCallbackException(void* exception, const char* contextText)
{
    LogManagedException(static_cast<ScriptingExceptionPtr>(exception), 0, contextText);
}

// The value of the sorting layer with the unique ID (its position from the default layer); 0 for an
// ID no layer has, or without a tag manager.
int32_t SortingLayer_GetLayerValueFromID(int32_t id)
{
    return TagManagerFindSortingLayerByID(static_cast<uint32_t>(id));
}

const SpriteAtlasManagedCallbacks kManagedCallbacks{
    &RequestAtlasOfManagedCode, &PostRegisteredAtlasToManagedCode, &LogAtlasCallbackException};

// Installed with the bindings, before main: every program that links the bindings can call managed
// code once a domain is loaded.
[[maybe_unused]] const bool s_CallbacksInstalled = []
{
    SetSpriteAtlasManagedCallbacks(&kManagedCallbacks);
    return true;
}();
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleSortingLayer
#include "Managed/RazezAraruz.CoreModule/CoreModuleSortingLayer.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleSprite
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprite.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleSpriteAtlas
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteAtlas.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleSpriteAtlasManager
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteAtlasManager.members.inc"
