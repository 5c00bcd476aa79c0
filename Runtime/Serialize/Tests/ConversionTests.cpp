// The conversion registry: the 79 basic conversions checked as a generated table against values computed here
// from the conversion rules, in both byte orders; registration, replacement and clearing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ConversionRegistry.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// A type name as stored in a type tree, with the width and signedness from which the expected
// value is computed. bool counts as an unsigned byte; ReferenceInteger singles it out by its name.
struct IntegerType
{
    const char* name;
    size_t width;
    bool isSigned;
};

// SInt64 is a target but not a source. Eight sources and nine targets give 72 pairs, which
// together with three floating-point and four "Type*" conversions make the 79.
const IntegerType kIntegerSources[] = {
    {"UInt64", 8, false}, {"int", 4, true},    {"unsigned int", 4, false}, {"UInt16", 2, false},
    {"SInt16", 2, true},  {"UInt8", 1, false}, {"SInt8", 1, true},         {"bool", 1, false},
};
const IntegerType kIntegerTargets[] = {
    {"UInt64", 8, false},       {"SInt64", 8, true},  {"int", 4, true},
    {"unsigned int", 4, false}, {"UInt16", 2, false}, {"SInt16", 2, true},
    {"UInt8", 1, false},        {"SInt8", 1, true},   {"bool", 1, false},
};

// Raw stored bit patterns; each is cut to the stored width.
const uint64_t kPatterns[] = {0,
                              1,
                              2,
                              0x7F,
                              0x80,
                              0xFF,
                              0x100,
                              0x7FFF,
                              0x8000,
                              0xFFFE,
                              0xFFFF,
                              0x12345678,
                              0x80000000,
                              0xFFFFFFFF,
                              0x100000000ull,
                              0x8000000000000000ull,
                              0xFFFFFFFFFFFFFFFFull};

uint64_t CutToWidth(uint64_t value, size_t width)
{
    // The full width is handled apart because shifting a 64-bit value by 64 is undefined. For
    // width 2 the mask is 0xFFFF, so 0x12345678 becomes 0x5678.
    return width == 8 ? value : value & ((uint64_t(1) << (width * 8)) - 1);
}

// The rule written out independently: extend (sign for signed sources), cut, bool is non-zero.
uint64_t ReferenceInteger(const IntegerType& source, const IntegerType& target, uint64_t stored)
{
    // stored must already be cut to the source's width: a stray higher bit would make the sign
    // test below true for a positive value.
    uint64_t wide = stored;
    // The shift leaves just the sign bit. For SInt8 0x80 it is 1, so the bits above the byte are
    // set, giving 0xFFFFFFFFFFFFFF80, which a UInt16 target cuts to 0xFF80. An 8-byte source has
    // nothing to extend, and its mask would need a shift by 64.
    if (source.isSigned && source.width < 8 && (stored >> (source.width * 8 - 1)) != 0)
        wide = stored | ~((uint64_t(1) << (source.width * 8)) - 1);
    // The test for non-zero looks at the whole value before any cut, so int 0x100 gives 1 although
    // its low byte is 0. A stored bool is passed on as it is.
    if (std::strcmp(target.name, "bool") == 0)
        return std::strcmp(source.name, "bool") == 0 ? stored : (wide != 0 ? 1 : 0);
    return CutToWidth(wide, target.width);
}

// One stored object: a root "Base" with a single field "v" of the given stored type.
class OneFieldObject
{
public:
    OneFieldObject(const char* storedType, size_t width, uint64_t value, bool bigEndian)
    {
        // The root and the field get the same byte size further down, because the field is all the
        // root holds.
        TypeTreeIterator root = TypeTreeRoot(m_Tree);
        TypeTreeSetTypeName(m_Tree, root, "Probe");
        TypeTreeSetFieldName(m_Tree, root, "Base");
        TypeTreeIterator field = TypeTreeAddChild(m_Tree, root);
        TypeTreeSetTypeName(m_Tree, field, storedType);
        TypeTreeSetFieldName(m_Tree, field, "v");
        TypeTreeMutableNode(m_Tree, field).m_ByteSize = static_cast<int32_t>(width);
        TypeTreeMutableNode(m_Tree, root).m_ByteSize = static_cast<int32_t>(width);
        // Two bytes of padding in front so the field does not start the backend.
        m_Bytes.assign(2 + width, 0xAA);
        // The lowest byte of value comes first; for big-endian storage it goes to the mirrored
        // place. SInt16 0xFFFE is stored as FE FF in little-endian order and as FF FE in
        // big-endian order.
        for (size_t i = 0; i < width; ++i)
        {
            size_t at = bigEndian ? width - 1 - i : i;
            m_Bytes[2 + at] = static_cast<uint8_t>(value >> (8 * i));
        }
        // Taken after the bytes are assigned, since assigning may move the vector's storage. The
        // backend gets the address of this member and sees a single block as long as the whole
        // data.
        m_Block = m_Bytes.data();
        m_Backend = std::make_unique<MemoryCacherReadBlocks>(&m_Block, m_Bytes.size(), m_Bytes.size());
        // Reading starts at 2, just past the padding. Using the swap flag for big-endian data
        // assumes a little-endian host.
        m_Reader.Init(root, m_Backend.get(), 2, static_cast<int64_t>(width),
                      bigEndian ? kTransferSwapBytes : kNoTransferInstructionFlags, kMemTempAlloc);
    }

