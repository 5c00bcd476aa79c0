#pragma once
// A compute shader asset from a JSON description and its kernel text files: one variant per
// renderer and level, each with its kernels (name, code file, thread-group size and the resources
// a device cannot find out itself) and its constant buffers.
//
//     { "name": "Vantorel/Sample Fill",
//       "variants": [
//         { "renderer": 11, "level": 3, "kernels": [ { "name": "CSMain", "file": "fill.comp" } ] },
//         { "renderer": 16, "resourcesResolved": true,
//           "kernels": [ { "name": "computeMain", "file": "fill.metal", "threadGroupSize": [64, 1, 1],
//                          "inBuffers": [ { "name": "_Data", "bindPoint": 0 } ] } ],
//           "constantBuffers": [ { "name": "Params", "byteSize": 16,
//                                  "params": [ { "name": "_Add", "type": 5, "offset": 0 } ] } ] } ] }
//
// A resource ("cbs", "textures", "inBuffers", "outBuffers") has "name", "bindPoint", and optionally
// "samplerBindPoint" and "texDimension" (-1 by default, any). A parameter has "name", "type",
// "offset" and optionally "arraySize" (0), "rowCount" (1) and "colCount" (1). Metal kernel code is
// the text followed by the 12-byte thread-group tail the Metal device reads; other renderers' code
// is the text itself. Everything is checked ("<where>: <what>"); files are named relative to the
// description and read through the loader. With checkGlsl an OpenGL ES kernel (renderer 11) is also
// compiled by the GLSL validator (GlslProgramCheck.h): "<where>.file: <file>: compute stage, line N:
// <message>".

#include <string>
#include <vector>

#include "Runtime/Shaders/ComputeShaderKernels.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

inline constexpr size_t kComputeDescriptionMaxItems = 1024;

struct DescribedComputeShaderAsset
{
    std::string name;
    std::vector<ComputeShaderVariant> variants;
};

bool ParseComputeShaderDescription(const std::string& json, const ShaderFileLoader& load,
                                   DescribedComputeShaderAsset& out, std::string& error, bool checkGlsl = false);
