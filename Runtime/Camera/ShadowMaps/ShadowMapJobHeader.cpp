/*
 * Builds and tears down the header of a shadow map and the scratch record of a drawing job. Create
 * places each object in aligned memory from the given label, and the constructor passes that label
 * on to the reference-counting base, whose last release destroys the object.
 */
#include "Runtime/Camera/ShadowMaps/ShadowMapJobHeader.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"

ShadowMapJobHeader::ShadowMapJobHeader(MemLabelId label, const ShadowCullContext& context,
                                       SharedLightData* light, const MinMaxAABB* casterBounds)
    : ThreadSharedObject(label), m_Light(light), m_CasterBounds(casterBounds), m_CameraContext(context),
      m_CasterRanges(label), m_CasterMaterials(label), m_NodeQueue(label)
{
    m_CameraContext.cullingParameters = nullptr;
    // This reference keeps the light's data alive while the job reads it; the destructor drops it
    // under the same null test.
    if (m_Light != nullptr)
        m_Light->Retain();
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    if (m_Light != nullptr)
        m_Light->Release();
}

ShadowMapJobHeader* ShadowMapJobHeader::Create(MemLabelId label, const ShadowCullContext& context,
                                               SharedLightData* light, const MinMaxAABB* casterBounds)
{
    // Placement new needs memory at least as strictly aligned as the type, with 16 bytes as the
    // floor.
    constexpr size_t kAlignment = alignof(ShadowMapJobHeader) > 16 ? alignof(ShadowMapJobHeader) : 16;
    void* memory = MALLOC_ALIGNED(label, sizeof(ShadowMapJobHeader), kAlignment);
    return memory != nullptr ? new (memory) ShadowMapJobHeader(label, context, light, casterBounds) : nullptr;
}

ShadowMapJobHeaderScratch::ShadowMapJobHeaderScratch(MemLabelId label)
    : ThreadSharedObject(label), m_Properties(label), m_Ranges(label)
{
}

ShadowMapJobHeaderScratch::~ShadowMapJobHeaderScratch() = default;

ShadowMapJobHeaderScratch* ShadowMapJobHeaderScratch::Create(MemLabelId label)
{
    void* memory = MALLOC_ALIGNED(label, sizeof(ShadowMapJobHeaderScratch), 16);
    return memory != nullptr ? new (memory) ShadowMapJobHeaderScratch(label) : nullptr;
}
