#pragma once

// The fixture base of the instancing tests: a property-name registry for the test (made here when
// none exists, destroyed again after), and a one-line InstancedProperty record maker.

#include <cstdint>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/RenderServices/InstancePacking.h"

class InstancedPropertyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
            createdRegistry = true;
        }
    }
    void TearDown() override
    {
        if (createdRegistry)
            DestroyPropertyNameRegistry();
    }
    static int32_t Id(const char* name) { return FastPropertyNameFromString(name); }
    static InstancedProperty Property(const char* name, InstancedDataKind kind, InstancedShape shape,
                                      int components, int offset, int stride,
                                      int builtin = kNotBuiltinInstanced)
    {
        InstancedProperty p;
        p.nameId = Id(name);
        p.format = uint8_t(uint8_t(kind) | (uint8_t(shape) << 4));
        p.componentCount = uint8_t(components);
        p.offset = uint16_t(offset);
        p.stride = uint16_t(stride);
        p.builtinIndex = uint8_t(builtin);
        return p;
    }

    bool createdRegistry = false;
};
