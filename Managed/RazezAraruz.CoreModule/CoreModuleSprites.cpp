// RazezAraruz.Sprite, Sprites.DataUtility, U2D.SpriteAtlas and U2D.SpriteAtlasManager (see
// CoreModuleSprites.h): thin callers of their internal calls, Create's argument checks and the atlas
// manager's events and entry points.

#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"

#include <atomic>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{
using U2D::RequestAtlasCallback;
using U2D::SpriteAtlas;
using U2D::SpriteAtlasAction;
using U2D::SpriteAtlasManager;

// Wraps the native sprite calls in value-returning members, checks the arguments of sprite
// creation, and runs the two atlas events. Sprite's shorter Create overloads pass their defaults
// on to the full one, which validates before it reaches CreateSprite. The atlas manager keeps its
// listeners and one reusable registering delegate in its statics; RequestAtlas hands that delegate
// to the listeners, and PostRegisteredAtlas later tells the other event's listeners which atlas
// was registered. Event slots are changed and read atomically through the helpers at the top, and
// the registrations at the end expose the classes to the scripting runtime.
template <class... Arguments>
[[noreturn]] void RaiseArgument(const char* format, Arguments... arguments)
{
    // The first pass writes nothing and only measures the text, without its terminator. A negative
    // result, meaning a formatting error, leaves the message empty.
    const int length = std::snprintf(nullptr, 0, format, arguments...);
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    // The extra 1 makes room for the terminator, which lands on the string's own closing null: a
    // text of 5 characters is written with a limit of 6.
    if (length > 0)
        std::snprintf(text.data(), text.size() + 1, format, arguments...);
    scripting::Raise(scripting::ExceptionNewArgument(text.c_str(), nullptr));
}

// Compare-and-exchange on an event slot until the combined (or reduced) value is stored over the one
// read. Adding a delegate of another class than the slot's raises InvalidCastException.
template <class Slot>
void UpdateEventSlot(Slot*& slot, scripting::Delegate* value, scripting::ClassRecord* klass, bool add)
{
    // Adding or removing null leaves the slot as it is and raises nothing, whatever the class.
    if (value == nullptr)
        return;
    // Only an addition is checked, because it puts the value into the slot, and the casts to Slot
    // below and in later reads rely on the class being exact.
    if (add && scripting::ObjectGetClass(value) != klass)
        scripting::Raise(
            scripting::ExceptionNew(scripting::InvalidCastException::ManagedClass(),
                                    "The callback is not of the delegate class the event holds."));
    std::atomic_ref<Slot*> atomicSlot(slot);
    Slot* seen = atomicSlot.load(std::memory_order_acquire);
    for (;;)
    {
        // Computed afresh on every pass from the value last seen. If the slot holds A while two
        // threads add B and C, the thread that loses the exchange sees A+B next and stores A+B+C,
        // so neither addition is lost.
        Slot* updated = static_cast<Slot*>(add ? scripting::DelegateCombine(seen, value, nullptr)
                                               : scripting::DelegateRemove(seen, value));
        // On failure the exchange reloads seen with the slot's current value, so the loop needs no
        // load of its own. The weak form may also fail without a change, which costs one more
        // pass.
        if (atomicSlot.compare_exchange_weak(seen, updated, std::memory_order_acq_rel,
                                             std::memory_order_acquire))
            return;
    }
}

// Takes one snapshot of the slot. Callers test and invoke that same pointer, so a listener removed
// by another thread in between can't turn a passed null test into a null call. The acquire load
// pairs with the release in UpdateEventSlot.
template <class Slot>
Slot* ReadEventSlot(Slot*& slot)
{
    return std::atomic_ref<Slot*>(slot).load(std::memory_order_acquire);
}

// Raises the managed null-reference exception before a member is called on the pointer. It
// compares the pointer only and does not ask whether the native sprite still exists.
Sprite* CheckedSprite(Sprite* sprite)
{
    if (sprite == nullptr)
        scripting::RaiseNullReference();
    return sprite;
}
} // namespace

// The static constructor: both events start empty.
void U2D::SpriteAtlasManager::StaticConstructor()
{
    // registerAction is not touched here; RegisterAction fills it when it first finds it null.
    U2D::SpriteAtlasManager::Statics()->atlasRequested = nullptr;
    U2D::SpriteAtlasManager::Statics()->atlasRegistered = nullptr;
}

