/*
 * Packs the common names into one constant character array and gives code two ways to refer to
 * them: by byte offset and by pointer. CommonStringOffset walks the array entry by entry to turn a
 * text into its offset, and the CommonString constants add that offset to the array's start during
 * compilation. IsCommonString goes the other way and recognises such a pointer by its address
 * alone. The assertions at the end stop the build when a constant's text was not found. Because
 * the array is an inline variable, it has one address across the program's translation units,
 * which the pointer constants and the address test rely on.
 */
#pragma once
// The block of common strings: type and field names that almost every type tree uses, stored
// once. Stored type trees (and so serialized files) refer to these strings by their byte offset
// in the block, with bit 31 set, so the list and its order are fixed for good: never insert,
// remove or reorder an entry. The block ends with one extra zero byte, which is the empty string.
//
// The CommonString::k* pointers point into the block. Transfer routines pass them as type names,
// so that "is this a common string?" is an address-range test, not a string search. The block is
// constant data: any thread may read it at any time, also before main.

#include <cstddef>
#include <cstdint>

// The 105 strings with their terminators take 1121 bytes and the final zero byte makes 1122. Valid
// offsets therefore run from 0 to 1121, which leaves 1122 free to mean "not found" in
// CommonStringOffset.
inline constexpr size_t kCommonStringBufferSize = 1122;

// 105 zero-terminated strings back to back, then one more zero byte.
inline constexpr char CommonStringBuffer[] = "AABB\0"
                                             "AnimationClip\0"
                                             "AnimationCurve\0"
                                             "AnimationState\0"
                                             "Array\0"
                                             "Base\0"
                                             "BitField\0"
                                             "bitset\0"
                                             "bool\0"
                                             "char\0"
                                             "ColorRGBA\0"
                                             "Component\0"
                                             "data\0"
                                             "deque\0"
                                             "double\0"
                                             "dynamic_array\0"
                                             "FastPropertyName\0"
                                             "first\0"
                                             "float\0"
                                             "Font\0"
                                             "GameObject\0"
                                             "Generic Mono\0"
                                             "GradientNEW\0"
                                             "GUID\0"
                                             "GUIStyle\0"
                                             "int\0"
                                             "list\0"
                                             "long long\0"
                                             "map\0"
                                             "Matrix4x4f\0"
                                             "MdFour\0"
                                             "MonoBehaviour\0"
                                             "MonoScript\0"
                                             "m_ByteSize\0"
                                             "m_Curve\0"
                                             "m_EditorClassIdentifier\0"
                                             "m_EditorHideFlags\0"
                                             "m_Enabled\0"
                                             "m_ExtensionPtr\0"
                                             "m_GameObject\0"
                                             "m_Index\0"
                                             "m_IsArray\0"
                                             "m_IsStatic\0"
                                             "m_MetaFlag\0"
                                             "m_Name\0"
                                             "m_ObjectHideFlags\0"
                                             "m_PrefabInternal\0"
                                             "m_PrefabParentObject\0"
                                             "m_Script\0"
                                             "m_StaticEditorFlags\0"
                                             "m_Type\0"
                                             "m_Version\0"
                                             "Object\0"
                                             "pair\0"
                                             "PPtr<Component>\0"
                                             "PPtr<GameObject>\0"
                                             "PPtr<Material>\0"
                                             "PPtr<MonoBehaviour>\0"
                                             "PPtr<MonoScript>\0"
                                             "PPtr<Object>\0"
                                             "PPtr<Prefab>\0"
                                             "PPtr<Sprite>\0"
                                             "PPtr<TextAsset>\0"
                                             "PPtr<Texture>\0"
                                             "PPtr<Texture2D>\0"
                                             "PPtr<Transform>\0"
                                             "Prefab\0"
                                             "Quaternionf\0"
                                             "Rectf\0"
                                             "RectInt\0"
                                             "RectOffset\0"
                                             "second\0"
                                             "set\0"
                                             "short\0"
                                             "size\0"
                                             "SInt16\0"
                                             "SInt32\0"
                                             "SInt64\0"
                                             "SInt8\0"
                                             "staticvector\0"
                                             "string\0"
                                             "TextAsset\0"
                                             "TextMesh\0"
                                             "Texture\0"
                                             "Texture2D\0"
                                             "Transform\0"
                                             "TypelessData\0"
                                             "UInt16\0"
                                             "UInt32\0"
                                             "UInt64\0"
                                             "UInt8\0"
                                             "unsigned int\0"
                                             "unsigned long long\0"
                                             "unsigned short\0"
                                             "vector\0"
                                             "Vector2f\0"
                                             "Vector3f\0"
                                             "Vector4f\0"
                                             "m_ScriptingClassIdentifier\0"
                                             "Gradient\0"
                                             "Type*\0"
                                             "int2_storage\0"
                                             "int3_storage\0"
                                             "BoundsInt\0"
                                             "m_CorrespondingSourceObject\0";

