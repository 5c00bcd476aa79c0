/*
 * Cuts a combined GLSL text into stage sources, then edits or scans such sources mostly by
 * substring search, without a GLSL parser. SplitGlslStages comes first; the other functions take
 * one source and return a changed copy, a position, a mask or a flag. Because they match bare
 * text, a name inside a comment or a longer identifier counts as a match too.
 */
#include "Runtime/GfxDevice/GlslProgramText.h"

#include <cstdio>

#include "Runtime/GfxDevice/ShaderSourceText.h"

namespace
{
// Indexed by GlslStage, so the order must follow the enum; entry 0 only fills the gap, as the
// loops start at the vertex stage.
const char* const kStageNames[kGlslStageCount] = {"", "VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN"};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Narrower than IsSpace: a carriage return, vertical tab or form feed stops the trimming.
bool IsTrimmed(char c)
{
    return c == ' ' || c == '\n' || c == '\t';
}

std::string Trim(const std::string& s)
{
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && IsTrimmed(s[begin]))
        ++begin;
    while (end > begin && IsTrimmed(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

// One stage's regions out of `text` (into `block`); the rest stays in `text`.
void ExtractShaderSection(const char* name, std::string& text, std::string& block)
{
    const core::string source(text.data(), text.size());
    core::string extracted;
    core::string rest;
    ExtractDefineBlock(extracted, name, source, &rest);
    block.assign(extracted.data(), extracted.size());
    std::string remaining(rest.data(), rest.size());
    // A region the splitter left because it has no "#endif" runs to the end of the text.
    const std::string key = std::string("#ifdef ") + name;
    // The byte after the name must be a blank: for VERTEX, "#ifdef VERTEX_LIT" contains the key
    // but is followed by '_', so the search goes on behind it.
    for (size_t from = 0;;)
    {
        const size_t found = remaining.find(key, from);
        if (found == std::string::npos)
            break;
        const size_t body = found + key.size();
        if (body < remaining.size() && IsSpace(remaining[body]))
        {
            block.append(remaining, body, std::string::npos);
            // Everything behind this "#ifdef" goes to the current stage, so regions of later
            // stages that follow it are no longer found.
            remaining.erase(found);
            break;
        }
        from = body;
    }
    text.swap(remaining);
}
}  // namespace

// Order matters: FindGlslAttributes gives out locations in table order, so moving an entry changes
// the locations programs get. Channels must stay below 32 to fit the mask.
const GlslAttributeName kGlslAttributeNames[kGlslAttributeNameCount] = {
    {"_glesVertex", 0},          {"in_POSITION0", 0},       {"_glesInternalTessPos", 0},
    {"in_INTERNALTESSPOS0", 0},  {"_glesNormal", 1},        {"in_NORMAL0", 1},
    {"_glesTANGENT", 2},         {"in_TANGENT0", 2},        {"_glesColor", 3},
    {"in_COLOR0", 3},            {"_glesMultiTexCoord0", 4}, {"in_TEXCOORD0", 4},
    {"_glesMultiTexCoord1", 5},  {"in_TEXCOORD1", 5},       {"_glesMultiTexCoord2", 6},
    {"in_TEXCOORD2", 6},         {"_glesMultiTexCoord3", 7}, {"in_TEXCOORD3", 7},
    {"_glesMultiTexCoord4", 8},  {"in_TEXCOORD4", 8},       {"_glesMultiTexCoord5", 9},
    {"in_TEXCOORD5", 9},         {"_glesMultiTexCoord6", 10}, {"in_TEXCOORD6", 10},
    {"_glesMultiTexCoord7", 11}, {"in_TEXCOORD7", 11},      {"_glesBLENDWEIGHT", 12},
    {"in_BLENDWEIGHT0", 12},     {"_glesBLENDINDICES", 13}, {"in_BLENDINDICES0", 13},
};

GlslStageSources SplitGlslStages(const std::string& text)
{
    GlslStageSources out;
    std::string rest = text;
    // Each pass takes its stage's regions out of rest, so the shared prefix is complete only after
    // the last stage. That is why prefixing needs a second loop.
    for (int stage = kGlslStageVertex; stage < kGlslStageCount; ++stage)
        ExtractShaderSection(kStageNames[stage], rest, out.stage[stage]);
    for (int stage = kGlslStageVertex; stage < kGlslStageCount; ++stage)
    {
        std::string& source = out.stage[stage];
        // An absent stage stays empty here instead of turning into a copy of the shared text.
        if (source.size() >= 3)
            source.insert(0, rest);
        source = Trim(source);
    }
    return out;
}

int FindGlslInstancingMarker(const std::string& source)
{
    const size_t found = source.find(kGlslInstancingMarker);
    return found == std::string::npos || found > size_t(INT32_MAX) ? -1 : int(found);
}

std::string InsertGlslInstancingDefine(const std::string& source, int markerPos, int arraySize)
{
    // The define goes directly before the "#ifndef" of the same name, which makes that condition
    // false, so the block it guards is skipped. Comparing the text again catches a position that
    // went stale through an earlier edit.
    if (markerPos < 0 || size_t(markerPos) >= source.size() ||
        source.compare(size_t(markerPos), sizeof(kGlslInstancingMarker) - 1, kGlslInstancingMarker) != 0)
        return source;
    char line[96];
    std::snprintf(line, sizeof(line), "#define DUREZ_RUNTIME_INSTANCING_ARRAY_SIZE %d\n", arraySize);
    std::string out = source;
    out.insert(size_t(markerPos), line);
    return out;
}

uint32_t ParseGlslClipDistanceMask(const std::string& vertexSource)
{
    static constexpr char kKey[] = "HLSLcc_ClipDistances_";
    uint32_t mask = 0;
    for (size_t at = vertexSource.find(kKey); at != std::string::npos; at = vertexSource.find(kKey, at + 1))
    {
        uint64_t value = 0;
        bool overflowed = false;
        for (size_t i = at + sizeof(kKey) - 1; i < vertexSource.size(); ++i)
        {
            const char c = vertexSource[i];
            if (c < '0' || c > '9')
                break;
            // The digits already taken are kept and the rest skipped: 4294967296 passes 32 bits at
            // its last digit and yields 429496729.
            if (overflowed)
                continue;
            const uint64_t next = value * 10 + uint64_t(c - '0');
            if (next > 0xFFFFFFFFull)
                overflowed = true;
            else
                value = next;
        }
        // Numbers from several declarations are merged: suffixes 3 and 4 give 3 | 4 = 7.
        mask |= uint32_t(value);
    }
    return mask;
}

std::string PatchGlslFragmentPrecision(const std::string& source, bool highp)
{
    if (source.find("precision highp float") != std::string::npos ||
        source.find("precision mediump float") != std::string::npos)
        return source;
    const size_t n = source.size();
    size_t i = 0;
    // GLSL wants "#version" ahead of other statements, so the precision line goes behind the
    // leading directives. With "#version 300 es" and a line end followed by code, the scan stops
    // at byte 16. An unclosed comment takes it to the end of the source.
    while (i < n)
    {
        const char c = source[i];
        if (IsSpace(c))
            ++i;
        else if (c == '#' || (c == '/' && i + 1 < n && source[i + 1] == '/'))
        {
            const size_t eol = source.find('\n', i);
            i = eol == std::string::npos ? n : eol + 1;
        }
        else if (c == '/' && i + 1 < n && source[i + 1] == '*')
        {
            const size_t close = source.find("*/", i + 2);
            i = close == std::string::npos ? n : close + 2;
        }
        else
            break;
    }
    std::string out = source.substr(0, i);
    out += highp ? "precision highp float" : "precision mediump float";
    out += ";\n";
    out.append(source, i, std::string::npos);
    return out;
}

std::string StripGlslExternalImageExtension(const std::string& source)
{
    const size_t mention = source.find("GL_OES_EGL_image_external");
    if (mention == std::string::npos)
        return source;
    // Searching backwards from the mention finds the nearest directive that starts before the
    // extension's name.
    const size_t extension = source.rfind("#extension", mention);
    if (extension == std::string::npos)
        return source;
    const size_t eol = source.find('\n', extension);
    std::string out = source;
    // The line end stays, so the lines below keep their numbers.
    out.erase(extension, eol == std::string::npos ? std::string::npos : eol - extension);
    return out;
}

bool GlslUsesVertexTextures(const std::string& vertexSource)
{
    return vertexSource.find("texture2D") != std::string::npos || vertexSource.find("tex2D") != std::string::npos;
}

uint32_t FindGlslAttributes(const std::string& vertexSource, int maxAttribs, GlslAttributeBinding* out,
                            int* outCount, bool* tooMany)
{
    uint32_t mask = 0;
    int count = 0;
    *tooMany = false;
    for (const GlslAttributeName& entry : kGlslAttributeNames)
    {
        if (vertexSource.find(entry.name) == std::string::npos)
            continue;
        if (count >= maxAttribs || count >= kGlslAttributeNameCount)
        {
            *tooMany = true;
            break;
        }
        // The name points into the static table, so the binding stays valid after the source is
        // gone. Both spellings of a channel take a location if both occur. A source naming
        // "_glesVertex" and "in_TEXCOORD0" gets locations 0 and 1 and the mask 1 | 16 = 17.
        out[count].name = entry.name;
        out[count].location = count;
        ++count;
        mask |= 1u << entry.channel;
    }
    *outCount = count;
    return *tooMany ? ~0u : mask;
}
