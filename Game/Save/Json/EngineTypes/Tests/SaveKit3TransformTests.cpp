// Transforms and rect transforms in JSON saves, on engine objects: stored text with references,
// reads into the same objects by reference id and into given targets, and damaged data.

#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"

namespace
{
using ManagedTransform = RazezAraruz::Transform;
using ManagedRect = RazezAraruz::RectTransform;
using RazezAraruz::Quaternion;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// Allows an absolute difference below 0.0001 on each axis. A NaN on either side makes the
// comparison false.
bool Near(Vector3 a, Vector3 b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
// Exact comparison is enough here, because the values in these tests are whole numbers, halves and
// quarters, which floats hold without rounding.
bool Same(Vector2 a, Vector2 b)
{
    return a.x == b.x && a.y == b.y;
}

class SaveKit3TransformTest : public SaveKit3EngineTest
{
protected:
    ManagedTransform* NewTransform(const char* name) { return NewObject(name)->get_transform(); }
    // Gives the id as it appears after "_ref" in the stored text, so it can be joined straight
    // into an expected string.
    std::string Ref(ManagedTransform* transform) const { return Id(transform); }
};

TEST_F(SaveKit3TransformTest, ATransformReadsBackUnderItsParentWithTheStoredPose)
{
    ManagedTransform* parent = NewTransform("parent");
    ManagedTransform* child = NewTransform("child");
    child->SetParent(parent, false);
    // Moving the parent sets the child's world position apart from its local one: (11, 2, 3)
    // against (1, 2, 3). The text expected below therefore shows that the local pose is stored.
    parent->set_localPosition(Vector3{10, 0, 0});
    child->set_localPosition(Vector3{1, 2, 3});
    // A half turn around y has only whole components, so its expected text needs no rounding.
    child->set_localRotation(Quaternion{0, 1, 0, 0});
    child->set_localScale(Vector3{2, 2, 2});

    m_Manager.Start();
    SaveKit3Settings file = File();
    ASSERT_TRUE(SaveKit3::Save("child", child, file));
    // The parent appears as a bare reference without a pose of its own, so saving a child does not
    // pull its ancestors into the file.
    EXPECT_EQ(Stored(),
              "{\"child\":{\"__type\":\"RazezAraruz.Transform,RazezAraruz.CoreModule\",\"value\":{\"_ref\":" +
                  Ref(child) +
                  ",\"localPosition\":{\"x\":1,\"y\":2,\"z\":3},\"localRotation\":{\"x\":0,\"y\":1,"
                  "\"z\":0,\"w\":0},\"localScale\":{\"x\":2,\"y\":2,\"z\":2},\"parent\":{\"_ref\":" +
                  Ref(parent) + "}}}}");

    // The pose is put back to the identity first; otherwise the checks after the load would pass
    // on values that had never left the object.
    child->set_localPosition(Vector3{0, 0, 0});
    child->set_localRotation(Quaternion{0, 0, 0, 1});
    child->set_localScale(Vector3{1, 1, 1});
    // The target starts as null, so the reader has only the stored id to go by. Getting child back
    // shows that the id led to the living object.
    ManagedTransform* back = nullptr;
    ASSERT_TRUE(SaveKit3::LoadInto("child", back, &file));
    EXPECT_EQ(back, child);
    EXPECT_TRUE(Near(child->get_localPosition(), Vector3{1, 2, 3}));
    EXPECT_TRUE(Near(child->get_localScale(), Vector3{2, 2, 2}));
    EXPECT_EQ(child->get_localRotation().y, 1.0f);
    EXPECT_EQ(child->get_parent(), parent);

    // Without a manager the pose alone is stored, and read into the transform given.
    m_Manager.Stop();
    ASSERT_TRUE(SaveKit3::Save("plain", child, file));
    // This transform has no parent and the identity pose, so whatever it holds after the load came
    // from the file.
    ManagedTransform* other = NewTransform("other");
    ManagedTransform* target = other;
    ASSERT_TRUE(SaveKit3::LoadInto("plain", target, &file));
    EXPECT_EQ(target, other);
    EXPECT_TRUE(Near(other->get_localPosition(), Vector3{1, 2, 3}));
    EXPECT_EQ(other->get_parent(), nullptr) << "a parent stored without a manager names nothing";
}

TEST_F(SaveKit3TransformTest, StoredTransformsNameOnlyObjectsOfTheirClass)
{
    ManagedTransform* transform = NewTransform("t");
    m_Manager.Start();
    SaveKit3Settings file = File();
    ASSERT_TRUE(SaveKit3::Save("t", transform, file));

    // Read as a rect transform, the id names a plain transform: a format error, nothing applied.
    const std::string stored = Stored();
    // Only the type name is exchanged. Everything from ,"value" on is kept, so the id still names
    // the plain transform while the header asks for a rect transform.
    const std::string retyped = "{\"t\":{\"__type\":\"RazezAraruz.RectTransform,RazezAraruz.CoreModule\"" +
                                stored.substr(stored.find(",\"value\""));
    Store(retyped);
    ManagedRect* rect = nullptr;
    EXPECT_FALSE(SaveKit3::LoadInto("t", rect, &file));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
    // A failed load leaves the caller's pointer as it was.
    EXPECT_EQ(rect, nullptr);

    // An id no object has, with no target: a transform cannot be made apart from its game object.
    Store("{\"t\":{\"__type\":\"RazezAraruz.Transform,RazezAraruz.CoreModule\",\"value\":{\"_ref\":12,"
          "\"localScale\":{\"x\":1,\"y\":1,\"z\":1}}}}");
    ManagedTransform* none = nullptr;
    EXPECT_FALSE(SaveKit3::LoadInto("t", none, &file));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
}

TEST_F(SaveKit3TransformTest, ARectTransformKeepsAnchorsPivotPositionAndSize)
{
    ManagedRect* rect = NewRect("panel");
    rect->set_anchorMin(Vector2{0.25f, 0.5f});
    rect->set_anchorMax(Vector2{0.75f, 1});
    rect->set_pivot(Vector2{0, 1});
    rect->set_sizeDelta(Vector2{40, 20});
    rect->set_anchoredPosition(Vector2{5, -6});
    SaveKit3Settings file = File();
    ASSERT_TRUE(SaveKit3::Save("panel", rect, file));
    // The match ends at the offsetMin key without its value, so it fixes the order and values of
    // the five members before it and says nothing about what follows.
    EXPECT_NE(Stored().find("\"anchorMin\":{\"x\":0.25,\"y\":0.5},\"anchorMax\":{\"x\":0.75,\"y\":1},"
                            "\"anchoredPosition\":{\"x\":5,\"y\":-6},\"sizeDelta\":{\"x\":40,\"y\":20},"
                            "\"pivot\":{\"x\":0,\"y\":1},\"offsetMin\":"),
              std::string::npos)
        << Stored();

    // No manager is started in this test, so the data has to land in the rect given, and the
    // pointer must come back unchanged.
    ManagedRect* other = NewRect("other");
    ManagedRect* target = other;
    ASSERT_TRUE(SaveKit3::LoadInto("panel", target, &file));
    EXPECT_EQ(target, other);
    EXPECT_TRUE(Same(other->get_anchorMin(), Vector2{0.25f, 0.5f}));
    EXPECT_TRUE(Same(other->get_anchorMax(), Vector2{0.75f, 1}));
    EXPECT_TRUE(Same(other->get_pivot(), Vector2{0, 1}));
    EXPECT_TRUE(Same(other->get_sizeDelta(), Vector2{40, 20}));
    EXPECT_TRUE(Same(other->get_anchoredPosition(), Vector2{5, -6}));

    // A hierarchy capacity outside 0 to 65536 is refused with an error and skipped; the rest reads.
    for (const char* capacity : {"-1", "65537", "2147483647"})
    {
        // The capacity stands before the pivot, so a pivot that arrives proves that reading went
        // on past the refused member. -1 and 65537 lie just outside the range on either side, and
        // the third value is the largest 32-bit integer.
        Store(std::string("{\"panel\":{\"__type\":\"RazezAraruz.RectTransform,RazezAraruz.CoreModule\",") +
              "\"value\":{\"hierarchyCapacity\":" + capacity + ",\"pivot\":{\"x\":0.5,\"y\":0.5}}}}");
        // Without this, the error recorded for one capacity would satisfy the check for the next.
        SaveKit3ClearError();
        // The load reports success although an error is recorded, because a refused member does
        // not fail the whole read.
        ASSERT_TRUE(SaveKit3::LoadInto("panel", target, &file)) << capacity;
        EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat) << capacity;
        EXPECT_TRUE(Same(other->get_pivot(), Vector2{0.5f, 0.5f})) << capacity;
        // Moves the pivot away from (0.5, 0.5) again, so the next pass cannot succeed on the value
        // left by this one.
        other->set_pivot(Vector2{0, 1});
    }
}
} // namespace
