/*
 * Translates built-in shader parameter names to fixed indices and back, and resets or fills the
 * values stored under those indices. The static tables are the source: a name's position in its
 * table is its index. BuildBuiltinParamNameMaps merges each table with its alias and array names
 * into a sorted NameMap, which the Find functions search through g_Maps; the index-to-name
 * functions read the tables directly and need no maps. Build has to run before a lookup can
 * succeed, and Destroy makes lookups fail again.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
const char kNoninit[] = "<noninit>";

// The position of a name is its index, here and in the three tables below, so inserting or
// reordering entries shifts the indices that the alias tables, the array tables and the header's
// enums spell out as numbers. The same name may have another index in another group: durez_MatrixV
// is 2 here and 1 in kMatrixNames.
const char* const kPerDrawMatrixNames[] = {
    "durez_ObjectToWorld", "durez_WorldToObject",       "durez_MatrixV",
    "durez_MatrixInvV",    "glstate_matrix_projection", "durez_MatrixVP",
};
// The table opens with four runs of eight, one run per light property: durez_LightColor3 is 3,
// durez_LightPosition3 is 11, durez_SpotDirection3 is 19 and durez_LightAtten3 is 27.
const char* const kVectorNames[] = {
    "durez_LightColor0",
    "durez_LightColor1",
    "durez_LightColor2",
    "durez_LightColor3",
    "durez_LightColor4",
    "durez_LightColor5",
    "durez_LightColor6",
    "durez_LightColor7",
    "durez_LightPosition0",
    "durez_LightPosition1",
    "durez_LightPosition2",
    "durez_LightPosition3",
    "durez_LightPosition4",
    "durez_LightPosition5",
    "durez_LightPosition6",
    "durez_LightPosition7",
    "durez_SpotDirection0",
    "durez_SpotDirection1",
    "durez_SpotDirection2",
    "durez_SpotDirection3",
    "durez_SpotDirection4",
    "durez_SpotDirection5",
    "durez_SpotDirection6",
    "durez_SpotDirection7",
    "durez_LightAtten0",
    "durez_LightAtten1",
    "durez_LightAtten2",
    "durez_LightAtten3",
    "durez_LightAtten4",
    "durez_LightAtten5",
    "durez_LightAtten6",
    "durez_LightAtten7",
    "durez_VertexLightParams",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "durez_WorldTransformParams",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "durez_OrthoParams",
    "_LightPositionRange",
    "_LightProjectionParams",
    "durez_Ambient",
    "durez_LightmapFade",
    "durez_OcclusionMaskSelector",
    "durez_ProbesOcclusion",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "durez_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "durez_ShadowSplitSpheres0",
    "durez_ShadowSplitSpheres1",
    "durez_ShadowSplitSpheres2",
    "durez_ShadowSplitSpheres3",
    "durez_ShadowSplitSqRadii",
    "durez_ShadowCascadeScales",
    "durez_ShadowFadeCenterAndType",
    "durez_ShadowColor",
    "durez_LODFade",
    "durez_LightmapST",
    "durez_DynamicLightmapST",
    "durez_SHAr",
    "durez_SHAg",
    "durez_SHAb",
    "durez_SHBr",
    "durez_SHBg",
    "durez_SHBb",
    "durez_SHC",
    "_Time",
    "_LastTime",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "durez_DeltaTime",
    "durez_4LightPosX0",
    "durez_4LightPosY0",
    "durez_4LightPosZ0",
    "durez_4LightAtten0",
    "durez_FogStart",
    "durez_FogEnd",
    "durez_FogDensity",
    "durez_FogColor",
    "durez_FogParams",
    "durez_CameraWorldClipPlanes0",
    "durez_CameraWorldClipPlanes1",
    "durez_CameraWorldClipPlanes2",
    "durez_CameraWorldClipPlanes3",
    "durez_CameraWorldClipPlanes4",
    "durez_CameraWorldClipPlanes5",
    "durez_AmbientSky",
    "durez_AmbientEquator",
    "durez_AmbientGround",
    "durez_IndirectSpecColor",
    "durez_SpecCube0_HDR",
    "durez_SpecCube0_BoxMax",
    "durez_SpecCube0_BoxMin",
    "durez_SpecCube0_ProbePosition",
    "durez_SpecCube1_HDR",
    "durez_SpecCube1_BoxMax",
    "durez_SpecCube1_BoxMin",
    "durez_SpecCube1_ProbePosition",
    "durez_BillboardNormal",
    "durez_BillboardTangent",
    "durez_BillboardCameraParams",
    "durez_ProbeVolumeMin",
    "durez_ProbeVolumeSizeInv",
    "durez_ProbeVolumeParams",
    "durez_StereoEyeIndex",
    "durez_LightIndicesOffsetAndCount",
    "durez_4LightIndices0",
    "durez_4LightIndices1",
    "durez_ReflectionProbeIndicesOffsetAndCount",
    "durez_MotionVectorsParams",
    "durez_HalfStereoSeparation",
};
const char* const kMatrixNames[] = {
    "glstate_matrix_projection",
    "durez_MatrixV",
    "durez_MatrixInvV",
    "durez_MatrixVP",
    "durez_WorldToCamera",
    "durez_CameraToWorld",
    "durez_WorldToShadow0",
    "durez_WorldToShadow1",
    "durez_WorldToShadow2",
    "durez_WorldToShadow3",
    "durez_LightmapMatrix",
    "durez_Projector",
    "durez_ProjectorDistance",
    "durez_ProjectorClip",
    "durez_GUIClipTextureMatrix",
    "durez_WorldToLight",
    "durez_CameraProjection",
    "durez_CameraInvProjection",
    "durez_ProbeVolumeWorldToObject",
    "durez_MatrixPreviousM",
    "durez_MatrixPreviousMI",
};
// Entries 10 to 14 must match BuiltinTextureIndex. The spellings gray and grey are separate
// entries with their own indices (3 and 4), not aliases of one slot.
const char* const kTextureNames[] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "blackCube",
    "lightmap",
    "durez_Lightmap",
    "durez_LightmapInd",
    "durez_ShadowMask",
    "durez_DynamicLightmap",
    "durez_DynamicDirectionality",
    "durez_DynamicNormal",
    "_DitherMaskLOD",
    "_DitherMaskLOD2D",
    "durez_RandomRotation16",
    "durez_NHxRoughness",
    "durez_SpecCube0",
    "durez_SpecCube1",
    "durez_ProbeVolumeSH",
};
// The tables take their length from their initializers, so a name added or removed without
// changing the header's count stops the build. The order of the names is not checked.
static_assert(sizeof(kPerDrawMatrixNames) / sizeof(kPerDrawMatrixNames[0]) == kBuiltinPerDrawMatrixCount);
static_assert(sizeof(kVectorNames) / sizeof(kVectorNames[0]) == kBuiltinVectorCount);
static_assert(sizeof(kMatrixNames) / sizeof(kMatrixNames[0]) == kBuiltinMatrixCount);
static_assert(sizeof(kTextureNames) / sizeof(kTextureNames[0]) == kBuiltinTextureCount);

// Another name for an index that the main table already names. It serves lookups only:
// _Object2World finds 0, while index 0 gives back durez_ObjectToWorld.
struct ExtraName
{
    const char* name;
    int index;
};
const ExtraName kPerDrawMatrixExtras[] = {{"_Object2World", 0}, {"_World2Object", 1}};
// The numbers are positions in kVectorNames: glstate_light2_position is 10, the slot of
// durez_LightPosition2.
const ExtraName kVectorExtras[] = {
    {"glstate_light0_diffuse", 0},        {"glstate_light1_diffuse", 1},
    {"glstate_light2_diffuse", 2},        {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 8},       {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},      {"glstate_light3_position", 11},
    {"glstate_light0_attenuation", 24},   {"glstate_light1_attenuation", 25},
    {"glstate_light2_attenuation", 26},   {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19},
};
const ExtraName kMatrixExtras[] = {
    {"_World2Shadow", 6},          {"_World2Shadow0", 6},      {"_World2Shadow1", 7},
    {"_World2Shadow2", 8},         {"_World2Shadow3", 9},      {"durez_World2Shadow", 6},
    {"durez_World2Shadow0", 6},    {"durez_World2Shadow1", 7}, {"durez_World2Shadow2", 8},
    {"durez_World2Shadow3", 9},    {"_WorldToCamera", 4},      {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14}, {"_LightMatrix0", 15},      {"_Projector", 11},
    {"_ProjectorDistance", 12},    {"_ProjectorClip", 13},
};
// A run of count consecutive table entries that can also be found under one name without a number;
// first is the index of element 0.
struct ArrayName
{
    const char* name;
    int first;
    int count;
};
const ArrayName kVectorArrays[] = {
    {"durez_LightColor", 0, 8},
    {"durez_LightPosition", 8, 8},
    {"durez_SpotDirection", 16, 8},
    {"durez_LightAtten", 24, 8},
    {"_ShadowOffsets", 48, 4},
    {"durez_ShadowSplitSpheres", 56, 4},
    {"durez_CameraWorldClipPlanes", 89, 6},
};
const ArrayName kMatrixArrays[] = {{"durez_WorldToShadow", 6, 4}};

// Points at the string literals of the static tables, so an entry owns nothing and the names
// outlive the map.
struct NameEntry
{
    const char* name;
    int index;
};

struct NameMap
{
    dynamic_array<NameEntry> entries{kMemShader};

    // Collects main names, aliases and array names into one list and sorts it once for Find. A
    // null table is fine with a count of 0, as its loop then does not run. Names within a group
    // must differ, since nothing decides which of two equal names would be found.
    void Build(const char* const* names, size_t count, const ExtraName* extras, size_t extraCount,
               const ArrayName* arrays, size_t arrayCount)
    {
        entries.reserve(count + extraCount + arrayCount);
        for (size_t i = 0; i < count; ++i)
            entries.push_back(NameEntry{names[i], int(i)});
        for (size_t i = 0; i < extraCount; ++i)
            entries.push_back(NameEntry{extras[i].name, extras[i].index});
        for (size_t i = 0; i < arrayCount; ++i)
            entries.push_back(NameEntry{arrays[i].name, arrays[i].first});
        // Find's binary search relies on this same strcmp order; changing one comparison without
        // the other would make names unfindable.
        std::sort(entries.begin(), entries.end(),
                  [](const NameEntry& a, const NameEntry& b) { return std::strcmp(a.name, b.name) < 0; });
    }
    bool Find(const char* name, int& index) const
    {
        if (name == nullptr)
            return false;
        const NameEntry* it = std::lower_bound(entries.begin(), entries.end(), name,
                                               [](const NameEntry& e, const char* key)
                                               { return std::strcmp(e.name, key) < 0; });
        // lower_bound gives the first entry not less than name, which may be the end or a
        // different name, so both are ruled out before index is written.
        if (it == entries.end() || std::strcmp(it->name, name) != 0)
            return false;
        index = it->index;
        return true;
    }
};

// One map per group plus the element counts. Per-draw matrices and textures have no array names
// and so no size table.
struct BuiltinParamNameMaps
{
    NameMap perDrawMatrices;
    NameMap vectors;
    NameMap matrices;
    NameMap textures;
    uint16_t vectorArraySizes[kBuiltinVectorCount];
    uint16_t matrixArraySizes[kBuiltinMatrixCount];
};

BuiltinParamNameMaps* g_Maps = nullptr;
template <class T, size_t N>
constexpr size_t CountOf(const T (&)[N])
{
    return N;
}

// Gives each index size 1, then overwrites the first element of each array. For
// durez_WorldToShadow entry 6 becomes 4 while 7 to 9 stay 1, so durez_WorldToShadow2 counts as a
// single matrix.
template <size_t N, size_t A>
void FillArraySizes(uint16_t (&sizes)[N], const ArrayName (&arrays)[A])
{
    std::fill(sizes, sizes + N, uint16_t(1));
    for (const ArrayName& a : arrays)
        sizes[a.first] = uint16_t(a.count);
}

// Both ends are checked before the table is read, so any int is accepted: with 23 textures, -1 and
// 23 both give kNoninit.
const char* NameAt(const char* const* names, int count, int index)
{
    return index >= 0 && index < count ? names[index] : kNoninit;
}
} // namespace

void BuiltinShaderParamValues::Reset()
{
    dirty = 0;
    for (Vector4f& v : vectors)
        v = Vector4f();
    for (Matrix4x4f& m : matrices)
        std::fill(m.m_Data, m.m_Data + 16, 0.0f);
    // Has to follow the clearing loop, which would overwrite it; it covers vectors 8 to 15.
    for (int i = 0; i < 8; ++i)
        vectors[kBuiltinVectorLightPosition0 + i].x = 1.0f;
    for (BuiltinTextureRecord& t : textures)
        t = BuiltinTextureRecord();
}

void SetBuiltinTextureSlot(BuiltinTextureRecord& slot, int32_t textureID, int32_t dimension,
                           int32_t callerValue, int32_t flag, int32_t nameId)
{
    slot.textureID = textureID;
    slot.dimension = dimension;
    // expectedDimension is only read here: it belongs to the slot and survives assignments.
    CheckTextureSlotDimension(textureID, dimension, slot.expectedDimension, nameId);
    slot.callerValue = callerValue;
    slot.flag = flag == 1 ? 1 : 0;
}

void BuildBuiltinParamNameMaps()
{
    if (g_Maps != nullptr)
        return;
    BuiltinParamNameMaps* maps = NEW_WITH_LABEL(BuiltinParamNameMaps, kMemShader)();
    maps->perDrawMatrices.Build(kPerDrawMatrixNames, CountOf(kPerDrawMatrixNames), kPerDrawMatrixExtras,
                                CountOf(kPerDrawMatrixExtras), nullptr, 0);
    maps->vectors.Build(kVectorNames, CountOf(kVectorNames), kVectorExtras, CountOf(kVectorExtras),
                        kVectorArrays, CountOf(kVectorArrays));
    maps->matrices.Build(kMatrixNames, CountOf(kMatrixNames), kMatrixExtras, CountOf(kMatrixExtras),
                         kMatrixArrays, CountOf(kMatrixArrays));
    maps->textures.Build(kTextureNames, CountOf(kTextureNames), nullptr, 0, nullptr, 0);
    FillArraySizes(maps->vectorArraySizes, kVectorArrays);
    FillArraySizes(maps->matrixArraySizes, kMatrixArrays);
    // Assigned last, so a non-null g_Maps means that all maps and sizes are filled.
    g_Maps = maps;
}

void DestroyBuiltinParamNameMaps()
{
    DeleteWithLabel(g_Maps, kMemShader);
    // Cleared so that lookups fail instead of reading freed memory, and so that a later build
    // starts afresh.
    g_Maps = nullptr;
}

bool AreBuiltinParamNameMapsBuilt()
{
    return g_Maps != nullptr;
}

bool FindBuiltinPerDrawMatrixParam(const char* name, int& index)
{
    // A lookup that fails, with or without maps, leaves index untouched, so callers must test the
    // result first.
    return g_Maps != nullptr && g_Maps->perDrawMatrices.Find(name, index);
}

bool FindBuiltinVectorParam(const char* name, int& index)
{
    return g_Maps != nullptr && g_Maps->vectors.Find(name, index);
}

bool FindBuiltinMatrixParam(const char* name, int& index)
{
    return g_Maps != nullptr && g_Maps->matrices.Find(name, index);
}

bool FindBuiltinTextureParam(const char* name, int& index)
{
    return g_Maps != nullptr && g_Maps->textures.Find(name, index);
}

int GetBuiltinVectorArraySize(int index)
{
    if (index < 0 || index >= kBuiltinVectorCount)
        return 0;
    // Without maps an array's first element also answers 1: index 8 gives 8 with maps and 1
    // without.
    return g_Maps != nullptr ? g_Maps->vectorArraySizes[index] : 1;
}

int GetBuiltinMatrixArraySize(int index)
{
    if (index < 0 || index >= kBuiltinMatrixCount)
        return 0;
    return g_Maps != nullptr ? g_Maps->matrixArraySizes[index] : 1;
}

const char* GetBuiltinPerDrawMatrixParamName(int index)
{
    return NameAt(kPerDrawMatrixNames, kBuiltinPerDrawMatrixCount, index);
}

const char* GetBuiltinVectorParamName(int index)
{
    return NameAt(kVectorNames, kBuiltinVectorCount, index);
}

const char* GetBuiltinMatrixParamName(int index)
{
    return NameAt(kMatrixNames, kBuiltinMatrixCount, index);
}

const char* GetBuiltinTextureParamName(int index)
{
    return NameAt(kTextureNames, kBuiltinTextureCount, index);
}
