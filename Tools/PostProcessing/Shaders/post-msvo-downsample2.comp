#version 310 es
// Second downsample: one group per level-6 cell (16 x 16 level-2 pixels), one invocation per level-3
// pixel of it. The nearest of each 2 x 2 of _LowDepth2In at levels 3 and 4, and both levels
// interleaved into 16-slice arrays at a quarter of their size (slice = (p.x mod 4) + 4 (p.y mod 4),
// texel = p / 4). Reads past the source's edge repeat its last texel; writes past a target's edge
// are dropped.
layout(local_size_x = 8, local_size_y = 8) in;
uniform highp sampler2D _LowDepth2In;
layout(r32f, binding = 0) uniform writeonly highp image2D _LowDepth3Out;
layout(r32f, binding = 1) uniform writeonly highp image2D _LowDepth4Out;
layout(r32f, binding = 2) uniform writeonly highp image2DArray _TiledDepth3Out;
layout(r32f, binding = 3) uniform writeonly highp image2DArray _TiledDepth4Out;
shared highp float level3[64];
highp float Depth(highp ivec2 p, highp ivec2 size)
{
    return texelFetch(_LowDepth2In, clamp(p, ivec2(0), size - 1), 0).r;
}
highp ivec3 Tile(highp ivec2 p)
{
    return ivec3(p >> 2, (p.x & 3) + 4 * (p.y & 3));
}
void main()
{
    highp ivec2 size = textureSize(_LowDepth2In, 0);
    highp ivec2 local = ivec2(gl_LocalInvocationID.xy);
    highp ivec2 q = ivec2(gl_GlobalInvocationID.xy);
    highp ivec2 p = q * 2;
    highp float low = min(min(Depth(p, size), Depth(p + ivec2(1, 0), size)),
                          min(Depth(p + ivec2(0, 1), size), Depth(p + ivec2(1, 1), size)));
    imageStore(_LowDepth3Out, q, vec4(low));
    imageStore(_TiledDepth3Out, Tile(q), vec4(low));
    level3[local.y * 8 + local.x] = low;
    barrier();
    if (local.x < 4 && local.y < 4)
    {
        highp int at = local.y * 16 + local.x * 2;
        highp float low4 = min(min(level3[at], level3[at + 1]), min(level3[at + 8], level3[at + 9]));
        highp ivec2 r = ivec2(gl_WorkGroupID.xy) * 4 + local;
        imageStore(_LowDepth4Out, r, vec4(low4));
        imageStore(_TiledDepth4Out, Tile(r), vec4(low4));
    }
}
