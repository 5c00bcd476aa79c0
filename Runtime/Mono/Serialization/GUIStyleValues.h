#pragma once
// The converter row of the immediate-mode GUI module's style class. The module (a subsystem above this
// area) gives its managed style class with SetGUIStyleScriptingClass when it starts, before the domain's
// converter tables are made; every table made while the class is set holds the row, and without a module
// the tables have none (a style field of a script is then not serialized). A style wrapper owns a
// GUIStyleValues through the pointer at its first field, made by its parameterless constructor; the
// module's own style record begins with these values.
//
// GUIStyleValues is the style's stored record, in stream order: the name, eight states (background
// texture and text colour), four offsets, the font and the layout values, with one Transfer routine for
// every transfer kind (the checked read goes member by member, SafeReadConverters.cpp). A style named "x"
// streams 352 bytes.
//
// After a style field is read, and after each element of a style array, the style's managed method
// "InternalOnAfterDeserialize" (its class or a base class, no arguments) runs; its exception is logged.
//
// Threads: as the executors that use it (a thread attached to the managed runtime).

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/Serialization/ManagedValueForms.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The classes a style's references name. Their engine classes live in subsystems above this one, so the
// references accept any engine object.
struct GUIStyleTextureTarget
{
    static constexpr char kClassName[] = "Texture2D";
    static const RuntimeTypeRecord* GetClassRuntimeType() { return Object::GetClassRuntimeType(); }
};
struct GUIStyleFontTarget
{
    static constexpr char kClassName[] = "Font";
    static const RuntimeTypeRecord* GetClassRuntimeType() { return Object::GetClassRuntimeType(); }
};

// The stored "m_TextColor" and "m_ContentOffset" nodes carry this flag.
inline constexpr uint32_t kGUIStyleInlineMembers = kMetaFlagInlineMembers;

struct GUIStyleStateValues
{
    PPtr<GUIStyleTextureTarget> m_Background;
    StoredColorRGBAf m_TextColor{0.0f, 0.0f, 0.0f, 1.0f};

    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Background, "m_Background");
        transfer.Transfer(m_TextColor, "m_TextColor", kGUIStyleInlineMembers);
    }
};

inline constexpr size_t kGUIStyleStateCount = 8;
inline constexpr const char* kGUIStyleStateNames[kGUIStyleStateCount] = {
    "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};

struct GUIStyleValues
{
    core::string m_Name;
    GUIStyleStateValues m_States[kGUIStyleStateCount]; // named by kGUIStyleStateNames
    StoredRectOffset m_Border;
    StoredRectOffset m_Margin;
    StoredRectOffset m_Padding;
    StoredRectOffset m_Overflow;
    PPtr<GUIStyleFontTarget> m_Font;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset;
    // Where the running GUI clips the style's content: copied with the style, never stored.
    Vector2f m_ClipOffset{0.0f, 0.0f};
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The least bytes a stored style takes (an empty name).
inline constexpr size_t kStoredMinGUIStyleSize = 348;

template <class TransferFunction>
void GUIStyleValues::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    for (size_t i = 0; i < kGUIStyleStateCount; ++i)
        transfer.Transfer(m_States[i], kGUIStyleStateNames[i]);
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_Margin, "m_Margin");
    transfer.Transfer(m_Padding, "m_Padding");
    transfer.Transfer(m_Overflow, "m_Overflow");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_WordWrap, "m_WordWrap");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_TextClipping, "m_TextClipping");
    transfer.Transfer(m_ImagePosition, "m_ImagePosition");
    transfer.Transfer(m_ContentOffset, "m_ContentOffset", kGUIStyleInlineMembers);
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    transfer.Transfer(m_StretchWidth, "m_StretchWidth");
    transfer.Transfer(m_StretchHeight, "m_StretchHeight");
    transfer.Align();
}

// Copies the value into the wrapper in *slot, a new constructed instance of klass being stored there
// when it holds none (as the other wrapped classes do).
void GUIStyleNativeToWrapper(ScriptingClassPtr klass, const GUIStyleValues& native, ScriptingObjectPtr* slot);
// The wrapper's value; a null wrapper gives a newly constructed instance's value.
void GUIStyleWrapperToNative(ScriptingObjectPtr wrapper, ScriptingClassPtr klass, GUIStyleValues& native);
// One element per slot of the array, each non-null slot's value copied in, null slots keeping defaults.
void GUIStyleManagedArrayToList(dynamic_array<GUIStyleValues>& out, ScriptingArrayPtr array, size_t length);
// The list into the array's wrappers, as the other wrapped classes' list-to-array copies do.
void GUIStyleListToManagedArray(ScriptingClassPtr elementClass, const dynamic_array<GUIStyleValues>& list,
                                ScriptingArrayPtr array);
// Runs the style's "InternalOnAfterDeserialize"; nothing for a null style or a class without it.
void InvokeStyleAfterDeserialize(ScriptingObjectPtr style);
// InvokeStyleAfterDeserialize on each element of the array, in index order.
void InvokeStyleAfterDeserializeOnArray(ScriptingArrayPtr array, size_t length);
