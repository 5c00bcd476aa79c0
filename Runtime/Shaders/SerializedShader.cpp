/*
 * Moves a shader's parsed form through the serializer and converts each pass between names in
 * memory and indices in storage. Control descends from SerializedShader through sub-shaders and
 * passes to render states and stage programs, with the call order fixing the stored order. A pass
 * being written first rebuilds m_NameIndices, which its parameters and keywords share; a pass
 * being read resolves those indices after its last field. Streamed reads take shortcuts: short
 * property names go through a stack buffer, and variants can stay as bytes with a shared copy of
 * the name table until they are built.
 */
#include "Runtime/Shaders/SerializedShader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"
#include "Runtime/Shaders/SerializedTransferHelpers.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
constexpr const char* kRTBlendNames[kShaderRenderTargetCount] = {"rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3",
                                                                 "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
// Indexed by stage. Slot 0 has no stored field, so loops that use these names have to start at
// kShaderStageVertex.
constexpr const char* kProgramNames[kShaderStageCount] = {nullptr,       "progVertex", "progFragment",
                                                          "progGeometry", "progHull",   "progDomain"};
// TransferPropertyName for the streamed read without a temporary string: the render state stores
// dozens of names per pass, mostly empty. A name shorter than the buffer is read into it with the
// string read's count check, copy and pad; a longer one goes back to its count and takes the string
// read. A refused count leaves the text as it was (the name held before), as the string read does.
void ReadPropertyName(StreamedBinaryRead& transfer, FastPropertyName& name)
{
    CachedReader& reader = transfer.GetCachedReader();
    const size_t start = reader.GetPosition();
    size_t length = 0;
    // The length word is read in place while the bytes left hold it; a length they cannot hold goes
    // back to the word and takes the checked count read, which refuses it with its message.
    bool counted = false;
    if (reader.GetBytesLeft() >= sizeof(int32_t))
    {
        int32_t stored = 0;
        reader.Read(stored);
        // The sign is tested before the cast, as -1 would otherwise turn into a huge unsigned
        // length. The bytes left are taken after the count word: a stored 5 with 3 bytes behind it
        // is not accepted.
        counted = stored >= 0 && uint64_t(stored) <= reader.GetBytesLeft();
        if (counted)
            length = size_t(stored);
        else
            reader.Seek(start);
    }
    // Also reached when fewer than four bytes are left and no count could be read in place.
    if (!counted && !transfer.ReadCheckedArrayCount(SerializeMinStoredBytes<char>(), length))
    {
        transfer.Align();
        // Registers the held text again, so even a name that was not valid before ends up with the
        // index of the empty text.
        name.index = FastPropertyNameFromString(name.IsValid() ? FastPropertyNameGetName(name) : "");
        return;
    }
    char text[128];
    // One byte is kept for the terminator, so 127 characters is the longest name read here and 128
    // already takes the string path.
    if (length >= sizeof(text))
    {
        // The string read expects to find the count itself, which has been consumed by now.
        reader.Seek(start);
        TransferPropertyName(transfer, name, "name");
        return;
    }
    transfer.ReadDirect(text, length);
    text[length] = '\0';
    // The terminator is not part of the stored text, so the pad depends on length alone: 5
    // characters after the count are followed by 3 pad bytes.
    transfer.Align();
    name.index = FastPropertyNameFromString(text);
}

template <class TransferFunction>
void TransferStateName(TransferFunction& transfer, FastPropertyName& name)
{
    // The choice has to be made at compile time, because ReadPropertyName accepts no other
    // transfer type.
    if constexpr (std::is_same_v<TransferFunction, StreamedBinaryRead>)
        ReadPropertyName(transfer, name);
    else
        TransferPropertyName(transfer, name, "name");
}
} // namespace

template <class TransferFunction>
void SerializedShaderFloatValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(val, "val");
    TransferStateName(transfer, name);
}

template <class TransferFunction>
void SerializedShaderVectorValue::Transfer(TransferFunction& transfer)
{
    // Each component is a full float value with a name of its own, so one vector carries five
    // names: four for the components and one for the whole.
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
    TransferStateName(transfer, name);
}

template <class TransferFunction>
void SerializedShaderRTBlendState::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(srcBlend, "srcBlend");
    transfer.Transfer(destBlend, "destBlend");
    transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
    transfer.Transfer(destBlendAlpha, "destBlendAlpha");
    transfer.Transfer(blendOp, "blendOp");
    transfer.Transfer(blendOpAlpha, "blendOpAlpha");
    transfer.Transfer(colMask, "colMask");
}

