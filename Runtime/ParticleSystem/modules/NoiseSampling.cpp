/*
 * Computes the derivatives of one-, two- and three-dimensional gradient noise by the first two
 * coordinates, for four points per call; the noise value itself is not returned. Each formula is
 * written once as a template, which Run4 evaluates on SSE2 vectors and Run1 lane by lane in float;
 * the public functions only choose between them. For a point, Cell splits the scaled coordinates
 * into lattice indices and fractions, the tables supply a gradient per corner, and the derivative
 * of the faded blend follows. Fractal averages this over octaves. The shared state is constant
 * tables.
 */
#include "Runtime/ParticleSystem/modules/NoiseSampling.h"

#include <emmintrin.h>

#include <cmath>

// A macro so that the 256 entries can be laid down twice from one list; it is undefined right
// after use.
#define P256                                                                                                 \
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, \
        37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, \
        32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139,  \
        48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, \
        40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200,    \
        196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123,  \
        5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42,    \
        223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129,    \
        22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34,    \
        242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214,  \
        31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93,    \
        222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180

// The second copy replaces a wrap on each read. An entry of at most 255 plus a lattice index of at
// most 255 plus 1 for the far corner is 511, the last element. Index 256 reads the same value as
// index 0, so the noise repeats every 256 cells without a seam.
const int32_t kNoisePermutation[512] = {P256, P256};
#undef P256

// Chosen by the lowest bit of the hash.
const float kNoiseGradients1D[2] = {1.0f, -1.0f};

namespace
{
// Gives the diagonal gradients below length 1, the same as those along the axes.
constexpr float kHalfRoot2 = 0.70710677f;
constexpr float kRoot2 = 1.4142135f;
} // namespace

// Eight directions, so the lowest three bits of the hash select one without a division.
const float kNoiseGradients2D[8][2] = {{1, 0},
                                       {-1, 0},
                                       {0, 1},
                                       {0, -1},
                                       {kHalfRoot2, kHalfRoot2},
                                       {-kHalfRoot2, kHalfRoot2},
                                       {kHalfRoot2, -kHalfRoot2},
                                       {-kHalfRoot2, -kHalfRoot2}};

// The first twelve rows are the distinct directions with one zero component. The last four repeat
// some of them to fill sixteen rows, so a mask of 15 can select a row.
const float kNoiseGradients3D[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1}};