// The native side returns structures through a pointer, so this getter and the ones like it below
// pass the address of a zeroed local and return that local by value.
Bounds Sprite::get_bounds()
{
    Bounds bounds{};
    RazezAraruz::Sprite::s_get_bounds_Injected(this, &bounds);
    return bounds;
}
Rect Sprite::get_rect()
{
    Rect rect{};
    RazezAraruz::Sprite::s_get_rect_Injected(this, &rect);
    return rect;
}
Vector4 Sprite::get_border()
{
    Vector4 border{};
    RazezAraruz::Sprite::s_get_border_Injected(this, &border);
    return border;
}
Vector2 Sprite::get_pivot()
{
    Vector2 pivot{};
    RazezAraruz::Sprite::s_get_pivot_Injected(this, &pivot);
    return pivot;
}
Rect Sprite::GetTextureRect()
{
    Rect rect{};
    RazezAraruz::Sprite::s_GetTextureRect_Injected(this, &rect);
    return rect;
}
Vector4 Sprite::GetInnerUVs()
{
    Vector4 uvs{};
    RazezAraruz::Sprite::s_GetInnerUVs_Injected(this, &uvs);
    return uvs;
}
Vector4 Sprite::GetOuterUVs()
{
    Vector4 uvs{};
    RazezAraruz::Sprite::s_GetOuterUVs_Injected(this, &uvs);
    return uvs;
}
Vector4 Sprite::GetPadding()
{
    Vector4 padding{};
    RazezAraruz::Sprite::s_GetPadding_Injected(this, &padding);
    return padding;
}
// A packed sprite whose packing mode is not 1 answers an all-zero rectangle without asking for the
// texture rectangle. An unpacked sprite, or a packed one with mode 1, gets the native answer. The
// mode is queried only when the sprite is packed.
Rect Sprite::get_textureRect()
{
    if (get_packed() && get_packingMode() != 1)
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    return GetTextureRect();
}

Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                       std::uint32_t extrude, SpriteMeshType meshType, Vector4 border,
                       bool generateFallbackPhysicsShape)
{
    // Tested through the engine's object conversion and not by pointer alone, and before the size
    // is read, since the next lines call into the texture.
    if (!Object::op_Implicit(texture))
        return nullptr;
    const std::int32_t width = texture->get_width();
    const std::int32_t height = texture->get_height();
    // The far edges may touch the texture's edges but not pass them. On a 64x64 texture, x 32 with
    // width 32 gives 64 and passes; x 40 with width 32 gives 72 and raises. The arguments must
    // keep the order and types of the format: four doubles, then two integers.
    if (rect.m_XMin + rect.m_Width > float(width) || rect.m_YMin + rect.m_Height > float(height))
        RaiseArgument(kSpriteCreateRectOutsideFormat, double(rect.m_XMin), double(rect.m_YMin),
                      double(rect.m_Width), double(rect.m_Height), width, height);
    // The message goes through "%s" so that its text is never read as a format itself.
    if (pixelsPerUnit <= 0.0f)
        RaiseArgument("%s", kSpriteCreatePixelsPerUnitMessage);
    return CreateSprite(texture, rect, pivot, pixelsPerUnit, extrude, meshType, border,
                        generateFallbackPhysicsShape);
}
Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                       std::uint32_t extrude, SpriteMeshType meshType, Vector4 border)
{
    return Create(texture, rect, pivot, pixelsPerUnit, extrude, meshType, border, false);
}
Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                       std::uint32_t extrude, SpriteMeshType meshType)
{
    return Create(texture, rect, pivot, pixelsPerUnit, extrude, meshType, Vector4{0.0f, 0.0f, 0.0f, 0.0f},
                  false);
}
// Supplies the Tight mesh; the overload it calls adds a zero border and no fallback physics shape.
Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                       std::uint32_t extrude)
{
    return Create(texture, rect, pivot, pixelsPerUnit, extrude, SpriteMeshType::Tight);
}
// Passes extrude 0 and Tight straight to the six-argument overload, bypassing the five-argument
// one, so a changed default there would not reach this one.
Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
{
    return Create(texture, rect, pivot, pixelsPerUnit, 0u, SpriteMeshType::Tight);
}
// Does no checking of its own; Create has done it. The structures arrive by value, so the
// addresses handed to the native call point at this call's own copies and hold only until it
// returns.
Sprite* Sprite::CreateSprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                             std::uint32_t extrude, SpriteMeshType meshType, Vector4 border,
                             bool generateFallbackPhysicsShape)
{
    return RazezAraruz::Sprite::s_CreateSprite_Injected(
        texture, &rect, &pivot, pixelsPerUnit, extrude,
        Enums::SpriteMeshType(static_cast<std::int32_t>(meshType)), &border, generateFallbackPhysicsShape);
}

