// The built-in GUI skin of the default resources: its drawn backgrounds and step buttons, its script
// asset and the skin behaviour with its twenty styles and settings.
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
// Channels run from 0 to 1 and stay floats until Byte converts them. The member order matters,
// because colours are written as plain brace lists.
struct Rgba
{
    float r, g, b, a;
};

// How one background is drawn: the outline, the flat centre and, for the "on" toggles, the mark.
struct BackgroundLook
{
    Rgba edge;
    Rgba fill;
    // Looks that list only an edge and a fill keep false here, so their centre takes the fill and
    // the mark colour below is never read.
    bool marked = false;
    Rgba mark{0.0f, 0.0f, 0.0f, 0.0f};
};

constexpr Rgba kOutline{0.08f, 0.08f, 0.09f, 1.0f};
// Serves the box, the scroll bar tracks, the slider grooves and the windows, whose fills are
// translucent as well.
constexpr Rgba kSoftOutline{0.08f, 0.08f, 0.09f, 0.85f};

// Blue is raised by 6 percent for a slightly cool grey: Grey(0.50f) gives 0.50, 0.50, 0.53. The
// result is not limited here, so a value above about 0.94 pushes blue past 1, which Byte cuts
// back.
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
    {kOutline, Grey(0.10f, 0.95f)},                                 // textfield
    {Rgba{0.10f, 0.18f, 0.34f, 1.0f}, Grey(0.08f, 0.95f)},          // textfield on
    {kOutline, Grey(0.14f, 0.95f)},                                 // textfield hover
};
// Checks the count only. Look i is drawn for background row i, so two swapped looks would still
// compile and each would be drawn under the other's name and path ID.
static_assert(std::size(kLooks) == kPlayerDataGUISkinBackgroundCount, "one look a background");

// Clamps before scaling, so an overshooting channel saturates instead of wrapping round in the
// 8-bit cast. It then rounds to the nearest step: 0.33 * 255 = 84.15 gives 84, and 1.06 gives 255.
uint8_t Byte(float value)
{
    return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Blends all four channels, alpha included: t = 0 gives a and t = 1 gives b. t is not limited, so
// callers keep it between 0 and 1.
Rgba Mix(const Rgba& a, const Rgba& b, float t)
{
    return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The step buttons: a button's outline and bevel with a light arrow in the centre.
constexpr BackgroundLook kArrowLook{kOutline, Grey(0.33f)};
constexpr Rgba kArrowColour{0.85f, 0.85f, 0.88f, 1.0f};

// Whether texel (x, y) (rows bottom first) lies in the arrow: a triangle inside the 4-texel border
// whose tip points the arrow's way.
bool InArrow(GUISkinArrow arrow, int x, int y)
{
    // Sixteen texels have their middle between 7 and 8, hence 7.5 below. The base sits at 5 for up
    // and right; for down and left the coordinate is mirrored first, so their base is at 10 and
    // the tip at 5.
    constexpr int kSide = kPlayerDataGUISkinBackgroundSide;
    // Along: texels from the base towards the tip (0 to 5); across: the distance from the middle.
    int along = 0;
    float across = 0.0f;
    switch (arrow)
    {
        // Rows run bottom first, so a growing y moves towards the top of the image and up needs no
        // mirroring.
        case GUISkinArrow::kUp:
            along = y - 5, across = std::fabs(float(x) - 7.5f);
            break;
        case GUISkinArrow::kDown:
            along = (kSide - 1 - y) - 5, across = std::fabs(float(x) - 7.5f);
            break;
        case GUISkinArrow::kRight:
            along = x - 5, across = std::fabs(float(y) - 7.5f);
            break;
        case GUISkinArrow::kLeft:
            along = (kSide - 1 - x) - 5, across = std::fabs(float(y) - 7.5f);
            break;
    }
    // The half width shrinks by 0.6 a texel. At the base the limit is 3.5, which takes x 4 to 11,
    // eight texels; one step on it is 2.9, six texels; at the fourth step it is 1.1, leaving only
    // x 7 and 8. The base therefore just touches the inner side of the 4-texel frame without
    // covering it.
    return along >= 0 && along <= 5 && across <= 3.5f - float(along) * 0.6f;
}

// ---- The styles ----

constexpr int64_t kBox = 11001, kButtonActive = 11002, kButtonHover = 11003, kButtonOnHover = 11004,
                  kButtonOn = 11005, kButton = 11006, kHorizontalThumb = 11007, kHorizontalTrack = 11008,
                  kHorizontalGroove = 11009, kSliderThumbActive = 11010, kSliderThumb = 11011,
                  kSliderThumbHover = 11012, kToggleActive = 11013, kToggleHover = 11014,
                  kToggleOnHover = 11015, kToggleOn = 11016, kToggleOnActive = 11017, kToggle = 11018,
                  kVerticalThumb = 11019, kVerticalTrack = 11020, kVerticalGroove = 11021, kWindowOn = 11022,
                  kWindow = 11023, kTextField = 11024, kTextFieldOn = 11025, kTextFieldHover = 11026;

// Text anchors of the style's alignment.
constexpr int32_t kUpperLeft = 0, kUpperCenter = 1, kMiddleLeft = 3, kMiddleCenter = 4;
// The text clipping of fields: text past the edge is cut.
constexpr int32_t kClipText = 1;

// The arguments go left, right, top, bottom, not clockwise: the window's Offset(8, 8, 20, 8) has
// 20 at the top.
StoredRectOffset Offset(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    StoredRectOffset offset;
    offset.m_Left = left;
    offset.m_Right = right;
    offset.m_Top = top;
    offset.m_Bottom = bottom;
    return offset;
}

// Builds the reference from the default resources' path and the path ID, not from a texture
// pointer. MakeBackgrounds passes the same path IDs to `make`, so the reference reaches those
// textures only if `make` puts its objects in that same file.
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
        // A zero leaves the state's background as the style was constructed, so no reference is
        // built for path ID 0.
        if (backgrounds[i] != 0)
            style.m_States[i].m_Background = Background(backgrounds[i]);
        // The first four states are normal, hover, active and focused, and the last four are their
        // "on" counterparts, so the odd indices are hover and focused.
        const bool lit = i == 1 || i == 3 || i == 5 || i == 7;
        const float value = lit ? hoverText : text;
        style.m_States[i].m_TextColor = StoredColorRGBAf{value, value, value, 1.0f};
    }
    // Only the normal state decides the border. A style without a normal background, such as the
    // label or the scroll view, gets a border of 0; the others get 4, the width of the drawn
    // outline and bevel together.
    const bool framed = backgrounds[0] != 0;
    const int32_t border = framed ? kPlayerDataGUISkinBorder : 0;
    style.m_Border = Offset(border, border, border, border);
    // A default that several of the builders below replace with zero, so call Style first and
    // adjust its result afterwards.
    style.m_Margin = Offset(4, 4, 4, 4);
    style.m_Padding = padding;
    style.m_Alignment = alignment;
    return style;
}

