#pragma once
// The registered-class check of a module's rows in the engine class table: each class ID names its
// class, base, module, and whether it is abstract or sealed, as registered by the engine's start-up.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/BaseClasses/TypeRegistry.h"

namespace enginetests
{
struct ClassRow
{
    int32_t classID;
    const char* name;
    const char* base; // null: a root (the message value types)
    const char* module;
    bool isAbstract;
    bool isSealed;
};

inline void ExpectClassRows(const ClassRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const ClassRow& row = rows[i];
        SCOPED_TRACE(testing::Message() << row.classID << " " << row.name);
        const RuntimeTypeRecord* type = FindRuntimeTypeByID(row.classID);
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type->GetName(), row.name);
        EXPECT_EQ(type, FindRuntimeTypeByName(row.name));
        if (row.base == nullptr)
        {
            EXPECT_EQ(type->base, nullptr);
        }
        else if (type->base == nullptr)
        {
            ADD_FAILURE() << "no base class; expected " << row.base;
        }
        else
        {
            EXPECT_STREQ(type->base->GetName(), row.base);
        }
        EXPECT_STREQ(type->moduleName, row.module);
        EXPECT_EQ(type->isAbstract, row.isAbstract);
        EXPECT_EQ(type->isSealed, row.isSealed);
        EXPECT_FALSE(type->isStripped);
    }
}
} // namespace enginetests