template <class TransferFunction>
void SerializedStencilOp::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(pass, "pass");
    transfer.Transfer(fail, "fail");
    transfer.Transfer(zFail, "zFail");
    transfer.Transfer(comp, "comp");
}

template <class TransferFunction>
void SerializedTagMap::Transfer(TransferFunction& transfer)
{
    TransferMapAsPairs(transfer, tags, "tags");
}

template <class TransferFunction>
void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Name, "m_Name");
    for (int32_t i = 0; i < kShaderRenderTargetCount; ++i)
        transfer.Transfer(rtBlend[i], kRTBlendNames[i]);
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    // The flag takes one byte; the pad puts zClip back on a multiple of four.
    transfer.Align();
    // Only a type-checked read can ask about the stored version; the streamed read takes the bytes
    // to be in the current layout.
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // Version 1 had one blend state at the state's level: it becomes render target 0's.
        if (transfer.IsOldVersion(1))
        {
            // Calls the member directly instead of transfer.Transfer with a field name, so the
            // blend fields are looked up at the state's own level, where version 1 had them.
            // Render targets 1 to 7 keep the values they hold.
            rtBlend[0].Transfer(transfer);
            rtSeparateBlend = false;
        }
    }
    transfer.Transfer(zClip, "zClip");
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    transfer.Align();
}

template <class TransferFunction>
void SerializedProgram::Transfer(TransferFunction& transfer)
{
    // The streamed read into an empty list keeps the records as bytes; every other transfer (and a
    // read over records already held, whose unstored fields it keeps) goes over the built records.
    if constexpr (std::is_same_v<TransferFunction, StreamedBinaryRead>)
    {
        if (m_SubPrograms.empty())
            m_SubPrograms.ReadKept(transfer);
        else
            transfer.Transfer(m_SubPrograms.Records(), "m_SubPrograms");
    }
    else
        transfer.Transfer(m_SubPrograms.Records(), "m_SubPrograms");
    // Shared by both ways of reading, so ReadKept has to leave the reader where the ordinary list
    // read would: right behind the last record.
    transfer.Align();
}

template <class TransferFunction>
void SerializedPass::Transfer(TransferFunction& transfer)
{
    // Must come before the first field, since m_NameIndices is the first thing written and the
    // indices inside the programs refer to it. It also means that writing changes the pass it is
    // given.
    if constexpr (TransferFunction::IsWriting())
        SerializedPassPreWrite(*this);
    TransferMapAsPairs(transfer, m_NameIndices, "m_NameIndices");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_State, "m_State");
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    // All five stages are stored whatever m_ProgramMask says; the mask only decides later which of
    // them have their names resolved.
    for (int32_t stage = kShaderStageVertex; stage < kShaderStageCount; ++stage)
        transfer.Transfer(m_Programs[stage], kProgramNames[stage]);
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
    transfer.Transfer(m_HasProceduralInstancingVariant, "m_HasProceduralInstancingVariant");
    transfer.Align();
    transfer.Transfer(m_UseName, "m_UseName");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_TextureName, "m_TextureName");
    transfer.Transfer(m_Tags, "m_Tags");
    // Has to be last: it needs the name table, the program mask and the programs, all of them read
    // by now.
    if constexpr (TransferFunction::IsReading())
        SerializedPassPostRead(*this);
}

template <class TransferFunction>
void SerializedSubShader::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Passes, "m_Passes");
    transfer.Align();
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
}

template <class TransferFunction>
void SerializedTextureProperty::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_DefaultName, "m_DefaultName");
    transfer.Transfer(m_TexDim, "m_TexDim");
}

template <class TransferFunction>
void SerializedProperty::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Description, "m_Description");
    transfer.Transfer(m_Attributes, "m_Attributes");
    transfer.Align();
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Flags, "m_Flags");
    // The four floats are separate fields with the index in their names, not an array, so no count
    // is stored before them.
    transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
    transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
    transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
    transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
    transfer.Transfer(m_DefTexture, "m_DefTexture");
}

template <class TransferFunction>
void SerializedProperties::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Props, "m_Props");
    transfer.Align();
}

template <class TransferFunction>
void SerializedShaderDependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(from, "from");
    transfer.Transfer(to, "to");
}

template <class TransferFunction>
void SerializedShader::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_PropInfo, "m_PropInfo");
    transfer.Transfer(m_SubShaders, "m_SubShaders");
    transfer.Align();
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
    transfer.Transfer(m_FallbackName, "m_FallbackName");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Align();
    transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
    transfer.Align();
}

