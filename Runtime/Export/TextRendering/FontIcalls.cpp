// Internal calls of RazezAraruz.Font: creation (a new font of the name, bound to the wrapper the
// managed constructor passes), its material, kind and size, and whether it has a character. The receiver is
// checked first (engine-object form); a material argument that is null, destroyed or of another class clears
// the material.

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontScriptingTypes.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"

namespace
{
Font& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<Font>(self);
}

// A new font, reset and awoken, named with the text (none keeps the default name) and bound to the
// wrapper; null (logged) when none can be made.
Font* FontCreateBound(ScriptingObjectPtr wrapper, const char* name)
{
    Object* object = ProduceObjectFromType(Font::GetClassRuntimeType(), Font::GetClassRuntimeType(), 0,
                                           kMemFont, kCreateObjectDefault);
    if (object == nullptr)
    {
        ErrorString("A font could not be created");
        return nullptr;
    }
    Font* font = static_cast<Font*>(object);
    font->Reset();
    font->AwakeFromLoad(kAwakeFromCode);
    if (name != nullptr)
        font->SetName(name);
    if (wrapper != nullptr)
        BindManagedWrapper(wrapper, font);
    return font;
}
void Font_Internal_CreateFont(ScriptingObjectPtr wrapper, ScriptingStringPtr name)
{
    MarshalledString text(name);
    FontCreateBound(wrapper, text.CStrOrNull());
}
ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(Self(self).GetMaterial());
}
void Font_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Font& font = Self(self);
    font.SetMaterial(ObjectArgumentOfClass<Material>(material));
}
bool Font_get_dynamic(ScriptingObjectPtr self)
{
    return Self(self).IsDynamic();
}
int32_t Font_get_fontSize(ScriptingObjectPtr self)
{
    return Self(self).GetFontSize();
}
bool Font_HasCharacter(ScriptingObjectPtr self, int32_t c)
{
    return Self(self).HasCharacter(c);
}
// Nothing is rendered: the characters must have been requested first.
bool Font_GetCharacterInfo(ScriptingObjectPtr self, char16_t c, ScriptingCharacterInfo* out, int32_t size,
                           int32_t style)
{
    FontImpl& impl = Self(self).GetImpl();
    if (!impl.IsCharacterInTexture(c, size, uint32_t(style), 1.0f, CurrentRenderedFrameCount(), nullptr))
        return false;
    if (out == nullptr)
        return true;
    bool flipped = false;
    impl.GetCharacterQuad(c, size, uint32_t(style), 1.0f, out->vert, out->uv, flipped, nullptr);
    out->index = int32_t(c);
    out->size = size;
    out->style = style;
    out->flipped = flipped;
    out->advance = impl.GetCharacterAdvance(c, size, uint32_t(style), 1.0f, nullptr);
    return true;
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES Font
#include "Managed/RazezAraruz.TextRenderingModule/Font.members.inc"
