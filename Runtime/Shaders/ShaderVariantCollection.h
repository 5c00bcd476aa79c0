#pragma once
// ShaderVariantCollection: a list of shader variants (a shader, a pass type and a keyword set) to
// prepare before they are first drawn, so that creating their GPU programs does not stall a frame.
// Warming a collection up applies every listed variant's passes once and draws one degenerate
// triangle with each, so every program is made and every device state set. The graphics settings
// warm up their preloaded collections when graphics start.
//
// This is the collection's least form: variants are added in code; it keeps no stored fields of its
// own beyond the name.
//
// Ownership: shaders are referenced by instance ID. Main thread only (it draws on the device).

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class Shader;
struct DynamicVBOChunkHandle;
namespace ShaderScript
{
struct Pass;
}

inline constexpr int32_t kShaderVariantCollectionClassID = 200;
// Bytes of one warm-up vertex: position, normal, tangent, colour, two texture coordinates.
inline constexpr uint32_t kWarmUpVertexChannels = 63u;
inline constexpr uint32_t kWarmUpVertexStride = 60u;
inline constexpr int kInstancingKeywordIndex = 25; // "INSTANCING_ON"

struct ShaderVariant
{
    ShaderKeywordSet keywords;
    int32_t passType = 0; // ShaderPassType; 15 and above are ignored
};

class ShaderVariantCollection : public NamedObject
{
    DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject)
public:
    ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode);
    ~ShaderVariantCollection() override;
    static bool RegisterShaderVariantCollectionClass(const char* moduleName);

    // Adds a variant of the shader; false when the collection has it already.
    bool Add(const Shader& shader, int32_t passType, const ShaderKeywordSet& keywords);
    void Clear();
    int GetShaderCount() const { return int(m_Shaders.size()); }
    int GetVariantCount() const;
    bool IsWarmedUp() const { return m_WarmedUp; }
    void SetWarmedUp(bool warmed) { m_WarmedUp = warmed; }

    // By shader instance ID, in ascending order.
    const std::map<int32_t, dynamic_array<ShaderVariant>>& GetShaders() const { return m_Shaders; }

private:
    std::map<int32_t, dynamic_array<ShaderVariant>> m_Shaders;
    bool m_WarmedUp = false;
};

// What runs for each pass a variant selects; vertices is the warm-up triangle's chunk.
using WarmUpPassCallback = void (*)(GfxDevice& device, Shader& shader, ShaderScript::Pass& pass,
                                    const ShaderKeywordSet& keywords, const DynamicVBOChunkHandle& vertices,
                                    void* userData);

// Once per collection: draws every listed variant on the current device (nothing on a device without
// a dynamic vertex buffer). A second call does nothing.
void ShaderVariantCollectionWarmUp(ShaderVariantCollection& collection);
// For every shader that loads and has a compiled form, every variant below pass type 15 and every
// normal pass of a sub-shader within the global maximum LOD whose pass type is the variant's:
// callback(pass). Answers the number of callbacks.
int WarmUpVariants(GfxDevice& device, const ShaderVariantCollection& collection, WarmUpPassCallback callback,
                   const DynamicVBOChunkHandle& vertices, void* userData);
// Applies the pass with state key 0 and the shader's default properties and, when the pass takes
// vertex input, draws the triangle.
void WarmUpDrawPass(GfxDevice& device, Shader& shader, ShaderScript::Pass& pass, const ShaderKeywordSet& keywords,
                    const DynamicVBOChunkHandle& vertices, void* userData);
