#version 310 es
// Counts each column of the reduced copy (width x height, the picture's size) by level: _Params =
// (width, height, linear, 0). Each channel is clamped (encoded for display when the frame is linear)
// and taken to its 8-bit value v; its level is (v (height - 1) + 127) / 255 in integers, and cell
// (column, level) counts red, green, blue and the luminance (54 R + 183 G + 19 B + 128) / 256 in its
// four counters. Groups of 1 x 256: one group per column and 256 rows.
layout(local_size_x = 1, local_size_y = 256) in;
layout(std430, binding = 0) buffer _MonitorBuffer { uint counts[]; };
uniform highp sampler2D _Source;
uniform highp vec4 _Params;
highp vec3 Encoded(highp vec3 c)
{
    c = clamp(c, 0.0, 1.0);
    if (_Params.z > 0.5)
        c = mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
    return clamp(c, 0.0, 1.0);
}
void main()
{
    highp ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    uint width = uint(_Params.x + 0.5);
    uint height = uint(_Params.y + 0.5);
    if (uint(p.x) >= width || uint(p.y) >= height)
        return;
    uvec3 v = uvec3(Encoded(texelFetch(_Source, p, 0).rgb) * 255.0 + 0.5);
    uint luma = (54u * v.r + 183u * v.g + 19u * v.b + 128u) >> 8u;
    uvec4 level = (uvec4(v, luma) * (height - 1u) + 127u) / 255u;
    uint column = uint(p.x);
    atomicAdd(counts[(level.r * width + column) * 4u + 0u], 1u);
    atomicAdd(counts[(level.g * width + column) * 4u + 1u], 1u);
    atomicAdd(counts[(level.b * width + column) * 4u + 2u], 1u);
    atomicAdd(counts[(level.a * width + column) * 4u + 3u], 1u);
}
