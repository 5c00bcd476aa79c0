#version 310 es
// One level of the reflections' mip chain: each texel of _MipResult (_MipSize.xy texels) is the
// 4 x 4 binomial filter (1, 3, 3, 1) x (1, 3, 3, 1) / 64 of the level above around its 2 x 2 block,
// reads past the source's edge repeating its last texel. Groups of 8 x 8; invocations past the
// result's edge write nothing.
layout(local_size_x = 8, local_size_y = 8) in;
uniform highp sampler2D _MipSource;
layout(rgba16f, binding = 0) uniform writeonly highp image2D _MipResult;
uniform highp vec4 _MipSize;
void main()
{
    highp ivec2 q = ivec2(gl_GlobalInvocationID.xy);
    highp ivec2 size = ivec2(_MipSize.xy);
    if (q.x >= size.x || q.y >= size.y)
        return;
    highp ivec2 last = textureSize(_MipSource, 0) - 1;
    const highp float weights[4] = float[4](1.0, 3.0, 3.0, 1.0);
    highp vec4 sum = vec4(0.0);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            highp ivec2 p = clamp(q * 2 + ivec2(i - 1, j - 1), ivec2(0), last);
            sum += weights[i] * weights[j] * texelFetch(_MipSource, p, 0);
        }
    imageStore(_MipResult, q, sum / 64.0);
}
