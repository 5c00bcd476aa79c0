// The serializer of the interface framework's text component: a component stored in its game
// object's record with its text, its font settings (under the keys older saves hold them by), its
// graphic's settings and its behaviour's, read back through the component's own properties. Like
// every component's, a read goes into the game object's text (never made alone). The material is
// stored by reference; the cull-state event through the serializer of its class when the kit has one
// (it has none for the generic events yet: the key then holds null and a read leaves the component's
// event as it is).

#include "Game/Save/Json/EngineTypes/SaveKit3EngineObjectType.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/EngineTypes/SaveKit3Keys.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "ScriptingRuntime/ManagedString.h"

#include <cstdint>
#include <string>

using namespace RazezAraruz;
using RazezAraruz::UI::UIText;
namespace keys = savekit3_keys;

namespace
{
// The type argument settles how the stored value is read, so each call in ReadMember names the
// type its setter takes: std::int32_t for a row of kIntRows, float for the line spacing, Font* for
// the font.
template <typename T>
T ReadValue(SaveKit3Reader& reader)
{
    // Value-initialised, so a number starts at 0 and a pointer at null even if ReadTyped assigns
    // nothing.
    T value{};
    reader.ReadTyped(value);
    return value;
}

// The serializer of the cull-state event's class, or null when the kit has none.
const SaveKit3Type* CullEventType()
{
    // Looked up again on each write and read. Both callers test the result for null before using
    // it.
    return SaveKit3TypeRegistry::GetOrCreate(UI::CullStateChangedEvent::ManagedClass(), false);
}

// The rows of the stored keys that set an integer property (enumerations stored as integers).
struct IntRow
{
    // The key ties the two directions together: WriteDurezObject and ReadMember find the same row
    // by it. A font size of 14 is fetched by the kFontSize row's get, stored as the plain number
    // 14, and handed back to that row's set.
    const char* key;
    std::int32_t (*get)(UIText&);
    void (*set)(UIText&, std::int32_t);
};
// The order of the rows has no effect on the record, because rows are found by key and
// WriteDurezObject fixes the stored order. A row added here is readable at once, but is stored
// only when WriteDurezObject also names its key.
const IntRow kIntRows[] = {
    {keys::kResizeTextMinSize, [](UIText& t) { return t.get_minSize(); },
     [](UIText& t, std::int32_t v) { t.set_minSize(v); }},
    {keys::kResizeTextMaxSize, [](UIText& t) { return t.get_maxSize(); },
     [](UIText& t, std::int32_t v) { t.set_maxSize(v); }},
    {keys::kAlignment, [](UIText& t) { return std::int32_t(t.get_alignment()); },
     [](UIText& t, std::int32_t v) { t.set_alignment(TextAnchor(v)); }},
    {keys::kFontSize, [](UIText& t) { return t.get_fontSize(); },
     [](UIText& t, std::int32_t v) { t.set_fontSize(v); }},
    {keys::kHorizontalOverflow, [](UIText& t) { return std::int32_t(t.get_horizontalOverflow()); },
     [](UIText& t, std::int32_t v) { t.set_horizontalOverflow(HorizontalWrapMode(v)); }},
    {keys::kVerticalOverflow, [](UIText& t) { return std::int32_t(t.get_verticalOverflow()); },
     [](UIText& t, std::int32_t v) { t.set_verticalOverflow(VerticalWrapMode(v)); }},
    {keys::kFontStyle, [](UIText& t) { return std::int32_t(t.get_fontStyle()); },
     [](UIText& t, std::int32_t v) { t.set_fontStyle(FontStyle(v)); }},
};

// The same arrangement for the true-or-false properties. It is a separate type because the
// function pointers carry bool, which is also the type the record's value is read as.
struct BoolRow
{
    const char* key;
    bool (*get)(UIText&);
    void (*set)(UIText&, bool);
};
const BoolRow kBoolRows[] = {
    {keys::kSupportRichText, [](UIText& t) { return t.get_richText(); },
     [](UIText& t, bool v) { t.set_richText(v); }},
    {keys::kResizeTextForBestFit, [](UIText& t) { return t.get_bestFit(); },
     [](UIText& t, bool v) { t.set_bestFit(v); }},
    {keys::kAlignByGeometry, [](UIText& t) { return t.get_alignByGeometry(); },
     [](UIText& t, bool v) { t.set_alignByGeometry(v); }},
    {keys::kMaskable, [](UIText& t) { return t.get_maskable(); },
     [](UIText& t, bool v) { t.set_maskable(v); }},
    {keys::kRaycastTarget, [](UIText& t) { return t.get_raycastTarget(); },
     [](UIText& t, bool v) { t.set_raycastTarget(v); }},
    {keys::kUseGUILayout, [](UIText& t) { return t.get_useGUILayout(); },
     [](UIText& t, bool v) { t.set_useGUILayout(v); }},
    {keys::kEnabled, [](UIText& t) { return t.get_enabled(); }, [](UIText& t, bool v) { t.set_enabled(v); }},
};

// Compares the characters of the key, not the pointers, and returns the first match. Null means
// the key belongs to no integer row; ReadMember relies on that to go on to the other kinds of key.
const IntRow* IntRowOf(const std::string& key)
{
    for (const IntRow& row : kIntRows)
        if (key == row.key)
            return &row;
    return nullptr;
}
const BoolRow* BoolRowOf(const std::string& key)
{
    for (const BoolRow& row : kBoolRows)
        if (key == row.key)
            return &row;
    return nullptr;
}

// Holds no state of its own: everything goes between the component passed in and the reader or
// writer. A key written by WriteDurezObject needs a row or a branch in ReadMember to be restored.
class TextSerializer final : public SaveKit3EngineObjectType<UIText>
{
public:
    TextSerializer() : SaveKit3EngineObjectType<UIText>(std::string(kUINamespace) + ".Text", "RazezAraruz.UI")
    {
    }

