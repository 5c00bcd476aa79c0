#version 310 es
// Counts the source's pixels by log2 luminance into 128 bins: bin = (log2(L) * scale + offset) * 128,
// clamped, with L = dot(rgb, (0.2126, 0.7152, 0.0722)); one invocation per 2 x 2 pixels, groups of
// 16 x 16. _ScaleOffsetRes = (scale, offset, width, height).
layout(local_size_x = 16, local_size_y = 16) in;
layout(std430, binding = 0) buffer _HistogramBuffer { uint counts[]; };
uniform highp sampler2D _Source;
uniform highp vec4 _ScaleOffsetRes;
void Count(highp ivec2 p)
{
    if (float(p.x) >= _ScaleOffsetRes.z || float(p.y) >= _ScaleOffsetRes.w)
        return;
    highp vec3 c = texelFetch(_Source, p, 0).rgb;
    highp float luminance = max(dot(c, vec3(0.2126, 0.7152, 0.0722)), 1.0e-10);
    highp float position = clamp(log2(luminance) * _ScaleOffsetRes.x + _ScaleOffsetRes.y, 0.0, 1.0);
    uint bin = min(uint(position * 128.0), 127u);
    atomicAdd(counts[bin], 1u);
}
void main()
{
    highp ivec2 base = ivec2(gl_GlobalInvocationID.xy) * 2;
    Count(base);
    Count(base + ivec2(1, 0));
    Count(base + ivec2(0, 1));
    Count(base + ivec2(1, 1));
}
