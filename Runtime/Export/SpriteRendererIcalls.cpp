// Internal calls of RazezAraruz.SpriteRenderer: the sprite, the size, the colour and the flips over
// the engine's sprite renderer. Every member checks its receiver first (a null wrapper, one without a
// native object or one bound to another class raises NullReferenceException without a message); a
// sprite argument that is no live sprite counts as none. Values cross by pointer; a null pointer
// reads as nothing written and writes nothing.

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace
{
::SpriteRenderer& Self(ScriptingObjectPtr receiver)
{
    return EngineObjectReceiverOfClassOrThrow<::SpriteRenderer>(receiver);
}

ScriptingObjectPtr SpriteRenderer_get_sprite(ScriptingObjectPtr receiver)
{
    ::Sprite* sprite = Self(receiver).GetSprite();
    return ManagedObjectForNative(sprite);
}
void SpriteRenderer_set_sprite(ScriptingObjectPtr receiver, ScriptingObjectPtr sprite)
{
    ::SpriteRenderer& self = Self(receiver);
    self.SetSprite(PPtr<::Sprite>(ObjectArgumentOfClass<::Sprite>(sprite)));
}
bool SpriteRenderer_get_flipX(ScriptingObjectPtr receiver)
{
    return Self(receiver).GetFlipX();
}
void SpriteRenderer_set_flipX(ScriptingObjectPtr receiver, bool value)
{
    Self(receiver).SetFlipX(value);
}
bool SpriteRenderer_get_flipY(ScriptingObjectPtr receiver)
{
    return Self(receiver).GetFlipY();
}
void SpriteRenderer_set_flipY(ScriptingObjectPtr receiver, bool value)
{
    Self(receiver).SetFlipY(value);
}
void SpriteRenderer_get_size_Injected(ScriptingObjectPtr receiver, Vector2f* out)
{
    const Vector2f& size = Self(receiver).GetSize();
    if (out != nullptr)
        *out = size;
}
void SpriteRenderer_set_size_Injected(ScriptingObjectPtr receiver, const Vector2f* value)
{
    ::SpriteRenderer& self = Self(receiver);
    if (value != nullptr)
        self.SetSize(*value);
}
void SpriteRenderer_get_color_Injected(ScriptingObjectPtr receiver, ColorRGBAf* out)
{
    const ColorRGBAf& color = Self(receiver).GetColor();
    if (out != nullptr)
        *out = color;
}
void SpriteRenderer_set_color_Injected(ScriptingObjectPtr receiver, const ColorRGBAf* value)
{
    ::SpriteRenderer& self = Self(receiver);
    if (value != nullptr)
        self.SetColor(*value);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleSpriteRenderer
#include "Managed/RazezAraruz.CoreModule/CoreModuleSpriteRenderer.members.inc"
