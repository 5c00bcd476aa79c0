#pragma once
// BoneWeights4: a vertex's skin, four weights then four bone indices (32 bytes), as meshes, sprites
// and compressed meshes store it.

#include <cstdint>

struct BoneWeights4
{
    float weight[4] = {};
    int32_t boneIndex[4] = {};

    static const char* GetTypeString() { return "BoneWeights4"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static constexpr const char* kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static constexpr const char* kIndices[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]",
                                                    "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(weight[i], kWeights[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(boneIndex[i], kIndices[i]);
    }
};
static_assert(sizeof(BoneWeights4) == 32, "a four-bone skin record is 32 bytes");
