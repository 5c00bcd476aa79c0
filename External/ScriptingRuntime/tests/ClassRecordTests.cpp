/*
 * Checks the class records that the runtime builds for the fixture types, from finding a class to
 * reading its fields, methods, generic arguments and type names. Expected values come from the
 * compiler's own layout and from records fetched by another route, so the tests compare pointers
 * and offsets more than text. Class records are shared by the whole process and closed generics
 * and array classes are made on first use, which is why one test needs a fresh process and others
 * check that asking twice gives the same record. Null handles, wrong names and indexes past the
 * end must give empty answers.
 */
#include "Fixtures.h"
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ClosedGenerics.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

using namespace scripting;
using fixture::Animal;
using fixture::Dog;

namespace
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Taken from the compiler, so the offsets in the field records are checked against the real
// layout. The warning is switched off around these lines because the types have a base class, for
// which offsetof is only conditionally supported.
constexpr std::size_t kLegsOffset = offsetof(Animal, m_Legs);
constexpr std::size_t kNameOffset = offsetof(Animal, m_Name);
constexpr std::size_t kPositionOffset = offsetof(Animal, m_Position);
constexpr std::size_t kFriendOffset = offsetof(Animal, m_Friend);
constexpr std::size_t kLabelOffset = offsetof(Animal, m_Label);
// Counted from the start of the whole object, so the part inherited from Animal is included, just
// as in the field record.
constexpr std::size_t kWeightOffset = offsetof(Dog, m_Weight);
constexpr std::size_t kGoodOffset = offsetof(Dog, m_Good);
#pragma GCC diagnostic pop

// Gives null if the fixture's image was not declared, so the first lookup test asserts on it
// before going on.
ImageRecord* FixtureImage()
{
    return ImageFind(fixture::kImage);
}

// Turns a type's name into a std::string and releases the buffer. TypeGetName hands over memory
// that the caller must give back through RuntimeFree.
std::string NameOf(const TypeRecord* type)
{
    char* name = TypeGetName(type);
    // Copied before the buffer is freed. A null name becomes "<null>", which keeps it distinct
    // from an empty one and avoids building a string from a null pointer.
    std::string result = name != nullptr ? name : "<null>";
    RuntimeFree(name);
    return result;
}
} // namespace

TEST(ClassLookup, FindsClassesByNamespaceAndNameInOneImage)
{
    ImageRecord* image = FixtureImage();
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(ImageGetName(image), "Fixture");
    EXPECT_EQ(ClassFromName(image, "Zoo", "Dog"), Dog::ManagedClass());
    // Names are compared with regard to case, and the next line shows that the namespace has to
    // match as well: an empty one does not mean "anywhere".
    EXPECT_EQ(ClassFromName(image, "Zoo", "dog"), nullptr);
    EXPECT_EQ(ClassFromName(image, "", "Dog"), nullptr);
    // The search stays within the given image, so a class from the fixture is not found through
    // the core image.
    EXPECT_EQ(ClassFromName(CorlibImage(), "Zoo", "Dog"), nullptr);
    EXPECT_EQ(ClassFromName(image, "Zoo", "Collar"), nullptr) << "nested types are not top-level";
    EXPECT_EQ(ClassFromName(nullptr, "Zoo", "Dog"), nullptr);
    EXPECT_EQ(ClassFromName(CorlibImage(), "System", "Int32"), Int32Class());
    EXPECT_EQ(ClassFromName(CorlibImage(), "System", "NullReferenceException"),
              NullReferenceException::ManagedClass());
    EXPECT_STREQ(ImageGetFileName(ClassGetImage(ObjectClass())), "mscorlib.dll");
}

