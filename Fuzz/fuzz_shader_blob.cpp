// Feeds arbitrary bytes to the sub-program blob reader: a malformed entry must give null, with no
// partial record and no leak; a record that loads is walked whole, so a list that slipped past its
// checks would read past what was allocated. Any crash or sanitizer report is a finding.
//
// SHADER_BLOB_SEED_DIR=DIR writes the seed corpus (one entry per version boundary, written by the
// blob writer) into DIR and exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/SubProgramBlob.h"
#include "Runtime/Shaders/SubProgramBlobWriter.h"

namespace
{
std::vector<uint8_t> SeedEntry(uint32_t version)
{
    SubProgramBlobWriter w;
    w.Header(version, 9);
    w.Word(2).String("SHADOWS_DEPTH").String("FOG_LINEAR");
    w.String("void main() {}");
    w.Word(1).Word(2).Word(0).Word(0).Word(3).Word(1);
    w.Word(2);
    w.String("$Globals").Word(64).Word(1).Parameter("_Color", 0, 1, 4, false, 0, 0);
    if (version >= kSubProgramBlobStructsVersion)
        w.Word(0);
    w.String("PerDraw").Word(128).Word(1).Parameter("_M", 0, 4, 4, true, 0, 0);
    if (version >= kSubProgramBlobStructsVersion)
        w.Word(1).String("S").Word(0).Word(1).Word(16).Word(1).Parameter("v", 0, 1, 4, false, 0, 0);
    w.Word(3);
    w.String("_MainTex").Word(0).Word(0).Word(2);
    if (version >= kSubProgramBlobMultisampledVersion)
        w.Word(2u << 1);
    w.String("_Out").Word(3).Word(1).Word(1);
    w.String("s").Word(4).Word(0).Word(3);
    return w.Data();
}

void WriteSeeds(const char* folder)
{
    const uint32_t versions[] = {kSubProgramBlobFirstVersion, kSubProgramBlobStructsVersion,
                                 kSubProgramBlobMultisampledVersion, kSubProgramBlobSamplerIndexVersion};
    int n = 0;
    for (uint32_t version : versions)
    {
        const std::vector<uint8_t> bytes = SeedEntry(version);
        FuzzWriteSeedBytes(folder, n++, bytes);
    }
}

template <class List>
size_t Touch(const List& list)
{
    size_t sum = 0;
    for (const auto& item : list)
        sum += sizeof(item);
    return sum;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("SHADER_BLOB_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t offset = 0;
    SerializedSubProgram* program = SubProgramFromBlob(data, data + size, &offset);
    (void)GpuProgramTypeOfBlob(data, data + size);
    // The load's scan refuses exactly what the reader refuses and agrees on what both read.
    SubProgramBlobSummary summary;
    const bool scanned = ScanSubProgramBlob(data, data + size, summary);
    if (scanned != (program != nullptr))
        std::abort();
    if (program == nullptr)
        return 0;
    const bool tables = !program->m_TextureParams.empty() || !program->m_BufferParams.empty() ||
                        !program->m_UAVParams.empty() || !program->m_ConstantBuffers.empty();
    if (summary.gpuProgramType != program->m_GpuProgramType || summary.codeOffset != offset ||
        summary.codeLength != program->m_ProgramData.size() || summary.holdsResourceTables != tables ||
        std::memcmp(summary.keywords.words, program->m_KeywordSet.words, sizeof(summary.keywords.words)) != 0)
        std::abort();
    volatile size_t sum = Touch(program->m_VectorParams) + Touch(program->m_MatrixParams) +
                          Touch(program->m_TextureParams) + Touch(program->m_ConstantBuffers) +
                          Touch(program->m_Channels.m_Channels) + program->m_ProgramData.size();
    for (const auto& cb : program->m_ConstantBuffers)
        sum = sum + Touch(cb.m_StructParams) + Touch(cb.m_VectorParams);
    if (offset > size || program->m_ProgramData.size() > size - offset)
        std::abort(); // the code must lie inside the entry
    DestroySerializedSubProgram(program);
    return 0;
}