namespace
{
// floor in float: values of 2^23 and beyond (and infinities, NaN) are already whole.
float FloorFloat(float x)
{
    // Written as a negated "less than" so that NaN, which fails the compare, returns here too.
    // What passes is small enough for the int32_t conversion.
    if (!(std::fabs(x) < 8388608.0f))
        return x;
    // The conversion truncates towards zero, which is too high for negative fractions: -1.5
    // becomes -1, lies above x and is stepped down to -2. A whole -3 stays -3.
    const float t = float(int32_t(x));
    return t > x ? t - 1.0f : t;
}

// ---- Four lanes in SSE2 and one lane in float, with the same operations -------------------------------

struct F4
{
    // The wrapper carries the operators below, so the noise templates read the same for F4 as for
    // float and do the same operations in the same order.
    __m128 v;
};
inline F4 operator+(F4 a, F4 b)
{
    return {_mm_add_ps(a.v, b.v)};
}
inline F4 operator-(F4 a, F4 b)
{
    return {_mm_sub_ps(a.v, b.v)};
}
inline F4 operator*(F4 a, F4 b)
{
    return {_mm_mul_ps(a.v, b.v)};
}
inline F4 operator/(F4 a, F4 b)
{
    return {_mm_div_ps(a.v, b.v)};
}

// Spreads a constant over all lanes. Only the two specialisations below are defined, so another
// lane type needs its own.
template <class V>
V Splat(float x);
template <>
inline float Splat<float>(float x)
{
    return x;
}
template <>
inline F4 Splat<F4>(float x)
{
    return {_mm_set1_ps(x)};
}

// A value from one float per lane.
template <class V>
struct Lanes;
template <>
struct Lanes<float>
{
    // Tells the noise templates how many lanes of their four-entry scratch arrays to fill; Make
    // reads just that many.
    static constexpr int kCount = 1;
    static float Make(const float* values) { return values[0]; }
};
template <>
struct Lanes<F4>
{
    static constexpr int kCount = 4;
    // An unaligned load, since the scratch arrays are plain float arrays.
    static F4 Make(const float* values) { return {_mm_loadu_ps(values)}; }
};

template <class V>
V Fade(V a)
{
    // The blend weight 6a^5 - 15a^4 + 10a^3: 0 at a = 0, 1 at a = 1, and 0.125 * (0.5 * -12 + 10)
    // = 0.5 halfway.
    return a * a * a * (a * (a * Splat<V>(6.0f) - Splat<V>(15.0f)) + Splat<V>(10.0f));
}
template <class V>
V FadeDerivative(V a)
{
    // Equal to 30a²(a - 1)², so it is zero at both ends of a cell and the noise derivatives join
    // without a jump at the borders. Halfway it is 30 * 0.25 * 0.25 = 1.875. It has to change
    // together with Fade.
    return Splat<V>(30.0f) * a * a * (a * (a - Splat<V>(2.0f)) + Splat<V>(1.0f));
}

// Fractions and lattice indices of one coordinate: one lane through NoiseLatticeIndex.
inline float Cell(float x, int32_t index[4])
{
    float fraction;
    // Only index[0] is set; the one-lane templates read no other entry.
    index[0] = NoiseLatticeIndex(x, fraction);
    return fraction;
}

// FloorFloat on four lanes: the truncation stepped down where it lies above x, and x itself where
// |x| is 2^23 or more or not a number (the compare is false for NaN).
inline __m128 Floor4(__m128 x)
{
    // Clearing the sign bit gives the absolute value.
    const __m128 magnitude = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    const __m128 small = _mm_cmplt_ps(magnitude, _mm_set1_ps(8388608.0f));
    // Lanes too large for int32 and NaN lanes convert to 0x80000000; the selection at the end
    // discards them.
    __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    // The compare yields all ones or all zeros, so the "and" leaves 1.0 where the truncation lies
    // above x and 0 elsewhere.
    t = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, x), _mm_set1_ps(1.0f)));
    return _mm_or_ps(_mm_and_ps(small, t), _mm_andnot_ps(small, x));
}

// NoiseLatticeIndex on four lanes with the same operations. A non-finite floor reduces to NaN
// (infinity minus infinity), whose conversion 0x80000000 masks to the index 0, as the one-lane
// form returns.
inline F4 Cell(F4 x, int32_t index[4])
{
    const __m128 i = Floor4(x.v);
    // For x = -0.25 the floor is -1, wraps is -1 and reduced is -1 + 256 = 255, so the index is
    // 255 and the fraction 0.75. Cells left of zero thus continue the pattern.
    const __m128 wraps = Floor4(_mm_mul_ps(i, _mm_set1_ps(1.0f / 256.0f)));
    const __m128 reduced = _mm_sub_ps(i, _mm_mul_ps(wraps, _mm_set1_ps(256.0f)));
    const __m128i masked = _mm_and_si128(_mm_cvttps_epi32(reduced), _mm_set1_epi32(kNoiseLatticeMask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index), masked);
    // Taken from the floor before the reduction, so the fraction stays in the point's own cell.
    return {_mm_sub_ps(x.v, i)};
}

template <class V>
void Noise1D(V& du, V& dv, V u, V f)
{
    constexpr int n = Lanes<V>::kCount;
    int32_t I[4];
    // f is the frequency: the lattice has a spacing of 1 / f in the units of u.
    const V a = Cell(u * f, I);
    float g0s[4], g1s[4];
    for (int lane = 0; lane < n; ++lane)
    {
        // Table reads are done lane by lane into arrays and loaded as a vector afterwards.
        g0s[lane] = kNoiseGradients1D[kNoisePermutation[I[lane]] & 1];
        g1s[lane] = kNoiseGradients1D[kNoisePermutation[I[lane] + 1] & 1];
    }
    const V g0 = Lanes<V>::Make(g0s), g1 = Lanes<V>::Make(g1s);
    // Each corner contributes its gradient times the distance from that corner; the noise value
    // would be q0 + fa * (q1 - q0).
    const V q0 = g0 * a;
    const V q1 = g1 * (a - Splat<V>(1.0f));
    const V fa = Fade(a);
    // The product rule on that blend: the gradients are blended by fa, and the change of fa itself
    // weighs the difference q1 - q0.
    const V d = g0 + fa * (g1 - g0) + FadeDerivative(a) * (q1 - q0);
    // The factor f is the chain rule for a = u * f, which is why all derivatives here scale with
    // the frequency.
    du = Splat<V>(2.0f) * f * d;
    // There is no second coordinate, but callers subtract this value in the curl, so it has to be
    // set.
    dv = Splat<V>(0.0f);
}

