#pragma once
// The immediate-mode GUI's built-in skin in the default resources: the skin "GameSkin/GameSkin.guiskin"
// (a script behaviour of the managed GUISkin class at 11000, named "GameSkin"), the GUISkin script
// asset it names (12001), and the skin's backgrounds at 11001 to 11026 as the built-in resource table
// names them ("GameSkin/box.png" is the texture "box"). Every background is 16 x 16 RGBA, bilinear and
// clamped, drawn here: a one-texel outline, a three-texel bevel and a flat centre, so a style's
// 4-texel border keeps the frame crisp at any size; the toggle's "on" images have a centre of the
// mark's colour.
//
// The skin's twenty styles name those backgrounds and the scroll bars' arrow buttons (11027 to 11030,
// outside the resource table): a bordered text field and area, a window frame, slider grooves and
// thumbs, scroll bar tracks and thumbs with their 15-pixel step buttons, a word-wrapping label and a
// scroll view without a background. Its settings are the defaults, its font the built-in font when
// it is given. The styles are stored through the managed serializer, so the skin is made
// only while the managed runtime runs, the scripting manager lists the GUI's assembly
// ("RazezAraruz.IMGUIModule.dll") and the GUI module has handed its style class to the serializer.
//
// Main thread, with the engine brought up.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

class Object;

inline constexpr int64_t kPlayerDataGUISkinPathID = 11000;
inline constexpr int64_t kPlayerDataGUISkinScriptPathID = 12001;
inline constexpr char kPlayerDataGUISkinName[] = "GameSkin";
inline constexpr int kPlayerDataGUISkinBackgroundSide = 16;
inline constexpr int kPlayerDataGUISkinBorder = 4;

// One background: its path ID and its name in the built-in resource table.
struct PlayerDataGUISkinBackground
{
    int64_t pathID;
    const char* resourceName;
};
inline constexpr PlayerDataGUISkinBackground kPlayerDataGUISkinBackgrounds[] = {
    {11001, "GameSkin/box.png"},
    {11002, "GameSkin/button active.png"},
    {11003, "GameSkin/button hover.png"},
    {11004, "GameSkin/button on hover.png"},
    {11005, "GameSkin/button on.png"},
    {11006, "GameSkin/button.png"},
    {11007, "GameSkin/horizontal scrollbar thumb.png"},
    {11008, "GameSkin/horizontal scrollbar.png"},
    {11009, "GameSkin/horizontalslider.png"},
    {11010, "GameSkin/slider thumb active.png"},
    {11011, "GameSkin/slider thumb.png"},
    {11012, "GameSkin/slidert humb hover.png"},
    {11013, "GameSkin/toggle active.png"},
    {11014, "GameSkin/toggle hover.png"},
    {11015, "GameSkin/toggle on hover.png"},
    {11016, "GameSkin/toggle on.png"},
    {11017, "GameSkin/toggle on active.png"},
    {11018, "GameSkin/toggle.png"},
    {11019, "GameSkin/vertical scrollbar thumb.png"},
    {11020, "GameSkin/vertical scrollbar.png"},
    {11021, "GameSkin/verticalslider.png"},
    {11022, "GameSkin/window on.png"},
    {11023, "GameSkin/window.png"},
    {11024, "GameSkin/textfield.png"},
    {11025, "GameSkin/textfield on.png"},
    {11026, "GameSkin/textfield hover.png"},
};
inline constexpr size_t kPlayerDataGUISkinBackgroundCount = std::size(kPlayerDataGUISkinBackgrounds);

using GUISkinBackgroundPixels =
    std::array<uint8_t, kPlayerDataGUISkinBackgroundSide * kPlayerDataGUISkinBackgroundSide * 4>;

// The scroll bars' step buttons: outlined like the backgrounds, with an arrow in the centre. They are
// referenced by the skin's styles only, so the built-in resource table does not name them.
enum class GUISkinArrow
{
    kUp,
    kDown,
    kLeft,
    kRight,
};
struct PlayerDataGUISkinArrowButton
{
    int64_t pathID;
    const char* objectName;
    GUISkinArrow arrow;
};
inline constexpr PlayerDataGUISkinArrowButton kPlayerDataGUISkinArrowButtons[] = {
    {11027, "scrollbar up button", GUISkinArrow::kUp},
    {11028, "scrollbar down button", GUISkinArrow::kDown},
    {11029, "scrollbar left button", GUISkinArrow::kLeft},
    {11030, "scrollbar right button", GUISkinArrow::kRight},
};
// The fixed side of scroll bars (their width, or height when horizontal) and of their buttons.
inline constexpr float kPlayerDataGUISkinScrollbarSize = 15.0f;

// The RGBA pixels of background `index` (of kPlayerDataGUISkinBackgrounds), rows bottom first.
GUISkinBackgroundPixels MakeGUISkinBackgroundPixels(size_t index);
// The RGBA pixels of a step button with the arrow, rows bottom first.
GUISkinBackgroundPixels MakeGUISkinArrowPixels(GUISkinArrow arrow);

// The object name of a background: the resource name without its folder and extension ("box").
std::string GUISkinBackgroundObjectName(const char* resourceName);

// Why the skin cannot be made in this build (empty when it can): the runtime is down, the data has
// no scripts (no assemblies loaded), the scripting manager does not list the GUI's assembly, or the
// serializer has no style class.
std::string GUISkinUnavailableReason();

// Makes the backgrounds, the GUISkin script asset and the skin, whose font is `font` (null: none).
// False with `error` set.
bool MakeBuiltinGUISkin(const MakeFileObject& make, Object* font, std::string& error);