// Closed classes are made on first use and kept; the cases that find none need a process in which
// no test made them: this runs in a fresh run of the program.
TEST(ClassLookup, ClosedClassesAreFoundByTheirDefinitionAndArguments)
{
    // The three ManagedClass calls at the top create the closed classes that the lookups then
    // find. ClassFindClosed creates nothing itself: the dictionary from integer to string was
    // never made here, so it must be null, and in a process where another test had made it the row
    // would fail.
    EXPECT_IN_FRESH_PROCESS({
        ClassRecord* ints = List<std::int32_t>::ManagedClass();
        ClassRecord* texts = List<String*>::ManagedClass();
        ClassRecord* named = Dictionary<String*, std::int32_t>::ManagedClass();
        struct Case
        {
            // Must be an open definition to find anything. The table also passes a plain class and
            // null, and both must give null.
            ClassRecord* definition;
            // Order and number both count: {String, Int32} finds the dictionary, the same two
            // reversed do not, and neither do two arguments or none for the one-parameter list.
            std::vector<ClassRecord*> arguments;
            ClassRecord* expected;
        };
        const Case cases[] = {
            {ListDefinition::ManagedClass(), {Int32Class()}, ints},
            {ListDefinition::ManagedClass(), {StringClass()}, texts},
            {DictionaryDefinition::ManagedClass(), {StringClass(), Int32Class()}, named},
            {DictionaryDefinition::ManagedClass(), {Int32Class(), StringClass()}, nullptr},
            {ListDefinition::ManagedClass(), {Int32Class(), Int32Class()}, nullptr},
            {ListDefinition::ManagedClass(), {}, nullptr},
            {Int32Class(), {Int32Class()}, nullptr},
            {nullptr, {Int32Class()}, nullptr},
        };
        for (const Case& c : cases)
            EXPECT_EQ(ClassFindClosed(c.definition, c.arguments), c.expected);
    });
}

TEST(ClassLookup, NestedTypesKnowTheirDeclaringType)
{
    ClassRecord* collar = fixture::Collar::ManagedClass();
    ASSERT_EQ(ClassGetNestedTypeCount(Dog::ManagedClass()), 1u);
    EXPECT_EQ(ClassGetNestedType(Dog::ManagedClass(), 0), collar);
    // An index equal to the count gives null, so callers can also loop until null.
    EXPECT_EQ(ClassGetNestedType(Dog::ManagedClass(), 1), nullptr);
    EXPECT_EQ(ClassGetNestedTypeByName(Dog::ManagedClass(), "Collar"), collar);
    EXPECT_EQ(ClassGetNestedTypeByName(Dog::ManagedClass(), "Leash"), nullptr);
    EXPECT_EQ(ClassGetDeclaringType(collar), Dog::ManagedClass());
    EXPECT_EQ(ClassGetDeclaringType(Dog::ManagedClass()), nullptr);
    // A nested type has no namespace of its own. The "Zoo" in the full name checked below comes
    // from its declaring type, with a slash between the outer and the inner name.
    EXPECT_STREQ(ClassGetNamespace(collar), "");
    EXPECT_EQ(ClassGetImage(collar), FixtureImage());
    // Visibility is a value within the masked bits, not a single flag, so the mask has to be
    // applied before comparing.
    EXPECT_EQ(ClassGetFlags(collar) & kTypeVisibilityMask, kTypeNestedPublic);
    EXPECT_EQ(NameOf(ClassGetType(collar)), "Zoo.Dog/Collar");
}