    // Opens the field asking for expectedType and runs the conversion on destination: the one the lookup
    // hands out when the names differ, else the registered same-name entry.
    bool Convert(const char* storedType, const char* expectedType, void* destination)
    {
        // The root has to be entered before its field can be looked up, and each BeginTransfer
        // that finds something is matched by an EndTransfer. The conversion runs in between, while
        // the reader stands on the field.
        EXPECT_EQ(m_Reader.BeginTransfer("Base", "Probe", nullptr, false), kTypeTreeReaderFound);
        ConversionFunction conversion = nullptr;
        bool sameName = std::strcmp(storedType, expectedType) == 0;
        int result = m_Reader.BeginTransfer("v", expectedType, &conversion, false);
        if (sameName)
        {
            // For equal names the lookup reports a plain match and no conversion, so the
            // registered entry is fetched directly to be tested as well.
            EXPECT_NE(result, kTypeTreeReaderConverted);
            conversion = FindConversion(storedType, expectedType);
        }
        else
            EXPECT_EQ(result, kTypeTreeReaderConverted);
        // The EXPECT checks above do not stop the function, so the result and the pointer are
        // tested again here. A failed lookup then returns false and does not call through a null
        // pointer.
        bool converted =
            result != kTypeTreeReaderNotFound && conversion != nullptr && conversion(destination, m_Reader);
        if (result != kTypeTreeReaderNotFound)
            m_Reader.EndTransfer();
        m_Reader.EndTransfer();
        return converted;
    }

private:
    // Members are destroyed in reverse order, so the reader goes before the backend, the bytes and
    // the tree it was set up with.
    TypeTree m_Tree;
    std::vector<uint8_t> m_Bytes;
    const uint8_t* m_Block = nullptr;
    std::unique_ptr<MemoryCacherReadBlocks> m_Backend;
    TypeTreeReader m_Reader;
};

class ConversionTest : public ::testing::Test
{
protected:
    // The registry outlives the single test. Registering the table again adds no entries, which
    // the exact count in RegistryHoldsExactlyTheBasicTable depends on when other tests ran first.
    void SetUp() override { RegisterBasicConversions(); }
};

TEST_F(ConversionTest, IntegerAndBoolTableMatchesTheRuleInBothByteOrders)
{
    for (bool bigEndian : {false, true})
        for (const IntegerType& source : kIntegerSources)
            for (const IntegerType& target : kIntegerTargets)
                for (uint64_t pattern : kPatterns)
                {
                    // Cutting makes some patterns equal for narrow sources (0x100 and 0 both store
                    // 0 in a byte), which merely repeats a case.
                    uint64_t stored = CutToWidth(pattern, source.width);
                    if (std::strcmp(source.name, "bool") == 0 && stored > 0xFF)
                        continue;
                    uint8_t destination[16];
                    // The buffer is larger than the widest target and filled with a marker value,
                    // so the byte right after the target reveals a conversion that writes too
                    // much.
                    std::memset(destination, 0xCD, sizeof(destination));
                    OneFieldObject object(source.name, source.width, stored, bigEndian);
                    ASSERT_TRUE(object.Convert(source.name, target.name, destination))
                        << source.name << " -> " << target.name;
                    uint64_t expected = ReferenceInteger(source, target, stored);
                    // Starting from zero lets a short target be compared as 64 bits. Copying into
                    // the first bytes fills the low end on a little-endian host.
                    uint64_t actual = 0;
                    std::memcpy(&actual, destination, target.width);
                    EXPECT_EQ(actual, expected) << source.name << " " << std::hex << stored << " -> "
                                                << target.name << (bigEndian ? " (big-endian)" : "");
                    EXPECT_EQ(destination[target.width], 0xCD) << "wrote past " << target.name;
                }
}