template <class V>
void Noise2D(V& du, V& dv, V u, V v, V f)
{
    constexpr int n = Lanes<V>::kCount;
    int32_t I[4], J[4];
    const V a = Cell(u * f, I);
    const V b = Cell(v * f, J);
    // Ordered corner, component, lane, so the values of four lanes lie side by side for one load.
    float g[4][2][4];
    for (int lane = 0; lane < n; ++lane)
    {
        const int32_t h[4] = {kNoisePermutation[kNoisePermutation[I[lane]] + J[lane]] & 7,
                              kNoisePermutation[kNoisePermutation[I[lane] + 1] + J[lane]] & 7,
                              kNoisePermutation[kNoisePermutation[I[lane]] + J[lane] + 1] & 7,
                              kNoisePermutation[kNoisePermutation[I[lane] + 1] + J[lane] + 1] & 7};
        for (int corner = 0; corner < 4; ++corner)
            for (int c = 0; c < 2; ++c)
                g[corner][c][lane] = kNoiseGradients2D[h[corner]][c];
    }
    // Corners 00, 10, 01, 11.
    V gx[4], gy[4];
    for (int corner = 0; corner < 4; ++corner)
    {
        gx[corner] = Lanes<V>::Make(g[corner][0]);
        gy[corner] = Lanes<V>::Make(g[corner][1]);
    }
    const V one = Splat<V>(1.0f);
    const V a1 = a - one, b1 = b - one;
    const V q00 = gx[0] * a + gy[0] * b;
    const V q10 = gx[1] * a1 + gy[1] * b;
    const V q01 = gx[2] * a + gy[2] * b1;
    const V q11 = gx[3] * a1 + gy[3] * b1;
    // The cross term of the blend. The value is q00 + fa * (q10 - q00) + fb * (q01 - q00) + fa *
    // fb * k, and da and db below are its two derivatives.
    const V k = q00 - q10 - q01 + q11;
    const V fa = Fade(a), fb = Fade(b);
    const V da = gx[0] + fa * (gx[1] - gx[0]) +
                 fb * ((gx[2] - gx[0]) + fa * (gx[0] - gx[1] - gx[2] + gx[3])) +
                 FadeDerivative(a) * ((q10 - q00) + fb * k);
    // The mirror of da: the y components are blended, and the derivative of fb weighs the
    // difference along b.
    const V db = gy[0] + fa * (gy[1] - gy[0]) +
                 fb * ((gy[2] - gy[0]) + fa * (gy[0] - gy[1] - gy[2] + gy[3])) +
                 FadeDerivative(b) * ((q01 - q00) + fa * k);
    const V scale = Splat<V>(kRoot2) * f;
    du = scale * da;
    dv = scale * db;
}

// The gradient index of each corner c = di + 2·dj + 4·dk of one lane's cell (I, J, K):
// P[P[P[I + di] + J + dj] + K + dk] & 15, with the two outer reads shared between corners.
inline void CornerHashes3D(int32_t h[8], int32_t I, int32_t J, int32_t K)
{
    const int32_t* P = kNoisePermutation;
    const int32_t a = P[I], b = P[I + 1];
    // Row = di + 2·dj. The largest index is 255 + 255 + 1 = 511, still inside the doubled table.
    const int32_t rows[4] = {P[a + J], P[b + J], P[a + J + 1], P[b + J + 1]};
    for (int row = 0; row < 4; ++row)
    {
        // The k step adds 4 to the corner number, so the rows fill 0..3 for dk = 0 and 4..7 for dk
        // = 1.
        h[row] = P[rows[row] + K] & 15;
        h[row + 4] = P[rows[row] + K + 1] & 15;
    }
}