TEST(ClassLookup, ParentsInterfacesAndPredicates)
{
    ClassRecord* dog = Dog::ManagedClass();
    ClassRecord* animal = Animal::ManagedClass();
    ClassRecord* shape = fixture::IShape::ManagedClass();
    EXPECT_EQ(ClassGetParent(dog), animal);
    EXPECT_EQ(ClassGetParent(animal), ObjectClass());
    EXPECT_EQ(ClassGetParent(ObjectClass()), nullptr);
    EXPECT_EQ(ClassGetParent(shape), nullptr);

    // A class counts as a subclass of itself, so callers who want a strict answer must rule out
    // equality themselves.
    EXPECT_TRUE(ClassIsSubclassOf(dog, dog, true));
    EXPECT_TRUE(ClassIsSubclassOf(dog, ObjectClass(), true));
    EXPECT_TRUE(ClassIsSubclassOf(dog, shape, true));
    // The last argument decides whether interfaces are considered. Dog implements the shape, yet
    // the answer is false when interfaces are not asked about.
    EXPECT_FALSE(ClassIsSubclassOf(dog, shape, false));
    EXPECT_FALSE(ClassIsSubclassOf(animal, shape, true));
    EXPECT_FALSE(ClassIsSubclassOf(animal, dog, true));
    // An interface against itself is answered by the walk, whether interfaces are asked about or not.
    EXPECT_TRUE(ClassIsSubclassOf(shape, shape, false));
    EXPECT_TRUE(ClassIsSubclassOf(shape, shape, true));
    EXPECT_TRUE(ClassHasParent(dog, animal));
    // Looks along the parents alone, so an implemented interface does not count.
    EXPECT_FALSE(ClassHasParent(dog, shape));

    EXPECT_TRUE(ClassIsInterface(shape));
    EXPECT_TRUE(ClassIsAbstract(animal));
    EXPECT_FALSE(ClassIsAbstract(dog));
    EXPECT_FALSE(ClassIsValueType(dog));
    EXPECT_TRUE(ClassIsValueType(ManagedClassOf<fixture::Vector2>::Get()));
    EXPECT_TRUE(ClassIsEnum(ManagedClassOf<fixture::Mode>::Get()));
    EXPECT_FALSE(ClassIsEnum(ManagedClassOf<fixture::Vector2>::Get()));
    EXPECT_EQ(ClassInstanceSize(dog), sizeof(Dog));
    // An array of a class type stores references, so an element takes the size of one reference
    // however large the instance is.
    EXPECT_EQ(ClassArrayElementSize(dog), kReferenceSize);

    EXPECT_TRUE(ClassHasAttribute(animal, fixture::TagAttribute::ManagedClass()));
    EXPECT_TRUE(ClassHasAttribute(dog, fixture::TagAttribute::ManagedClass())) << "derived attribute class";
    // Matching goes one way: asking for the base attribute accepts a derived one, but asking for
    // the derived one does not accept the base.
    EXPECT_FALSE(ClassHasAttribute(animal, fixture::SpecialTagAttribute::ManagedClass()));
}

TEST(ClassLookup, InterfaceAnswersStayRightWhenAskedAgain)
{
    struct Case
    {
        ClassRecord* klass;
        ClassRecord* interfaceClass;
        bool implements;
    };
    // The same interface is asked of four classes and just the first implements it, so an answer
    // kept by interface alone would be wrong in the rows that follow.
    const Case cases[] = {
        {Dog::ManagedClass(), fixture::IShape::ManagedClass(), true},
        {Animal::ManagedClass(), fixture::IShape::ManagedClass(), false},
        {ObjectClass(), fixture::IShape::ManagedClass(), false},
        {ManagedClassOf<fixture::Vector2>::Get(), fixture::IShape::ManagedClass(), false},
    };
    // Interleaved rounds, with the class tables' stamp moving between some of them: a kept answer
    // must never be handed to another pair, nor outlive a change of the tables.
    for (int round = 0; round < 4; ++round)
    {
        // Rounds 0 and 1 ask the same questions under one stamp, so the second can be served from
        // kept answers. The stamp moves before round 2, and round 3 repeats the questions under
        // the new one.
        if (round == 2)
            ClassTablesChanged();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(ClassGetName(c.klass)) + " round " + std::to_string(round));
            EXPECT_EQ(ClassIsSubclassOf(c.klass, c.interfaceClass, true), c.implements);
            // Asked straight after the question with interfaces included. A kept "true" for Dog
            // must not leak into this form, where the answer is false.
            EXPECT_FALSE(ClassIsSubclassOf(c.klass, c.interfaceClass, false));
        }
    }
}

