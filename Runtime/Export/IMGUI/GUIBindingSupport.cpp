/*
 * Turns managed GUI arguments into native ones for the GUI internal calls: a content object into a
 * GUIContent, a style address into a record reference, and the current context into its state. A
 * content conversion gets field handles from a one-class cache, reads the text, tooltip and image
 * through them into a local GUIContent, and hands that to the temporary ring. The cache is
 * file-wide state, and a static initializer registers its reset with the GUI module. The two
 * OrThrow helpers raise a managed exception instead of returning null.
 */
#include "Runtime/Export/IMGUI/GUIBindingSupport.h"

#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace
{
// The content class's three fields, looked up once per class (every control converts its content,
// and a lookup by name walks the class's fields). Forgotten before a domain unloads.
struct ContentFields
{
    // The cache key; null means nothing is cached.
    ScriptingClassPtr klass = nullptr;
    ScriptingFieldPtr text = nullptr;
    ScriptingFieldPtr tooltip = nullptr;
    ScriptingFieldPtr image = nullptr;
};
ContentFields g_ContentFields;

// The reference is to the global itself, so a call with another class or a reset changes what it
// shows.
const ContentFields& FieldsOf(ScriptingClassPtr klass)
{
    // A field that was not found stays null in the cache, so its absence is not looked up again
    // until the class changes.
    if (g_ContentFields.klass != klass)
        g_ContentFields =
            ContentFields{klass, FindManagedField(klass, "m_Text"), FindManagedField(klass, "m_Tooltip"),
                          FindManagedField(klass, "m_Image")};
    return g_ContentFields;
}

// A managed string field of the content as UTF-16; null (or no such field) gives empty.
void ReadTextField(ScriptingObjectPtr content, ScriptingFieldPtr field, std::u16string& out)
{
    // Cleared first, so each early return below leaves an empty string rather than old text.
    out.clear();
    if (field == nullptr)
        return;
    // The offset counts from the start of the object, not from the end of its header.
    auto* slot = reinterpret_cast<ScriptingStringPtr*>(reinterpret_cast<unsigned char*>(content) +
                                                       ManagedFieldOffset(field));
    if (*slot == nullptr)
        return;
    const char16_t* chars = ScriptingStringChars(*slot);
    const int32_t length = ScriptingStringLength(*slot);
    // Copied by length, so a NUL inside the text does not cut it short.
    if (chars != nullptr && length > 0)
        out.assign(chars, size_t(length));
}

// Gives an instance ID rather than a pointer; 0 stands for no image.
int32_t ReadImageField(ScriptingObjectPtr content, ScriptingFieldPtr field)
{
    if (field == nullptr)
        return 0;
    auto* slot = reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<unsigned char*>(content) +
                                                       ManagedFieldOffset(field));
    Object* image = NativePtrFromManagedObject(*slot);
    return image != nullptr ? image->GetInstanceID() : 0;
}
} // namespace

GUIContent& GUIContentFromManagedTemp(ScriptingObjectPtr content)
{
    if (content == nullptr)
        return MakeTempContent(nullptr);
    GUIContent converted;
    const ContentFields& fields = FieldsOf(ScriptingObjectGetClass(content));
    ReadTextField(content, fields.text, converted.text);
    ReadTextField(content, fields.tooltip, converted.tooltip);
    converted.image = ReadImageField(content, fields.image);
    return MakeTempContent(&converted);
}

void ForgetGUIContentFields()
{
    // With the key back to null, the next conversion looks up all three fields again.
    g_ContentFields = ContentFields();
}

namespace
{
// The module drops the cache whenever OnGUI stops running.
[[maybe_unused]] const bool g_CacheResetInstalled = (SetGUIBindingCacheReset(&ForgetGUIContentFields), true);
} // namespace

GUIState& CurrentGUIStateOrThrow()
{
    GUIState* state = GetCurrentGUIContextState();
    if (state == nullptr) [[unlikely]]
        ThrowManagedException(NewInvalidOperationException("The immediate-mode GUI is not running."));
    return *state;
}

GUIStyleRecord& StyleArgumentOrThrow(void* style)
{
    // Only null is caught; any other value must be the address of a live GUIStyleRecord.
    if (style == nullptr) [[unlikely]]
        ThrowArgumentNullException("style");
    return *static_cast<GUIStyleRecord*>(style);
}