// The corner gradients, one lane: each corner's three reads straight from the table.
inline void CornerGradients3D(float gx[8], float gy[8], float gz[8], const int32_t I[4], const int32_t J[4],
                              const int32_t K[4])
{
    int32_t h[8];
    CornerHashes3D(h, I[0], J[0], K[0]);
    for (int corner = 0; corner < 8; ++corner)
    {
        gx[corner] = kNoiseGradients3D[h[corner]][0];
        gy[corner] = kNoiseGradients3D[h[corner]][1];
        gz[corner] = kNoiseGradients3D[h[corner]][2];
    }
}

// The gradient table as rows (x, y, z, 0) of 16 bytes: four lanes' rows transposed give the three
// component vectors of a corner.
struct alignas(16) GradientRow
{
    // The fourth value is padding. The 16-byte alignment of the row is what the aligned loads
    // below require.
    float c[4];
};
// Made from the table before main (the table itself is constant-initialised).
const struct GradientRows3D
{
    GradientRow row[16];
    // The four-lane 3D form depends on these rows, so it gives its gradients only once this
    // constructor has run.
    GradientRows3D()
    {
        for (int h = 0; h < 16; ++h)
            row[h] = {{kNoiseGradients3D[h][0], kNoiseGradients3D[h][1], kNoiseGradients3D[h][2], 0.0f}};
    }
} kGradientRows3D;

inline void CornerGradients3D(F4 gx[8], F4 gy[8], F4 gz[8], const int32_t I[4], const int32_t J[4],
                              const int32_t K[4])
{
    // Each lane lies in its own cell, so the eight hashes are found per lane before the corners
    // are gathered.
    int32_t h[4][8];
    for (int lane = 0; lane < 4; ++lane)
        CornerHashes3D(h[lane], I[lane], J[lane], K[lane]);
    for (int corner = 0; corner < 8; ++corner)
    {
        __m128 r0 = _mm_load_ps(kGradientRows3D.row[h[0][corner]].c);
        __m128 r1 = _mm_load_ps(kGradientRows3D.row[h[1][corner]].c);
        __m128 r2 = _mm_load_ps(kGradientRows3D.row[h[2][corner]].c);
        __m128 r3 = _mm_load_ps(kGradientRows3D.row[h[3][corner]].c);
        // Before this, each register holds one lane's (x, y, z, 0). Afterwards r0 holds the four x
        // values, r1 the y values and r2 the z values; r3 holds the padding and is not used.
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        gx[corner] = {r0};
        gy[corner] = {r1};
        gz[corner] = {r2};
    }
}

// g++ vectorizes the one-lane form's loops over the eight corners by packing its scalars into
// vectors through the stack, whose wide reloads of narrow stores stall (that form ran a third
// slower so); the four-lane form is written in vectors already.
#if defined(__GNUC__) && !defined(__clang__)
#define NOISE_NO_SLP __attribute__((optimize("no-tree-vectorize")))
#else
#define NOISE_NO_SLP
#endif

