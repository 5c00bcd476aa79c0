/*
 * Builds, resets and reads the record arrays that a text's layout and mesh pass fills, and
 * registers the record types with the scripting runtime. A container is allocated first and then
 * constructed, which gives it small starting arrays. Clear zeroes counts but leaves the records in
 * place, so readers have to bound their indices by the current counts. Word and link records hold
 * character ranges, and their text is rebuilt on request from the owning component's character
 * array. CacheVertexData keeps a second set of vertex arrays beside the mesh buffers and refreshes
 * it on each call.
 */
#include "Managed/TextMesh/TextComponents/TextInfo.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextComponentNames.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace TextMesh
{
namespace
{
// A negative length gives an empty array instead of wrapping to a huge size in the cast to size_t.
template <class T>
scripting::Array* NewArray(std::int32_t length)
{
    return scripting::collections::NewStorage(scripting::collections::ElementClassOf<T>(),
                                              static_cast<std::size_t>(length < 0 ? 0 : length));
}

std::int32_t LengthOf(const scripting::Array* array)
{
    return static_cast<std::int32_t>(scripting::ArrayLength(array));
}

// The characters of records first .. first + count - 1 of the owner's character array, those outside
// it left out.
scripting::String* CharactersOf(TMP_TextBase* owner, std::int32_t first, std::int32_t count)
{
    // A missing owner, a missing text info or a count of zero or less leaves this empty, and the
    // result is then an empty string.
    std::u16string text;
    TMP_TextInfo* info = owner != nullptr ? owner->m_TextInfo : nullptr;
    if (info != nullptr && count > 0)
    {
        const std::int32_t length = LengthOf(info->characterInfo);
        const std::int32_t begin = std::max(first, 0);
        // The sum is taken in 64 bits so that a large first plus count cannot overflow before it
        // is cut to the array. With first = -2, count = 5 and 10 records, begin is 0 and end is 3,
        // so records 0 to 2 are read.
        const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(first) + count, length);
        const TMP_CharacterInfo* characters = info->Characters();
        for (std::int32_t i = begin; i < end; ++i)
            text.push_back(characters[i].character);
    }
    return scripting::StringNewUtf16(text.data(), text.size());
}

// Copies the first elements bytewise, bounded by count and by both arrays, so a short array
// shortens the copy without an error. Elements of the target past that point keep their old
// values. elementSize must match the element type of both arrays.
void CopyInto(scripting::Array* target, scripting::Array* source, std::size_t elementSize, std::int32_t count)
{
    const std::int32_t available = std::min({count, LengthOf(source), LengthOf(target)});
    if (available > 0)
        std::memcpy(scripting::ArrayData<unsigned char>(target), scripting::ArrayData<unsigned char>(source),
                    elementSize * static_cast<std::size_t>(available));
}

// Gives the four cached vertex streams new arrays of one common length. Other fields of the record
// are left as they are.
void NewCachedArrays(TMP_MeshInfo& cached, std::int32_t length)
{
    cached.vertices = NewArray<RazezAraruz::Vector3>(length);
    cached.texCoords0 = NewArray<RazezAraruz::Vector2>(length);
    cached.texCoords1 = NewArray<RazezAraruz::Vector2>(length);
    cached.vertexColors = NewArray<RazezAraruz::Color32>(length);
}
} // namespace

// The last index is inclusive, hence the + 1: first 3 and last 6 give four characters. A last
// index below the first gives a count of at most zero and so an empty string.
scripting::String* TMP_WordInfo::BuildWordText() const
{
    return CharactersOf(textComponent, firstCharacterIndex, lastCharacterIndex - firstCharacterIndex + 1);
}

// Copies length characters of chars, beginning at start, into linkId. A range outside chars logs
// an error and leaves the old id in place. linkIdLength is not written here, so the caller has to
// keep it in step.
void TMP_LinkInfo::CopyLinkId(scripting::Array* chars, std::int32_t start, std::int32_t length)
{
    if (start < 0 || length < 0 || static_cast<std::int64_t>(start) + length > LengthOf(chars))
    {
        RazezAraruz::Debug::LogError(scripting::StringNew(kLinkIdOutOfRangeMessage));
        return;
    }
    // The array is reused when it is long enough and never shrinks here. A 2-character id copied
    // over a 5-character one leaves three old characters behind it, which is why readers must stop
    // at linkIdLength.
    if (linkId == nullptr || LengthOf(linkId) < length)
        linkId = NewArray<char16_t>(length);
    if (length > 0)
        std::memcpy(scripting::ArrayData<char16_t>(linkId), scripting::ArrayData<char16_t>(chars) + start,
                    sizeof(char16_t) * static_cast<std::size_t>(length));
}

scripting::String* TMP_LinkInfo::BuildLinkText() const
{
    return CharactersOf(textComponent, linkTextFirstCharacterIndex, linkTextLength);
}

