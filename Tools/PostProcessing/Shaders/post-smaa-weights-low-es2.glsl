#ifdef VERTEX
// The screen triangle is given in clip space: (-1,-1), (-1,3), (3,-1).
attribute vec4 _glesVertex;
varying highp vec2 vUV;
void main()
{
    vUV = _glesVertex.xy * 0.5 + 0.5;
    gl_Position = vec4(_glesVertex.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
#define SAMPLE texture2D
// Morphological anti-aliasing, step 2 of 3: blending weights from the edges (_MainTex). For a pixel's
// edge above it (green) the run of that edge is followed to the left and to the right, two pixels a
// step (4 steps a side at most): one bilinear fetch a quarter texel off the boundary between the next
// two pixels gives 0.75 near + 0.25 far of their flags, and the search lookup decodes how many of the
// two the run goes on over. At each end the one-pixel crossing edges on this pixel's side and on the
// far side give the end's pattern, and the area lookup gives the parts of this pixel's area between the edge
// line and the silhouette the run stands for. The edge on the left (red) is followed down and up the
// same way. Output: red = this pixel towards the one above, green = the one above towards this pixel,
// blue = this pixel towards the one on the left, alpha = the one on the left towards this pixel.
uniform highp sampler2D _MainTex;
uniform highp sampler2D _SmaaAreaLookup;
uniform highp sampler2D _SmaaSearchLookup;
uniform highp vec4 _SmaaTexelSize;
const int kSteps = 4;
const highp float kMaxDistance = 32.0;
const highp float kCell = 33.0;
const highp float kSearchWidth = 33.0;
highp float Decode(highp float fetched)
{
    highp float at = (floor(clamp(fetched, 0.0, 1.0) * (kSearchWidth - 1.0) + 0.5) + 0.5) / kSearchWidth;
    return floor(SAMPLE(_SmaaSearchLookup, vec2(at, 0.5)).r * 3.0 + 0.5);
}
// How many pixels the run in channel `channel` (0 red, 1 green) goes on from `uv` along `dir` (one
// texel, in uv units).
highp float Search(highp vec2 uv, highp vec2 dir, int channel)
{
    highp float d = 0.0;
    for (int k = 0; k < kSteps; ++k)
    {
        highp vec2 at = uv + dir * (2.0 * float(k) + 1.25);
        highp vec4 e = SAMPLE(_MainTex, at);
        highp float n = Decode(channel == 0 ? e.r : e.g);
        d += n;
        if (n < 2.0)
            break;
    }
    return min(d, kMaxDistance);
}
highp vec2 Area(highp float e1, highp float e2, highp float d1, highp float d2)
{
    highp vec2 texel = vec2(e1 * kCell + d1, e2 * kCell + d2) + 0.5;
    return SAMPLE(_SmaaAreaLookup, texel / (4.0 * kCell)).rg;
}
// An end's pattern from its crossing edges on this pixel's side and on the far side, each with the
// flag one pixel further along it: a crossing edge counts only where it is one pixel long, as the
// steps of a line less steep than 1:1 are. A longer one is the side of a corner (a box's), which
// is left sharp.
highp float Pattern(highp float near, highp float nearOn, highp float far, highp float farOn)
{
    return step(0.5, near) * (1.0 - step(0.5, nearOn)) + 2.0 * step(0.5, far) * (1.0 - step(0.5, farOn));
}
highp vec4 Pass(highp vec2 uv)
{
    highp vec2 t = _SmaaTexelSize.xy;
    highp vec4 e = SAMPLE(_MainTex, uv);
    highp vec4 weights = vec4(0.0);
    if (e.g > 0.5)
    {
        highp float d1 = Search(uv, vec2(-t.x, 0.0), 1);
        highp float d2 = Search(uv, vec2(t.x, 0.0), 1);
        // The crossing edges are the left-edge flags at the boundaries left of the first pixel and
        // right of the last pixel of the run, in this row and in the row above.
        highp vec2 first = uv - vec2(d1 * t.x, 0.0);
        highp vec2 after = uv + vec2((d2 + 1.0) * t.x, 0.0);
        highp vec2 up = vec2(0.0, t.y);
        highp float e1 = Pattern(SAMPLE(_MainTex, first).r, SAMPLE(_MainTex, first - up).r,
                                 SAMPLE(_MainTex, first + up).r, SAMPLE(_MainTex, first + 2.0 * up).r);
        highp float e2 = Pattern(SAMPLE(_MainTex, after).r, SAMPLE(_MainTex, after - up).r,
                                 SAMPLE(_MainTex, after + up).r, SAMPLE(_MainTex, after + 2.0 * up).r);
        highp vec2 area = Area(e1, e2, d1, d2);
        weights.r = area.g;
        weights.g = area.r;
    }
    if (e.r > 0.5)
    {
        highp float d1 = Search(uv, vec2(0.0, -t.y), 0);
        highp float d2 = Search(uv, vec2(0.0, t.y), 0);
        // The crossing edges are the above-edge flags at the boundaries below the run's lowest pixel
        // and above its highest, in this column and in the column on the left.
        highp vec2 below = uv - vec2(0.0, (d1 + 1.0) * t.y);
        highp vec2 last = uv + vec2(0.0, d2 * t.y);
        highp vec2 right = vec2(t.x, 0.0);
        highp float e1 = Pattern(SAMPLE(_MainTex, below).g, SAMPLE(_MainTex, below + right).g,
                                 SAMPLE(_MainTex, below - right).g, SAMPLE(_MainTex, below - 2.0 * right).g);
        highp float e2 = Pattern(SAMPLE(_MainTex, last).g, SAMPLE(_MainTex, last + right).g,
                                 SAMPLE(_MainTex, last - right).g, SAMPLE(_MainTex, last - 2.0 * right).g);
        highp vec2 area = Area(e1, e2, d1, d2);
        weights.b = area.g;
        weights.a = area.r;
    }
    return weights;
}
varying highp vec2 vUV;
void main()
{
    gl_FragColor = Pass(vUV);
}
#endif
