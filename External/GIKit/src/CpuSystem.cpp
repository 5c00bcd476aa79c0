/*
 * Computes bounced light for one system on the CPU, from precomputed gather lists. Initialise
 * decodes the payloads into clusters, lists and an optional visibility table, and must succeed
 * before anything is solved. SolveClusters then turns sky, lights, materials and the current
 * radiosity of this and linked systems into m_Next; CommitRadiosity swaps that into m_Current;
 * WriteOutput gathers m_Current again per texel and encodes it into the attached buffers. Since
 * solving reads m_Current and writes m_Next, several linked systems can all be solved before any
 * is committed, and their order does not change the result.
 */
#include "GIKit/CpuSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace GIKit
{
namespace
{
// Logs the reason and returns false, so that a failing check in Initialise can report and leave in
// a single statement.
bool Refuse(const char* what)
{
    GeoLogMessage(kGeoLogMessageError, "CpuSystem refused: %s", what);
    return false;
}

// A length of zero or below gives an empty cursor; a negative one converted straight to size_t
// would become an enormous size.
PayloadCursor CursorOf(const DataBlock& block)
{
    return PayloadCursor(block.m_DataStart, block.m_Length > 0 ? size_t(block.m_Length) : 0);
}

// Reads 24 bytes in the order PutGatherList writes them. The chain stops at the first failed read,
// so the entry may be half filled when this returns false.
bool ReadEntry(PayloadCursor& cursor, GatherEntry& entry)
{
    return cursor.ReadU32(entry.system) && cursor.ReadU32(entry.cluster) && cursor.ReadFloat(entry.weight) &&
           cursor.ReadFloat(entry.direction[0]) && cursor.ReadFloat(entry.direction[1]) &&
           cursor.ReadFloat(entry.direction[2]);
}

// The weights add up to 1, so a grey input keeps its value: (2, 2, 2) gives 2.
float Luminance(float r, float g, float b)
{
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

// Texels are four bytes wide, so x = 3 lands at byte 12 of the row. Copying with memcpy puts no
// alignment demand on the caller's buffer.
void StoreU32(void* row, int32_t x, uint32_t value)
{
    std::memcpy(static_cast<uint8_t*>(row) + size_t(x) * 4, &value, 4);
}
} // namespace

// Decodes in dependency order: the cluster and system counts come first because the gather lists
// are checked against them. Visibility may be null. A refusal can come after some members have
// already been replaced, so the object should not be solved after a false return.
bool CpuSystem::Initialise(const InputWorkspace* inputWorkspace, const RadSystemCore* core,
                           const PrecomputedVisibilityData* visibility)
{
    if (!ValidateInputWorkspace(inputWorkspace) || !ValidateRadSystemCore(core))
        return Refuse("corrupt records");
    PayloadCursor input = CursorOf(inputWorkspace->m_InputWorkspacePrecomp);
    uint32_t clusterCount = 0, gatherCount = 0;
    input.ReadU32(clusterCount);
    input.ReadU32(gatherCount);
    // Two words of the header have been read; this steps over the rest, so the cursor stands on
    // the first cluster.
    input.Skip(sizeof(InputWorkspacePrecompHeader) - 8);
    // The core holds one gather list per cluster and no names for them, so a differing count would
    // pair lists with the wrong clusters.
    if (clusterCount != core->m_MetaData.m_KitWords[2])
        return Refuse("the input workspace and the core disagree on the cluster count");
    m_Clusters.resize(clusterCount);
    for (InputCluster& c : m_Clusters)
    {
        // Reads the record as eight consecutive floats: position, normal, area, sky visibility.
        // The fields of InputCluster must keep that order with no gap between them.
        float* fields = &c.position[0];
        for (int f = 0; f < 8; ++f)
            input.ReadFloat(fields[f]);
    }
    m_GatherSystems.resize(gatherCount);
    for (GeoGuid& g : m_GatherSystems)
        input.ReadBytes(&g, sizeof(GeoGuid));
    // One check covers all the unchecked reads above, because the cursor remembers a failure.
    if (input.Failed())
        return Refuse("short input workspace");

    m_Id = core->m_MetaData.m_SystemId;
    m_Width = core->m_MetaData.m_OutputWidth;
    m_Height = core->m_MetaData.m_OutputHeight;
    // Widened before multiplying, so that large dimensions do not overflow 32-bit arithmetic.
    const size_t texels = size_t(m_Width) * size_t(m_Height);

    // Projected points are optional. Without them the texels all use cluster 0, whose normal then
    // serves for the sky lookup in WriteOutput.
    m_TexelCluster.assign(texels, 0);
    if (inputWorkspace->m_ProjectedPointData.m_Length != 0)
    {
        PayloadCursor points = CursorOf(inputWorkspace->m_ProjectedPointData);
        uint32_t width = 0, height = 0;
        points.Skip(8);
        points.ReadU32(width);
        points.ReadU32(height);
        if (width != uint32_t(m_Width) || height != uint32_t(m_Height))
            return Refuse("the projected points do not match the output size");
        for (int32_t& cluster : m_TexelCluster)
        {
            uint32_t value = 0;
            // Skips the three position floats; just the cluster index is kept. It is stored signed
            // and unchecked, so 0xFFFFFFFF becomes -1, and WriteOutput passes over texels whose
            // index is out of range.
            points.Skip(12);
            points.ReadU32(value);
            cluster = int32_t(value);
        }
        if (points.Failed())
            return Refuse("short projected points");
    }

    PayloadCursor rad = CursorOf(core->m_RadiosityPrecomp);
    rad.Skip(kRadiosityHeaderSize);
    // Packs the entries of all lists into the shared m_Entries and gives each list a range in it.
    // Starting from an empty array, lists of 3 and 2 entries become {begin 0, count 3} and {begin
    // 3, count 2}. Offsets are used because m_Entries may reallocate while it grows.
    auto readLists = [&](GeoVector<ListRange>& lists, size_t count, bool withSky)
    {
        lists.resize(count);
        for (ListRange& list : lists)
        {
            uint32_t entries = 0;
            // Checks that the claimed number of entries fits in the remaining payload before
            // looping over them.
            if (!rad.ReadU32(entries) || !rad.Holds(entries, sizeof(GatherEntry)))
                return false;
            list.begin = uint32_t(m_Entries.size());
            list.count = entries;
            for (uint32_t e = 0; e < entries; ++e)
            {
                GatherEntry entry{};
                if (!ReadEntry(rad, entry))
                    return false;
                // System 0 means this system, and 1 to N mean the N gather systems, hence > and
                // not >=. A cluster index can be checked here just for system 0; those of linked
                // systems are checked while gathering.
                if (entry.system > m_GatherSystems.size() ||
                    (entry.system == 0 && entry.cluster >= clusterCount))
                    return false;
                m_Entries.push_back(entry);
            }
            if (withSky && !rad.ReadFloat(list.sky))
                return false;
        }
        return true;
    };
    // Both calls advance the same cursor, and the payload stores cluster lists before texel lists,
    // so the order of the two calls matters. Texel lists alone carry a trailing sky term.
    if (!readLists(m_ClusterLists, clusterCount, false) || !readLists(m_TexelLists, texels, true))
        return Refuse("a gather list names an unknown system or cluster");

    // An empty table makes Visible answer true for everything, so a system without visibility data
    // is lit without shadows.
    m_Visibility.clear();
    if (visibility != nullptr)
    {
        if (!ValidatePrecomputedVisibilityData(visibility))
            return Refuse("corrupt visibility");
        PayloadCursor vis(visibility->Bytes(), size_t(visibility->m_ByteLength));
        uint32_t signature = 0, version = 0, visClusters = 0, directions = 0;
        vis.ReadU32(signature);
        vis.ReadU32(version);
        vis.ReadU32(visClusters);
        vis.ReadU32(directions);
        // The product is formed in 64 bits and compared with the bytes present before the table is
        // allocated, so a wrong count cannot cause a huge resize.
        if (visClusters != clusterCount || directions != kVisibilityDirectionCount ||
            !vis.Holds(uint64_t(visClusters) * directions, 4))
            return Refuse("the visibility does not match the clusters");
        m_Visibility.resize(size_t(visClusters) * directions);
        for (float& d : m_Visibility)
            vis.ReadFloat(d);
    }

    // Materials use four floats per cluster and radiosity three, so the strides differ wherever
    // both are indexed. Everything starts black: until SetAlbedo or SetEmission is called, solving
    // yields zero.
    m_Albedo.assign(size_t(clusterCount) * 4, 0.0f);
    m_Emission.assign(size_t(clusterCount) * 4, 0.0f);
    m_Current.assign(size_t(clusterCount) * 3, 0.0f);
    m_Next.assign(size_t(clusterCount) * 3, 0.0f);
    return true;
}

// Needs exactly the cluster count from Initialise and four floats for each. The values are copied,
// so the caller's array may go afterwards; a rejected call leaves the old albedo in place.
bool CpuSystem::SetAlbedo(const float* rgba, uint32_t clusterCount)
{
    if (rgba == nullptr || clusterCount != m_Clusters.size())
        return false;
    std::copy(rgba, rgba + size_t(clusterCount) * 4, m_Albedo.begin());
    return true;
}

// Same contract as SetAlbedo. SolveClusters uses the first three floats of each group and ignores
// the fourth.
bool CpuSystem::SetEmission(const float* rgba, uint32_t clusterCount)
{
    if (rgba == nullptr || clusterCount != m_Clusters.size())
        return false;
    std::copy(rgba, rgba + size_t(clusterCount) * 4, m_Emission.begin());
    return true;
}

// Keeps the bare pointer without taking ownership: the memory must stay valid for every
// WriteOutput until it is replaced. It needs m_Height rows of rowPitch bytes with four bytes per
// texel. Null switches this output off.
void CpuSystem::SetOutput(void* texels, int32_t rowPitch, SolverOutputFormat format)
{
    m_Output = texels;
    m_OutputPitch = rowPitch;
    m_OutputFormat = format;
}

void CpuSystem::SetDirectionalOutput(void* texels, int32_t rowPitch)
{
    m_Directional = texels;
    m_DirectionalPitch = rowPitch;
}

// Detaches the slot first, so after any failure WriteOutput skips it and does not write through
// the previous texture's pointer. A null texture therefore detaches, yet still returns false. An
// unknown slot changes nothing.
bool CpuSystem::SetGpuTexture(int32_t slot, IGpuTexture* texture, SolverOutputFormat format)
{
    const bool lighting = slot == kOutputSlotLighting;
    if (lighting)
        SetOutput(nullptr, 0, format);
    else if (slot == kOutputSlotDirectional)
        SetDirectionalOutput(nullptr, 0);
    else
        return false;
    IGpuTextureUpdater* updater = texture != nullptr ? texture->GetUpdater() : nullptr;
    if (updater == nullptr)
        return false;
    // Directional texels are plain four-byte values, so that slot is tested against the RGBM
    // format whatever format the caller passes.
    if (!updater->SupportsFormat(int32_t(lighting ? format : kSolverOutputRGBM)))
    {
        GeoLogMessage(kGeoLogMessageError, "SetGpuTexture: incompatible texture format");
        return false;
    }
    if (lighting)
        SetOutput(updater->GetTexelData(), updater->GetRowPitch(), format);
    else
        SetDirectionalOutput(updater->GetTexelData(), updater->GetRowPitch());
    return true;
}

void* CpuSystem::GetOutputTexels(int32_t slot) const
{
    return slot == kOutputSlotLighting ? m_Output : slot == kOutputSlotDirectional ? m_Directional : nullptr;
}

int32_t CpuSystem::GetOutputRowPitch(int32_t slot) const
{
    return slot == kOutputSlotLighting      ? m_OutputPitch
           : slot == kOutputSlotDirectional ? m_DirectionalPitch
                                            : 0;
}

// Sums weight times current radiosity over the list. Weights 0.25 and 0.5 on sources of 2 and 1
// give 1.0. If an entry names another system, links must hold one pointer per gather system, in
// the order of m_GatherSystems; null pointers are allowed and contribute nothing.
void CpuSystem::Gather(const ListRange& list, const CpuSystem* const* links, float rgb[3]) const
{
    float r = 0.0f, g = 0.0f, b = 0.0f;
    const GatherEntry* entries = m_Entries.data() + list.begin;
    for (uint32_t e = 0; e < list.count; ++e)
    {
        const GatherEntry& entry = entries[e];
        const CpuSystem* source = entry.system == 0 ? this : links[entry.system - 1];
        // Catches what Initialise could not know: a linked system that is absent or has fewer
        // clusters than the list expects.
        if (source == nullptr || entry.cluster >= source->m_Clusters.size())
            continue;
        const float* value = source->m_Current.data() + size_t(entry.cluster) * 3;
        r += entry.weight * value[0];
        g += entry.weight * value[1];
        b += entry.weight * value[2];
    }
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}

// Looks up the stored hit distance in the table direction nearest to the light. The table is laid
// out cluster by cluster, with kVisibilityDirectionCount floats for each.
bool CpuSystem::Visible(uint32_t cluster, const GeoVec3& towardLight, float distance) const
{
    if (m_Visibility.empty())
        return true;
    const uint32_t d = NearestVisibilityDirection(towardLight);
    const float hit = m_Visibility[size_t(cluster) * kVisibilityDirectionCount + d];
    // Directional lights (no distance) are hidden by any hit; the others by a nearer one.
    return distance < 0.0f ? hit >= kVisibilityMiss : distance < hit;
}

// Adds to rgb without clearing it; SolveClusters depends on this, as its sky light is already
// there.
void CpuSystem::DirectInput(uint32_t cluster, const SolverLight* lights, uint32_t lightCount,
                            float rgb[3]) const
{
    const InputCluster& c = m_Clusters[cluster];
    const GeoVec3 n{c.normal[0], c.normal[1], c.normal[2]};
    for (uint32_t i = 0; i < lightCount; ++i)
    {
        const SolverLight& light = lights[i];
        // The light's direction is the way its light travels, so it is negated to point from the
        // cluster to the light.
        GeoVec3 l{-light.direction.x, -light.direction.y, -light.direction.z};
        // Stays negative for directional lights, which is how Visible recognises them.
        float distance = -1.0f; // directional: no distance
        float attenuation = 1.0f;
        if (light.type != kSolverLightDirectional)
        {
            l = GeoVec3{light.position.x - c.position[0], light.position.y - c.position[1],
                        light.position.z - c.position[2]};
            distance = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
            // The lower bound keeps the divisions by distance below away from zero. A range of
            // zero or less means no range limit.
            if (distance <= 1e-6f || (light.range > 0.0f && distance >= light.range))
                continue;
            l = GeoVec3{l.x / distance, l.y / distance, l.z / distance};
            if (light.falloff != nullptr && light.falloffCount >= 2 && light.range > 0.0f)
            {
                // Maps 0..range onto the table and blends two neighbours. With 5 entries, range 10
                // and distance 6.25, at is 2.5, so entries 2 and 3 count half each. Capping i0 at
                // count - 2 keeps i0 + 1 inside the table if rounding brings at up to the last
                // entry.
                const float at = distance / light.range * float(light.falloffCount - 1);
                const uint32_t i0 = std::min(uint32_t(at), light.falloffCount - 2);
                const float t = std::clamp(at - float(i0), 0.0f, 1.0f);
                attenuation = light.falloff[i0] * (1.0f - t) + light.falloff[i0 + 1] * t;
            }
            else
                attenuation = 1.0f / (distance * distance);
            if (light.type == kSolverLightSpot)
            {
                // l points to the light while the spot's direction points away from it, hence the
                // minus sign.
                const float cosAngle =
                    -(l.x * light.direction.x + l.y * light.direction.y + l.z * light.direction.z);
                if (cosAngle <= light.cosOuter)
                    continue;
                // Fades linearly in the cosine between the cones: with inner 0.9 and outer 0.7, a
                // cosine of 0.8 halves the light. The span test avoids dividing by zero when both
                // cones coincide.
                const float span = light.cosInner - light.cosOuter;
                if (cosAngle < light.cosInner && span > 0.0f)
                    attenuation *= (cosAngle - light.cosOuter) / span;
            }
        }
        const float facing = n.x * l.x + n.y * l.y + n.z * l.z;
        if (facing <= 0.0f || !Visible(cluster, l, distance))
            continue;
        for (int ch = 0; ch < 3; ++ch)
            rgb[ch] += light.colour[ch] * facing * attenuation;
    }
}

// Computes albedo * (direct + bounceScale * gathered) + emission per channel. Albedo 0.5, direct
// 1, bounce scale 1, gathered 0.4 and emission 0.1 give 0.8. Results go to m_Next, so clusters
// solved later in the loop still gather the previous values; CommitRadiosity must follow to make
// them current.
void CpuSystem::SolveClusters(const SolverSettings& settings, const SHEnvironment& environment,
                              const SolverLight* lights, uint32_t lightCount, const CpuSystem* const* links)
{
    for (uint32_t c = 0; c < m_Clusters.size(); ++c)
    {
        const InputCluster& cluster = m_Clusters[c];
        float direct[3] = {0, 0, 0};
        EnvironmentIrradiance(environment, GeoVec3{cluster.normal[0], cluster.normal[1], cluster.normal[2]},
                              direct);
        // Scales the sky alone, so it has to come before DirectInput adds the lights.
        for (float& v : direct)
            v *= settings.skyScale * cluster.skyVisibility;
        DirectInput(c, lights, lightCount, direct);
        float gathered[3] = {0, 0, 0};
        if (settings.bounceScale != 0.0f)
            Gather(m_ClusterLists[c], links, gathered);
        for (int ch = 0; ch < 3; ++ch)
            m_Next[size_t(c) * 3 + ch] =
                m_Albedo[size_t(c) * 4 + ch] * (direct[ch] + settings.bounceScale * gathered[ch]) +
                m_Emission[size_t(c) * 4 + ch];
    }
}

// Returns the largest change in any channel, which tells the caller how far the solution still
// moves. The swap leaves the older solution in m_Next, so a second call without SolveClusters
// between would bring it back.
float CpuSystem::CommitRadiosity()
{
    float change = 0.0f;
    for (size_t i = 0; i < m_Next.size(); ++i)
        change = std::max(change, std::fabs(m_Next[i] - m_Current[i]));
    m_Current.swap(m_Next);
    return change;
}

// Reads m_Current, so the newest solution shows up just after CommitRadiosity. The result holds
// gathered radiosity and sky; lights reach it through the clusters they illuminate. With no buffer
// attached it returns early, without counting an update or calling OnOutputCommitted.
void CpuSystem::WriteOutput(const SolverSettings& settings, const SHEnvironment& environment,
                            const CpuSystem* const* links)
{
    if (m_Output == nullptr && m_Directional == nullptr)
        return;
    for (int32_t y = 0; y < m_Height; ++y)
        for (int32_t x = 0; x < m_Width; ++x)
        {
            const size_t t = size_t(y) * size_t(m_Width) + size_t(x);
            const int32_t cluster = m_TexelCluster[t];
            // Such texels are left untouched, so they keep whatever the buffer held before.
            if (cluster < 0 || uint32_t(cluster) >= m_Clusters.size())
                continue;
            const ListRange& list = m_TexelLists[t];
            const InputCluster& c = m_Clusters[size_t(cluster)];
            float sky[3] = {0, 0, 0};
            EnvironmentIrradiance(environment, GeoVec3{c.normal[0], c.normal[1], c.normal[2]}, sky);
            float rgb[3];
            Gather(list, links, rgb);
            // The sky term comes from the texel's own list, while the cluster supplies just the
            // normal.
            for (int ch = 0; ch < 3; ++ch)
                rgb[ch] = settings.indirectScale * (rgb[ch] + settings.skyScale * list.sky * sky[ch]);
            if (m_Output != nullptr)
            {
                void* row = static_cast<uint8_t*>(m_Output) + size_t(y) * size_t(m_OutputPitch);
                StoreU32(row, x,
                         m_OutputFormat == kSolverOutputRGBM ? EncodeRGBM5(rgb[0], rgb[1], rgb[2])
                                                             : EncodeRGB9E5(rgb[0], rgb[1], rgb[2]));
            }
            if (m_Directional != nullptr)
            {
                // Averages the entries' directions, weighted by the luminance each one brings,
                // using the same sources and skips as Gather.
                GeoVec3 mean;
                float total = 0.0f;
                for (uint32_t e = 0; e < list.count; ++e)
                {
                    const GatherEntry& entry = m_Entries[list.begin + e];
                    const CpuSystem* source = entry.system == 0 ? this : links[entry.system - 1];
                    if (source == nullptr || entry.cluster >= source->GetClusterCount())
                        continue;
                    const float* b = source->ClusterRadiosity(entry.cluster);
                    const float w = entry.weight * Luminance(b[0], b[1], b[2]);
                    mean.x += w * entry.direction[0];
                    mean.y += w * entry.direction[1];
                    mean.z += w * entry.direction[2];
                    total += w;
                }
                // Without any light there is nothing to normalise by, and the division is left
                // out.
                if (total > 0.0f)
                    mean = GeoVec3{mean.x / total, mean.y / total, mean.z / total};
                // Shows how focused the light is: near 1 when it comes from one direction, and 0
                // when two equal contributions from opposite sides cancel out.
                const float length =
                    std::min(1.0f, std::sqrt(mean.x * mean.x + mean.y * mean.y + mean.z * mean.z));
                auto byte = [](float v) { return uint32_t(std::clamp(std::lround(v * 255.0f), 0l, 255l)); };
                void* row = static_cast<uint8_t*>(m_Directional) + size_t(y) * size_t(m_DirectionalPitch);
                // Maps -1..1 to 0..255 for x, y and z from the lowest byte up, with the length in
                // the top byte. A mean of (0, 1, 0) stores 128, 255, 128 and 255.
                StoreU32(row, x,
                         byte(0.5f * (mean.x + 1.0f)) | byte(0.5f * (mean.y + 1.0f)) << 8 |
                             byte(0.5f * (mean.z + 1.0f)) << 16 | byte(length) << 24);
            }
        }
    ++m_UpdateCount;
    OnOutputCommitted();
}
} // namespace GIKit
