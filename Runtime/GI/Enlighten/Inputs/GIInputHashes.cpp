/*
 * Turns material state, matrices and vectors into 128-bit hashes by folding raw bytes into a pair
 * of seeds that each fold reads and overwrites, so a result depends on the order of its folds.
 * Float arrays are quantised first and folded as one message of integers. A material instead gets
 * one hash per saved property; these are sorted, then folded together with its flags and keywords
 * and with the colour space and albedo boost in force. The emission tests only mask flag bits.
 */
#include "Runtime/GI/Enlighten/Inputs/GIInputHashes.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GI/Enlighten/Hash128SortedSet.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/PublishedHashes.h"

namespace
{
// A running 128-bit value that folds messages in.
struct HashFold
{
    uint64_t seed[2] = {0, 0};

    explicit HashFold(const Hash128& start = Hash128()) { std::memcpy(seed, &start, sizeof(seed)); }
    void Add(const void* data, size_t length) { SpookyHashV2Hash128(data, length, &seed[0], &seed[1]); }
    template <class T>
    void AddValue(const T& value)
    {
        // Takes the value's bytes as they lie in memory, so T must hold no padding and no
        // pointers.
        Add(&value, sizeof(T));
    }
    // Folds the name's text, not its index, so the hash does not depend on the number the name was
    // registered under. A name without text folds zero bytes.
    void AddName(int32_t property)
    {
        FastPropertyName name;
        name.index = property;
        const char* text = FastPropertyNameGetName(name);
        Add(text, text != nullptr ? std::strlen(text) : 0);
    }
    Hash128 Result() const
    {
        Hash128 hash;
        std::memcpy(&hash, seed, sizeof(seed));
        return hash;
    }
};

Hash128 HashQuantized(const float* values, size_t count)
{
    // Room for a 4 × 4 matrix, the largest input; count must not exceed 16.
    int32_t quantized[16];
    for (size_t i = 0; i < count; ++i)
        quantized[i] = QuantizeForHash(values[i]);
    HashFold fold;
    fold.Add(quantized, count * sizeof(int32_t));
    return fold.Result();
}

float CurrentAlbedoBoost()
{
    const LightmapSettings* settings = GetLightmapSettings();
    // Without a settings object the boost of a default-constructed GISettings stands in.
    return settings != nullptr ? settings->GetGISettings().m_AlbedoBoost : GISettings().m_AlbedoBoost;
}
} // namespace

int32_t QuantizeForHash(float value)
{
    return int32_t(value * 1000.0f + 0.5f);
}

Hash128 HashMatrixQuantized(const float values[16])
{
    return HashQuantized(values, 16);
}

Hash128 HashVector3Quantized(const float values[3])
{
    return HashQuantized(values, 3);
}

Hash128 CombineHashes(const Hash128& first, const Hash128& second, const Hash128& third)
{
    // first is the starting seed, not a message, so exchanging any two arguments changes the
    // result.
    HashFold fold(first);
    fold.AddValue(second);
    fold.AddValue(third);
    return fold.Result();
}

Hash128 HashMaterialContent(const Material* material)
{
    if (material == nullptr)
        return Hash128();
    const DurezPropertySheet& saved = material->m_SavedProperties;
    dynamic_array<Hash128> entries(kMemTempAlloc);
    entries.reserve(saved.m_TexEnvs.size() + saved.m_Floats.size() + saved.m_Colors.size());
    for (const auto& [property, env] : saved.m_TexEnvs)
    {
        HashFold fold;
        fold.AddName(property);
        fold.AddValue(env.m_Scale);
        fold.AddValue(env.m_Offset);
        // A reference that resolves to no texture adds nothing beyond name, scale and offset.
        if (const Texture* texture = env.m_Texture)
        {
            const GLTextureSettings& sampling = texture->GetSettings();
            fold.AddValue(sampling.m_WrapU);
            fold.AddValue(sampling.m_WrapV);
            fold.AddValue(sampling.m_WrapW);
            fold.AddValue(sampling.m_FilterMode);
        }
        entries.push_back(fold.Result());
    }
    for (const auto& [property, value] : saved.m_Floats.Entries())
    {
        HashFold fold;
        fold.AddName(property);
        fold.AddValue(value);
        entries.push_back(fold.Result());
    }
    for (const auto& [property, colour] : saved.m_Colors)
    {
        HashFold fold;
        fold.AddName(property);
        const float rgba[4] = {colour.r, colour.g, colour.b, colour.a};
        fold.AddValue(rgba);
        entries.push_back(fold.Result());
    }
    std::sort(entries.begin(), entries.end(), Hash128LessFunction());
    HashFold result;
    result.Add(entries.data(), entries.size() * sizeof(Hash128));
    result.AddValue(material->m_LightmapFlags);
    result.Add(material->m_ShaderKeywords.c_str(), material->m_ShaderKeywords.size());
    result.AddValue(PlayerSettingsGetColorSpace());
    result.AddValue(CurrentAlbedoBoost());
    return result.Result();
}

bool MaterialHasRealtimeEmission(const Material& material)
{
    // Testing both bits at once lets the off bit win: flags 3 give 3 & 5 = 1, true; flags 5 give
    // 5, false.
    return (material.m_LightmapFlags & (kGIEmissionRealtime | kGIEmissionOff)) == kGIEmissionRealtime;
}

bool MaterialHasBakedEmission(const Material& material)
{
    return (material.m_LightmapFlags & (kGIEmissionBaked | kGIEmissionOff)) == kGIEmissionBaked;
}