template <class V>
NOISE_NO_SLP void Noise3D(V& du, V& dv, V u, V v, V w, V f)
{
    int32_t I[4], J[4], K[4];
    const V a = Cell(u * f, I);
    const V b = Cell(v * f, J);
    const V e = Cell(w * f, K);
    // Corner c = di + 2·dj + 4·dk.
    V gx[8], gy[8], gz[8];
    CornerGradients3D(gx, gy, gz, I, J, K);
    const V one = Splat<V>(1.0f);
    // Indexed by the corner's bit, then by axis: the distance from the near corner or from the far
    // one. Corner 5 (di = 1, dj = 0, dk = 1) uses a - 1, b and e - 1.
    const V offsets[2][3] = {{a, b, e}, {a - one, b - one, e - one}};
    V q[8];
    for (int corner = 0; corner < 8; ++corner)
    {
        const int di = corner & 1, dj = (corner >> 1) & 1, dk = (corner >> 2) & 1;
        q[corner] = gx[corner] * offsets[di][0] + gy[corner] * offsets[dj][1] + gz[corner] * offsets[dk][2];
    }
    const V fa = Fade(a), fb = Fade(b), fe = Fade(e);
    // There is no fade derivative for e because the derivative by the third coordinate is not
    // returned.
    const V dfa = FadeDerivative(a), dfb = FadeDerivative(b);
    // Along a: the four edges in a (rows j, k), then blended by b and by e.
    V rowA[4], rowADa[4], rowADb[4];
    for (int row = 0; row < 4; ++row)
    {
        // The bit for a is the lowest, so corners 2·row and 2·row + 1 are the two ends of one edge
        // along a.
        const int c0 = row * 2, c1 = row * 2 + 1;
        rowA[row] = q[c0] + fa * (q[c1] - q[c0]);
        rowADa[row] = gx[c0] + fa * (gx[c1] - gx[c0]) + dfa * (q[c1] - q[c0]);
        // fa does not depend on b, so the gradients are simply blended here. The term for the
        // changing fb follows in db0 and db1, where the rows are joined along b.
        rowADb[row] = gy[c0] + fa * (gy[c1] - gy[c0]);
    }
    // Rows 0 and 1 are k = 0 (j = 0, 1), rows 2 and 3 are k = 1.
    const V da0 = rowADa[0] + fb * (rowADa[1] - rowADa[0]);
    const V da1 = rowADa[2] + fb * (rowADa[3] - rowADa[2]);
    const V db0 = rowADb[0] + fb * (rowADb[1] - rowADb[0]) + dfb * (rowA[1] - rowA[0]);
    const V db1 = rowADb[2] + fb * (rowADb[3] - rowADb[2]) + dfb * (rowA[3] - rowA[2]);
    // Unlike the 1D and 2D forms, this one applies no constant factor besides the frequency.
    du = f * (da0 + fe * (da1 - da0));
    dv = f * (db0 + fe * (db1 - db0));
}

template <int Dimensions, class V>
void Sample(V& du, V& dv, const V p[3], V f)
{
    // p has three entries in every case; the lower dimensions ignore the rest.
    if constexpr (Dimensions == 1)
        Noise1D(du, dv, p[0], f);
    else if constexpr (Dimensions == 2)
        Noise2D(du, dv, p[0], p[1], f);
    else
        Noise3D(du, dv, p[0], p[1], p[2], f);
}

template <int Dimensions, class V>
void Fractal(V& du, V& dv, const V p[3], V f, int32_t octaves, V scale, V multiplier)
{
    Sample<Dimensions>(du, dv, p, f);
    // A single octave is returned as sampled, the same result as the gradient form.
    if (octaves < 2)
        return;
    // The total starts at the first octave's weight of 1, so with multipliers of zero or more the
    // division below has a divisor of at least 1.
    V total = Splat<V>(1.0f), amplitude = Splat<V>(1.0f), frequency = f;
    for (int32_t octave = 1; octave < octaves; ++octave)
    {
        // Each octave's derivative already contains its own frequency. With a scale of 2 and a
        // multiplier of 0.5 the second octave therefore weighs as much in the derivative as the
        // first.
        frequency = frequency * scale;
        amplitude = amplitude * multiplier;
        V u, v;
        Sample<Dimensions>(u, v, p, frequency);
        du = du + amplitude * u;
        dv = dv + amplitude * v;
        total = total + amplitude;
    }
    // Makes the sum a weighted average: three octaves with a multiplier of 0.5 have weights 1, 0.5
    // and 0.25, so the sum is divided by 1.75.
    du = du / total;
    dv = dv / total;
}

template <int Dimensions>
void Run4(float out[8], const float position[12], const float frequency[4], int32_t octaves,
          const float* scale, const float* multiplier)
{
    const F4 p[3] = {{_mm_loadu_ps(position)}, {_mm_loadu_ps(position + 4)}, {_mm_loadu_ps(position + 8)}};
    const F4 f{_mm_loadu_ps(frequency)};
    F4 du, dv;
    // A null scale stands for the single-octave form; octaves and multiplier are then not used.
    if (scale == nullptr)
        Sample<Dimensions>(du, dv, p, f);
    else
        Fractal<Dimensions>(du, dv, p, f, octaves, F4{_mm_loadu_ps(scale)}, F4{_mm_loadu_ps(multiplier)});
    _mm_storeu_ps(out, du.v);
    _mm_storeu_ps(out + 4, dv.v);
}

