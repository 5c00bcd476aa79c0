#version 310 es
// Counts the half-size copy's pixels by chroma into a size x size grid: _Params = (width, height,
// size, linear). Each channel is clamped (encoded for display when the frame is linear) and taken to
// its 8-bit level; the chroma pair is Cb = -43 R - 85 G + 128 B and Cr = 128 R - 107 G - 21 B (the
// levels times 256), cell (Cb, Cr) = ((chroma + 32768) x size) / 65536 in integers. One invocation
// per pixel, groups of 16 x 16.
layout(local_size_x = 16, local_size_y = 16) in;
layout(std430, binding = 0) buffer _MonitorBuffer { uint counts[]; };
uniform highp sampler2D _Source;
uniform highp vec4 _Params;
highp vec3 Encoded(highp vec3 c)
{
    c = clamp(c, 0.0, 1.0);
    if (_Params.w > 0.5)
        c = mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
    return clamp(c, 0.0, 1.0);
}
void main()
{
    highp ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (float(p.x) >= _Params.x || float(p.y) >= _Params.y)
        return;
    highp ivec3 level = ivec3(Encoded(texelFetch(_Source, p, 0).rgb) * 255.0 + 0.5);
    highp int cb = -43 * level.r - 85 * level.g + 128 * level.b;
    highp int cr = 128 * level.r - 107 * level.g - 21 * level.b;
    highp int size = int(_Params.z + 0.5);
    highp int x = clamp(((cb + 32768) * size) / 65536, 0, size - 1);
    highp int y = clamp(((cr + 32768) * size) / 65536, 0, size - 1);
    atomicAdd(counts[uint(y * size + x)], 1u);
}
