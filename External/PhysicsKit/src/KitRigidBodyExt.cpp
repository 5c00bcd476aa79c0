/*
 * Derives an actor's centre of mass and principal inertia from its shapes, writes them to a
 * dynamic body, and applies a force at a world point. Each shape becomes a unit-density SolidPart
 * in its own frame; computeMassProperties turns and moves these parts into actor space, scales
 * them to the wanted mass, sums their tensors about one centre and passes the sum to Diagonalize.
 * The sums are kept in double and narrowed to float for the results. setMassAndUpdateInertia
 * changes the body only when that computation succeeds. Nothing is kept between calls.
 */
#include "PhysicsKit/KitRigidBodyExt.h"

#include <cmath>
#include <vector>

#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitMesh.h"
#include "PhysicsKit/KitShape.h"
#include "src/KitInternal.h"

namespace PhysicsKit
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

struct Vec
{
    double x = 0.0, y = 0.0, z = 0.0;
};

Vec operator+(const Vec& a, const Vec& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(const Vec& a, const Vec& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(const Vec& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Row-major 3x3.
struct Mat
{
    // Must start at zero: Multiply adds into a fresh Mat, and Diagonal sets just the three entries
    // it is given.
    double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

Mat operator+(const Mat& a, const Mat& b)
{
    Mat r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][j] + b.m[i][j];
    return r;
}

Mat Scale(const Mat& a, double s)
{
    Mat r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][j] * s;
    return r;
}

Mat Multiply(const Mat& a, const Mat& b)
{
    Mat r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

Mat Transposed(const Mat& a)
{
    Mat r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[j][i];
    return r;
}

Mat Diagonal(double x, double y, double z)
{
    Mat r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// Expects a unit quaternion, since the 1 - 2 * (...) terms give a rotation only at length 1. For a
// quarter turn about Z, z = w = 0.7071, so m[0][0] = 0, m[0][1] = -1 and m[1][0] = 1, and Apply
// takes (1, 0, 0) to (0, 1, 0).
Mat FromQuat(const KitQuat& q)
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    Mat r;
    r.m[0][0] = 1 - 2 * (y * y + z * z);
    r.m[0][1] = 2 * (x * y - z * w);
    r.m[0][2] = 2 * (x * z + y * w);
    r.m[1][0] = 2 * (x * y + z * w);
    r.m[1][1] = 1 - 2 * (x * x + z * z);
    r.m[1][2] = 2 * (y * z - x * w);
    r.m[2][0] = 2 * (x * z - y * w);
    r.m[2][1] = 2 * (y * z + x * w);
    r.m[2][2] = 1 - 2 * (x * x + y * y);
    return r;
}

Vec Apply(const Mat& a, const Vec& v)
{
    return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z,
            a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
            a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}

// Expects a proper rotation. The branches pick a component that is certainly not small, because
// the other three are divided by s. A half turn about X is diag(1, -1, -1) with trace -1: the
// second branch gives s = 4, x = 1 and zero for the rest.
KitQuat ToQuat(const Mat& r)
{
    KitQuat q;
    const double trace = r.m[0][0] + r.m[1][1] + r.m[2][2];
    double x, y, z, w;
    if (trace > 0)
    {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        w = 0.25 * s;
        x = (r.m[2][1] - r.m[1][2]) / s;
        y = (r.m[0][2] - r.m[2][0]) / s;
        z = (r.m[1][0] - r.m[0][1]) / s;
    }
    else if (r.m[0][0] > r.m[1][1] && r.m[0][0] > r.m[2][2])
    {
        const double s = std::sqrt(1.0 + r.m[0][0] - r.m[1][1] - r.m[2][2]) * 2.0;
        w = (r.m[2][1] - r.m[1][2]) / s;
        x = 0.25 * s;
        y = (r.m[0][1] + r.m[1][0]) / s;
        z = (r.m[0][2] + r.m[2][0]) / s;
    }
    else if (r.m[1][1] > r.m[2][2])
    {
        const double s = std::sqrt(1.0 + r.m[1][1] - r.m[0][0] - r.m[2][2]) * 2.0;
        w = (r.m[0][2] - r.m[2][0]) / s;
        x = (r.m[0][1] + r.m[1][0]) / s;
        y = 0.25 * s;
        z = (r.m[1][2] + r.m[2][1]) / s;
    }
    else
    {
        const double s = std::sqrt(1.0 + r.m[2][2] - r.m[0][0] - r.m[1][1]) * 2.0;
        w = (r.m[1][0] - r.m[0][1]) / s;
        x = (r.m[0][2] + r.m[2][0]) / s;
        y = (r.m[1][2] + r.m[2][1]) / s;
        z = 0.25 * s;
    }
    // Takes out the rounding error that the matrix products leave in the components.
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    q.x = float(x / n);
    q.y = float(y / n);
    q.z = float(z / n);
    q.w = float(w / n);
    return q;
}

// Volume, centroid and inertia tensor (unit density, about the centroid) in the shape's frame.
struct SolidPart
{
    double volume = 0.0;
    Vec centroid;
    Mat inertia;
};

// Takes half extents, so the factor is 1/3 where full edge lengths would need 1/12. For 1, 2, 3
// the volume is 48 and the X moment is 48 / 3 * (4 + 9) = 208. The centroid stays at the origin.
SolidPart BoxPart(double a, double b, double c)
{
    SolidPart part;
    part.volume = 8.0 * a * b * c;
    const double m = part.volume;
    part.inertia = Diagonal(m / 3.0 * (b * b + c * c), m / 3.0 * (a * a + c * c), m / 3.0 * (a * a + b * b));
    return part;
}

SolidPart SpherePart(double r)
{
    SolidPart part;
    part.volume = 4.0 / 3.0 * kPi * r * r * r;
    const double i = 0.4 * part.volume * r * r;
    part.inertia = Diagonal(i, i, i);
    return part;
}

// Along local X: a cylinder of length 2h and two hemispheres.
SolidPart CapsulePart(double r, double h)
{
    SolidPart part;
    const double cylinder = kPi * r * r * 2.0 * h;
    const double spheres = 4.0 / 3.0 * kPi * r * r * r;
    part.volume = cylinder + spheres;
    const double axial = cylinder * r * r / 2.0 + spheres * 0.4 * r * r;
    // A hemisphere's centroid lies 3r/8 beyond the end of the cylinder. Moving its 0.4 r^2 from
    // the flat face out to distance h therefore adds h^2 + 2 * h * 3r/8, which is the h * h + 0.75
    // * h * r here. With h = 0 this falls back to the sphere's value.
    const double lateral =
        cylinder * (r * r / 4.0 + h * h / 3.0) + spheres * (0.4 * r * r + h * h + 0.75 * h * r);
    part.inertia = Diagonal(axial, lateral, lateral);
    return part;
}

// Tetrahedra from the origin over each face's fan.
SolidPart ConvexPart(const KitConvexMesh& mesh, const KitVec3& scale)
{
    SolidPart part;
    const KitVec3* vertices = mesh.getVertices();
    const uint8_t* indices = mesh.getIndexBuffer();
    const uint32_t vertexCount = mesh.getNbVertices();
    const uint32_t indexCount = mesh.getNbIndices();
    auto vertex = [&](uint32_t index)
    {
        const KitVec3& v = vertices[index];
        return Vec{double(v.x) * scale.x, double(v.y) * scale.y, double(v.z) * scale.z};
    };
    double volume = 0.0;
    Vec moment;
    Mat covariance;
    // The integral of x * x^T over the tetrahedron spanned by the origin and the unit axes.
    // Multiplying by the edge matrix on both sides and by its determinant carries it over to any
    // other tetrahedron at the origin.
    const Mat canonical = Scale(Mat{{{2, 1, 1}, {1, 2, 1}, {1, 1, 2}}}, 1.0 / 120.0);
    for (uint32_t p = 0; p < mesh.getNbPolygons(); ++p)
    {
        const KitHullPolygon& polygon = mesh.getPolygon(p);
        // A polygon that is degenerate or reaches past the index buffer is left out, so nothing is
        // read beyond the indices; the vertex checks below do the same for the vertex array.
        if (polygon.vertexCount < 3 || uint32_t(polygon.indexBase) + polygon.vertexCount > indexCount)
            continue;
        const uint32_t first = indices[polygon.indexBase];
        if (first >= vertexCount)
            continue;
        for (uint32_t k = 1; k + 1 < polygon.vertexCount; ++k)
        {
            const uint32_t i1 = indices[polygon.indexBase + k];
            const uint32_t i2 = indices[polygon.indexBase + k + 1];
            if (i1 >= vertexCount || i2 >= vertexCount)
                continue;
            const Vec a = vertex(first), b = vertex(i1), c = vertex(i2);
            const double det = Dot(a, Cross(b, c));
            // The determinant is signed, so tetrahedra on faces that look towards the origin
            // subtract what the far faces add too much. The origin may therefore lie outside the
            // hull.
            volume += det / 6.0;
            moment = moment + (a + b + c) * (det / 24.0);
            Mat columns;
            columns.m[0][0] = a.x, columns.m[0][1] = b.x, columns.m[0][2] = c.x;
            columns.m[1][0] = a.y, columns.m[1][1] = b.y, columns.m[1][2] = c.y;
            columns.m[2][0] = a.z, columns.m[2][1] = b.z, columns.m[2][2] = c.z;
            covariance = covariance + Scale(Multiply(Multiply(columns, canonical), Transposed(columns)), det);
        }
    }
    // Inward winding, or a scale with an odd number of negative factors, turns the sign of all
    // three sums together; turning them back gives the same solid.
    if (volume < 0)
    {
        volume = -volume;
        moment = moment * -1.0;
        covariance = Scale(covariance, -1.0);
    }
    // Written as a negation so that NaN also ends here. The returned part has volume 0, which
    // computeMassProperties skips.
    if (!(volume > 0))
        return part;
    part.volume = volume;
    part.centroid = moment * (1.0 / volume);
    const Vec& g = part.centroid;
    Mat shifted = covariance;
    const double gv[3] = {g.x, g.y, g.z};
    // Moves the second moments from the origin to the centroid, by the parallel axis rule for
    // covariance.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            shifted.m[i][j] -= volume * gv[i] * gv[j];
    const double trace = shifted.m[0][0] + shifted.m[1][1] + shifted.m[2][2];
    // Inertia is trace * identity minus covariance, so a diagonal entry becomes the sum of the
    // other two second moments.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            part.inertia.m[i][j] = (i == j ? trace : 0.0) - shifted.m[i][j];
    return part;
}

// A volume of 0 means that the shape adds no mass: a missing mesh and the types without a case
// both give that.
SolidPart ShapePart(const KitShape& shape)
{
    const KitGeometry& g = shape.getGeometry();
    switch (g.type)
    {
        case KitGeometryType::kSphere:
            return SpherePart(g.radius);
        case KitGeometryType::kCapsule:
            return CapsulePart(g.radius, g.halfHeight);
        case KitGeometryType::kBox:
            return BoxPart(g.halfExtents.x, g.halfExtents.y, g.halfExtents.z);
        case KitGeometryType::kConvexMesh:
            return g.convexMesh != nullptr ? ConvexPart(*g.convexMesh, g.scale) : SolidPart{};
        case KitGeometryType::kTriangleMesh:
        {
            if (g.triangleMesh == nullptr)
                return {};
            // A triangle mesh counts as its scaled local bounding box. The half extents need fabs
            // because a mirroring scale makes them negative, while the centroid keeps the sign so
            // that it lands on the mirrored side.
            const KitBounds3 box = g.triangleMesh->getLocalBounds();
            const double a = std::fabs((box.maximum.x - box.minimum.x) * 0.5 * g.scale.x);
            const double b = std::fabs((box.maximum.y - box.minimum.y) * 0.5 * g.scale.y);
            const double c = std::fabs((box.maximum.z - box.minimum.z) * 0.5 * g.scale.z);
            SolidPart part = BoxPart(a, b, c);
            part.centroid = {(box.maximum.x + box.minimum.x) * 0.5 * g.scale.x,
                             (box.maximum.y + box.minimum.y) * 0.5 * g.scale.y,
                             (box.maximum.z + box.minimum.z) * 0.5 * g.scale.z};
            return part;
        }
        default:
            return {};
    }
}

// Eigen decomposition of a symmetric matrix by cyclic Jacobi rotations: `values` on the diagonal,
// `vectors` holds the eigenvectors as columns.
void Diagonalize(Mat a, Vec& values, Mat& vectors)
{
    vectors = Diagonal(1, 1, 1);
    for (int sweep = 0; sweep < 32; ++sweep)
    {
        const double off = a.m[0][1] * a.m[0][1] + a.m[0][2] * a.m[0][2] + a.m[1][2] * a.m[1][2];
        const double scale = a.m[0][0] * a.m[0][0] + a.m[1][1] * a.m[1][1] + a.m[2][2] * a.m[2][2];
        // The limit is relative to the diagonal, so tiny and huge tensors converge alike; the
        // fallback of 1 covers an all-zero diagonal.
        if (off <= 1e-24 * (scale > 0 ? scale : 1.0))
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q)
            {
                if (a.m[p][q] == 0.0)
                    continue;
                // Picks the smaller of the two angles that zero a[p][q], at most 45 degrees, which
                // keeps the sweeps converging. With equal diagonal entries theta is 0, so t = 1
                // and the turn is exactly 45 degrees.
                const double theta = (a.m[q][q] - a.m[p][p]) / (2.0 * a.m[p][q]);
                const double t =
                    (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                Mat rotation = Diagonal(1, 1, 1);
                rotation.m[p][p] = c;
                rotation.m[q][q] = c;
                rotation.m[p][q] = s;
                rotation.m[q][p] = -s;
                a = Multiply(Multiply(Transposed(rotation), a), rotation);
                vectors = Multiply(vectors, rotation);
            }
    }
    values = {a.m[0][0], a.m[1][1], a.m[2][2]};
    // A proper rotation.
    const Vec c0{vectors.m[0][0], vectors.m[1][0], vectors.m[2][0]};
    const Vec c1{vectors.m[0][1], vectors.m[1][1], vectors.m[2][1]};
    const Vec c2{vectors.m[0][2], vectors.m[1][2], vectors.m[2][2]};
    // An eigenvector's sign is free, so turning the third column keeps the decomposition and
    // removes a reflection, which ToQuat could not express.
    if (Dot(Cross(c0, c1), c2) < 0)
        for (int i = 0; i < 3; ++i)
            vectors.m[i][2] = -vectors.m[i][2];
}
} // namespace

bool KitRigidBodyExt::computeMassProperties(const KitRigidActor& actor, float mass,
                                            const KitVec3* massLocalPose, KitMassProperties& out,
                                            bool includeNonSimShapes)
{
    struct Placed
    {
        // The part stays in the shape's frame, whereas rotation and centroid place it in the
        // actor's frame.
        SolidPart part;
        Mat rotation;
        Vec centroid;
    };
    std::vector<Placed> parts;
    double volume = 0.0;
    Vec moment;
    for (KitShape* shape : actor.shapeList())
    {
        if (shape == nullptr || (!shape->isSimulation() && !includeNonSimShapes))
            continue;
        Placed placed;
        placed.part = ShapePart(*shape);
        if (!(placed.part.volume > 0) || !std::isfinite(placed.part.volume))
            continue;
        const KitTransform& pose = shape->getLocalPose();
        placed.rotation = FromQuat(pose.q);
        placed.centroid = Apply(placed.rotation, placed.part.centroid) + Vec{pose.p.x, pose.p.y, pose.p.z};
        volume += placed.part.volume;
        moment = moment + placed.centroid * placed.part.volume;
        parts.push_back(placed);
    }
    // No usable shape, or a volume that overflowed: out is left untouched.
    if (!(volume > 0) || !std::isfinite(volume))
        return false;
    // The parts share one density. Volumes 8 and 24 with mass 64 give density 2, so they weigh 16
    // and 48.
    const double density = double(mass) / volume;
    // A given centre replaces the computed one, and the tensor is then taken about that point.
    const Vec center = massLocalPose != nullptr ? Vec{massLocalPose->x, massLocalPose->y, massLocalPose->z}
                                                : moment * (1.0 / volume);
    Mat tensor;
    for (const Placed& placed : parts)
    {
        // R * I * R^T expresses the part's tensor in actor axes; the shift below then moves it
        // from the part's centroid to the common centre. Both must be in the same axes before they
        // are added.
        const Mat turned =
            Multiply(Multiply(placed.rotation, placed.part.inertia), Transposed(placed.rotation));
        const Vec d = placed.centroid - center;
        const double dd = Dot(d, d);
        const double dv[3] = {d.x, d.y, d.z};
        Mat shift;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                shift.m[i][j] = placed.part.volume * ((i == j ? dd : 0.0) - dv[i] * dv[j]);
        tensor = tensor + Scale(turned + shift, density);
    }
    Vec values;
    Mat axes;
    Diagonalize(tensor, values, axes);
    out.centerOfMass = {float(center.x), float(center.y), float(center.z)};
    out.inertiaRotation = ToQuat(axes);
    // Rounding can leave a vanishing moment slightly below zero, so it is clamped.
    out.principalInertia = {float(std::fmax(values.x, 0.0)), float(std::fmax(values.y, 0.0)),
                            float(std::fmax(values.z, 0.0))};
    return true;
}

// On false the body keeps its mass, mass pose and inertia. On success pose and inertia are set
// together, since the principal moments hold only along the axes of that rotation.
bool KitRigidBodyExt::setMassAndUpdateInertia(KitRigidDynamic& body, float mass, const KitVec3* massLocalPose,
                                              bool includeNonSimShapes)
{
    KitMassProperties properties;
    if (!computeMassProperties(body, mass, massLocalPose, properties, includeNonSimShapes))
    {
        return false;
    }
    body.setMass(mass);
    KitTransform pose;
    pose.p = properties.centerOfMass;
    pose.q = properties.inertiaRotation;
    body.setCMassLocalPose(pose);
    body.setMassSpaceInertiaTensor(properties.principalInertia);
    return true;
}

void KitRigidBodyExt::addForceAtPos(KitRigidDynamic& body, const KitVec3& force, const KitVec3& position,
                                    KitForceMode mode, bool wakeup)
{
    // The lever arm starts at the world centre of mass, not at the actor's origin. A force (0, 0,
    // 10) applied 2 units along X from it gives the torque (0, -20, 0), passed on with the same
    // mode.
    const btTransform massWorld = ToBullet(body.getGlobalPose()) * ToBullet(body.getCMassLocalPose());
    const btVector3 arm = ToBullet(position) - massWorld.getOrigin();
    body.addForce(force, mode, wakeup);
    body.addTorque(FromBullet(arm.cross(ToBullet(force))), mode, wakeup);
}

} // namespace PhysicsKit