    UIText* CreateNew(SaveKit3Reader&) const override
    {
        // Nothing is returned after this call, so the method relies on SaveKit3Raise not coming
        // back.
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      "A stored " + FullName() + " names no component of the scene to be read into.");
    }

    // The value is dereferenced without a test, so the caller must pass a component that is not
    // null.
    void WriteDurezObject(UIText* const& value, SaveKit3Writer& writer) const override
    {
        UIText& text = *value;
        std::string content;
        // A null text skips the conversion and is stored as an empty string, so a read gives back
        // an empty string, not null. The conversion comes before the first property is written, so
        // text that cannot be converted raises before this method has put anything in the record.
        if (text.get_text() != nullptr && !scripting::StringToUtf8(text.get_text(), content))
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A UI text's text is not valid text.");
        writer.WriteProperty(keys::kFont, text.get_font());
        writer.WriteProperty(keys::kText, content);
        // The row is used without a null test, so a key given to writeBool must be in kBoolRows
        // and one given to writeInt in kIntRows.
        const auto writeBool = [&](const char* key) { writer.WriteProperty(key, BoolRowOf(key)->get(text)); };
        const auto writeInt = [&](const char* key) { writer.WriteProperty(key, IntRowOf(key)->get(text)); };
        writeBool(keys::kSupportRichText);
        writeBool(keys::kResizeTextForBestFit);
        writeInt(keys::kResizeTextMinSize);
        writeInt(keys::kResizeTextMaxSize);
        writeInt(keys::kAlignment);
        writeBool(keys::kAlignByGeometry);
        writeInt(keys::kFontSize);
        writeInt(keys::kHorizontalOverflow);
        writeInt(keys::kVerticalOverflow);
        writer.WriteProperty(keys::kLineSpacing, text.get_lineSpacing());
        writeInt(keys::kFontStyle);
        scripting::Object* cullEvent = text.get_onCullStateChanged();
        // The value is written by hand between the start and the end call because its serializer
        // is known only at run time. Both branches write exactly one value, so the key is never
        // left without one.
        writer.StartWriteProperty(keys::kOnCullStateChanged);
        if (const SaveKit3Type* eventType = CullEventType(); eventType != nullptr && cullEvent != nullptr)
            writer.WriteTyped(*eventType, &cullEvent);
        else
            writer.WriteNull();
        writer.EndWriteProperty();
        writeBool(keys::kMaskable);
        writer.WriteProperty(keys::kColor, text.get_color());
        writeBool(keys::kRaycastTarget);
        Material* material = text.m_Material;
        // A material that is not alive is stored as id 0, and GetInstanceID is not called on it.
        writer.WritePropertyByRef(keys::kMaterial, Object::IsAlive(material) ? material->GetInstanceID() : 0);
        writeBool(keys::kUseGUILayout);
        writeBool(keys::kEnabled);
        writer.WriteProperty(keys::kHideFlags, static_cast<std::int32_t>(text.get_hideFlags()));
    }

