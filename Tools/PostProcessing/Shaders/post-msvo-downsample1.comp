#version 310 es
// First downsample: one group per level-4 cell (16 x 16 full-size pixels), one invocation per level-1
// pixel of it. Linear depth (1 / (x d + y) with _ZBufferParams = (x, y, 0, 0)) at full size, the
// nearest of each 2 x 2 at levels 1 and 2, and levels 1 and 2 interleaved into 16-slice arrays at a
// quarter of their size (slice = (p.x mod 4) + 4 (p.y mod 4), texel = p / 4). Reads past the
// source's edge repeat its last texel; writes past a target's edge are dropped.
layout(local_size_x = 8, local_size_y = 8) in;
uniform highp sampler2D _DepthSource;
uniform highp vec4 _ZBufferParams;
layout(r32f, binding = 0) uniform writeonly highp image2D _LinearDepthOut;
layout(r32f, binding = 1) uniform writeonly highp image2D _LowDepth1Out;
layout(r32f, binding = 2) uniform writeonly highp image2D _LowDepth2Out;
layout(r32f, binding = 3) uniform writeonly highp image2DArray _TiledDepth1Out;
layout(r32f, binding = 4) uniform writeonly highp image2DArray _TiledDepth2Out;
shared highp float level1[64];
highp float LinearDepth(highp ivec2 p, highp ivec2 size)
{
    highp float d = texelFetch(_DepthSource, clamp(p, ivec2(0), size - 1), 0).r;
    return 1.0 / max(_ZBufferParams.x * d + _ZBufferParams.y, 1.0e-6);
}
highp ivec3 Tile(highp ivec2 p)
{
    return ivec3(p >> 2, (p.x & 3) + 4 * (p.y & 3));
}
void main()
{
    highp ivec2 size = textureSize(_DepthSource, 0);
    highp ivec2 local = ivec2(gl_LocalInvocationID.xy);
    highp ivec2 q = ivec2(gl_GlobalInvocationID.xy);
    highp ivec2 p = q * 2;
    highp float a = LinearDepth(p, size);
    highp float b = LinearDepth(p + ivec2(1, 0), size);
    highp float c = LinearDepth(p + ivec2(0, 1), size);
    highp float d = LinearDepth(p + ivec2(1, 1), size);
    imageStore(_LinearDepthOut, p, vec4(a));
    imageStore(_LinearDepthOut, p + ivec2(1, 0), vec4(b));
    imageStore(_LinearDepthOut, p + ivec2(0, 1), vec4(c));
    imageStore(_LinearDepthOut, p + ivec2(1, 1), vec4(d));
    highp float low = min(min(a, b), min(c, d));
    imageStore(_LowDepth1Out, q, vec4(low));
    imageStore(_TiledDepth1Out, Tile(q), vec4(low));
    level1[local.y * 8 + local.x] = low;
    barrier();
    if (local.x < 4 && local.y < 4)
    {
        highp int at = local.y * 16 + local.x * 2;
        highp float low2 = min(min(level1[at], level1[at + 1]), min(level1[at + 8], level1[at + 9]));
        highp ivec2 r = ivec2(gl_WorkGroupID.xy) * 4 + local;
        imageStore(_LowDepth2Out, r, vec4(low2));
        imageStore(_TiledDepth2Out, Tile(r), vec4(low2));
    }
}