// Walks Animal's records by index, which fixes both the order and the content, then turns to the
// difference between a class's own fields and those found by name through its bases.
TEST(ClassRecords, FieldsInDeclarationOrderWithOffsetsFlagsAndTypes)
{
    struct Expected
    {
        const char* name;
        std::size_t offset;
        // Compared as a whole, so an additional flag fails the check just as a missing one does.
        std::uint16_t flags;
        ElementType kind;
        ClassRecord* typeClass;
    };
    // In declaration order, since row i is compared with field i. A structure is listed as a value
    // type with its own class, whereas m_Friend is a class-typed reference back to Animal itself.
    const Expected animalFields[] = {
        {"m_Legs", kLegsOffset, kFieldPublic, ElementType::kI4, Int32Class()},
        {"m_Name", kNameOffset, kFieldPrivate, ElementType::kString, StringClass()},
        {"m_Position", kPositionOffset, kFieldPrivate | kFieldNotSerialized, ElementType::kValueType,
         ManagedClassOf<fixture::Vector2>::Get()},
        {"m_Friend", kFriendOffset, kFieldPublic | kFieldInitOnly, ElementType::kClass,
         Animal::ManagedClass()},
        {"m_Label", kLabelOffset, kFieldPublic, ElementType::kValueType,
         ManagedClassOf<fixture::Label>::Get()},
    };
    ClassRecord* animal = Animal::ManagedClass();
    // An assertion that stops the test, because the loop below takes the table's size as the
    // number of records.
    ASSERT_EQ(ClassGetFieldCount(animal), std::size(animalFields));
    for (std::size_t i = 0; i < std::size(animalFields); ++i)
    {
        FieldRecord* field = ClassGetField(animal, i);
        SCOPED_TRACE(animalFields[i].name);
        EXPECT_STREQ(FieldGetName(field), animalFields[i].name);
        EXPECT_EQ(FieldGetOffset(field), animalFields[i].offset);
        EXPECT_EQ(FieldGetFlags(field), animalFields[i].flags);
        EXPECT_EQ(TypeGetKind(FieldGetType(field)), animalFields[i].kind);
        EXPECT_EQ(TypeGetClass(FieldGetType(field)), animalFields[i].typeClass);
        EXPECT_EQ(FieldGetParent(field), animal);
    }
    // The first field starts where the object header ends, so nothing lies between the two.
    EXPECT_EQ(FieldGetOffset(ClassGetField(animal, 0)), kFirstFieldOffset);
    EXPECT_EQ(ClassGetField(animal, std::size(animalFields)), nullptr);
    // Index 1 is m_Name and index 0 is m_Legs, following the table above.
    EXPECT_TRUE(FieldHasAttribute(ClassGetField(animal, 1), fixture::TagAttribute::ManagedClass()));
    EXPECT_FALSE(FieldHasAttribute(ClassGetField(animal, 0), fixture::TagAttribute::ManagedClass()));

    // The class's own fields only; lookup by name walks the bases.
    ClassRecord* dog = Dog::ManagedClass();
    ASSERT_EQ(ClassGetFieldCount(dog), 2u);
    EXPECT_EQ(FieldGetOffset(ClassGetField(dog, 0)), kWeightOffset);
    EXPECT_EQ(TypeGetKind(FieldGetType(ClassGetField(dog, 0))), ElementType::kR8);
    EXPECT_EQ(FieldGetOffset(ClassGetField(dog, 1)), kGoodOffset);
    EXPECT_EQ(TypeGetKind(FieldGetType(ClassGetField(dog, 1))), ElementType::kBoolean);
    // The lookup by name returns Animal's own record, index 3 in the table, and not a copy made
    // for Dog.
    EXPECT_EQ(ClassGetFieldFromName(dog, "m_Friend"), ClassGetField(animal, 3));
    EXPECT_EQ(ClassGetFieldFromName(dog, "m_Missing"), nullptr);
}

