/*
 * Turns what the managed GUI passes in into native values for the bindings: a content object
 * becomes a GUIContent read field by field, and a missing GUI context or style becomes a managed
 * exception. The content fields are found by name in the object's class and read straight from its
 * memory, then handed to MakeTempContent.
 */
#include "Modules/IMGUI/ScriptBindings/GUIBindingSupport.h"

#include "Modules/IMGUI/GUIState.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace
{
// A managed string field of the content as UTF-16; null gives empty.
void ReadTextField(ScriptingObjectPtr content, ScriptingClassPtr klass, const char* name, std::u16string& out)
{
    // Cleared first, so a missing field, a null string and a string of length zero all leave the
    // output empty.
    out.clear();
    ScriptingFieldPtr field = FindManagedField(klass, name);
    if (field == nullptr)
        return;
    // The field's offset counts in bytes from the start of the object, hence the cast to a byte
    // pointer before adding it.
    auto* slot = reinterpret_cast<ScriptingStringPtr*>(reinterpret_cast<unsigned char*>(content) +
                                                       ManagedFieldOffset(field));
    if (*slot == nullptr)
        return;
    const char16_t* chars = ScriptingStringChars(*slot);
    const int32_t length = ScriptingStringLength(*slot);
    if (chars != nullptr && length > 0)
        out.assign(chars, size_t(length));
}

int32_t ReadImageField(ScriptingObjectPtr content, ScriptingClassPtr klass)
{
    ScriptingFieldPtr field = FindManagedField(klass, "m_Image");
    if (field == nullptr)
        return 0;
    auto* slot = reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<unsigned char*>(content) +
                                                       ManagedFieldOffset(field));
    // The content keeps the image as an instance ID, with 0 for no native object.
    Object* image = NativePtrFromManagedObject(*slot);
    return image != nullptr ? image->GetInstanceID() : 0;
}
} // namespace

GUIContent& GUIContentFromManagedTemp(ScriptingObjectPtr content)
{
    // Null content is passed on as null, since reading its class and fields needs an object.
    if (content == nullptr)
        return MakeTempContent(nullptr);
    GUIContent converted;
    ScriptingClassPtr klass = ScriptingObjectGetClass(content);
    ReadTextField(content, klass, "m_Text", converted.text);
    ReadTextField(content, klass, "m_Tooltip", converted.tooltip);
    converted.image = ReadImageField(content, klass);
    return MakeTempContent(&converted);
}

GUIState& CurrentGUIStateOrThrow()
{
    GUIState* state = GetCurrentGUIContextState();
    // The throw must not return, because the state is dereferenced right after it.
    if (state == nullptr) [[unlikely]]
        ThrowManagedException(NewInvalidOperationException("The immediate-mode GUI is not running."));
    return *state;
}

GUIStyleRecord& StyleArgumentOrThrow(void* style)
{
    // Null is the one bad value caught here; the cast itself checks nothing, so callers must pass
    // a pointer to a GUIStyleRecord.
    if (style == nullptr) [[unlikely]]
        ThrowArgumentNullException("style");
    return *static_cast<GUIStyleRecord*>(style);
}
