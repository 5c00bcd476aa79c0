#version 310 es
// Counts the half-size copy's pixels into 256 bins by one channel: _Params = (width, height, linear,
// channel). Each channel is clamped to [0, 1] (encoded for display first when the frame is linear)
// and taken to its 8-bit level; channel 3 is the luminance (54 R + 183 G + 19 B + 128) / 256 of those
// levels, so the counts follow integer arithmetic. One invocation per pixel, groups of 16 x 16.
layout(local_size_x = 16, local_size_y = 16) in;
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
    if (float(p.x) >= _Params.x || float(p.y) >= _Params.y)
        return;
    uvec3 level = uvec3(Encoded(texelFetch(_Source, p, 0).rgb) * 255.0 + 0.5);
    uint channel = uint(_Params.w + 0.5);
    uint bin = channel == 0u ? level.r
             : channel == 1u ? level.g
             : channel == 2u ? level.b
             : (54u * level.r + 183u * level.g + 19u * level.b + 128u) >> 8u;
    atomicAdd(counts[min(bin, 255u)], 1u);
}
