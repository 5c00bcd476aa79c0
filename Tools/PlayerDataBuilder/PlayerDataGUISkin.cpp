// The built-in GUI skin of the default resources: its drawn backgrounds, its script asset and the
// skin behaviour with its four styles.
#include "Tools/PlayerDataBuilder/PlayerDataGUISkin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/PlayerDataBuilder/PlayerDataScripts.h"

namespace
{
struct Rgba
{
    float r, g, b, a;
};

// How one background is drawn: the outline, the flat centre and, for the "on" toggles, the mark.
struct BackgroundLook
{
    Rgba edge;
    Rgba fill;
    bool marked = false;
    Rgba mark{0.0f, 0.0f, 0.0f, 0.0f};
};

constexpr Rgba kOutline{0.08f, 0.08f, 0.09f, 1.0f};
constexpr Rgba kSoftOutline{0.08f, 0.08f, 0.09f, 0.85f};

constexpr Rgba Grey(float value, float alpha = 1.0f)
{
    return Rgba{value, value, value * 1.06f, alpha};
}

// In the order of kPlayerDataGUISkinBackgrounds.
constexpr BackgroundLook kLooks[] = {
    {kSoftOutline, Grey(0.20f, 0.80f)},                             // box
    {kOutline, Grey(0.16f)},                                        // button active
    {kOutline, Grey(0.44f)},                                        // button hover
    {kOutline, Rgba{0.30f, 0.48f, 0.70f, 1.0f}},                    // button on hover
    {kOutline, Rgba{0.24f, 0.40f, 0.60f, 1.0f}},                    // button on
    {kOutline, Grey(0.33f)},                                        // button
    {kOutline, Grey(0.46f)},                                        // horizontal scrollbar thumb
    {kSoftOutline, Grey(0.14f, 0.90f)},                             // horizontal scrollbar
    {kSoftOutline, Grey(0.14f, 0.90f)},                             // horizontalslider
    {kOutline, Grey(0.62f)},                                        // slider thumb active
    {kOutline, Grey(0.50f)},                                        // slider thumb
    {kOutline, Grey(0.56f)},                                        // slider thumb hover
    {kOutline, Grey(0.16f)},                                        // toggle active
    {kOutline, Grey(0.40f)},                                        // toggle hover
    {kOutline, Grey(0.40f), true, Rgba{0.46f, 0.72f, 1.00f, 1.0f}}, // toggle on hover
    {kOutline, Grey(0.30f), true, Rgba{0.36f, 0.62f, 0.95f, 1.0f}}, // toggle on
    {kOutline, Grey(0.16f), true, Rgba{0.30f, 0.52f, 0.82f, 1.0f}}, // toggle on active
    {kOutline, Grey(0.30f)},                                        // toggle
    {kOutline, Grey(0.46f)},                                        // vertical scrollbar thumb
    {kSoftOutline, Grey(0.14f, 0.90f)},                             // vertical scrollbar
    {kSoftOutline, Grey(0.14f, 0.90f)},                             // verticalslider
    {kSoftOutline, Grey(0.24f, 0.95f)},                             // window on
    {kSoftOutline, Grey(0.18f, 0.95f)},                             // window
};
static_assert(std::size(kLooks) == kPlayerDataGUISkinBackgroundCount, "one look a background");

uint8_t Byte(float value)
{
    return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

Rgba Mix(const Rgba& a, const Rgba& b, float t)
{
    return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// ---- The styles ----

constexpr int64_t kBox = 11001, kButtonActive = 11002, kButtonHover = 11003, kButtonOnHover = 11004,
                  kButtonOn = 11005, kButton = 11006, kToggleActive = 11013, kToggleHover = 11014,
                  kToggleOnHover = 11015, kToggleOn = 11016, kToggleOnActive = 11017, kToggle = 11018;

// Text anchors of the style's alignment.
constexpr int32_t kUpperLeft = 0, kUpperCenter = 1, kMiddleLeft = 3, kMiddleCenter = 4;

StoredRectOffset Offset(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    StoredRectOffset offset;
    offset.m_Left = left;
    offset.m_Right = right;
    offset.m_Top = top;
    offset.m_Bottom = bottom;
    return offset;
}

PPtr<GUIStyleTextureTarget> Background(int64_t pathID)
{
    return PPtr<GUIStyleTextureTarget>::FromInstanceID(
        GetPersistentManager().GetInstanceIDFromPathAndPathID(kDefaultResourcesPath, pathID));
}

// The eight states' backgrounds (0: none) in the order of kGUIStyleStateNames, their text colours
// (the hover and focused states with the brighter one), the alignment and the padding.
GUIStyleValues Style(const char* name, const std::array<int64_t, kGUIStyleStateCount>& backgrounds,
                     float text, float hoverText, int32_t alignment, const StoredRectOffset& padding)
{
    GUIStyleValues style;
    style.m_Name = name;
    for (size_t i = 0; i < kGUIStyleStateCount; ++i)
    {
        if (backgrounds[i] != 0)
            style.m_States[i].m_Background = Background(backgrounds[i]);
        const bool lit = i == 1 || i == 3 || i == 5 || i == 7;
        const float value = lit ? hoverText : text;
        style.m_States[i].m_TextColor = StoredColorRGBAf{value, value, value, 1.0f};
    }
    const bool framed = backgrounds[0] != 0;
    const int32_t border = framed ? kPlayerDataGUISkinBorder : 0;
    style.m_Border = Offset(border, border, border, border);
    style.m_Margin = Offset(4, 4, 4, 4);
    style.m_Padding = padding;
    style.m_Alignment = alignment;
    return style;
}

GUIStyleValues BoxStyle()
{
    return Style("box", {kBox, 0, 0, 0, kBox, 0, 0, 0}, 0.80f, 0.80f, kUpperCenter, Offset(4, 4, 4, 4));
}
GUIStyleValues LabelStyle()
{
    GUIStyleValues style = Style("label", {}, 0.90f, 0.90f, kUpperLeft, Offset(2, 2, 3, 3));
    style.m_WordWrap = true;
    return style;
}
GUIStyleValues ButtonStyle()
{
    return Style("button",
                 {kButton, kButtonHover, kButtonActive, kButtonHover, kButtonOn, kButtonOnHover,
                  kButtonActive, kButtonOnHover},
                 0.90f, 1.0f, kMiddleCenter, Offset(6, 6, 3, 3));
}
GUIStyleValues ToggleStyle()
{
    return Style("toggle",
                 {kToggle, kToggleHover, kToggleActive, kToggleHover, kToggleOn, kToggleOnHover,
                  kToggleOnActive, kToggleOnHover},
                 0.90f, 1.0f, kMiddleLeft, Offset(8, 6, 3, 3));
}

bool MakeBackgrounds(const MakeFileObject& make, std::string& error)
{
    constexpr int kSide = kPlayerDataGUISkinBackgroundSide;
    for (size_t i = 0; i < kPlayerDataGUISkinBackgroundCount; ++i)
    {
        const PlayerDataGUISkinBackground& row = kPlayerDataGUISkinBackgrounds[i];
        auto* texture = static_cast<Texture2D*>(make(Texture2D::GetClassRuntimeType(), row.pathID));
        if (texture == nullptr || !texture->InitTexture(kSide, kSide, kTexFormatRGBA32, 0, 1, -1))
        {
            error = std::string(row.resourceName) + ": the skin's background could not be made";
            return false;
        }
        const GUISkinBackgroundPixels pixels = MakeGUISkinBackgroundPixels(i);
        auto& image = texture->GetSharedData()->imageData;
        if (image.size() < pixels.size())
        {
            error = std::string(row.resourceName) + ": the skin's background has no room for its pixels";
            return false;
        }
        std::memcpy(image.data(), pixels.data(), pixels.size());
        texture->SetName(GUISkinBackgroundObjectName(row.resourceName).c_str());
        GLTextureSettings& settings = texture->GetSettings();
        settings.m_FilterMode = 1;                                  // bilinear
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 1; // clamp
    }
    return true;
}

ScriptingClassPtr SkinClass()
{
    return FindManagedClassSilent(RazezAraruz::kIMGUIModuleFileName, "RazezAraruz", "GUISkin");
}
} // namespace

GUISkinBackgroundPixels MakeGUISkinBackgroundPixels(size_t index)
{
    GUISkinBackgroundPixels pixels{};
    if (index >= kPlayerDataGUISkinBackgroundCount)
        return pixels;
    const BackgroundLook& look = kLooks[index];
    // The bevel runs from a lighter rim next to the outline into the fill.
    const Rgba rim = Mix(look.fill, Rgba{1.0f, 1.0f, 1.0f, look.fill.a}, 0.18f);
    constexpr int kSide = kPlayerDataGUISkinBackgroundSide;
    for (int y = 0; y < kSide; ++y)
    {
        for (int x = 0; x < kSide; ++x)
        {
            // Texels from the nearest edge: 0 the outline, 1 to 3 the bevel, from 4 the centre (the
            // mark's colour where there is one, so a stretched centre keeps sharp edges).
            const int depth = std::min(std::min(x, y), std::min(kSide - 1 - x, kSide - 1 - y));
            Rgba colour = look.fill;
            if (depth == 0)
                colour = look.edge;
            else if (depth < kPlayerDataGUISkinBorder)
                colour = Mix(rim, look.fill, float(depth - 1) / float(kPlayerDataGUISkinBorder - 1));
            else if (look.marked)
                colour = look.mark;
            uint8_t* pixel = pixels.data() + (size_t(y) * kSide + size_t(x)) * 4;
            pixel[0] = Byte(colour.r);
            pixel[1] = Byte(colour.g);
            pixel[2] = Byte(colour.b);
            pixel[3] = Byte(colour.a);
        }
    }
    return pixels;
}

std::string GUISkinBackgroundObjectName(const char* resourceName)
{
    std::string name = resourceName != nullptr ? resourceName : "";
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string GUISkinUnavailableReason()
{
    if (!IsScriptingRuntimeStarted())
        return "the managed runtime does not run";
    const ScriptingManager* manager = GetScriptingManager();
    if (manager == nullptr || manager->m_AssemblyImages.empty())
        return "the data has no scripts, so the scripting manager has loaded no assemblies";
    if (SkinClass() == nullptr)
        return std::string("the scripting manager does not list ") + RazezAraruz::kIMGUIModuleFileName;
    if (GetGUIStyleScriptingClass() == nullptr)
        return "the GUI module has not given its style class to the serializer";
    return std::string();
}

bool MakeBuiltinGUISkin(const MakeFileObject& make, Object* font, std::string& error)
{
    const char* const where = "GameSkin/GameSkin.guiskin";
    if (const std::string reason = GUISkinUnavailableReason(); !reason.empty())
    {
        error = std::string(where) + ": " + reason;
        return false;
    }
    if (!MakeBackgrounds(make, error))
        return false;
    auto* script =
        static_cast<MonoScript*>(make(MonoScript::GetClassRuntimeType(), kPlayerDataGUISkinScriptPathID));
    auto* skin =
        static_cast<MonoBehaviour*>(make(MonoBehaviour::GetClassRuntimeType(), kPlayerDataGUISkinPathID));
    if (script == nullptr || skin == nullptr)
    {
        error = std::string(where) + ": the skin or its script could not be made";
        return false;
    }
    InitScriptAsset(*script, SkinClass());
    skin->SetName(kPlayerDataGUISkinName);
    PPtr<MonoScript> reference;
    reference.SetInstanceID(script->GetInstanceID());
    skin->SetScript(reference, nullptr);
    auto* managed = static_cast<RazezAraruz::GUISkin*>(skin->GetInstance());
    if (managed == nullptr || MonoScriptGetClass(*script) == nullptr)
    {
        error = std::string(where) + ": the skin could not be instantiated";
        return false;
    }
    ScriptingClassPtr styleClass = GetGUIStyleScriptingClass();
    const auto store = [styleClass](const GUIStyleValues& values, RazezAraruz::GUIStyle*& field)
    {
        ScriptingObjectPtr slot = nullptr;
        GUIStyleNativeToWrapper(styleClass, values, &slot);
        field = static_cast<RazezAraruz::GUIStyle*>(slot);
        return slot != nullptr;
    };
    if (!store(BoxStyle(), managed->m_box) || !store(LabelStyle(), managed->m_label) ||
        !store(ButtonStyle(), managed->m_button) || !store(ToggleStyle(), managed->m_toggle))
    {
        error = std::string(where) + ": the skin's styles could not be made";
        return false;
    }
    if (font != nullptr)
        managed->m_Font = static_cast<RazezAraruz::Font*>(ManagedObjectForNative(font));
    return true;
}