    // Handles one key per call. True means the value was read and applied; false means the key was
    // not taken and the reader was not advanced here. The target must already be set, as CreateNew
    // never supplies one.
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, UIText*& target) const override
    {
        UIText& text = *target;
        if (const IntRow* row = IntRowOf(key))
        {
            // The value is read in full before Apply is entered, so only the setter runs inside
            // the engine call. The other branches keep the same order.
            const std::int32_t value = ReadValue<std::int32_t>(reader);
            Apply("a UI text's setting", [&] { row->set(text, value); });
        }
        else if (const BoolRow* flag = BoolRowOf(key))
        {
            const bool value = ReadValue<bool>(reader);
            Apply("a UI text's setting", [&] { flag->set(text, value); });
        }
        else if (key == keys::kFont)
        {
            Font* font = ReadValue<Font*>(reader);
            Apply("a UI text's font", [&] { text.set_font(font); });
        }
        else if (key == keys::kText)
        {
            const std::string content = ReadValue<std::string>(reader);
            scripting::String* managed = scripting::StringNew(content.c_str());
            Apply("a UI text's text", [&] { text.set_text(managed); });
        }
        else if (key == keys::kLineSpacing)
        {
            const float spacing = ReadValue<float>(reader);
            Apply("a UI text's line spacing", [&] { text.set_lineSpacing(spacing); });
        }
        else if (key == keys::kOnCullStateChanged)
        {
            const SaveKit3Type* eventType = CullEventType();
            // Leaves before the reader is touched, the same answer as for an unknown key.
            if (eventType == nullptr)
                return false;
            scripting::Object* cullEvent = text.get_onCullStateChanged();
            // The component's present event is passed by address, so the serializer can fill that
            // object or put another in its place. Whichever the pointer then holds is set on the
            // component.
            eventType->ReadAny(reader, &cullEvent);
            auto* typed = static_cast<UI::CullStateChangedEvent*>(cullEvent);
            Apply("a UI text's cull-state event", [&] { text.set_onCullStateChanged(typed); });
        }
        else if (key == keys::kColor)
        {
            const Color color = ReadValue<Color>(reader);
            Apply("a UI text's colour", [&] { text.set_color(color); });
        }
        else if (key == keys::kMaterial)
        {
            Material* material = ReadValue<Material*>(reader);
            Apply("a UI text's material", [&] { text.set_material(material); });
        }
        else if (key == keys::kHideFlags)
        {
            const std::int32_t flags = ReadValue<std::int32_t>(reader);
            Apply("a UI text's hide flags", [&] { text.set_hideFlags(static_cast<HideFlags>(flags)); });
        }
        else
            return false;
        return true;
    }

private:
    template <typename Call>
    static void Apply(const char* what, Call&& call)
    {
        SaveKit3EngineCall("apply", what, std::forward<Call>(call));
    }
};
} // namespace

// TextSerializer is local to this source file, so other code obtains it through this factory. Each
// call makes a new serializer, owned by the caller.
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<UIText*>::Make()
{
    return std::make_unique<TextSerializer>();
}
