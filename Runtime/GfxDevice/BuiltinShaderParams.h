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
    kBuiltinVectorStereoEyeIndex = 113,
};

struct BuiltinTextureRecord
{
    int32_t textureID = 0;
    int32_t second = 0;
    int32_t dimension = 1;
    int32_t third = 0;
    int32_t fourth = 0;
    int32_t samplerIndex = -1;
};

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