namespace Sprites
{
Vector4 DataUtility::GetInnerUV(Sprite* sprite)
{
    return CheckedSprite(sprite)->GetInnerUVs();
}
Vector4 DataUtility::GetOuterUV(Sprite* sprite)
{
    return CheckedSprite(sprite)->GetOuterUVs();
}
Vector4 DataUtility::GetPadding(Sprite* sprite)
{
    return CheckedSprite(sprite)->GetPadding();
}
Vector2 DataUtility::GetMinSize(Sprite* sprite)
{
    // Called only for its exception; the result is not needed because sprite itself is used below.
    CheckedSprite(sprite);
    // Adds opposite borders: x and z give the width, y and w the height. A border of (4, 6, 8, 10)
    // yields (12, 16). Each get_border is a separate native call.
    return Vector2{sprite->get_border().x + sprite->get_border().z,
                   sprite->get_border().y + sprite->get_border().w};
}
} // namespace Sprites

namespace U2D
{

void RequestAtlasCallback::Invoke(scripting::String* tag, SpriteAtlasAction* action)
{
    // The array must follow the delegate's parameter order, tag then action, and its length must
    // match the count passed below.
    void* arguments[] = {tag, action};
    scripting::DelegateInvoke(this, arguments, 2, nullptr);
}

SpriteAtlasManagerStatics* SpriteAtlasManager::Statics()
{
    return scripting::StaticsOf<SpriteAtlasManager, SpriteAtlasManagerStatics>();
}

// The four event operations differ only in slot, delegate class and direction. The class given
// must be the one the slot is declared with, as UpdateEventSlot casts to the slot's type.
void SpriteAtlasManager::add_atlasRequested(scripting::Delegate* value)
{
    UpdateEventSlot(Statics()->atlasRequested, value, RequestAtlasCallback::ManagedClass(), true);
}
void SpriteAtlasManager::remove_atlasRequested(scripting::Delegate* value)
{
    UpdateEventSlot(Statics()->atlasRequested, value, RequestAtlasCallback::ManagedClass(), false);
}
void SpriteAtlasManager::add_atlasRegistered(scripting::Delegate* value)
{
    UpdateEventSlot(Statics()->atlasRegistered, value, SpriteAtlasAction::ManagedClass(), true);
}
void SpriteAtlasManager::remove_atlasRegistered(scripting::Delegate* value)
{
    UpdateEventSlot(Statics()->atlasRegistered, value, SpriteAtlasAction::ManagedClass(), false);
}

// Creates the delegate on first use and stores it, so each request hands out the same one. This is
// a plain test and store without an atomic exchange, which relies on calls coming from the main
// thread.
SpriteAtlasAction* SpriteAtlasManager::RegisterAction()
{
    SpriteAtlasManagerStatics* statics = Statics();
    if (statics->registerAction == nullptr)
    {
        // Register is found by the function itself and not by a name string, so it has to stay
        // among the class's registered members.
        scripting::MethodRecord* method =
            scripting::ClassFindMethodOf<&SpriteAtlasManager::Register>(ManagedClass());
        // The null target fits a static method, which has no instance to bind.
        statics->registerAction = static_cast<SpriteAtlasAction*>(
            scripting::DelegateNew(SpriteAtlasAction::ManagedClass(), nullptr, method, nullptr));
    }
    return statics->registerAction;
}

// True means that listeners were asked, not that an atlas has been supplied, since they may call
// the action later. With no listener it returns before the registering delegate is made. An
// exception from a listener passes through to the caller in place of an answer.
bool SpriteAtlasManager::RequestAtlas(scripting::String* tag)
{
    RequestAtlasCallback* listeners = ReadEventSlot(Statics()->atlasRequested);
    if (listeners == nullptr)
        return false;
    listeners->Invoke(tag, RegisterAction());
    return true;
}

void SpriteAtlasManager::PostRegisteredAtlas(SpriteAtlas* spriteAtlas)
{
    // With no listeners the notification is simply dropped; nothing is kept for listeners added
    // later.
    if (SpriteAtlasAction* listeners = ReadEventSlot(Statics()->atlasRegistered))
        listeners->Invoke(spriteAtlas);
}
} // namespace U2D
} // namespace RazezAraruz