GUIStyleValues BoxStyle()
{
    // Only the normal and "on" normal states carry the image; hover, active and focused stay
    // empty.
    return Style("box", {kBox, 0, 0, 0, kBox, 0, 0, 0}, 0.80f, 0.80f, kUpperCenter, Offset(4, 4, 4, 4));
}
GUIStyleValues LabelStyle()
{
    // The empty braces make eight zeros: no state has a background, and the border becomes 0.
    GUIStyleValues style = Style("label", {}, 0.90f, 0.90f, kUpperLeft, Offset(2, 2, 3, 3));
    style.m_WordWrap = true;
    return style;
}
GUIStyleValues ButtonStyle()
{
    // Focused shares the hover image. No separate image exists for a pressed "on" button, so both
    // active states use the same one, whereas the toggle below has its own for that case.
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

// The fields and text areas: a dark bordered field, its outline lit while focused.
GUIStyleValues TextFieldStyle(const char* name, bool wrapped)
{
    // Hover has its own image only while the field is not "on"; active, focused and all four "on"
    // states share the one with the blue outline. A wrapped area starts its text at the top, a
    // single line is centred vertically.
    GUIStyleValues style = Style(name,
                                 {kTextField, kTextFieldHover, kTextFieldOn, kTextFieldOn, kTextFieldOn,
                                  kTextFieldOn, kTextFieldOn, kTextFieldOn},
                                 0.92f, 1.0f, wrapped ? kUpperLeft : kMiddleLeft, Offset(4, 4, 3, 3));
    style.m_WordWrap = wrapped;
    style.m_TextClipping = kClipText;
    return style;
}
GUIStyleValues WindowStyle()
{
    // The larger top padding keeps the window's contents below its title.
    GUIStyleValues style = Style("window", {kWindow, 0, 0, 0, kWindowOn, 0, 0, 0}, 0.90f, 0.90f, kUpperCenter,
                                 Offset(8, 8, 20, 8));
    style.m_Margin = Offset(0, 0, 0, 0);
    // Takes back 16 of the 20 pixels of top padding for the style's own text, which leaves the
    // title 4 pixels from the top. Change this value and the padding together.
    style.m_ContentOffset = Vector2f(0.0f, -16.0f);
    return style;
}
// A slider's groove (horizontal stretches in width, vertical in height) and its thumb.
GUIStyleValues GrooveStyle(const char* name, int64_t background, bool vertical)
{
    // The 3 pixels of padding lie along the direction the thumb travels: left and right when
    // horizontal, top and bottom when vertical.
    GUIStyleValues style = Style(name, {background, 0, 0, 0, 0, 0, 0, 0}, 0.0f, 0.0f, kUpperLeft,
                                 vertical ? Offset(0, 0, 3, 3) : Offset(3, 3, 0, 0));
    // Replaces the 4 that Style sets. The groove is fixed at 12 pixels across, so borders of 3
    // leave 6 for the centre instead of 4.
    style.m_Border = Offset(3, 3, 3, 3);
    (vertical ? style.m_FixedWidth : style.m_FixedHeight) = 12.0f;
    // Only the long side stretches; the other is held by the fixed size just set.
    style.m_StretchWidth = !vertical;
    style.m_StretchHeight = vertical;
    return style;
}
GUIStyleValues SliderThumbStyle(const char* name, bool vertical)
{
    // One set of images serves both directions, and the "on" states have none.
    GUIStyleValues style =
        Style(name, {kSliderThumb, kSliderThumbHover, kSliderThumbActive, kSliderThumbHover, 0, 0, 0, 0},
              0.0f, 0.0f, kUpperLeft, Offset(0, 0, 0, 0));
    style.m_Border = Offset(3, 3, 3, 3);
    style.m_Margin = Offset(0, 0, 0, 0);
    // The 12 runs across the slider and matches the groove's fixed size, the 10 runs along it.
    // With borders of 3, the short side keeps 10 - 6 = 4 pixels of centre.
    style.m_FixedWidth = vertical ? 12.0f : 10.0f;
    style.m_FixedHeight = vertical ? 10.0f : 12.0f;
    return style;
}
// A scroll bar's track and thumb, 15 pixels across; its step buttons 15 x 15.
GUIStyleValues ScrollbarPartStyle(const char* name, int64_t background, bool vertical)
{
    // Serves tracks and thumbs alike, with one image for the normal state. The border of 4 from
    // Style stays, so 15 - 8 = 7 pixels remain for the centre across the bar.
    GUIStyleValues style =
        Style(name, {background, 0, 0, 0, 0, 0, 0, 0}, 0.0f, 0.0f, kUpperLeft, Offset(0, 0, 0, 0));
    style.m_Margin = Offset(0, 0, 0, 0);
    (vertical ? style.m_FixedWidth : style.m_FixedHeight) = kPlayerDataGUISkinScrollbarSize;
    style.m_StretchWidth = !vertical;
    style.m_StretchHeight = vertical;
    return style;
}
GUIStyleValues StepButtonStyle(const char* name, size_t arrowIndex)
{
    // The index is a row of the arrow button table (0 up, 1 down, 2 left, 3 right) and is not
    // range checked. Reordering that table means changing the numbers passed in BuiltinStyles.
    const int64_t background = kPlayerDataGUISkinArrowButtons[arrowIndex].pathID;
    GUIStyleValues style =
        Style(name, {background, 0, 0, 0, 0, 0, 0, 0}, 0.0f, 0.0f, kUpperLeft, Offset(0, 0, 0, 0));
    style.m_Margin = Offset(0, 0, 0, 0);
    style.m_FixedWidth = style.m_FixedHeight = kPlayerDataGUISkinScrollbarSize;
    style.m_StretchWidth = false;
    return style;
}
GUIStyleValues ScrollViewStyle()
{
    GUIStyleValues style = Style("scrollview", {}, 0.90f, 0.90f, kUpperLeft, Offset(0, 0, 0, 0));
    style.m_Margin = Offset(0, 0, 0, 0);
    style.m_StretchHeight = true;
    return style;
}

// The twenty built-in styles in the skin's field order.
std::array<GUIStyleValues, RazezAraruz::kGUISkinBuiltinStyleCount> BuiltinStyles()
{
    // The position in this list is the slot that MakeBuiltinGUISkin passes to the skin's
    // BuiltinStyle, so reordering entries would store styles in the wrong fields even though their
    // names stay right.
    return {BoxStyle(),
            ButtonStyle(),
            ToggleStyle(),
            LabelStyle(),
            TextFieldStyle("textfield", false),
            TextFieldStyle("textarea", true),
            WindowStyle(),
            GrooveStyle("horizontalslider", kHorizontalGroove, false),
            SliderThumbStyle("horizontalsliderthumb", false),
            GrooveStyle("verticalslider", kVerticalGroove, true),
            SliderThumbStyle("verticalsliderthumb", true),
            ScrollbarPartStyle("horizontalscrollbar", kHorizontalTrack, false),
            ScrollbarPartStyle("horizontalscrollbarthumb", kHorizontalThumb, false),
            StepButtonStyle("horizontalscrollbarleftbutton", 2),
            StepButtonStyle("horizontalscrollbarrightbutton", 3),
            ScrollbarPartStyle("verticalscrollbar", kVerticalTrack, true),
            ScrollbarPartStyle("verticalscrollbarthumb", kVerticalThumb, true),
            StepButtonStyle("verticalscrollbarupbutton", 0),
            StepButtonStyle("verticalscrollbardownbutton", 1),
            ScrollViewStyle()};
}

// A 16 x 16 RGBA texture at the path ID with the pixels, bilinear and clamped.
bool MakeSkinTexture(const MakeFileObject& make, int64_t pathID, const std::string& name,
                     const GUISkinBackgroundPixels& pixels, std::string& error)
{
    constexpr int kSide = kPlayerDataGUISkinBackgroundSide;
    // The cast is unchecked and relies on `make` returning an object of the type asked for. The
    // null test comes first, so InitTexture is never called on a missing texture.
    auto* texture = static_cast<Texture2D*>(make(Texture2D::GetClassRuntimeType(), pathID));
    if (texture == nullptr || !texture->InitTexture(kSide, kSide, kTexFormatRGBA32, 0, 1, -1))
    {
        error = name + ": the skin's background could not be made";
        return false;
    }
    auto& image = texture->GetSharedData()->imageData;
    // The image may be larger than the pixels but not smaller. The copy below writes 16 * 16 * 4 =
    // 1024 bytes, and a shorter buffer would be overrun.
    if (image.size() < pixels.size())
    {
        error = name + ": the skin's background has no room for its pixels";
        return false;
    }
    std::memcpy(image.data(), pixels.data(), pixels.size());
    texture->SetName(name.c_str());
    GLTextureSettings& settings = texture->GetSettings();
    settings.m_FilterMode = 1;                                  // bilinear
    // Clamping keeps bilinear filtering at an edge from blending in texels of the opposite side.
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 1; // clamp
    return true;
}

bool MakeBackgrounds(const MakeFileObject& make, std::string& error)
{
    // The index ties three things together: the row's path ID, its object name and the look drawn
    // for it. The loop stops at the first failure with the error MakeSkinTexture set, and textures
    // already made are not removed.
    for (size_t i = 0; i < kPlayerDataGUISkinBackgroundCount; ++i)
    {
        const PlayerDataGUISkinBackground& row = kPlayerDataGUISkinBackgrounds[i];
        if (!MakeSkinTexture(make, row.pathID, GUISkinBackgroundObjectName(row.resourceName),
                             MakeGUISkinBackgroundPixels(i), error))
            return false;
    }
    for (const PlayerDataGUISkinArrowButton& row : kPlayerDataGUISkinArrowButtons)
        if (!MakeSkinTexture(make, row.pathID, row.objectName, MakeGUISkinArrowPixels(row.arrow), error))
            return false;
    return true;
}

// Gives null when the class is not found, which GUISkinUnavailableReason turns into its message.
// MakeBuiltinGUISkin looks it up again for the script asset, after that check has passed.
ScriptingClassPtr SkinClass()
{
    return FindManagedClassSilent(RazezAraruz::kIMGUIModuleFileName, "RazezAraruz", "GUISkin");
}
} // namespace

