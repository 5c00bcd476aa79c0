/*
 * Carries values between the saved maps and a runtime sheet. Applying overwrites sheet properties
 * but adds none, while updating adds map keys but overwrites none, so a saved value wins in both
 * directions. The update walks the sheet by its bounds, reading floats from 0 to 1, vectors from 1
 * to 2 and textures from 3 to 4.
 */
#include "Runtime/Shaders/DurezPropertySheet.h"

#include <atomic>

#include "Runtime/Shaders/ShaderPropertySheet.h"

uint64_t durez_property_sheet_detail::NextSavedMapVersion()
{
    // Unique across the process, so a map made where another one was never repeats its version.
    static std::atomic<uint64_t> next{1};
    // Relaxed order is enough: the increment is atomic, so callers get different numbers, and no
    // other data is published through it.
    return next.fetch_add(1, std::memory_order_relaxed);
}

void DurezPropertySheet::ApplyToSheet(ShaderPropertySheet& sheet) const
{
    for (const auto& [id, value] : m_Floats)
    {
        if (sheet.Find(id, ShaderPropertyKind::Float) >= 0)
            sheet.SetFloat(id, value, kShaderPropertyNoFlags);
    }
    for (const auto& [id, colour] : m_Colors)
    {
        if (sheet.Find(id, ShaderPropertyKind::Vector) >= 0)
        {
            const float v[4] = {colour.r, colour.g, colour.b, colour.a};
            sheet.SetVector(id, v, kShaderPropertyNoFlags);
        }
    }
    for (const auto& [id, env] : m_TexEnvs)
    {
        if (sheet.Find(id, ShaderPropertyKind::Texture) < 0)
            continue;
        // An unresolved reference is applied as no texture.
        const Texture* texture = env.m_Texture;
        const float scale[2] = {env.m_Scale.x, env.m_Scale.y};
        const float offset[2] = {env.m_Offset.x, env.m_Offset.y};
        sheet.SetTextureAndScaleOffset(TexturePropertyName{id, -1, -1, -1}, texture, scale, offset);
    }
}

bool DurezPropertySheet::UpdateFromSheet(const ShaderPropertySheet& sheet)
{
    bool added = false;
    // emplace leaves an existing key alone, so added turns true only for a property the map
    // lacked.
    for (int32_t i = sheet.GetBound(0); i < sheet.GetBound(1); ++i)
        added |= m_Floats.emplace(sheet.GetNames()[size_t(i)], sheet.GetFloat(i)).second;
    for (int32_t i = sheet.GetBound(1); i < sheet.GetBound(2); ++i)
    {
        // Without this skip, a vector flagged as a companion would also be saved as a colour.
        if ((sheet.GetDescriptors()[size_t(i)] & kShaderPropertyCompanionBit) != 0)
            continue;
        float v[4];
        sheet.GetVector(i, v);
        added |= m_Colors.emplace(sheet.GetNames()[size_t(i)], ColorRGBAf(v[0], v[1], v[2], v[3])).second;
    }
    for (int32_t i = sheet.GetBound(3); i < sheet.GetBound(4); ++i)
    {
        const int32_t id = sheet.GetNames()[size_t(i)];
        if (m_TexEnvs.count(id) != 0)
            continue;
        // Without a matching _ST vector the scale stays 1, 1 and the offset 0, 0. For an id named
        // _MainTex the lookup is _MainTex_ST, and a value of 2, 2, 0.5, 0 gives scale 2, 2 and
        // offset 0.5, 0.
        DurezTexEnv env;
        core::string stName(FastPropertyNameGetName(FastPropertyName{id}));
        stName += "_ST";
        const int32_t stId = FastPropertyNameFromString(stName.c_str());
        if (const uint32_t* st = sheet.GetValue(stId, ShaderPropertyKind::Vector, nullptr, nullptr))
        {
            float v[4];
            // The sheet hands out 32-bit words, so the four floats are copied as 16 bytes, not
            // read through a cast pointer.
            std::memcpy(v, st, 16);
            env.m_Scale = Vector2f{v[0], v[1]};
            env.m_Offset = Vector2f{v[2], v[3]};
        }
        m_TexEnvs.emplace(id, env);
        added = true;
    }
    return added;
}

void DurezPropertySheet::AddMissing(const DurezPropertySheet& other)
{
    for (const auto& entry : other.m_TexEnvs)
        m_TexEnvs.insert(entry);
    for (const auto& entry : other.m_Floats)
        m_Floats.insert(entry);
    for (const auto& entry : other.m_Colors)
        m_Colors.insert(entry);
}

DurezTexEnv& DurezPropertySheet::GetOrAddTexEnv(int32_t name)
{
    // A default entry is built only when the name is new. The reference holds until that entry is
    // erased, since a std::map does not move its nodes.
    return m_TexEnvs.try_emplace(name).first->second;
}

const DurezTexEnv* DurezPropertySheet::FindTexEnv(int32_t name) const
{
    const auto found = m_TexEnvs.find(name);
    return found != m_TexEnvs.end() ? &found->second : nullptr;
}

const float* DurezPropertySheet::FindFloat(int32_t name) const
{
    const auto found = m_Floats.find(name);
    return found != m_Floats.end() ? &found->second : nullptr;
}

const ColorRGBAf* DurezPropertySheet::FindColor(int32_t name) const
{
    const auto found = m_Colors.find(name);
    return found != m_Colors.end() ? &found->second : nullptr;
}