using RazezAraruz::kCoreModuleFileName;
using RazezAraruz::Sprite;
using RazezAraruz::SpriteMeshType;
using RazezAraruz::U2D::SpriteAtlasManager;
using RazezAraruz::U2D::SpriteAtlasManagerStatics;

// The registered values are taken from the C++ enumerators, so the managed enum can't drift from
// them when a number changes. A new enumerator needs its own row here.
SCRIPTING_VALUE_TYPE(RazezAraruz::SpriteMeshType, "RazezAraruz", "SpriteMeshType", kCoreModuleFileName)
{
    builder.Value("FullRect", static_cast<std::int64_t>(SpriteMeshType::FullRect));
    builder.Value("Tight", static_cast<std::int64_t>(SpriteMeshType::Tight));
}

using namespace RazezAraruz;

namespace RazezAraruz
{
// Bodies of Sprite's members.
auto Sprite::get_packed() -> bool
{
    // Only the exact value 1 counts as packed; another nonzero answer would read as false.
    return GetPacked() == 1;
}

auto Sprite::get_packingMode() -> std::int32_t
{
    return GetPackingMode();
}

// The same member list is included here to define the members and again inside the registration
// below, so a row added to it takes effect in both places. The other classes below follow this
// pattern.
#define SCRIPTING_MEMBERS_DEFINE Sprite
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprite.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Sprite, "RazezAraruz", "Sprite", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    using RazezAraruz::Rect;
    using RazezAraruz::Texture2D;
    using RazezAraruz::Vector2;
    using RazezAraruz::Vector4;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprite.members.inc"
}

using namespace RazezAraruz;

using namespace RazezAraruz::Sprites;

namespace RazezAraruz::Sprites
{
#define SCRIPTING_MEMBERS_DEFINE DataUtility
#include "Managed/RazezAraruz.CoreModule/CoreModuleDataUtility.members.inc"
} // namespace RazezAraruz::Sprites

SCRIPTING_CLASS(RazezAraruz::Sprites::DataUtility, "RazezAraruz.Sprites", "DataUtility", kCoreModuleFileName)
{
    // Sealed together with abstract is how the managed type system marks a static class: it can be
    // neither instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleDataUtility.members.inc"
}

using namespace RazezAraruz::U2D;

namespace RazezAraruz::U2D
{
#define SCRIPTING_MEMBERS_DEFINE SpriteAtlas
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteAtlas.members.inc"
} // namespace RazezAraruz::U2D

SCRIPTING_CLASS(RazezAraruz::U2D::SpriteAtlas, "RazezAraruz.U2D", "SpriteAtlas", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteAtlas.members.inc"
}

namespace RazezAraruz::U2D
{
#define SCRIPTING_MEMBERS_DEFINE RequestAtlasCallback
#include "Managed/RazezAraruz.CoreModule/CoreModuleRequestAtlasCallback.members.inc"
} // namespace RazezAraruz::U2D

SCRIPTING_CLASS(RazezAraruz::U2D::RequestAtlasCallback, "RazezAraruz.U2D", "RequestAtlasCallback",
                kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRequestAtlasCallback.members.inc"
}

namespace RazezAraruz::U2D
{
#define SCRIPTING_MEMBERS_DEFINE SpriteAtlasManager
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteAtlasManager.members.inc"
} // namespace RazezAraruz::U2D

SCRIPTING_CLASS(RazezAraruz::U2D::SpriteAtlasManager, "RazezAraruz.U2D", "SpriteAtlasManager",
                kCoreModuleFileName)
{
    // Static in the managed sense, like DataUtility, so all state lives in
    // SpriteAtlasManagerStatics and not in instances.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteAtlasManager.members.inc"
}
