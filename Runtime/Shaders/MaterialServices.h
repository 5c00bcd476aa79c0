#pragma once
// What the scene runtime uses of materials before the material class is built: the references a
// material holds (its shader and the textures of its texture-property map, which the unused-asset
// collection follows without a generic transfer) and the built-in default materials.
//
// The material class installs its function table when it is registered (SetMaterialServices) and
// removes it (null) when it goes; without one the accessors log an error and answer nothing.
//
// Threads: main thread. The table is installed at class registration, read without a lock
// afterwards, and must outlive its installation.

#include <cstddef>
#include <cstdint>

class Object;
struct RuntimeTypeRecord;

struct MaterialServices
{
    const RuntimeTypeRecord* type = nullptr; // the material class (exact)
    int32_t (*getShader)(const Object& material) = nullptr;
    // The textures of the texture-property map, in map order (0 for an empty property).
    size_t (*getTextureCount)(const Object& material) = nullptr;
    int32_t (*getTextureAt)(const Object& material, size_t index) = nullptr;
};

// Null removes the table. A table without a type or a function is refused (logged).
bool SetMaterialServices(const MaterialServices* services);
const MaterialServices* GetMaterialServices();

// The shader's instance ID; 0 (logged) for null, an object that is not a material, or no table.
int32_t MaterialGetShader(const Object* material);
size_t MaterialGetTextureCount(const Object* material);
// 0 past the end and on the failures above.
int32_t MaterialGetTextureAt(const Object* material, size_t index);

enum class BuiltinMaterialKind : int32_t
{
    kDefault = 0,
};

// The built-in material of the kind. Materials are not created on this host until the material
// class exists, so this answers null; callers (primitives) then go without a material.
Object* GetBuiltinDefaultMaterial(BuiltinMaterialKind kind);
