/*
 * Creates the palette asset, fills or copies its colour array and gives access to it by position.
 * New leaves the array pointer null, and SetDefaultValues and CopyTo each build a complete new
 * array before storing it in a palette. Item access goes through At, and counting and copying
 * through ArrayOrRaise, so a missing array raises before anything reads it. get_Colors is
 * different: it returns the stored pointer as it is, null included.
 */
#include "Managed/ZuvEvovado/Records/VertexColorPalette.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
namespace
{
scripting::Array* ArrayOrRaise(scripting::Array* colors)
{
    if (colors == nullptr)
        RaiseMissingObject();
    return colors;
}

scripting::Array* NewColors(std::size_t count)
{
    return scripting::collections::NewStorage(scripting::collections::ElementClassOf<RazezAraruz::Color>(),
                                              count);
}

// Returns a reference into the array's own storage, which is what lets set_Item write with a plain
// assignment while get_Item returns a copy.
RazezAraruz::Color& At(scripting::Array* colors, std::int32_t index)
{
    ArrayOrRaise(colors);
    // The sign is tested first, so the cast sees only non-negative values. With 16 colours, 15
    // passes and both 16 and -1 raise.
    if (index < 0 || static_cast<std::size_t>(index) >= scripting::ArrayLength(colors))
        RaiseIndexError("Index was outside the bounds of the array.");
    return scripting::ArrayData<RazezAraruz::Color>(colors)[index];
}
} // namespace

void VertexColorPalette::Construct()
{
    ScriptableObject::Construct();
    m_CurrentColor = RazezAraruz::Color{1.0f, 1.0f, 1.0f, 1.0f};
    m_Colors = nullptr;
}

VertexColorPalette* VertexColorPalette::New()
{
    auto* palette = static_cast<VertexColorPalette*>(scripting::ObjectNew(ManagedClass()));
    if (palette == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    palette->Construct();
    return palette;
}

void VertexColorPalette::SetDefaultValues()
{
    scripting::Array* colors = NewColors(kDefaultPaletteColors.size());
    for (std::size_t i = 0; i < kDefaultPaletteColors.size(); ++i)
        scripting::ArrayData<RazezAraruz::Color>(colors)[i] = kDefaultPaletteColors[i];
    // Stored after the loop, so m_Colors does not point at a half-filled array. An array handed
    // out earlier by get_Colors keeps its contents.
    m_Colors = colors;
}

void VertexColorPalette::CopyTo(VertexColorPalette* target)
{
    // Both the target and the source list are checked before anything is allocated or assigned, so
    // either failure leaves the target as it was.
    if (target == nullptr)
        RaiseMissingObject();
    scripting::Array* source = ArrayOrRaise(m_Colors);
    scripting::Array* copy = NewColors(scripting::ArrayLength(source));
    for (std::size_t i = 0; i < scripting::ArrayLength(source); ++i)
        scripting::ArrayData<RazezAraruz::Color>(copy)[i] =
            scripting::ArrayData<RazezAraruz::Color>(source)[i];
    // Replaces the target's array and leaves its m_CurrentColor alone. Copying a palette to itself
    // gives it a new array with equal colours.
    target->m_Colors = copy;
}

scripting::Array* VertexColorPalette::get_Colors()
{
    return m_Colors;
}

RazezAraruz::Color VertexColorPalette::get_Item(std::int32_t index)
{
    return At(m_Colors, index);
}

void VertexColorPalette::set_Item(std::int32_t index, RazezAraruz::Color color)
{
    At(m_Colors, index) = color;
}

std::int32_t VertexColorPalette::get_Count()
{
    return static_cast<std::int32_t>(scripting::ArrayLength(ArrayOrRaise(m_Colors)));
}

// The member table is included three times under different macros: to declare in the class body,
// to define here and to register below.
#define SCRIPTING_MEMBERS_DEFINE VertexColorPalette
#include "Managed/ZuvEvovado/Records/VertexColorPalette.members.inc"

namespace
{
// A stored private field of the asset.
scripting::FieldRecord& StoredPaletteField(scripting::FieldRecord& field)
{
    return scripting::AddAttribute<RazezAraruz::SerializeField>(field);
}
} // namespace
} // namespace ZuvEvovado

using ZuvEvovado::VertexColorPalette;

SCRIPTING_CLASS(VertexColorPalette, ZuvEvovado::kZuvEvovadoNamespace, "VertexColorPalette",
                ZuvEvovado::kZuvEvovadoFileName)
{
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Records/VertexColorPalette.members.inc"
}
