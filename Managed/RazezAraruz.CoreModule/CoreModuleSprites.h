#pragma once
// RazezAraruz.Sprite, RazezAraruz.Sprites.DataUtility, RazezAraruz.U2D.SpriteAtlas and
// RazezAraruz.U2D.SpriteAtlasManager (CoreModuleSprites.cpp).
//
// Sprite's members call its fourteen internal calls; the managed side checks Create's arguments
// (a null or destroyed texture answers null, a rectangle past the texture or a pixels-per-unit of 0 or
// less raises ArgumentException) and applies the packed-sprite rule of textureRect.
//
// SpriteAtlasManager is the managed end of late atlas binding. The engine calls RequestAtlas(tag)
// when sprites wait for an atlas nobody registered: without an atlasRequested listener it answers
// false; otherwise the listeners get the tag and an Action<SpriteAtlas> bound to Register (made once
// and reused), which they call, at once or later, with the loaded atlas. After the engine has bound a
// registered atlas it calls PostRegisteredAtlas, which raises atlasRegistered. Exceptions of
// listeners reach the engine, which logs them.
//
// Threads: the main thread; the two events' add and remove may run on any attached thread (a
// compare-and-exchange loop on the slot).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
// The kind of mesh made for a new sprite; the shorter Create overloads ask for Tight.
enum class SpriteMeshType : std::int32_t
{
    FullRect = 0,
    Tight = 1,
};

// The messages of Create's two argument errors.
inline constexpr const char* kSpriteCreateRectOutsideFormat =
    "Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.";
inline constexpr const char* kSpriteCreatePixelsPerUnitMessage =
    "Could not create sprite: pixelsPerUnit must be set to a positive non-zero value.";

struct Sprite : Object
{
    SCRIPTING_OBJECT(Sprite, Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprite.members.inc"
};

namespace Sprites
{
// Sprite-data queries; each raises NullReferenceException for a null sprite.
struct DataUtility : scripting::Object
{
    SCRIPTING_OBJECT(DataUtility, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleDataUtility.members.inc"
};
} // namespace Sprites

namespace U2D
{
struct SpriteAtlas : Object
{
    SCRIPTING_OBJECT(SpriteAtlas, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteAtlas.members.inc"
};

using SpriteAtlasAction = scripting::ActionOf<SpriteAtlas*>;

// The delegate of atlasRequested: (tag, the action that registers an atlas).
struct RequestAtlasCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(RequestAtlasCallback, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRequestAtlasCallback.members.inc"
};

// The statics, in their managed order.
struct SpriteAtlasManagerStatics
{
    RequestAtlasCallback* atlasRequested;
    SpriteAtlasAction* atlasRegistered;
    SpriteAtlasAction* registerAction; // bound to Register, made on first need
};

struct SpriteAtlasManager : scripting::Object
{
    SCRIPTING_OBJECT(SpriteAtlasManager, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteAtlasManager.members.inc"

    static SpriteAtlasManagerStatics* Statics();
    // The cached registering action (made when absent).
    static SpriteAtlasAction* RegisterAction();
};
} // namespace U2D
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SpriteMeshType)
