// The text steps of a GLSL program build over arbitrary bytes, without GL: the stage split, the
// instancing marker and its define, the clip-distance mask, the precision line, the external-image
// extension fix-up and the attribute names. Checks what the steps promise: stage sources never
// hold more than twice the text (a region plus the shared rest), every stage is trimmed, the
// define goes in only at a real marker, the precision patch adds at most its one line, and the
// attribute locations are consecutive within the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/GfxDevice/GlslProgramText.h"

namespace
{
bool Trimmed(const std::string& s)
{
    auto edge = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
    return s.empty() || (!edge(s.front()) && !edge(s.back()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    const int maxAttribs = bytes[0] % 20;
    const std::string text(reinterpret_cast<const char*>(bytes + 1), size - 1);
    const GlslStageSources stages = SplitGlslStages(text);
    for (int s = kGlslStageVertex; s < kGlslStageCount; ++s)
    {
        const std::string& source = stages.stage[s];
        FuzzRequire(source.size() <= 2 * text.size());
        FuzzRequire(Trimmed(source));
        const int marker = FindGlslInstancingMarker(source);
        FuzzRequire(marker < 0 || size_t(marker) < source.size());
        const std::string defined = InsertGlslInstancingDefine(source, marker, int(size));
        FuzzRequire(marker < 0 ? defined == source : defined.size() > source.size());
        FuzzRequire(InsertGlslInstancingDefine(source, marker + 1, 4).size() == source.size());
        const std::string patched = PatchGlslFragmentPrecision(source, (bytes[0] & 1) != 0);
        FuzzRequire(patched.size() == source.size() || patched.size() == source.size() + 25 ||
                patched.size() == source.size() + 23);
        FuzzRequire(StripGlslExternalImageExtension(source).size() <= source.size());
    }
    (void)ParseGlslClipDistanceMask(text);
    GlslAttributeBinding bindings[kGlslAttributeNameCount];
    int count = -1;
    bool tooMany = false;
    const uint32_t mask = FindGlslAttributes(stages.stage[kGlslStageVertex], maxAttribs, bindings, &count, &tooMany);
    FuzzRequire(count >= 0 && count <= maxAttribs);
    for (int i = 0; i < count; ++i)
        FuzzRequire(bindings[i].location == i);
    FuzzRequire(tooMany ? mask == ~0u : (mask >> 14) == 0);
    return 0;
}
