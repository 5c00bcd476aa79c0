#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
// takes Square's; Triangle overrides the other under its own managed name.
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

// Faults the checks find, one per class: a slot filled without a managed virtual (through the raw
// entry registration), a managed virtual named like a slot that fills none, a slot overridden under
// another name than its base's.
struct Unregistered : Shape
{
    SCRIPTING_OBJECT(Unregistered, Shape)
    std::int32_t SidesBody() { return 5; }
};
struct Unfilled : Shape
{
    SCRIPTING_OBJECT(Unfilled, Shape)
    std::int32_t SidesBody() { return 6; }
};
struct Renamed : Shape
{
    SCRIPTING_OBJECT(Renamed, Shape)
    std::int32_t SidesBody() { return 7; }
};
// Overloads: Brush introduces two virtual members of one managed name, one parameter and two;
// Roller overrides only the second. Stray adds a virtual of the name and the first's parameters
// that fills no slot.
struct Brush;
struct BrushVirtuals
{
    std::int32_t (*Paint)(Brush*, std::int32_t);
    std::int32_t (*PaintTwice)(Brush*, std::int32_t, std::int32_t);
};
struct Brush : Object
{
    SCRIPTING_OBJECT(Brush, Object)
    std::int32_t PaintBody(std::int32_t a) { return a; }
    std::int32_t PaintTwiceBody(std::int32_t a, std::int32_t b) { return a + b; }
};
struct Roller : Brush
{
    SCRIPTING_OBJECT(Roller, Brush)
    std::int32_t PaintTwiceBody(std::int32_t a, std::int32_t b) { return a * b; }
};
struct Stray : Brush
{
    SCRIPTING_OBJECT(Stray, Brush)
    std::int32_t PaintBody(std::int32_t a) { return -a; }
};
} // namespace virtualtabletests

using virtualtabletests::Brush;
using virtualtabletests::BrushVirtuals;
using virtualtabletests::Renamed;
using virtualtabletests::Roller;
using virtualtabletests::Shape;
using virtualtabletests::ShapeVirtuals;
using virtualtabletests::Square;
using virtualtabletests::Stray;
using virtualtabletests::Tile;
using virtualtabletests::Triangle;
using virtualtabletests::Unfilled;
using virtualtabletests::Unregistered;

SCRIPTING_CLASS(virtualtabletests::Shape, "Tests", "Shape", "VirtualTablesTests.dll")
{
    SCRIPTING_FIELD(m_Scale);
    SCRIPTING_OVERRIDE(ShapeVirtuals, Sides, SidesBody);
    SCRIPTING_OVERRIDE(ShapeVirtuals, Scaled, ScaledBody);
}
SCRIPTING_CLASS(virtualtabletests::Square, "Tests", "Square", "VirtualTablesTests.dll")
{
    SCRIPTING_OVERRIDE(ShapeVirtuals, Sides, SidesBody);
}
SCRIPTING_CLASS(virtualtabletests::Tile, "Tests", "Tile", "VirtualTablesTests.dll") {}
SCRIPTING_CLASS(virtualtabletests::Triangle, "Tests", "Triangle", "VirtualTablesTests.dll")
{
    SCRIPTING_OVERRIDE(ShapeVirtuals, Scaled, ScaledBody, kMethodPublic);
}

SCRIPTING_CLASS(virtualtabletests::Unregistered, "Tests", "Unregistered", "VirtualTablesTests.dll") {}
static void FillUnregistered(void* table)
{
    static_cast<ShapeVirtuals*>(table)->Sides = VirtualThunk<Shape, &Unregistered::SidesBody>;
}
[[maybe_unused]] static const bool g_UnregisteredEntry = detail::RegisterVirtualEntries(
    detail::VirtualFamilyId<ShapeVirtuals>(), &Unregistered::ManagedClass, &FillUnregistered);