scripting::String* TMP_LinkInfo::BuildLinkIdText() const
{
    if (!RazezAraruz::Object::IsAlive(textComponent))
        return scripting::StringNewUtf16(u"", 0);
    // The stored length is held to the array: 9 with a 5-element array reads 5 characters, and a
    // negative length reads none.
    const std::int32_t length = std::clamp(linkIdLength, 0, LengthOf(linkId));
    return scripting::StringNewUtf16(length > 0 ? scripting::ArrayData<char16_t>(linkId) : u"",
                                     static_cast<std::size_t>(length));
}

// Starts with one mesh buffer although materialCount is 0, so the length of meshInfo and
// materialCount are separate numbers. The vertex cache stays null until CacheVertexData first
// needs it.
void TMP_TextInfo::Construct()
{
    textComponent = nullptr;
    characterCount = spriteCount = spaceCount = wordCount = linkCount = lineCount = pageCount = 0;
    materialCount = 0;
    characterInfo = NewArray<TMP_CharacterInfo>(kInitialCharacterRecords);
    wordInfo = NewArray<TMP_WordInfo>(kInitialDetachedWordRecords);
    linkInfo = NewArray<TMP_LinkInfo>(0);
    lineInfo = NewArray<TMP_LineInfo>(kInitialLineRecords);
    pageInfo = NewArray<TMP_PageInfo>(kInitialPageRecords);
    meshInfo = NewArray<TMP_MeshInfo>(1);
    cachedMeshInfo = nullptr;
}

// Construct has to run first, because it resets textComponent, materialCount and the word array
// that are set here. A null component still gets materialCount 1, but its buffer is given no mesh.
void TMP_TextInfo::ConstructWithComponent(TMP_TextBase* component)
{
    Construct();
    textComponent = component;
    wordInfo = NewArray<TMP_WordInfo>(kInitialComponentWordRecords);
    if (component != nullptr)
        MeshBuffers()[0].mesh = component->get_mesh();
    materialCount = 1;
}

namespace
{
// Raises an out-of-memory exception when the runtime returns no object, so both New overloads can
// construct the result without a null check. The object is not ready for use until one of the
// construct methods has run.
TMP_TextInfo* Allocate()
{
    auto* info = static_cast<TMP_TextInfo*>(scripting::ObjectNew(TMP_TextInfo::ManagedClass()));
    if (info == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return info;
}
} // namespace

TMP_TextInfo* TMP_TextInfo::New()
{
    TMP_TextInfo* info = Allocate();
    info->Construct();
    return info;
}

TMP_TextInfo* TMP_TextInfo::New(TMP_TextBase* component)
{
    TMP_TextInfo* info = Allocate();
    info->ConstructWithComponent(component);
    return info;
}

// The pointer addresses the array now held in characterInfo; fetch it again after that field is
// given another array.
TMP_CharacterInfo* TMP_TextInfo::Characters()
{
    return characterInfo != nullptr ? scripting::ArrayData<TMP_CharacterInfo>(characterInfo) : nullptr;
}

TMP_LineInfo* TMP_TextInfo::Lines()
{
    return lineInfo != nullptr ? scripting::ArrayData<TMP_LineInfo>(lineInfo) : nullptr;
}

TMP_MeshInfo* TMP_TextInfo::MeshBuffers()
{
    return meshInfo != nullptr ? scripting::ArrayData<TMP_MeshInfo>(meshInfo) : nullptr;
}

// materialCount and the arrays themselves survive. The loop runs over the length of meshInfo, so
// buffers beyond materialCount are emptied too.
void TMP_TextInfo::Clear()
{
    characterCount = spriteCount = spaceCount = wordCount = linkCount = lineCount = pageCount = 0;
    TMP_MeshInfo* buffers = MeshBuffers();
    for (std::int32_t i = 0; i < LengthOf(meshInfo); ++i)
        buffers[i].usedVertexCount = 0;
}

void TMP_TextInfo::ClearMeshBuffers(bool uploadToMesh)
{
    TMP_MeshInfo* buffers = MeshBuffers();
    for (std::int32_t i = 0; i < LengthOf(meshInfo); ++i)
        buffers[i].ResetPositions(uploadToMesh);
}

// Each buffer is passed 0 and not its own usedVertexCount.
void TMP_TextInfo::ClearAllVertices()
{
    TMP_MeshInfo* buffers = MeshBuffers();
    for (std::int32_t i = 0; i < LengthOf(meshInfo); ++i)
        buffers[i].ZeroUnusedPositions(0);
}

// Prepares each slot of the array, not just the first lineCount, since Clear may already have set
// that count to 0. Fields not assigned below, such as the character indices, baseline and
// lineHeight, keep values from an earlier pass and must be written before they are read.
void TMP_TextInfo::ResetLineRecords()
{
    if (lineInfo == nullptr)
        lineInfo = NewArray<TMP_LineInfo>(kInitialLineRecords);
    TMP_LineInfo* lines = Lines();
    for (std::int32_t i = 0; i < LengthOf(lineInfo); ++i)
    {
        TMP_LineInfo& line = lines[i];
        line.characterCount = 0;
        line.spaceCount = 0;
        line.wordCount = 0;
        line.noBreakSpaceCount = 0;
        line.width = 0;
        // Limits start inverted so that the first real value replaces them in a min or max
        // comparison. Extents begin with min 32767 and max -32767; merging a span from 2 to 10
        // then gives exactly 2 and 10, where a start at 0 would wrongly pull min down to 0.
        line.ascender = s_LineResetNegative.x;
        line.descender = s_LineResetPositive.x;
        line.lineExtents.min = s_LineResetPositive;
        line.lineExtents.max = s_LineResetNegative;
        line.maxAdvance = 0;
    }
}

// Returns the container's own cache, not a fresh copy: a later call overwrites the same arrays
// while the sizes still match, so a caller that needs an older state must copy it.
scripting::Array* TMP_TextInfo::CacheVertexData()
{
    const std::int32_t buffers = LengthOf(meshInfo);
    // A changed buffer count discards the whole cache. Streams are sized by the vertices array of
    // the matching buffer.
    if (cachedMeshInfo == nullptr || LengthOf(cachedMeshInfo) != buffers)
    {
        cachedMeshInfo = NewArray<TMP_MeshInfo>(buffers);
        for (std::int32_t i = 0; i < buffers; ++i)
            NewCachedArrays(scripting::ArrayData<TMP_MeshInfo>(cachedMeshInfo)[i],
                            LengthOf(MeshBuffers()[i].vertices));
    }
    for (std::int32_t i = 0; i < buffers; ++i)
    {
        const TMP_MeshInfo& source = MeshBuffers()[i];
        TMP_MeshInfo& cached = scripting::ArrayData<TMP_MeshInfo>(cachedMeshInfo)[i];
        const std::int32_t length = LengthOf(source.vertices);
        // Resizing must come before the copies, because CopyInto would silently cut them to the
        // old size: a 16-vertex cache would receive just half of a 32-vertex buffer. Other buffers
        // keep their cached arrays.
        if (LengthOf(cached.vertices) != length)
            NewCachedArrays(cached, length);
        CopyInto(cached.vertices, source.vertices, sizeof(RazezAraruz::Vector3), length);
        CopyInto(cached.texCoords0, source.texCoords0, sizeof(RazezAraruz::Vector2), length);
        CopyInto(cached.texCoords1, source.texCoords1, sizeof(RazezAraruz::Vector2), length);
        CopyInto(cached.vertexColors, source.vertexColors, sizeof(RazezAraruz::Color32), length);
    }
    return cachedMeshInfo;
}
} // namespace TextMesh

