// Internal calls of RazezAraruz.Font: creation (a new font of the name, bound to the wrapper the
// managed constructor passes), its material, kind and size, and whether it has a character. The receiver is
// checked first (engine-object form); a material argument that is null, destroyed or of another class clears
// the material.

#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Definitions/FontCalls.h"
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

void Font_Internal_CreateFont(ScriptingObjectPtr wrapper, ScriptingStringPtr name)
{
    Object* object = ProduceObjectFromType(Font::GetClassRuntimeType(), Font::GetClassRuntimeType(), 0,
                                           kMemFont, kCreateObjectDefault);
    if (object == nullptr)
    {
        ErrorString("A font could not be created");
        return;
    }
    Font* font = static_cast<Font*>(object);
    font->Reset();
    font->AwakeFromLoad(kAwakeFromCode);
    if (name != nullptr)
    {
        MarshalledString text(name);
        font->SetName(text.CStr());
    }
    if (wrapper != nullptr)
        BindManagedWrapper(wrapper, font);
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
} // namespace

ICALL_LIST(FontIcalls, ICALL_ENTRY_FOR(icall::Font::Internal_CreateFont, Font_Internal_CreateFont),
           ICALL_ENTRY_FOR(icall::Font::get_material, Font_get_material),
           ICALL_ENTRY_FOR(icall::Font::set_material, Font_set_material),
           ICALL_ENTRY_FOR(icall::Font::get_dynamic, Font_get_dynamic),
           ICALL_ENTRY_FOR(icall::Font::get_fontSize, Font_get_fontSize),
           ICALL_ENTRY_FOR(icall::Font::HasCharacter, Font_HasCharacter));