// A few values worked out by hand, so the reference rule above cannot share a mistake unseen.
TEST_F(ConversionTest, HandCheckedIntegerExamples)
{
    // 200 is 0xC8; the same bits read as a signed byte are 200 - 256 = -56.
    int8_t s8 = 0;
    OneFieldObject u8("UInt8", 1, 200, false);
    ASSERT_TRUE(u8.Convert("UInt8", "SInt8", &s8));
    EXPECT_EQ(s8, -56);

    uint64_t u64 = 0;
    // The byte 0xFF is -1 and is sign-extended before it becomes unsigned, so all 64 bits are set
    // and the result is not 255.
    OneFieldObject minusOne("SInt8", 1, 0xFF, false);
    ASSERT_TRUE(minusOne.Convert("SInt8", "UInt64", &u64));
    EXPECT_EQ(u64, 0xFFFFFFFFFFFFFFFFull);

    uint8_t b = 0;
    // A stored bool is not normalised: 2 survives as bool and as int, whereas int 2 converted to
    // bool gives 1.
    OneFieldObject boolTwo("bool", 1, 2, false);
    ASSERT_TRUE(boolTwo.Convert("bool", "bool", &b));
    EXPECT_EQ(b, 2);
    int32_t i = 0;
    OneFieldObject boolToInt("bool", 1, 2, false);
    ASSERT_TRUE(boolToInt.Convert("bool", "int", &i));
    EXPECT_EQ(i, 2);
    OneFieldObject intTwo("int", 4, 2, false);
    ASSERT_TRUE(intTwo.Convert("int", "bool", &b));
    EXPECT_EQ(b, 1);
    // Stored as FF FE. Both the swap and the sign extension have to happen: without the swap the
    // result would be -257 (0xFEFF), without the extension 65534.
    OneFieldObject bigShort("SInt16", 2, 0xFFFE, true);
    ASSERT_TRUE(bigShort.Convert("SInt16", "int", &i));
    EXPECT_EQ(i, -2);
    uint16_t u16 = 0;
    OneFieldObject wide("unsigned int", 4, 0x12345678, false);
    ASSERT_TRUE(wide.Convert("unsigned int", "UInt16", &u16));
    EXPECT_EQ(u16, 0x5678);
}

TEST_F(ConversionTest, FloatingConversions)
{
    // The set mixes values that a float holds exactly (0, -2.5) with ones it must round (0.1,
    // 16777217) and with very large and very small magnitudes.
    const double values[] = {0.0, -2.5, 0.1, 16777217.0, 3.0e38, -1.0e-30};
    for (bool bigEndian : {false, true})
        for (double v : values)
        {
            float f = static_cast<float>(v);
            uint32_t fBits;
            std::memcpy(&fBits, &f, 4);
            uint64_t dBits;
            std::memcpy(&dBits, &v, 8);
            // Casting a double outside the int range is undefined, so 3.0e38 is replaced with 7.
            // The others are truncated toward zero: -2.5 becomes -2 and 0.1 becomes 0.
            int32_t i = static_cast<int32_t>(v > 2.0e9 || v < -2.0e9 ? 7 : v);
            uint32_t iBits = static_cast<uint32_t>(i);

            double widened = 0;
            OneFieldObject fromFloat("float", 4, fBits, bigEndian);
            ASSERT_TRUE(fromFloat.Convert("float", "double", &widened));
            // Compared with the float and not with v: 0.1 was already rounded when it was stored,
            // and widening does not bring the lost bits back.
            EXPECT_EQ(widened, static_cast<double>(f));

            float narrowed = 0;
            OneFieldObject fromDouble("double", 8, dBits, bigEndian);
            ASSERT_TRUE(fromDouble.Convert("double", "float", &narrowed));
            EXPECT_EQ(narrowed, f);

            float fromInt = 0;
            OneFieldObject fromInteger("int", 4, iBits, bigEndian);
            ASSERT_TRUE(fromInteger.Convert("int", "float", &fromInt));
            EXPECT_EQ(fromInt, static_cast<float>(i));
        }
    // Doubles beyond the float range become infinities of their sign.
    for (double huge : {1.0e300, -1.0e300, 3.5e38})
    {
        // Of the three inputs 3.5e38 is the close one: it lies just above the largest float, about
        // 3.4028e38, but too far above to round back down to it.
        uint64_t bits;
        std::memcpy(&bits, &huge, 8);
        float narrowed = 0;
        OneFieldObject fromDouble("double", 8, bits, false);
        ASSERT_TRUE(fromDouble.Convert("double", "float", &narrowed));
        EXPECT_TRUE(std::isinf(narrowed)) << huge;
        EXPECT_EQ(narrowed > 0, huge > 0) << huge;
    }
    // 16777217 has no float; the nearest is 16777216.
    float nearest = 0;
    // 16777217 lies halfway between the floats 16777216 and 16777218, and rounding to even picks
    // the lower.
    OneFieldObject odd("int", 4, 16777217u, false);
    ASSERT_TRUE(odd.Convert("int", "float", &nearest));
    EXPECT_EQ(nearest, 16777216.0f);
}

