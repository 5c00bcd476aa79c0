#pragma once
// The seeds of the Metal blob fuzz targets, made by the blob writer: a test compares the checked-in
// files with these (and writes them when METAL_SEEDS_WRITE=1 is set in its environment).

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

struct MetalProgramSeed
{
    const char* file;
    std::string blob;
};

inline std::vector<MetalProgramSeed> MetalProgramSeeds()
{
    MetalShaderBlobHeader tess;
    tess.maxTessFactor = 5;
    return {
        {"triangle-vertex.bin",
         MetalWriteShaderBlob("vert",
                              "struct V { float4 p [[position]]; float4 c; };\n"
                              "vertex V vert(uint id [[vertex_id]], constant float4* xy [[buffer(0)]]) "
                              "{ V v; v.p = xy[id]; v.c = float4(1, 0, 0, 1); return v; }\n")},
        {"triangle-fragment.bin",
         MetalWriteShaderBlob("frag", "struct V { float4 p [[position]]; float4 c; };\n"
                                      "fragment half4 frag(V in [[stage_in]]) { return half4(in.c); }\n")},
        {"tessellated.bin",
         MetalWriteShaderBlob(
             "vert",
             "// DUREZ_DISABLE_FASTMATH\n"
             "[[patch(triangle, 3)]] vertex float4 vert(uint id [[patch_id]]) { return 0; }\n"
             "kernel void patchKernel(uint id [[thread_position_in_grid]]) {}\n",
             tess)},
    };
}

// A compute blob's 12-byte tail: the three thread-group sizes.
inline std::string MetalComputeTail(uint32_t x, uint32_t y, uint32_t z)
{
    std::string out;
    for (uint32_t w : {x, y, z})
        for (int i = 0; i < 4; ++i)
            out.push_back(char((w >> (8 * i)) & 0xFF));
    return out;
}

// Compute blobs: a source followed by the tail.
inline std::vector<MetalProgramSeed> MetalComputeSeeds()
{
    return {
        {"fill.bin", std::string("kernel void computeMain(device float* out [[buffer(0)]], uint i "
                                 "[[thread_position_in_grid]]) { out[i] = 1; }\n") +
                         MetalComputeTail(64, 1, 1)},
        {"large-group.bin", std::string("kernel void computeMain(uint2 i [[thread_position_in_grid]]) {}\n") +
                                MetalComputeTail(32, 32, 1)},
    };
}

// The bytes of a checked-in seed file (written from the seed first when METAL_SEEDS_WRITE=1).
inline std::string MetalSeedFileBytes(const std::string& directory, const MetalProgramSeed& seed)
{
    const std::string path = directory + "/" + seed.file;
    const char* write = std::getenv("METAL_SEEDS_WRITE");
    if (write != nullptr && std::string(write) == "1")
        std::ofstream(path, std::ios::binary) << seed.blob;
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