// The literal's implicit terminator supplies the extra zero byte, since the last entry already
// writes its own. This check catches an entry that was added, dropped or changed in length, but
// not two entries that were swapped or a name replaced by one of equal length; both would pass
// here and still change what stored offsets mean.
static_assert(sizeof(CommonStringBuffer) == kCommonStringBufferSize, "the common-string block is 1122 bytes");

// Offset of the empty string (the final zero byte).
inline constexpr uint32_t kCommonStringEmptyOffset = kCommonStringBufferSize - 1;

// True when p points anywhere inside the block, its final zero byte included.
inline bool IsCommonString(const char* p)
{
    // Only the address counts, not the text: a separate copy of "int" elsewhere in memory gives
    // false, while a pointer into the middle of an entry, such as offset 50 ("rray"), gives true.
    // Once this holds, p - CommonStringBuffer is the offset; for kBool that is 76.
    return p >= CommonStringBuffer && p < CommonStringBuffer + kCommonStringBufferSize;
}

// Offset of `text` in the block (usable at compile time); kCommonStringBufferSize when
// `text` is not one of the common strings.
constexpr size_t CommonStringOffset(const char* text)
{
    // pos stands at the first character of an entry whenever the outer loop tests it, so a text is
    // compared with whole entries and never with the tail of one. "vector" is therefore not found
    // inside "staticvector" at 827 but as its own entry at 981. text must not be null, as it is
    // read at once.
    size_t pos = 0;
    // Stops at the final zero byte, offset 1121, which is not treated as an entry. An empty text
    // therefore matches nothing and yields 1122, not the offset of the empty string; use
    // kCommonStringEmptyOffset or kEmpty for that.
    while (pos < kCommonStringBufferSize - 1)
    {
        size_t i = 0;
        // Cannot run past the entry: text[i] is non-zero here, so the entry's terminator counts as
        // a mismatch and ends the loop. The comparison is exact, including letter case.
        while (text[i] != '\0' && CommonStringBuffer[pos + i] == text[i])
            ++i;
        // Both strings must end at the same place, or a prefix would be taken for a match.
        // "Gradient" agrees with the first eight characters of "GradientNEW" at 196, but the block
        // has 'N' where the text ends, so the search goes on to the real entry at 1042.
        if (text[i] == '\0' && CommonStringBuffer[pos + i] == '\0')
            return pos;
        // Moves to the terminator of the current entry, and the increment after the loop steps
        // over it. From "Array" at 49 this stops at 54 and continues with "Base" at 55.
        while (CommonStringBuffer[pos] != '\0')
            ++pos;
        ++pos;
    }
    // One past the last readable byte, so a caller must compare the result with
    // kCommonStringBufferSize before reading the block at it.
    return kCommonStringBufferSize;
}

// An unknown text does not fail here: the lookup gives 1122 and the pointer becomes equal to
// kBufferEnd, which is valid to form but not to read. The assertions at the end of the file turn
// that case into a build error.
#define COMMON_STRING_POINTER(text) (CommonStringBuffer + CommonStringOffset(text))