// The Transfer bodies are visible in this source file only, so a record that other source files
// transfer by itself needs a line here. Records reached only through these are instantiated along
// with them.
INSTANTIATE_TRANSFER(SerializedShader)
INSTANTIATE_TRANSFER(SerializedShaderFloatValue)
INSTANTIATE_TRANSFER(SerializedPass)
INSTANTIATE_TRANSFER(SerializedShaderState)
INSTANTIATE_TRANSFER(SerializedTagMap)
INSTANTIATE_TRANSFER(SerializedSubShader)
INSTANTIATE_TRANSFER(SerializedProperty)
INSTANTIATE_TRANSFER(SerializedProgram)

// ---- Pass name indices ----

namespace
{
// Gives a name its index, adding it with the next free number when it is new. The size is taken
// before the insertion, so "_A", "_B", "_A" yield 0, 1, 0.
int32_t NameIndexOf(SerializedNameIndexMap& indices, const core::string& name)
{
    const auto inserted = indices.emplace(name, static_cast<int32_t>(indices.size()));
    return inserted.first->second;
}

using namespace SerializedShaderTypes;

template <class Function>
void ForEachPresentVariant(SerializedPass& pass, Function&& function)
{
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
    {
        // A stage whose mask bit is clear is passed over even if its list holds records, so its
        // names do not enter the table.
        if (!pass.HasProgram(stage))
            continue;
        for (SerializedSubProgram& program : pass.m_Programs[stage].m_SubPrograms)
            function(program);
    }
}
} // namespace

void SerializedPassPreWrite(SerializedPass& pass)
{
    // Numbering restarts at zero, and names that no variant uses any more drop out of the table.
    pass.m_NameIndices.clear();
    ForEachPresentVariant(pass, [&pass](SerializedSubProgram& program) {
        // Parameters and keywords share one numbering. A variant with parameters "_MainTex" and
        // "_Color" and one keyword, in an otherwise empty table, gets 0 and 1 for the parameters
        // and 2 for the keyword; a keyword spelled like a parameter would share its index.
        ForEachSerializedParameter(program, [&pass](core::string& name, int32_t& index) {
            index = NameIndexOf(pass.m_NameIndices, name);
        });
        program.m_KeywordIndices.clear();
        for (int32_t keyword = 0; keyword < kShaderKeywordCount; ++keyword)
        {
            // The index is narrowed to 16 bits, so a keyword's place in the table has to be below
            // 65536. Parameter indices keep their full 32 bits.
            if (ShaderKeywordSetIsEnabled(program.m_KeywordSet, keyword))
                program.m_KeywordIndices.push_back(
                    static_cast<uint16_t>(NameIndexOf(pass.m_NameIndices, ShaderKeywordGetName(keyword))));
        }
    });
}