TEST(ClassRecords, ReferenceMapCoversReferenceFieldsAndReferencesInsideStructures)
{
    ClassRecord* animal = Animal::ManagedClass();
    // The map is read directly from the record here, not through an accessor, so the class must be
    // described first.
    EnsureClassDescribed(animal);
    // A reference inside a structure is recorded by its place in the whole object: the structure's
    // offset in Animal plus the offset of the text in the structure.
    const std::size_t labelText = kLabelOffset + offsetof(fixture::Label, text);
    // The vectors are compared element by element, so order matters. m_Legs and m_Position are
    // absent because neither holds a reference.
    std::vector<std::size_t> expected = {kNameOffset, kFriendOffset, labelText};
    EXPECT_EQ(animal->m_ReferenceOffsets, expected);
    EXPECT_TRUE(animal->m_HasReferences);
    ClassRecord* vector2 = ManagedClassOf<fixture::Vector2>::Get();
    EnsureClassDescribed(vector2);
    EXPECT_FALSE(vector2->m_HasReferences);
    EnsureClassDescribed(Dog::ManagedClass());
    // Dog adds no references of its own, yet the flag below is true because Animal has some. Code
    // that reads the map must therefore go through the base classes too; an empty list does not
    // mean that the object holds no references.
    EXPECT_TRUE(Dog::ManagedClass()->m_ReferenceOffsets.empty()) << "own fields only";
    EXPECT_TRUE(Dog::ManagedClass()->m_HasReferences) << "inherited from Animal";
}

TEST(ClassRecords, ValueTypesAndEnums)
{
    ClassRecord* vector2 = ManagedClassOf<fixture::Vector2>::Get();
    EXPECT_EQ(ClassGetParent(vector2), ValueTypeClass());
    // The instance size is that of the boxed form, header included, while the array element size
    // on the next line is that of the bare structure.
    EXPECT_EQ(ClassInstanceSize(vector2), kBoxedDataOffset + sizeof(fixture::Vector2));
    EXPECT_EQ(ClassArrayElementSize(vector2), sizeof(fixture::Vector2));
    // Offsets in a value type are counted as if it were boxed. For a bare structure
    // kBoxedDataOffset has to be subtracted, which puts x at 0 and y at 4.
    EXPECT_EQ(FieldGetOffset(ClassGetFieldFromName(vector2, "x")), kBoxedDataOffset);
    EXPECT_EQ(FieldGetOffset(ClassGetFieldFromName(vector2, "y")), kBoxedDataOffset + 4);
    EXPECT_EQ(TypeGetKind(ClassGetType(vector2)), ElementType::kValueType);

    ClassRecord* mode = ManagedClassOf<fixture::Mode>::Get();
    EXPECT_EQ(ClassGetParent(mode), EnumClass());
    ASSERT_NE(ClassEnumBaseType(mode), nullptr);
    EXPECT_EQ(TypeGetKind(ClassEnumBaseType(mode)), ElementType::kI4);
    // A value type that is no enum has no base type, so null also serves to tell the two apart.
    EXPECT_EQ(ClassEnumBaseType(vector2), nullptr);
    FieldRecord* run = ClassGetFieldFromName(mode, "Run");
    ASSERT_NE(run, nullptr);
    // An enum member is a literal whose value is kept in the field record itself.
    EXPECT_EQ(run->m_LiteralValue, 7);
    // The mask keeps the two bits of interest, so the visibility bits do not affect the
    // comparison.
    EXPECT_EQ(FieldGetFlags(run) & (kFieldStatic | kFieldLiteral), kFieldStatic | kFieldLiteral);

    struct Primitive
    {
        ClassRecord* klass;
        ElementType kind;
        std::size_t size;
    };
    // The 8 bytes for IntPtr tie this table to a 64-bit build.
    const Primitive primitives[] = {
        {BooleanClass(), ElementType::kBoolean, 1}, {CharClass(), ElementType::kChar, 2},
        {Int32Class(), ElementType::kI4, 4},        {Int64Class(), ElementType::kI8, 8},
        {SingleClass(), ElementType::kR4, 4},       {DoubleClass(), ElementType::kR8, 8},
        {IntPtrClass(), ElementType::kI, 8},        {UInt64Class(), ElementType::kU8, 8},
    };
    for (const Primitive& primitive : primitives)
    {
        SCOPED_TRACE(ClassGetName(primitive.klass));
        EXPECT_EQ(TypeGetKind(ClassGetType(primitive.klass)), primitive.kind);
        EXPECT_EQ(ClassArrayElementSize(primitive.klass), primitive.size);
        EXPECT_TRUE(ClassIsValueType(primitive.klass));
    }
    // Object and String have element kinds of their own and are not reported as kClass, so code
    // that switches on the kind must handle them separately.
    EXPECT_EQ(TypeGetKind(ClassGetType(ObjectClass())), ElementType::kObject);
    EXPECT_EQ(TypeGetKind(ClassGetType(StringClass())), ElementType::kString);
}

