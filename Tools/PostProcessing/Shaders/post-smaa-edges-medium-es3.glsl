#ifdef VERTEX
#version 300 es
// The screen triangle is given in clip space: (-1,-1), (-1,3), (3,-1).
in highp vec4 in_POSITION0;
out highp vec2 vUV;
void main()
{
    vUV = in_POSITION0.xy * 0.5 + 0.5;
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
#define SAMPLE texture
// Morphological anti-aliasing, step 1 of 3: edge detection on luma. A pixel marks an edge with its
// left neighbour (red) and with the neighbour above it (green, towards +v) where their luma differs by
// at least the threshold, and by at least half of the largest difference around it (so a weak edge
// next to a strong one is left to the strong one). _SmaaTexelSize: (1 / width, 1 / height, width,
// height).
uniform highp sampler2D _MainTex;
uniform highp vec4 _SmaaTexelSize;
const highp float kThreshold = 0.1;
const highp float kContrastFactor = 2.0;
highp float Luma(highp vec2 uv)
{
    highp vec3 c = clamp(SAMPLE(_MainTex, uv).rgb, 0.0, 1.0);
    return dot(c, vec3(0.2126, 0.7152, 0.0722));
}
highp vec4 Pass(highp vec2 uv)
{
    highp vec2 t = _SmaaTexelSize.xy;
    highp float l = Luma(uv);
    highp float left = abs(l - Luma(uv - vec2(t.x, 0.0)));
    highp float top = abs(l - Luma(uv + vec2(0.0, t.y)));
    highp vec2 edges = step(vec2(kThreshold), vec2(left, top));
    if (edges.x + edges.y == 0.0)
        return vec4(0.0);
    highp float right = abs(l - Luma(uv + vec2(t.x, 0.0)));
    highp float bottom = abs(l - Luma(uv - vec2(0.0, t.y)));
    highp float leftLeft = abs(Luma(uv - vec2(t.x, 0.0)) - Luma(uv - vec2(2.0 * t.x, 0.0)));
    highp float topTop = abs(Luma(uv + vec2(0.0, t.y)) - Luma(uv + vec2(0.0, 2.0 * t.y)));
    highp float most = max(max(max(left, top), max(right, bottom)), max(leftLeft, topTop));
    edges *= step(vec2(most), kContrastFactor * vec2(left, top));
    return vec4(edges, 0.0, 0.0);
}
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    SV_Target0 = Pass(vUV);
}
#endif
