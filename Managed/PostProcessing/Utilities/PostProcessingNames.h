#pragma once
// The names the post-processing stack's managed classes register under: its assembly and namespace.

namespace Vantorel::Post
{
inline constexpr const char* kPostProcessingFileName = "PostProcessing.dll";
inline constexpr const char* kPostProcessingNamespace = "Vantorel.Post";
} // namespace Vantorel::Post