// Pointers into the block: its start, its end (one past the final zero byte) and the names that
// transfer routines use as type and field names.
namespace CommonString
{
// Offset 0, the start of the first entry, "AABB". Subtracting it from any other pointer into the
// block gives that string's stored offset, before bit 31 is set.
inline constexpr const char* kBufferBegin = CommonStringBuffer;
// For comparisons only; there is no character to read at this address, and IsCommonString returns
// false for it.
inline constexpr const char* kBufferEnd = CommonStringBuffer + kCommonStringBufferSize;
// Built from the offset and not with the macro, because the lookup never matches an empty text. At
// offset 1121 it lies behind every named entry, which is what the assertions below use it for.
inline constexpr const char* kEmpty = CommonStringBuffer + kCommonStringEmptyOffset;
// Offset 49: the four entries before it take 5, 14, 15 and 15 bytes. In a stored type tree, with
// bit 31 set, this is 0x80000031. The constants from here on are resolved in the same way during
// compilation, so they need no start-up code and cost no search at run time. Not every entry of
// the block has a constant; "deque" and "list", for example, are reached only through
// CommonStringOffset.
inline constexpr const char* kArray = COMMON_STRING_POINTER("Array");
inline constexpr const char* kBool = COMMON_STRING_POINTER("bool");
inline constexpr const char* kChar = COMMON_STRING_POINTER("char");
inline constexpr const char* kColorRGBA = COMMON_STRING_POINTER("ColorRGBA");
inline constexpr const char* kDouble = COMMON_STRING_POINTER("double");
inline constexpr const char* kFirst = COMMON_STRING_POINTER("first");
inline constexpr const char* kFloat = COMMON_STRING_POINTER("float");
// Offset 222. The later entries "int2_storage" and "int3_storage" begin with the same letters but
// are separate strings.
inline constexpr const char* kInt = COMMON_STRING_POINTER("int");
inline constexpr const char* kMap = COMMON_STRING_POINTER("map");
inline constexpr const char* kPair = COMMON_STRING_POINTER("pair");
inline constexpr const char* kPPtrMaterial = COMMON_STRING_POINTER("PPtr<Material>");
// Offset 633, the whole text with its angle brackets. The plain "Object" at 536 is a different
// entry and has no constant here.
inline constexpr const char* kPPtrObject = COMMON_STRING_POINTER("PPtr<Object>");
inline constexpr const char* kPPtrSprite = COMMON_STRING_POINTER("PPtr<Sprite>");
inline constexpr const char* kQuaternionf = COMMON_STRING_POINTER("Quaternionf");
inline constexpr const char* kRectf = COMMON_STRING_POINTER("Rectf");
inline constexpr const char* kRectInt = COMMON_STRING_POINTER("RectInt");
inline constexpr const char* kSecond = COMMON_STRING_POINTER("second");
// Offset 785. The "set" at the end of "bitset" is passed over because comparisons begin only at
// the start of an entry.
inline constexpr const char* kSet = COMMON_STRING_POINTER("set");
inline constexpr const char* kSInt16 = COMMON_STRING_POINTER("SInt16");
inline constexpr const char* kSInt32 = COMMON_STRING_POINTER("SInt32");
inline constexpr const char* kSInt64 = COMMON_STRING_POINTER("SInt64");
inline constexpr const char* kSInt8 = COMMON_STRING_POINTER("SInt8");
// Offset 827, distinct from kVector at 981, so comparing the two pointers tells the two names
// apart.
inline constexpr const char* kStaticvector = COMMON_STRING_POINTER("staticvector");
inline constexpr const char* kString = COMMON_STRING_POINTER("string");
inline constexpr const char* kUInt16 = COMMON_STRING_POINTER("UInt16");
inline constexpr const char* kUInt32 = COMMON_STRING_POINTER("UInt32");
inline constexpr const char* kUInt64 = COMMON_STRING_POINTER("UInt64");
inline constexpr const char* kUInt8 = COMMON_STRING_POINTER("UInt8");
// Offset 934, while "UInt32" is its own entry at 914. Code that compares type names by pointer
// sees two different names here, even where both describe an unsigned 32-bit integer.
inline constexpr const char* kUnsignedInt = COMMON_STRING_POINTER("unsigned int");
inline constexpr const char* kVector = COMMON_STRING_POINTER("vector");
inline constexpr const char* kVector2f = COMMON_STRING_POINTER("Vector2f");
inline constexpr const char* kVector3f = COMMON_STRING_POINTER("Vector3f");
inline constexpr const char* kVector4f = COMMON_STRING_POINTER("Vector4f");
inline constexpr const char* kBase = COMMON_STRING_POINTER("Base");
inline constexpr const char* kData = COMMON_STRING_POINTER("data");
inline constexpr const char* kSize = COMMON_STRING_POINTER("size");
inline constexpr const char* kTypelessData = COMMON_STRING_POINTER("TypelessData");
// The kField constants are named after the field without its "m_" prefix; the text they point to
// includes it. This one is "m_Name" at offset 427.
inline constexpr const char* kFieldName = COMMON_STRING_POINTER("m_Name");
inline constexpr const char* kFieldGameObject = COMMON_STRING_POINTER("m_GameObject");
inline constexpr const char* kFieldScript = COMMON_STRING_POINTER("m_Script");
inline constexpr const char* kFieldEnabled = COMMON_STRING_POINTER("m_Enabled");
inline constexpr const char* kPPtrComponent = COMMON_STRING_POINTER("PPtr<Component>");
inline constexpr const char* kPPtrGameObject = COMMON_STRING_POINTER("PPtr<GameObject>");
inline constexpr const char* kPPtrTransform = COMMON_STRING_POINTER("PPtr<Transform>");
inline constexpr const char* kPPtrMonoScript = COMMON_STRING_POINTER("PPtr<MonoScript>");
inline constexpr const char* kPPtrMonoBehaviour = COMMON_STRING_POINTER("PPtr<MonoBehaviour>");
inline constexpr const char* kPPtrPrefab = COMMON_STRING_POINTER("PPtr<Prefab>");
inline constexpr const char* kPPtrTextAsset = COMMON_STRING_POINTER("PPtr<TextAsset>");
// Offset 688. "PPtr<Texture2D>" at 702 shares its first twelve characters, and the two part at '>'
// against '2'.
inline constexpr const char* kPPtrTexture = COMMON_STRING_POINTER("PPtr<Texture>");
inline constexpr const char* kPPtrTexture2D = COMMON_STRING_POINTER("PPtr<Texture2D>");
// Like kUnsignedInt, this and the next three constants are the C++ spellings, with entries
// separate from the sized names: "unsigned short" is at 966 and "UInt16" at 907, "long long" at
// 231 and "SInt64" at 814.
inline constexpr const char* kUnsignedShort = COMMON_STRING_POINTER("unsigned short");
inline constexpr const char* kUnsignedLongLong = COMMON_STRING_POINTER("unsigned long long");
inline constexpr const char* kLongLong = COMMON_STRING_POINTER("long long");
inline constexpr const char* kShort = COMMON_STRING_POINTER("short");
inline constexpr const char* kGUID = COMMON_STRING_POINTER("GUID");
inline constexpr const char* kMatrix4x4f = COMMON_STRING_POINTER("Matrix4x4f");
} // namespace CommonString

