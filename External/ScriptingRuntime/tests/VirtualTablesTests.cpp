#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

#include <gtest/gtest.h>

using namespace scripting;

namespace virtualtabletests
{
struct Shape;
struct ShapeVirtuals
{
    std::int32_t (*Sides)(Shape*);
    std::int32_t (*Scaled)(Shape*, std::int32_t);
};

// Shape introduces two virtual members; Square overrides one; Tile (a Square) registers nothing and
// takes Square's; Triangle overrides the other.
struct Shape : Object
{
    SCRIPTING_OBJECT(Shape, Object)
    std::int32_t m_Scale;

    std::int32_t Sides() { return VirtualsOf<ShapeVirtuals>(this).Sides(this); }
    std::int32_t Scaled(std::int32_t value) { return VirtualsOf<ShapeVirtuals>(this).Scaled(this, value); }
    std::int32_t SidesBody() { return 0; }
    std::int32_t ScaledBody(std::int32_t value) { return value * m_Scale; }
};
struct Square : Shape
{
    SCRIPTING_OBJECT(Square, Shape)
    std::int32_t SidesBody() { return 4; }
};
struct Tile : Square
{
    SCRIPTING_OBJECT(Tile, Square)
};
struct Triangle : Shape
{
    SCRIPTING_OBJECT(Triangle, Shape)
    std::int32_t ScaledBody(std::int32_t value) { return Shape::ScaledBody(value) + 3; }
};
} // namespace virtualtabletests

using virtualtabletests::Shape;
using virtualtabletests::ShapeVirtuals;
using virtualtabletests::Square;
using virtualtabletests::Tile;
using virtualtabletests::Triangle;

SCRIPTING_CLASS(virtualtabletests::Shape, "Tests", "Shape", "VirtualTablesTests.dll")
{
    builder.Field<&Shape::m_Scale>("m_Scale");
    builder.Method<&Shape::SidesBody>("Sides", kMethodPublic | kMethodVirtual);
    builder.Method<&Shape::ScaledBody>("Scaled", kMethodPublic | kMethodVirtual);
}
SCRIPTING_CLASS(virtualtabletests::Square, "Tests", "Square", "VirtualTablesTests.dll")
{
    builder.Method<&Square::SidesBody>("Sides", kMethodPublic | kMethodVirtual);
}
SCRIPTING_CLASS(virtualtabletests::Tile, "Tests", "Tile", "VirtualTablesTests.dll") {}
SCRIPTING_CLASS(virtualtabletests::Triangle, "Tests", "Triangle", "VirtualTablesTests.dll")
{
    builder.Method<&Triangle::ScaledBody>("Scaled", kMethodPublic | kMethodVirtual);
}

SCRIPTING_VIRTUALS(Shape, ShapeVirtuals)
{
    table.Sides = VirtualThunk<Shape, &Shape::SidesBody>;
    table.Scaled = VirtualThunk<Shape, &Shape::ScaledBody>;
}
SCRIPTING_VIRTUALS(Square, ShapeVirtuals)
{
    table.Sides = VirtualThunk<Shape, &Square::SidesBody>;
}
SCRIPTING_VIRTUALS(Triangle, ShapeVirtuals)
{
    table.Scaled = VirtualThunk<Shape, &Triangle::ScaledBody>;
}

namespace
{
template <class T>
T* Make(std::int32_t scale)
{
    auto* object = static_cast<T*>(ObjectNew(T::ManagedClass()));
    object->m_Scale = scale;
    return object;
}

TEST(VirtualTables, EachClassTakesItsNearestOverrides)
{
    struct Row
    {
        Shape* shape;
        std::int32_t sides;
        std::int32_t scaled;
    };
    const Row rows[] = {
        {Make<Shape>(2), 0, 10},
        {Make<Square>(2), 4, 10},
        {Make<Tile>(3), 4, 15},     // no registration of its own: Square's
        {Make<Triangle>(2), 0, 13}, // its override calls the base body
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.shape->Sides(), row.sides) << ClassGetName(row.shape->m_Class);
        EXPECT_EQ(row.shape->Scaled(5), row.scaled) << ClassGetName(row.shape->m_Class);
        // The published table answers the second call the same way.
        EXPECT_EQ(row.shape->Sides(), row.sides);
    }
}

TEST(VirtualTables, ManagedCallersReachTheSameBodies)
{
    Shape* tile = Make<Tile>(1);
    MethodRecord* sides = ClassGetMethodFromName(Shape::ManagedClass(), "Sides", 0);
    ASSERT_NE(sides, nullptr);
    Object* boxed = RuntimeInvoke(ObjectGetVirtualMethod(tile, sides), tile, nullptr, 0, nullptr);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(*static_cast<std::int32_t*>(ObjectUnbox(boxed)), tile->Sides());
}
} // namespace