void SerializedPassPostRead(SerializedPass& pass)
{
    // The pass's names by index (the first name of an index wins, as stored in name order), each
    // keyword looked up once for all the variants naming it.
    struct IndexedName
    {
        int32_t index;
        const core::string* name;
        int32_t keyword; // kUnresolved until a variant names it as a keyword
    };
    // Differs from the -1 that stands for an unknown index, so a lookup that yields -1 is
    // remembered as well and not repeated.
    constexpr int32_t kUnresolved = -2;
    // Indices as the writer numbers them (0 to the count, each once) are placed where they point;
    // any others are sorted.
    const size_t count = pass.m_NameIndices.size();
    dynamic_array<IndexedName> names(kMemTempAlloc);
    names.resize(count, IndexedName{-1, nullptr, kUnresolved});
    // Placing by index needs every slot, so a resize that came up short goes the sorted way.
    bool dense = names.size() == count;
    for (const auto& entry : pass.m_NameIndices)
    {
        if (!dense)
            break;
        const int32_t index = entry.second;
        // Since there are as many slots as entries, giving each entry a free slot fills them all,
        // and no null name is left in the dense form. Indices 0, 2, 1 pass; 0, 1, 1 fail on the
        // taken slot, and 0, 1, 3 on the range.
        dense = index >= 0 && size_t(index) < count && names[size_t(index)].name == nullptr;
        if (dense)
            names[size_t(index)] = IndexedName{index, &entry.first, kUnresolved};
    }
    if (!dense)
    {
        // Drops what the dense attempt had already placed before listing all the entries afresh.
        names.clear();
        names.reserve(count);
        for (const auto& entry : pass.m_NameIndices)
            names.push_back(IndexedName{entry.second, &entry.first, kUnresolved});
        // Stability keeps entries of equal index in the map's order, which is what makes the first
        // name win in the search below.
        std::stable_sort(names.begin(), names.end(),
                         [](const IndexedName& a, const IndexedName& b) { return a.index < b.index; });
    }
    auto find = [&names, dense](int32_t index) -> IndexedName*
    {
        if (dense)
            return index >= 0 && size_t(index) < names.size() ? &names[size_t(index)] : nullptr;
        // With indices 0, 5, 5, 9, a search for 5 lands on the first of the two, and a search for
        // 7 lands on 9, fails the equality test and gives null.
        IndexedName* at =
            std::lower_bound(names.begin(), names.end(), index,
                             [](const IndexedName& entry, int32_t i) { return entry.index < i; });
        return at != names.end() && at->index == index ? at : nullptr;
    };
    auto keywordOf = [&find](uint16_t index) -> int32_t
    {
        IndexedName* found = find(index);
        if (found == nullptr)
            return -1;
        // The result is stored in the table entry, so find has to return a pointer that can be
        // written through. A keyword not yet known is registered by this call.
        if (found->keyword == kUnresolved)
            found->keyword = ShaderKeywordGetOrCreate(found->name->c_str());
        return found->keyword;
    };
    // Records still kept as bytes take their names from a copy of the table when they are built;
    // their keyword sets are made here, in the same order as those of built records.
    std::shared_ptr<SerializedPassNameTable> table;
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (!pass.HasProgram(stage))
            continue;
        SerializedSubProgramList& programs = pass.m_Programs[stage].m_SubPrograms;
        // Names resolved once already: the records are built so that the names they took stay
        // where this table has none.
        if (programs.HasKeptNames())
            programs.BuildAll();
        bool anyKept = false;
        for (size_t i = 0; i < programs.size(); ++i)
        {
            if (programs.IsKept(i))
            {
                anyKept = true;
                // These indices are read from the kept bytes, so the keyword set is made without
                // building the record.
                const uint8_t* indices = nullptr;
                uint32_t count = 0;
                programs.GetKeptKeywordIndices(i, indices, count);
                ShaderKeywordSet set;
                for (uint32_t k = 0; k < count; ++k)
                {
                    uint16_t index = 0;
                    // Copied bytewise because the kept bytes need not be aligned for a uint16_t.
                    std::memcpy(&index, indices + k * sizeof(uint16_t), sizeof(index));
                    const int32_t keyword = keywordOf(index);
                    if (keyword >= 0)
                        ShaderKeywordSetEnable(set, keyword);
                }
                // Parameter names of this record wait for the table handed over after the loop.
                programs.SetKeptKeywordSet(i, set);
                continue;
            }
            SerializedSubProgram& program = programs[i];
            ForEachSerializedParameter(program,
                                       [&find](core::string& name, int32_t& index)
                                       {
                                           // An index of -1 means the parameter has no table name.
                                           // Without this test, a sorted table that happened to
                                           // hold an entry numbered -1 would match it.
                                           if (index == -1)
                                               return;
                                           if (const IndexedName* found = find(index))
                                               name = *found->name;
                                       });
            // Starts from an empty set, so keywords enabled before this read do not linger.
            // Indices missing from the table add nothing.
            program.m_KeywordSet = ShaderKeywordSet();
            for (uint16_t index : program.m_KeywordIndices)
            {
                const int32_t keyword = keywordOf(index);
                if (keyword >= 0)
                    ShaderKeywordSetEnable(program.m_KeywordSet, keyword);
            }
        }
        if (!anyKept)
            continue;
        // Made when the first stage with kept records needs it, then shared by the later stages
        // through the shared_ptr.
        if (table == nullptr)
        {
            table = std::make_shared<SerializedPassNameTable>();
            table->entries.reserve(names.size());
            for (const IndexedName& entry : names)
            {
                // Entries of equal index are neighbours after the sort, so skipping all but the
                // first agrees with what find returns for built records.
                if (!table->entries.empty() && table->entries.back().index == entry.index)
                    continue;
                SerializedPassNameTable::Entry* added = table->entries.emplace_back();
                // When no entry can be added, the table keeps the names gathered so far, still in
                // index order.
                if (added == nullptr)
                    break;
                added->index = entry.index;
                // The text is copied, not pointed to: SerializedPassPreWrite clears m_NameIndices
                // before it goes over the variants, and records built at that point still need
                // their names.
                added->name = *entry.name;
            }
        }
        programs.SetKeptNames(table);
    }
}
