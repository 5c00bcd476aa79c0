#pragma once
// Samples.TextShowcase (a MonoBehaviour, in "Samples.dll"): drives the text components' sample scene.
// On its second Update it doubles the local scale of `worldRoot` (the world text's parent), so the
// world text rewrites its distance-field scale without being laid out again; on its third it asks
// the interface text `paragraph` which link lies under the screen point `linkPoint` and which word
// under `wordPoint`, and logs one line for each:
//   "textmesh: link 'ID' under (X, Y)" or "textmesh: no link under (X, Y)"
//   "textmesh: word 'TEXT' under (X, Y)" or "textmesh: no word under (X, Y)"
// (X and Y as whole pixels). With `outlineWidth` above 0 its Start gives the world text `world` an
// outline of that width in `outlineColor`. Missing references skip their step.
//
// Serialized fields: worldRoot, world, paragraph, linkPoint, wordPoint, outlineWidth, outlineColor.
//
// Threads: its callbacks run on the main thread.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/MemberTable.h"

namespace TextMesh
{
struct TMP_UIText;
struct TMP_WorldText;
} // namespace TextMesh

namespace Samples
{
inline constexpr const char* kTextShowcaseClassName = "TextShowcase";
inline constexpr const char* kTextShowcaseFullName = "Samples.TextShowcase";
inline constexpr const char* kTextShowcasePrefix = "textmesh: ";
// The Update on which the world root's scale doubles, and the one on which the hit tests run.
inline constexpr std::int32_t kTextShowcaseScaleFrame = 2;
inline constexpr std::int32_t kTextShowcaseProbeFrame = 3;

// The two log lines of the hit tests ("" link id or word text: none found).
std::string TextShowcaseLinkLine(const std::string& linkId, RazezAraruz::Vector2 point);
std::string TextShowcaseWordLine(const std::string& word, RazezAraruz::Vector2 point);

struct TextShowcase : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(TextShowcase, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Text/TextShowcase.members.inc"

    // The hit tests' two lines, logged.
    void ProbePoints();
};
} // namespace Samples