TEST_F(ConversionTest, ClassIDsBecomeRuntimeTypes)
{
    // Creates the type registry in which class IDs are looked up. It has to last until the final
    // record has been compared, so the release comes at the end.
    InitializeRuntimeStatics();
    ASSERT_TRUE(IsTypeRegistryCreated());
    struct Case
    {
        const char* stored;
        size_t width;
        uint64_t value;
        bool null;
    };
    const Case cases[] = {
        {"SInt16", 2, 0xFFFF, true},  {"UInt16", 2, 0xFFFF, true},
        {"int", 4, 0xFFFFFFFF, true}, {"unsigned int", 4, 0xFFFFFFFF, true},
        {"SInt16", 2, 18, false},     {"UInt16", 2, 0xFFFE, false},
        {"int", 4, 18, false},        {"unsigned int", 4, 424242, false},
    };
    for (const Case& c : cases)
    {
        // The pointer starts non-null, so a null result shows that the conversion really wrote
        // null. The value is there to be compared, not followed.
        const RuntimeTypeRecord* type = reinterpret_cast<const RuntimeTypeRecord*>(uintptr_t(1));
        OneFieldObject object(c.stored, c.width, c.value, false);
        ASSERT_TRUE(object.Convert(c.stored, "Type*", &type)) << c.stored;
        if (c.null)
        {
            EXPECT_EQ(type, nullptr) << c.stored;
            continue;
        }
        // Two-byte IDs are taken as unsigned: 0xFFFE is class 65534, not -2. All bits set, at
        // either width, means no type, hence the null cases.
        int32_t classID = c.width == 2 ? int32_t(uint16_t(c.value)) : int32_t(uint32_t(c.value));
        const RuntimeTypeRecord* registered = FindRuntimeTypeByID(classID);
        // An ID without a registered class gets a record made for it. The conversion has done so
        // by now, and asking again must return that same record for the pointers to match.
        const RuntimeTypeRecord* expected =
            registered != nullptr ? registered : GetOrCreateUnregisteredRuntimeType(classID);
        EXPECT_EQ(type, expected) << c.stored << " " << classID;
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->persistentTypeID, classID);
    }
    ReleaseRuntimeStatics();
}

// The full table: every pair is registered, and nothing else.
TEST_F(ConversionTest, RegistryHoldsExactlyTheBasicTable)
{
    std::vector<std::pair<std::string, std::string>> expected = {
        {"float", "double"}, {"double", "float"}, {"int", "float"}};
    for (const IntegerType& source : kIntegerSources)
        for (const IntegerType& target : kIntegerTargets)
            expected.emplace_back(source.name, target.name);
    for (const char* source : {"SInt16", "UInt16", "int", "unsigned int"})
        expected.emplace_back(source, "Type*");
    for (const auto& pair : expected)
        EXPECT_NE(FindConversion(pair.first.c_str(), pair.second.c_str()), nullptr)
            << pair.first << " -> " << pair.second;
    // The expected pairs are distinct and each was looked up above, so an equal count of 3 + 72 +
    // 4 leaves no room for an extra entry.
    EXPECT_EQ(GetConversionCount(), expected.size());
    EXPECT_EQ(FindConversion("string", "float"), nullptr);
    EXPECT_EQ(FindConversion("SInt64", "int"), nullptr);
}

// A conversion recognised by its address: the tests compare the pointer and do not run it.
bool FortyTwo(void* destination, TypeTreeReader&)
{
    int32_t value = 42;
    std::memcpy(destination, &value, 4);
    return true;
}

TEST_F(ConversionTest, RegisterReplacesAndClearIsFinal)
{
    size_t before = GetConversionCount();
    // The pair already has a basic conversion, so this swaps the function and leaves the count
    // alone.
    RegisterConversion("int", "float", &FortyTwo);
    EXPECT_EQ(FindConversion("int", "float"), &FortyTwo);
    EXPECT_EQ(GetConversionCount(), before);

    // Clearing empties the table and also blocks a new registration of the basic one, while single
    // registrations still work. Without the reset at the end, SetUp would leave later tests with
    // no basic conversions.
    ClearConversionRegistry();
    EXPECT_EQ(GetConversionCount(), 0u);
    RegisterBasicConversions();
    EXPECT_EQ(FindConversion("float", "double"), nullptr);
    RegisterConversion("float", "double", &FortyTwo);
    EXPECT_EQ(FindConversion("float", "double"), &FortyTwo);

    // A reset makes the basic table available again (later tests in this process rely on it).
    ResetConversionRegistry();
    EXPECT_EQ(GetConversionCount(), 0u);
    RegisterBasicConversions();
    EXPECT_EQ(GetConversionCount(), before);
    EXPECT_NE(FindConversion("float", "double"), &FortyTwo);
}
} // namespace
