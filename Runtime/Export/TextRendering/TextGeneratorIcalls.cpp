// Internal calls of RazezAraruz.TextGenerator: the native block's creation and release, populating it
// and copying its vertices, characters and lines into the caller's managed lists, and its counts and
// extents. The receiver is the owner form (the block in m_Ptr), checked before anything is converted.

#include <algorithm>
#include <new>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextGenerator.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/ManagedListFields.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
// Managed code owns a native text generator through these calls: Internal_Create makes the block,
// Populate lays the text out inside it, the Get calls copy the results out, and Internal_Destroy
// deletes it. The results stay in the block, so the lists, counts and extents describe what the
// last Populate left there. FillList copies native records straight into managed item arrays,
// which is why the record sizes are asserted here.
static_assert(sizeof(UIVertex) == 76 && sizeof(UICharInfo) == 12 && sizeof(UILineInfo) == 16,
              "the managed record layouts");

TextGenerator& Self(ScriptingObjectPtr self)
{
    // The reference is to the block itself, so it is valid only until
    // TextGenerator_Internal_Destroy deletes that block.
    return *OwnerReceiverOrThrow<TextGenerator>(self);
}

// Clamps first, then rounds to the nearest step by adding a half before the cast cuts the
// fraction: 0.5 gives 127.5 + 0.5 = 128, 2.0 gives 255 and -1.0 gives 0.
uint8_t ToByte(float channel)
{
    const float c = std::clamp(channel, 0.0f, 1.0f);
    return uint8_t(c * 255.0f + 0.5f);
}

void* TextGenerator_Internal_Create()
{
    // A failed allocation comes back as a null pointer, not as a C++ exception crossing into
    // managed code.
    return new (std::nothrow) TextGenerator();
}
void TextGenerator_Internal_Destroy(void* block)
{
    // The cast back restores the type, so the destructor runs; deleting null does nothing.
    delete static_cast<TextGenerator*>(block);
}

// Gathers the flat argument list into one TextGenerationParams and runs the layout. The answer is
// whether the generator is valid afterwards; the error code goes out separately through the last
// argument.
bool TextGenerator_Populate_Internal_Injected(ScriptingObjectPtr self, ScriptingStringPtr text,
                                              ScriptingObjectPtr font, const ColorRGBAf* color,
                                              int32_t fontSize, float scaleFactor, float lineSpacing,
                                              int32_t style, bool richText, bool bestFit, int32_t minSize,
                                              int32_t maxSize, int32_t verticalOverflow,
                                              int32_t horizontalOverflow, bool updateBounds, int32_t anchor,
                                              float extentsX, float extentsY, float pivotX, float pivotY,
                                              bool generateOutOfBounds, bool alignByGeometry, uint32_t* error)
{
    TextGenerator& generator = Self(self);
    TextGenerationParams params;
    // Borrows the managed string's own UTF-16 characters without copying them, so the pointer must
    // not be kept past this call. A null string becomes no characters and length 0.
    params.text = text != nullptr ? reinterpret_cast<const uint16_t*>(ScriptingStringChars(text)) : nullptr;
    params.length = text != nullptr ? ScriptingStringLength(text) : 0;
    params.font = ObjectArgumentOfClass<Font>(font);
    // Without a colour, the params keep the one they were constructed with.
    if (color != nullptr)
        params.color = ColorRGBA32(ToByte(color->r), ToByte(color->g), ToByte(color->b), ToByte(color->a));
    params.fontSize = fontSize;
    params.scaleFactor = scaleFactor;
    params.lineSpacing = lineSpacing;
    params.fontStyle = style;
    params.richText = richText;
    params.bestFit = bestFit;
    params.minSize = minSize;
    params.maxSize = maxSize;
    params.verticalOverflow = TextOverflow(verticalOverflow);
    params.horizontalOverflow = TextOverflow(horizontalOverflow);
    params.updateBounds = updateBounds;
    params.anchor = anchor;
    params.extents = Vector2f(extentsX, extentsY);
    params.pivot = Vector2f(pivotX, pivotY);
    params.generateOutOfBounds = generateOutOfBounds;
    params.alignByGeometry = alignByGeometry;
    generator.Populate(params, error);
    return generator.IsValid();
}

// Copies the records into the list, growing its item array to exactly their count when it is shorter.
template <class T>
void FillList(ScriptingObjectPtr list, const dynamic_array<T>& records, const char* nullMessage)
{
    // Each caller passes its own message, so the exception says which of the three lists was null.
    if (list == nullptr)
        ThrowManagedException(NewArgumentException("%s", nullMessage));
    ListFields& fields = ListOrThrow(list, sizeof(T), "list");
    // Growing may replace the item array, so the copy must go through the pointer returned here.
    T* items = ResizeList<T>(list, fields, int32_t(records.size()));
    // With no records the copy is skipped, but the list has already been resized to 0 and shows no
    // entries from an earlier text.
    if (!records.empty())
        std::copy(records.begin(), records.end(), items);
}

void TextGeneratorFillVertices(const TextGenerator& generator, ScriptingObjectPtr list)
{
    FillList(list, generator.GetVertices(), "The vertices list cannot be null");
}
void TextGeneratorFillCharacters(const TextGenerator& generator, ScriptingObjectPtr list)
{
    FillList(list, generator.GetCharacters(), "The characters list cannot be null");
}
void TextGeneratorFillLines(const TextGenerator& generator, ScriptingObjectPtr list)
{
    FillList(list, generator.GetLines(), "The lines list cannot be null");
}
void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    // Self is evaluated before the fill starts, so a bad receiver is reported ahead of a null
    // list.
    TextGeneratorFillVertices(Self(self), list);
}
void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    TextGeneratorFillCharacters(Self(self), list);
}
void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    TextGeneratorFillLines(Self(self), list);
}
int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self)
{
    return Self(self).GetCharacterCount();
}
int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self)
{
    return Self(self).GetLineCount();
}
void TextGenerator_get_rectExtents_Injected(ScriptingObjectPtr self, Rectf* out)
{
    // Read before out is tested, so a bad receiver raises even when there is nowhere to store the
    // result.
    const Rectf rect = Self(self).GetRectExtents();
    if (out != nullptr)
        *out = rect;
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES TextGenerator
#include "Managed/RazezAraruz.TextRenderingModule/TextGenerator.members.inc"