TEST(ClassRecords, MethodsWithParametersReturnTypesAndFlags)
{
    ClassRecord* animal = Animal::ManagedClass();
    MethodRecord* create = ClassGetMethodFromName(animal, "Create", 0);
    ASSERT_NE(create, nullptr);
    EXPECT_FALSE(MethodIsInstance(create));
    EXPECT_EQ(TypeGetClass(MethodGetReturnType(create)), animal);
    MethodRecord* mixed = ClassGetMethodFromName(animal, "Feed", 2);
    ASSERT_NE(mixed, nullptr);
    EXPECT_TRUE(MethodIsInstance(mixed));
    EXPECT_EQ(MethodGetClass(mixed), animal);
    EXPECT_EQ(TypeGetKind(MethodGetParamType(mixed, 0)), ElementType::kI4);
    EXPECT_EQ(TypeGetKind(MethodGetParamType(mixed, 1)), ElementType::kR4);
    // The method has two parameters, so index 2 is past the end and gives null.
    EXPECT_EQ(MethodGetParamType(mixed, 2), nullptr);
    EXPECT_EQ(TypeGetKind(MethodGetReturnType(mixed)), ElementType::kVoid);
    EXPECT_TRUE(MethodIsVirtual(ClassGetMethodFromName(animal, "Speak", 0)));
    EXPECT_FALSE(MethodIsVirtual(mixed));
    // -1 accepts any number of parameters, so the null comes from Feed belonging to Animal.
    // ClassFindMethod, tested next, does search the bases.
    EXPECT_EQ(ClassGetMethodFromName(Dog::ManagedClass(), "Feed", -1), nullptr) << "own methods only";
}