namespace
{
// The outline, the bevel and the centre of the look; with an arrow, the arrow's texels lit.
GUISkinBackgroundPixels DrawBackground(const BackgroundLook& look, const GUISkinArrow* arrow)
{
    // Eighteen percent of the way to white. White is given the fill's own alpha, so the rim is
    // lighter but just as translucent as the centre. For a grey of 0.33 the rim is 0.33 + 0.67 *
    // 0.18, about 0.45.
    GUISkinBackgroundPixels pixels{};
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
            // The bevel's fraction is (depth - 1) / 3: depth 1 is the pure rim, 2 is a third and 3
            // two thirds of the way to the fill, which is reached only at depth 4. With the rim at
            // 0.45 and the fill at 0.33, that gives about 0.45, 0.41, 0.37 and then 0.33.
            if (depth == 0)
                colour = look.edge;
            else if (depth < kPlayerDataGUISkinBorder)
                colour = Mix(rim, look.fill, float(depth - 1) / float(kPlayerDataGUISkinBorder - 1));
            else if (look.marked)
                colour = look.mark;
            // Tested last so that the arrow replaces the centre colour. InArrow's shape stays at
            // depth 4 or more, so the outline and bevel are not affected.
            if (arrow != nullptr && InArrow(*arrow, x, y))
                colour = kArrowColour;
            // Four bytes a texel, row after row from the bottom: texel (15, 15) starts at (15 * 16
            // + 15) * 4 = 1020 and fills the array's last four bytes.
            uint8_t* pixel = pixels.data() + (size_t(y) * kSide + size_t(x)) * 4;
            pixel[0] = Byte(colour.r);
            pixel[1] = Byte(colour.g);
            pixel[2] = Byte(colour.b);
            pixel[3] = Byte(colour.a);
        }
    }
    return pixels;
}

} // namespace

