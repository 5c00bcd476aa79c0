#pragma once
// The text steps of building a GLSL program from shader data, kept apart from GL so they can be
// tested and fuzzed alone: splitting one text block into stage sources, the fragment precision
// line, the clip-distance mask, the vertex-texture extension fix-up, the run-time instancing
// define and the attribute names a vertex source uses. All read only inside the texts they are
// given and are linear in their lengths; any thread.

#include <cstdint>
#include <string>

// Stages by index: 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain (0 holds nothing).
enum GlslStage : int
{
    kGlslStageVertex = 1,
    kGlslStageFragment = 2,
    kGlslStageGeometry = 3,
    kGlslStageHull = 4,
    kGlslStageDomain = 5,
    kGlslStageCount = 6,
};

struct GlslStageSources
{
    std::string stage[kGlslStageCount];
};

// Cuts every "#ifdef VERTEX" (FRAGMENT, GEOMETRY, HULL, DOMAIN) region out of the text; each stage
// of at least 3 bytes is prefixed with the text outside all regions; every stage is trimmed of
// spaces, tabs and line ends. A region without its "#endif" runs to the text's end.
GlslStageSources SplitGlslStages(const std::string& text);

inline constexpr char kGlslInstancingMarker[] = "#ifndef DUREZ_RUNTIME_INSTANCING_ARRAY_SIZE";
// Byte position of the instancing marker, or -1.
int FindGlslInstancingMarker(const std::string& source);
// The source with "#define DUREZ_RUNTIME_INSTANCING_ARRAY_SIZE <size>\n" inserted at `markerPos`;
// unchanged when the marker is not at that position.
std::string InsertGlslInstancingDefine(const std::string& source, int markerPos, int arraySize);

// OR of the numbers after each "HLSLcc_ClipDistances_" (digits that would pass 32 bits are ignored).
uint32_t ParseGlslClipDistanceMask(const std::string& vertexSource);

// Adds "precision highp float;" (or mediump) after the leading preprocessor lines, comments and
// blanks when the source has neither precision line.
std::string PatchGlslFragmentPrecision(const std::string& source, bool highp);

// Erases the last "#extension" line at or before the first "GL_OES_EGL_image_external" (for GPUs
// that cannot fetch textures in vertex programs).
std::string StripGlslExternalImageExtension(const std::string& source);

// Whether a vertex source samples textures ("texture2D" or "tex2D").
bool GlslUsesVertexTextures(const std::string& vertexSource);

// The attribute-name table: (name, vertex channel), in search order.
struct GlslAttributeName
{
    const char* name;
    int channel;
};
inline constexpr int kGlslAttributeNameCount = 30;
extern const GlslAttributeName kGlslAttributeNames[kGlslAttributeNameCount];

// The attributes a vertex source names, in table order, with consecutive locations, at most
// `maxAttribs` of them. Answers the channel mask, or all bits set when there were more names than
// locations (`*tooMany` is then set).
struct GlslAttributeBinding
{
    const char* name;
    int location;
};
uint32_t FindGlslAttributes(const std::string& vertexSource, int maxAttribs, GlslAttributeBinding* out,
                            int* outCount, bool* tooMany);
