/*
 * Builds the printed forms of the small records by alternating labels and formatted floats in one
 * UTF-16 buffer, which becomes a managed string once complete. Both extents types share one
 * helper, so their text stays identical.
 */
#include "Managed/TextMesh/Utilities/TextMeshRecords.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/NumberFormat.h"

namespace TextMesh
{
namespace
{
// Labels and numbers in turn: label 0, number 0, label 1, number 1, ..., then the closing label.
scripting::String* Labelled(std::initializer_list<std::pair<const char*, float>> parts, const char* closing)
{
    std::u16string text;
    for (const auto& [label, value] : parts)
    {
        scripting::Utf8ToUtf16(label, std::char_traits<char>::length(label), text);
        scripting::String* number = scripting::SingleToString(value);
        text.append(scripting::StringChars(number),
                    static_cast<std::size_t>(scripting::StringLength(number)));
    }
    scripting::Utf8ToUtf16(closing, std::char_traits<char>::length(closing), text);
    return scripting::StringNewUtf16(text.data(), text.size());
}

scripting::String* ExtentsText(RazezAraruz::Vector2 min, RazezAraruz::Vector2 max)
{
    // Each label carries the punctuation before its number, so ")   Max (" also closes the first
    // pair. Min (0, 1.5) with max (2, 3) gives "Min (0, 1.5)   Max (2, 3)".
    return Labelled({{"Min (", min.x}, {", ", min.y}, {")   Max (", max.x}, {", ", max.y}}, ")");
}
} // namespace

scripting::String* TMP_Extents::ToString() const
{
    return ExtentsText(min, max);
}

scripting::String* TMP_MeshExtents::ToString() const
{
    return ExtentsText(min, max);
}

scripting::String* TMP_FrameRecord::ToString() const
{
    // Pairs print in list order, not field order: x 1, y 2, w 3, h 4 gives "x: 1 y: 2 h: 4 w: 3".
    return Labelled({{"x: ", x}, {" y: ", y}, {" h: ", h}, {" w: ", w}}, "");
}

scripting::String* TMP_SizeRecord::ToString() const
{
    return Labelled({{"w: ", w}, {" h: ", h}}, "");
}
} // namespace TextMesh