template <int Dimensions>
void Run1(float out[8], const float position[12], const float frequency[4], int32_t octaves,
          const float* scale, const float* multiplier)
{
    for (int lane = 0; lane < 4; ++lane)
    {
        // Picks one lane out of the same four-by-coordinate layout that Run4 loads as vectors.
        const float p[3] = {position[lane], position[4 + lane], position[8 + lane]};
        float du, dv;
        if (scale == nullptr)
            Sample<Dimensions>(du, dv, p, frequency[lane]);
        else
            Fractal<Dimensions>(du, dv, p, frequency[lane], octaves, scale[lane], multiplier[lane]);
        out[lane] = du;
        out[4 + lane] = dv;
    }
}
} // namespace

int32_t NoiseLatticeIndex(float x, float& fraction)
{
    const float i = FloorFloat(x);
    // For an infinite or NaN x this is NaN, so the derivatives come out as NaN while the index 0
    // returned below keeps the table reads in range.
    fraction = x - i;
    if (!std::isfinite(i))
        return 0;
    // floor(X) modulo 256 in float: exact for every whole float, so the index is that of the 32-bit
    // conversion wherever that conversion is defined.
    const float wraps = FloorFloat(i * (1.0f / 256.0f));
    // For x = 300.25 the floor is 300, wraps is 1 and the index is 44. Reducing before the
    // conversion keeps the number within what int32_t can hold.
    const float reduced = i - wraps * 256.0f;
    return int32_t(reduced) & kNoiseLatticeMask;
}

void GradientNoiseDerivatives1D(float out[8], const float position[12], const float frequency[4])
{
    // The null pointers select the single-octave path in Run4.
    Run4<1>(out, position, frequency, 1, nullptr, nullptr);
}
void GradientNoiseDerivatives2D(float out[8], const float position[12], const float frequency[4])
{
    Run4<2>(out, position, frequency, 1, nullptr, nullptr);
}
void GradientNoiseDerivatives3D(float out[8], const float position[12], const float frequency[4])
{
    Run4<3>(out, position, frequency, 1, nullptr, nullptr);
}
void FractalNoiseDerivatives1D(float out[8], const float position[12], const float frequency[4],
                               int32_t octaves, const float octaveScale[4], const float octaveMultiplier[4])
{
    // Scale and multiplier are given per lane, while the octave count is shared by all four.
    Run4<1>(out, position, frequency, octaves, octaveScale, octaveMultiplier);
}
void FractalNoiseDerivatives2D(float out[8], const float position[12], const float frequency[4],
                               int32_t octaves, const float octaveScale[4], const float octaveMultiplier[4])
{
    Run4<2>(out, position, frequency, octaves, octaveScale, octaveMultiplier);
}
void FractalNoiseDerivatives3D(float out[8], const float position[12], const float frequency[4],
                               int32_t octaves, const float octaveScale[4], const float octaveMultiplier[4])
{
    Run4<3>(out, position, frequency, octaves, octaveScale, octaveMultiplier);
}

void GradientNoiseDerivatives1DReference(float out[8], const float position[12], const float frequency[4])
{
    // Takes the same arguments as the vector form and fills `out` in the same layout, so the two
    // results can be compared entry by entry.
    Run1<1>(out, position, frequency, 1, nullptr, nullptr);
}
void GradientNoiseDerivatives2DReference(float out[8], const float position[12], const float frequency[4])
{
    Run1<2>(out, position, frequency, 1, nullptr, nullptr);
}
void GradientNoiseDerivatives3DReference(float out[8], const float position[12], const float frequency[4])
{
    Run1<3>(out, position, frequency, 1, nullptr, nullptr);
}
void FractalNoiseDerivatives3DReference(float out[8], const float position[12], const float frequency[4],
                                        int32_t octaves, const float octaveScale[4],
                                        const float octaveMultiplier[4])
{
    Run1<3>(out, position, frequency, octaves, octaveScale, octaveMultiplier);
}
void FractalNoiseDerivatives1DReference(float out[8], const float position[12], const float frequency[4],
                                        int32_t octaves, const float octaveScale[4],
                                        const float octaveMultiplier[4])
{
    Run1<1>(out, position, frequency, octaves, octaveScale, octaveMultiplier);
}
void FractalNoiseDerivatives2DReference(float out[8], const float position[12], const float frequency[4],
                                        int32_t octaves, const float octaveScale[4],
                                        const float octaveMultiplier[4])
{
    Run1<2>(out, position, frequency, octaves, octaveScale, octaveMultiplier);
}
