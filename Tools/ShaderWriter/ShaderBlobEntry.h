#pragma once
// Writes one entry of a platform blob: the compiled program of one variant as the engine's blob
// reader takes it (little-endian words, strings as a length and the bytes padded to 4): version,
// GPU program type, four reserved words, the keywords, the code, the source map, the channel
// bindings, the constant buffers with their parameters and structs (the first one, "$Globals",
// holds the variant's top-level vectors and matrices), then the texture, constant-buffer, buffer,
// random-write and sampler bindings.
//
// Stateless; any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Shaders/SerializedSubProgram.h"

inline constexpr uint32_t kShaderBlobEntryVersion = 201802150;

// GPU program types of the stored programs.
inline constexpr int32_t kGpuProgramTypeGLES3 = 4;
inline constexpr int32_t kGpuProgramTypeGLES2 = 5;
inline constexpr int32_t kGpuProgramTypeMetalVertex = 23;
inline constexpr int32_t kGpuProgramTypeMetalFragment = 24;

// The entry of program (its keyword set, channels and parameters) with code as its program text.
std::vector<uint8_t> BuildShaderBlobEntry(const SerializedSubProgram& program, int32_t gpuProgramType,
                                          const std::string& code);
