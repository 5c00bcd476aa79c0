/*
 * Registers the message parameter types in a fresh type registry and checks that each is found by
 * ID and by name as one and the same record. The registry must exist before registration, and the
 * runtime types are initialised before the records are examined.
 */
#include "Runtime/Interfaces/MessageParameterTypes.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

TEST(MessageParameterTypes, RegisteredAsPlainRootsUnderTheirClassIDs)
{
    // The IDs run without a gap from 100000 to 100011; the checks after the loop rely on both
    // ends.
    const struct
    {
        int32_t id;
        const char* name;
    } expected[] = {
        {100000, "int"},
        {100001, "bool"},
        {100002, "float"},
        {100003, "MonoObject"},
        {100004, "Collision"},
        {100005, "Vector3f"},
        {100006, "RootMotionData"},
        {100007, "Collision2D"},
        {100008, "AudioMixerLiveUpdateFloat"},
        {100009, "AudioMixerLiveUpdateBool"},
        {100010, "Polygon2D"},
        {100011, "void"},
    };
    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    ASSERT_TRUE(RegisterMessageParameterTypes());
    ASSERT_TRUE(RegisterMessageParameterTypes()); // again: the same records, no conflict
    InitializeAllRuntimeTypes();
    for (const auto& e : expected)
    {
        const RuntimeTypeRecord* type = GetMessageParameterType(MessageParameterType(e.id));
        // Asserts rather than expects, because the checks below dereference the record.
        ASSERT_NE(type, nullptr) << e.name;
        EXPECT_EQ(FindRuntimeTypeByID(e.id), type) << e.name;
        EXPECT_EQ(FindRuntimeTypeByName(e.name), type) << e.name;
        EXPECT_STREQ(GetMessageParameterTypeName(MessageParameterType(e.id)), e.name);
        // No base, no factory and zero size: the record names a type but cannot create an object
        // of it.
        EXPECT_EQ(type->base, nullptr) << e.name;
        EXPECT_EQ(type->factory, nullptr) << e.name;
        EXPECT_EQ(type->size, 0) << e.name;
        EXPECT_STREQ(type->classNamespace, "") << e.name;
        EXPECT_STREQ(type->moduleName, kUndefinedModuleName) << e.name;
        EXPECT_TRUE(type->HasAssignedIndex()) << e.name;
        EXPECT_FALSE(type->IsDerivedFrom(Object::GetClassRuntimeType())) << e.name;
    }
    // One below the first ID and one above the last: both must give null.
    EXPECT_EQ(GetMessageParameterType(MessageParameterType(99999)), nullptr);
    EXPECT_EQ(GetMessageParameterType(MessageParameterType(100012)), nullptr);
    EXPECT_EQ(GetMessageParameterTypeName(MessageParameterType(100012)), nullptr);
    DestroyObjectTablesAndTypeRegistry();
}