TEST(ClassRecords, FindMethodAppliesCountsAndLookupFlags)
{
    ClassRecord* animal = Animal::ManagedClass();
    ClassRecord* dog = Dog::ManagedClass();
    // The indexes follow the order in which the fixture registers its methods. Adding a method
    // before the Feed overloads shifts them, and the two assertions below are there to notice it.
    MethodRecord* feed0 = ClassGetMethod(animal, 3);
    MethodRecord* feed1 = ClassGetMethod(animal, 4);
    MethodRecord* feed2 = ClassGetMethod(animal, 5);
    ASSERT_STREQ(MethodGetName(feed0), "Feed");
    ASSERT_EQ(MethodGetParamCount(feed1), 1u);
    MethodRecord* create = ClassGetMethodFromName(animal, "Create", 0);
    MethodRecord* bark = ClassGetMethodFromName(dog, "Bark", 1);
    struct Case
    {
        const char* label;
        ClassRecord* klass;
        const char* name;
        // -1 stands for any number of parameters; any other value must match exactly.
        int count;
        std::uint32_t flags;
        MethodRecord* expected;
    };
    // The lookup takes the first method that passes all filters, starting with the class and going
    // on to its bases. For "Feed" on Animal, -1 gives the overload without parameters, 1 skips
    // that one, and 3 finds none. With kFindThisClassOnly the search on Dog ends before it reaches
    // Animal.
    const Case cases[] = {
        {"any count gives the first overload", animal, "Feed", -1, 0, feed0},
        {"a count skips other arities", animal, "Feed", 1, 0, feed1},
        {"two parameters", animal, "Feed", 2, 0, feed2},
        {"no such arity", animal, "Feed", 3, 0, nullptr},
        {"base class method found", dog, "Feed", 2, 0, feed2},
        {"this class only", dog, "Feed", -1, kFindThisClassOnly, nullptr},
        {"no-parameter flag skips one-parameter method", dog, "Bark", -1, kFindNoParameters, nullptr},
        {"instance method found", dog, "Bark", 1, kFindInstanceOnly, bark},
        {"static-only skips instance method", dog, "Bark", -1, kFindStaticOnly, nullptr},
        {"static-only finds static", dog, "Create", -1, kFindStaticOnly, create},
        {"instance-only skips static", dog, "Create", -1, kFindInstanceOnly, nullptr},
        {"no-parameter flag accepts Feed()", dog, "Feed", -1, kFindNoParameters, feed0},
        {"names compare byte-wise", animal, "feed", -1, 0, nullptr},
        {"null class", nullptr, "Feed", -1, 0, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassFindMethod(c.klass, c.name, c.count, c.flags), c.expected) << c.label;
}

TEST(ClassRecords, VirtualMethodResolvesToTheOverride)
{
    Object* dog = ObjectNew(Dog::ManagedClass());
    Object* animal = ObjectNew(Animal::ManagedClass());
    ASSERT_NE(dog, nullptr);
    MethodRecord* speak = ClassGetMethodFromName(Animal::ManagedClass(), "Speak", 0);
    MethodRecord* dogSpeak = ClassGetMethodFromName(Dog::ManagedClass(), "Speak", 0);
    MethodRecord* area = ClassGetMethodFromName(fixture::IShape::ManagedClass(), "Area", 0);
    MethodRecord* legs = ClassGetMethodFromName(Animal::ManagedClass(), "GetLegs", 0);
    // The object's class decides, not the class of the method passed in: the same record leads to
    // Dog's override here and back to itself for an Animal on the next line.
    EXPECT_EQ(ObjectGetVirtualMethod(dog, speak), dogSpeak);
    EXPECT_EQ(ObjectGetVirtualMethod(animal, speak), speak);
    // A method of an interface resolves in the same way, giving the method of the class that
    // implements it.
    EXPECT_EQ(ObjectGetVirtualMethod(dog, area), ClassGetMethodFromName(Dog::ManagedClass(), "Area", 0));
    EXPECT_EQ(ObjectGetVirtualMethod(dog, legs), legs) << "non-virtual methods come back unchanged";
}

TEST(ClassRecords, TypeNamesAndArrayClasses)
{
    ClassRecord* intArray = ArrayClassOf(Int32Class(), 1);
    ASSERT_NE(intArray, nullptr);
    // Array classes are kept per element class and rank, so they may be compared by pointer.
    EXPECT_EQ(ArrayClassOf(Int32Class(), 1), intArray) << "created once";
    EXPECT_EQ(ClassGetParent(intArray), ArrayClass());
    EXPECT_EQ(ClassGetElementClass(intArray), Int32Class());
    EXPECT_EQ(ArrayClassElementSize(intArray), 4u);
    EXPECT_EQ(TypeGetKind(ClassGetType(intArray)), ElementType::kSzArray);
    // Rank 1 has a kind of its own, kSzArray; rank 2 is reported as the general kArray.
    EXPECT_EQ(TypeGetKind(ClassGetType(ArrayClassOf(Int32Class(), 2))), ElementType::kArray);
    EXPECT_EQ(TypeGetClassOrElementClass(ClassGetType(intArray)), Int32Class());
    // Ranks 1 to 3 are used in this test with success, while 0 and 4 give null, as does a null
    // element class.
    EXPECT_EQ(ArrayClassOf(Int32Class(), 0), nullptr);
    EXPECT_EQ(ArrayClassOf(Int32Class(), 4), nullptr);
    EXPECT_EQ(ArrayClassOf(nullptr, 1), nullptr);

    EXPECT_EQ(NameOf(ClassGetType(Int32Class())), "System.Int32");
    EXPECT_EQ(NameOf(ClassGetType(intArray)), "System.Int32[]");
    // The brackets hold one comma fewer than the rank, so rank 3 is written with two.
    EXPECT_EQ(NameOf(ClassGetType(ArrayClassOf(Dog::ManagedClass(), 3))), "Zoo.Dog[,,]");
    EXPECT_EQ(NameOf(ClassGetByRefType(SingleClass())), "System.Single&");
    EXPECT_EQ(NameOf(nullptr), "<null>");
}

TEST(ClassRecords, SystemTypeObjectIsMadeOnceAndLeadsBack)
{
    SystemType* type = ClassGetSystemType(Dog::ManagedClass());
    ASSERT_NE(type, nullptr);
    // The collection comes between two requests for the same type object. The class must still
    // lead to that object afterwards, not to a newly made one.
    CollectGarbage();
    EXPECT_EQ(ClassGetSystemType(Dog::ManagedClass()), type);
    EXPECT_EQ(ClassFromSystemType(type), Dog::ManagedClass());
    // Any object may be passed in; one that is not a type object gives null and is not misread as
    // one.
    EXPECT_EQ(ClassFromSystemType(ObjectNew(Dog::ManagedClass())), nullptr) << "not a type object";
    EXPECT_EQ(ClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(ClassGetSystemType(nullptr), nullptr);
}

// Accessors take null and answer with an empty value of their own kind, so a failed lookup can be
// passed straight on to the next call.
TEST(ClassRecords, NullHandlesGiveEmptyResults)
{
    // An empty string and not null, so the result can be printed or compared without a check.
    EXPECT_STREQ(ClassGetName(nullptr), "");
    EXPECT_STREQ(ClassGetNamespace(nullptr), "");
    EXPECT_EQ(ClassGetFieldCount(nullptr), 0u);
    EXPECT_EQ(ClassGetMethod(nullptr, 0), nullptr);
    EXPECT_EQ(MethodGetParamCount(nullptr), 0u);
    EXPECT_FALSE(MethodIsInstance(nullptr));
    EXPECT_EQ(FieldGetOffset(nullptr), 0u);
    EXPECT_EQ(TypeGetKind(nullptr), ElementType::kEnd);
    // Without a class there is no subclass relation, not even to Object.
    EXPECT_FALSE(ClassIsSubclassOf(nullptr, ObjectClass(), true));
}

TEST(ClassRecords, GenericDefinitionsAndClosedInstantiations)
{
    ClassRecord* cage = fixture::Cage::ManagedClass();
    ClassRecord* dogCage = fixture::DogCage::ManagedClass();
    // Looking up the name gives the open definition, although closed forms carry the same name;
    // they have to be found by definition and arguments.
    EXPECT_EQ(ClassFromName(FixtureImage(), "Zoo", "Cage`1"), cage) << "the name finds the definition";
    EXPECT_TRUE(ClassIsGeneric(cage));
    // Generic and inflated exclude each other here: the definition is the first and not the
    // second, the closed form the reverse.
    EXPECT_FALSE(ClassIsInflated(cage));
    EXPECT_FALSE(ClassIsGeneric(dogCage));
    EXPECT_TRUE(ClassIsInflated(dogCage));
    EXPECT_STREQ(ClassGetName(dogCage), "Cage`1");
    EXPECT_EQ(ClassGetGenericDefinition(dogCage), cage);
    ASSERT_EQ(ClassGetGenericArgumentCount(dogCage), 1u);
    EXPECT_EQ(ClassGetGenericArgument(dogCage, 0), Dog::ManagedClass());
    EXPECT_EQ(TypeGetKind(ClassGetType(dogCage)), ElementType::kGenericInst);
    EXPECT_EQ(ClassGetNestedTypeCount(cage), 1u);
    // Nested types are listed on the definition alone, so code that looks for them from a closed
    // form must go to its definition first.
    EXPECT_EQ(ClassGetNestedTypeCount(dogCage), 0u) << "an instantiation lists no nested types";

    // Opened before the refused creation, so that anything logged by it goes to the capture.
    RuntimeLogCapture log;
    EXPECT_EQ(ObjectNew(cage), nullptr) << "open definitions cannot be instantiated";
    EXPECT_NE(ObjectNew(dogCage), nullptr);
}
