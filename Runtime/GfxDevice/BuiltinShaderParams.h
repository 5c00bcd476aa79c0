#pragma once
// The engine's built-in shader parameters: four fixed name tables (per-draw matrices, vectors,
// matrices, textures), the process-wide sorted maps over them (with the extra and array names), and
// the values every device carries for them.
//
// The maps are built once, from the main thread, when the shader property-name registry starts
// (BuildBuiltinParamNameMaps does nothing when they exist) and freed when it shuts down; lookups are
// exact binary searches with byte-wise comparison and may run on any thread while the maps exist.
// Without maps every lookup fails.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

inline constexpr int kBuiltinPerDrawMatrixCount = 6;
inline constexpr int kBuiltinVectorCount = 120;
inline constexpr int kBuiltinMatrixCount = 21;
inline constexpr int kBuiltinTextureCount = 23;

// Matrices the device keeps in its built-in values.
enum BuiltinMatrixIndex : int
{
    kBuiltinMatrixProjection = 0,
    kBuiltinMatrixView = 1,
    kBuiltinMatrixInverseView = 2,
    kBuiltinMatrixViewProjection = 3,
};
// Vectors the device base writes.
enum BuiltinVectorIndex : int
{
    kBuiltinVectorLightPosition0 = 8,
    kBuiltinVectorProjectionParams = 38,
    kBuiltinVectorOcclusionMaskSelector = 46,
    kBuiltinVectorStereoEyeIndex = 113,
};
// Texture slots the render loops assign.
enum BuiltinTextureIndex : int
{
    kBuiltinTextureLightmap = 10,
    kBuiltinTextureLightmapInd = 11,
    kBuiltinTextureShadowMask = 12,
    kBuiltinTextureDynamicLightmap = 13,
    kBuiltinTextureDynamicDirectionality = 14,
};

// One built-in texture slot. Its first five fields are those of a property sheet's texture record
// (ShaderPropertySheet.h): the texture, its dimension, the dimension the slot accepts (1 any), a
// value and a flag of the assigning caller. Assign through SetBuiltinTextureSlot, which checks the
// dimension.
struct BuiltinTextureRecord
{
    int32_t textureID = 0;
    int32_t dimension = 0;
    int32_t expectedDimension = 1;
    int32_t callerValue = 0;
    int32_t flag = 0;
    int32_t samplerIndex = -1;
};

// Stores the texture and its dimension; a texture given (id or dimension not 0) whose dimension
// the slot does not accept logs "Error assigning ... Dimensions must match" naming nameId's
// property, and is stored all the same. Then the caller's value and flag (stored as flag == 1).
void SetBuiltinTextureSlot(BuiltinTextureRecord& slot, int32_t textureID, int32_t dimension,
                           int32_t callerValue, int32_t flag, int32_t nameId);

struct BuiltinShaderParamValues
{
    uint8_t dirty = 0;
    Vector4f vectors[kBuiltinVectorCount];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    BuiltinTextureRecord textures[kBuiltinTextureCount];

    // All vectors and matrices zero, light positions' x 1.0, texture records at their start values,
    // not dirty.
    void Reset();
};

void BuildBuiltinParamNameMaps();
void DestroyBuiltinParamNameMaps();
bool AreBuiltinParamNameMapsBuilt();

// Name to index in the group; false when the name is not in the group's map. An array name answers
// its first element.
bool FindBuiltinPerDrawMatrixParam(const char* name, int& index);
bool FindBuiltinVectorParam(const char* name, int& index);
bool FindBuiltinMatrixParam(const char* name, int& index);
bool FindBuiltinTextureParam(const char* name, int& index);
// Element count kept for an index: 1 for a plain parameter, the array's count at its first element;
// 0 for an index outside the group.
int GetBuiltinVectorArraySize(int index);
int GetBuiltinMatrixArraySize(int index);
// Index to name; "<noninit>" past the group's end (and for negative indices).
const char* GetBuiltinPerDrawMatrixParamName(int index);
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTextureParamName(int index);