SCRIPTING_CLASS(virtualtabletests::Unfilled, "Tests", "Unfilled", "VirtualTablesTests.dll")
{
    builder.Method<&Unfilled::SidesBody>("Sides", kMethodPublic | kMethodVirtual);
}
SCRIPTING_CLASS(virtualtabletests::Renamed, "Tests", "Renamed", "VirtualTablesTests.dll")
{
    SCRIPTING_OVERRIDE_AS(ShapeVirtuals, Sides, SidesBody, "Corners");
}
SCRIPTING_CLASS(virtualtabletests::Brush, "Tests", "Brush", "VirtualTablesTests.dll")
{
    SCRIPTING_OVERRIDE(BrushVirtuals, Paint, PaintBody);
    SCRIPTING_OVERRIDE_AS(BrushVirtuals, PaintTwice, PaintTwiceBody, "Paint");
}
SCRIPTING_CLASS(virtualtabletests::Roller, "Tests", "Roller", "VirtualTablesTests.dll")
{
    SCRIPTING_OVERRIDE_AS(BrushVirtuals, PaintTwice, PaintTwiceBody, "Paint");
}
SCRIPTING_CLASS(virtualtabletests::Stray, "Tests", "Stray", "VirtualTablesTests.dll")
{
    builder.Method<&Stray::PaintBody>("Paint", kMethodPublic | kMethodVirtual);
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
TEST(VirtualTables, TheOverrideLineRegistersTheManagedVirtualUnderTheSlotsName)
{
    struct Row
    {
        ClassRecord* klass;
        const char* name;
    };
    const Row rows[] = {
        {Shape::ManagedClass(), "Sides"},     {Shape::ManagedClass(), "Scaled"},
        {Square::ManagedClass(), "Sides"},    {Triangle::ManagedClass(), "Scaled"},
        {Renamed::ManagedClass(), "Corners"},
    };
    for (const Row& row : rows)
    {
        MethodRecord* method = ClassFindMethod(row.klass, row.name, kAnyParameterCount, kFindThisClassOnly);
        ASSERT_NE(method, nullptr) << ClassGetName(row.klass) << "." << row.name;
        EXPECT_EQ(MethodGetFlags(method), kMethodPublic | kMethodVirtual) << row.name;
    }
    EXPECT_EQ(ClassFindMethod(Renamed::ManagedClass(), "Sides", kAnyParameterCount, kFindThisClassOnly),
              nullptr);
    EXPECT_EQ(Make<Renamed>(1)->Sides(), 7);
}

TEST(VirtualTables, ChecksFindEachFaultAndPassTheSoundClasses)
{
    const std::size_t family = detail::VirtualFamilyId<ShapeVirtuals>();
    ASSERT_LT(family, VirtualFamilyCount());
    EXPECT_EQ(VirtualFamilyTableSize(family), sizeof(ShapeVirtuals));

    struct Row
    {
        ClassRecord* klass;
        const char* fault; // empty: none
    };
    const Row rows[] = {
        {Shape::ManagedClass(), ""},
        {Square::ManagedClass(), ""},
        {Tile::ManagedClass(), ""},
        {Triangle::ManagedClass(), ""},
        {Unregistered::ManagedClass(),
         "Tests.Unregistered: the slot at byte 0 (Sides) is filled without a managed virtual"},
        {Unfilled::ManagedClass(), "Tests.Unfilled: the virtual Sides does not fill the slot at byte 0"},
        {Renamed::ManagedClass(),
         "Tests.Renamed: the slot at byte 0 is overridden as Corners, but Tests.Shape names it Sides"},
    };
    for (const Row& row : rows)
    {
        const std::vector<std::string> problems = VirtualTableProblems(family, row.klass);
        if (*row.fault == '\0')
        {
            EXPECT_TRUE(problems.empty()) << ClassGetName(row.klass) << ": " << problems.front();
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << ClassGetName(row.klass);
        EXPECT_EQ(problems[0].rfind(row.fault, 0), 0u) << problems[0];
    }
}

// Overloads of one managed name are separate slots: each override answers for its own, and a
// virtual of the name that fills no slot is still found.
TEST(VirtualTables, OverloadsOfOneNameAreCheckedSlotBySlot)
{
    const std::size_t family = detail::VirtualFamilyId<BrushVirtuals>();
    ASSERT_LT(family, VirtualFamilyCount());
    for (ClassRecord* klass : {Brush::ManagedClass(), Roller::ManagedClass()})
    {
        const std::vector<std::string> problems = VirtualTableProblems(family, klass);
        EXPECT_TRUE(problems.empty()) << ClassGetName(klass) << ": " << problems.front();
    }
    const std::vector<std::string> stray = VirtualTableProblems(family, Stray::ManagedClass());
    ASSERT_EQ(stray.size(), 1u);
    EXPECT_EQ(stray[0].rfind("Tests.Stray: the virtual Paint does not fill the slot at byte 0", 0), 0u)
        << stray[0];
}

TEST(VirtualTables, FamilyClassesAreThoseWithSlotRegistrations)
{
    const std::vector<ClassRecord*> classes = VirtualFamilyClasses(detail::VirtualFamilyId<ShapeVirtuals>());
    auto has = [&](ClassRecord* klass)
    { return std::find(classes.begin(), classes.end(), klass) != classes.end(); };
    for (ClassRecord* klass : {Shape::ManagedClass(), Square::ManagedClass(), Triangle::ManagedClass(),
                               Unregistered::ManagedClass(), Renamed::ManagedClass()})
        EXPECT_TRUE(has(klass)) << ClassGetName(klass);
    // Tile inherits without registering; Unfilled registers a managed virtual only.
    EXPECT_FALSE(has(Tile::ManagedClass()));
    EXPECT_FALSE(has(Unfilled::ManagedClass()));
    EXPECT_EQ(VirtualFamilyClasses(kMaxVirtualFamilies).size(), 0u);
}

TEST(VirtualTables, ChecksOfAnUnknownFamilyOrNoClassSayNothingIsThere)
{
    EXPECT_EQ(VirtualTableProblems(kMaxVirtualFamilies, Shape::ManagedClass()).size(), 1u);
    EXPECT_EQ(VirtualTableProblems(detail::VirtualFamilyId<ShapeVirtuals>(), nullptr).size(), 1u);
    EXPECT_EQ(VirtualFamilyTableSize(kMaxVirtualFamilies), 0u);
}
} // namespace