// A text that was found starts at offset 1093 or lower, below kEmpty at 1121, whereas a failed
// lookup gives 1122 and makes the comparison false. A misspelled name thus stops the build;
// without the check the constant would point just past the block and IsCommonString would reject
// it at run time. A constant added above needs its own line here, as nothing else tests it.
static_assert(CommonString::kArray < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kBool < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kChar < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kColorRGBA < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kDouble < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kFirst < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kFloat < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kInt < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kMap < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kPair < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kPPtrMaterial < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kPPtrObject < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kPPtrSprite < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kQuaternionf < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kRectf < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kRectInt < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kSecond < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kSet < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kSInt16 < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kSInt32 < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kSInt64 < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kSInt8 < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kStaticvector < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kString < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kUInt16 < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kUInt32 < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kUInt64 < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kUInt8 < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kUnsignedInt < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kVector < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kVector2f < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kVector3f < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kVector4f < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kBase < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kData < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kSize < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kTypelessData < CommonString::kEmpty, "not a common string");
// The check proves only that the text is some entry of the block. A constant given the wrong but
// existing name, such as "m_Type" for this one, would still pass.
static_assert(CommonString::kFieldName < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kFieldGameObject < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kFieldScript < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kFieldEnabled < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kPPtrComponent < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kPPtrGameObject < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kPPtrTransform < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kPPtrMonoScript < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kPPtrMonoBehaviour < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kPPtrPrefab < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kPPtrTextAsset < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kPPtrTexture < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kPPtrTexture2D < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kUnsignedShort < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kUnsignedLongLong < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kLongLong < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kShort < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kGUID < CommonString::kEmpty, "not a common string");
static_assert(CommonString::kMatrix4x4f < CommonString::kEmpty, "not a common string");

#undef COMMON_STRING_POINTER