GUISkinBackgroundPixels MakeGUISkinBackgroundPixels(size_t index)
{
    // An index past the table gives all zeros, a fully transparent image, instead of reading
    // beyond the looks.
    if (index >= kPlayerDataGUISkinBackgroundCount)
        return GUISkinBackgroundPixels{};
    return DrawBackground(kLooks[index], nullptr);
}

GUISkinBackgroundPixels MakeGUISkinArrowPixels(GUISkinArrow arrow)
{
    // The pointer to the parameter is used only during the call, since DrawBackground returns its
    // pixels by value.
    return DrawBackground(kArrowLook, &arrow);
}

// "GameSkin/button on hover.png" becomes "button on hover". A null name gives an empty one.
std::string GUISkinBackgroundObjectName(const char* resourceName)
{
    std::string name = resourceName != nullptr ? resourceName : "";
    // The folder goes first, so a dot in a folder's name cannot be taken for the start of the
    // extension: "a.b/box" gives "box", not "a".
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// Returns the first reason that applies. The order runs from the runtime to the manager to the
// classes, because the class lookup makes sense only once the steps before it hold.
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
    // Checked before anything is made, so a build that cannot have the skin gets no stray textures
    // or script. Failures further down return without removing the objects already made.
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
    // The script must be tied to its class before the skin is pointed at it, because the managed
    // instance fetched below is created from that script.
    InitScriptAsset(*script, SkinClass());
    skin->SetName(kPlayerDataGUISkinName);
    PPtr<MonoScript> reference;
    reference.SetInstanceID(script->GetInstanceID());
    skin->SetScript(reference, nullptr);
    // The cast relies on the script having been set up with the GUISkin class. The test that
    // follows catches a missing instance or a script without a class before any field is touched.
    auto* managed = static_cast<RazezAraruz::GUISkin*>(skin->GetInstance());
    if (managed == nullptr || MonoScriptGetClass(*script) == nullptr)
    {
        error = std::string(where) + ": the skin could not be instantiated";
        return false;
    }
    ScriptingClassPtr styleClass = GetGUIStyleScriptingClass();
    const auto store = [styleClass](const GUIStyleValues& values, RazezAraruz::GUIStyle*& field)
    {
        // Starts as null so that a conversion which produced nothing is noticed. The field is
        // assigned either way, and the caller stops the build on false.
        ScriptingObjectPtr slot = nullptr;
        GUIStyleNativeToWrapper(styleClass, values, &slot);
        field = static_cast<RazezAraruz::GUIStyle*>(slot);
        return slot != nullptr;
    };
    const auto styles = BuiltinStyles();
    for (size_t slot = 0; slot < styles.size(); ++slot)
    {
        // BuiltinStyle gives the address of the skin's field for the slot, and `store` writes the
        // new style object through it.
        if (!store(styles[slot], *managed->BuiltinStyle(slot)))
        {
            error = std::string(where) + ": the skin's style \"" + styles[slot].m_Name.c_str() +
                    "\" could not be made";
            return false;
        }
    }
    // The defaults: the engine's cursor flash period, white cursor, light blue selection.
    if (managed->m_Settings == nullptr)
        managed->m_Settings = RazezAraruz::GUISettings::New();
    // The skin's field holds a managed object, so the native font is exchanged for its managed
    // counterpart. The cast is unchecked: `font` has to be a font. Null leaves the field as it
    // was.
    if (font != nullptr)
        managed->m_Font = static_cast<RazezAraruz::Font*>(ManagedObjectForNative(font));
    return true;
}