using namespace TextMesh;

// Registered with an empty body, so no members are listed for this type.
SCRIPTING_VALUE_TYPE(TMP_CornerVertex, kTextMeshNamespace, "TMP_CornerVertex", kTextMeshFileName) {}

namespace TextMesh
{
// The same member list is included in three modes: declared inside the struct in the header,
// defined here and registered in the block below. A change to the list therefore reaches all three
// places. The definitions need the TextMesh namespace, while the registration blocks stand at
// global scope.
#define SCRIPTING_MEMBERS_DEFINE TMP_CharacterInfo
#include "Managed/TextMesh/TextComponents/TMP_CharacterInfo.members.inc"
} // namespace TextMesh

SCRIPTING_VALUE_TYPE(TMP_CharacterInfo, kTextMeshNamespace, "TMP_CharacterInfo", kTextMeshFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_CharacterInfo.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_WordInfo
#include "Managed/TextMesh/TextComponents/TMP_WordInfo.members.inc"
} // namespace TextMesh

SCRIPTING_VALUE_TYPE(TMP_WordInfo, kTextMeshNamespace, "TMP_WordInfo", kTextMeshFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_WordInfo.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_LinkInfo
#include "Managed/TextMesh/TextComponents/TMP_LinkInfo.members.inc"
} // namespace TextMesh

SCRIPTING_VALUE_TYPE(TMP_LinkInfo, kTextMeshNamespace, "TMP_LinkInfo", kTextMeshFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_LinkInfo.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_LineInfo
#include "Managed/TextMesh/TextComponents/TMP_LineInfo.members.inc"
} // namespace TextMesh

SCRIPTING_VALUE_TYPE(TMP_LineInfo, kTextMeshNamespace, "TMP_LineInfo", kTextMeshFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_LineInfo.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_PageInfo
#include "Managed/TextMesh/TextComponents/TMP_PageInfo.members.inc"
} // namespace TextMesh

SCRIPTING_VALUE_TYPE(TMP_PageInfo, kTextMeshNamespace, "TMP_PageInfo", kTextMeshFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_PageInfo.members.inc"
}

namespace TextMesh
{
// Passes true through ClearMeshBuffers to the ResetPositions call of each buffer.
void TMP_TextInfo::ClearAllMeshBuffers()
{
    ClearMeshBuffers(true);
}

#define SCRIPTING_MEMBERS_DEFINE TMP_TextInfo
#include "Managed/TextMesh/TextComponents/TMP_TextInfo.members.inc"
} // namespace TextMesh

// Registered as a class, unlike the records above, because the container is a managed object
// created through ObjectNew while the records are values stored inline in its arrays.
SCRIPTING_CLASS(TMP_TextInfo, kTextMeshNamespace, "TMP_TextInfo", kTextMeshFileName)
{

    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_TextInfo.members.inc"
}
