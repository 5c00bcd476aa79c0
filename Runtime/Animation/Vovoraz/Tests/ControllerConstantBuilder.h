/*
 * Lays out blend-tree and parameter records by hand, so that a test can evaluate them without
 * reading a stored controller. A test makes nodes and blend data first and then joins the nodes
 * into a tree; the same builder also supplies the memory for parameter values. All memory comes
 * from one array helper that notes the block, so the pointers handed out are borrowed and must not
 * be used after the builder is gone.
 */
#pragma once
// Test support: controller constant records built in place (offset slots pointing between malloc blocks
// that stay put), float, int, bool and trigger parameters, freed together with the builder.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "Runtime/Animation/Vovoraz/BlendTreeEvaluation.h"

namespace vovoraz_test
{
using namespace vovoraz;

// Clip ID written to nodes that blend children, far outside the small indices that leaves use.
inline constexpr uint32_t kInner = 0xFFFFFFFFu;

// Builds tree constants in malloc blocks that stay put (offset slots point between them) and frees them
// together.
class TreeBuilder
{
public:
    // Frees raw memory and runs no element destructors, so only types that own nothing belong in
    // these blocks.
    ~TreeBuilder()
    {
        for (void* block : m_Blocks)
            std::free(block);
    }

    template <class T>
    T* NewArray(size_t count)
    {
        // A count of zero still asks for one element, because calloc of zero bytes may return
        // null.
        void* memory = std::calloc(count == 0 ? 1 : count, sizeof(T));
        m_Blocks.push_back(memory);
        T* elements = static_cast<T*>(memory);
        // Zeroed bytes alone would lose member defaults that are not zero, so each element is
        // constructed in place.
        for (size_t i = 0; i < count; ++i)
            new (elements + i) T();
        return elements;
    }
    template <class T>
    T* New()
    {
        return NewArray<T>(1);
    }
    // Copies the values into a block of their own, so the caller's vector may go away afterwards.
    // An empty vector gives count 0 and a null pointer.
    template <class T>
    void Array(uint32_t& count, OffsetPtr<T>& data, const std::vector<T>& values)
    {
        T* elements = NewArray<T>(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            elements[i] = values[i];
        count = uint32_t(values.size());
        data.Set(values.empty() ? nullptr : elements);
    }

    // A list of the records, in order, in count and list.
    template <class T>
    void List(uint32_t& count, OffsetPtr<OffsetPtr<T>>& list, const std::vector<T*>& records)
    {
        // An offset counts from the slot that holds it, so the slots are allocated first and set
        // where they will stay.
        auto* slots = NewArray<OffsetPtr<T>>(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            slots[i].Set(records[i]);
        count = uint32_t(records.size());
        list.Set(records.empty() ? nullptr : slots);
    }

    BlendTreeNodeConstant* Leaf(uint32_t clip, float duration = 1.0f)
    {
        auto* node = New<BlendTreeNodeConstant>();
        node->m_ClipID = clip;
        node->m_Duration = duration;
        return node;
    }
    // The children are positions in the node list later given to Tree: a root with children {1, 2}
    // goes first, followed by its two leaves. Blend data is not set here; the caller attaches it
    // to the node.
    BlendTreeNodeConstant* Inner(BlendTreeType type, std::vector<uint32_t> children, uint32_t x = 0,
                                 uint32_t y = 0)
    {
        auto* node = New<BlendTreeNodeConstant>();
        node->m_BlendType = uint32_t(type);
        node->m_BlendEventID = x;
        node->m_BlendEventYID = y;
        node->m_ClipID = kInner;
        Array(node->m_ChildCount, node->m_ChildIndices, children);
        return node;
    }
    Blend1dDataConstant* Thresholds(std::vector<float> thresholds)
    {
        auto* data = New<Blend1dDataConstant>();
        Array(data->m_ChildCount, data->m_ChildThresholdArray, thresholds);
        return data;
    }
    BlendDirectDataConstant* Direct(std::vector<uint32_t> ids, bool normalised)
    {
        auto* data = New<BlendDirectDataConstant>();
        Array(data->m_ChildBlendEventIDCount, data->m_ChildBlendEventIDArray, ids);
        data->m_NormalizedBlendValues = normalised;
        return data;
    }
    // The order of the nodes fixes the indices that child lists refer to.
    BlendTreeConstant* Tree(const std::vector<BlendTreeNodeConstant*>& nodes)
    {
        auto* tree = New<BlendTreeConstant>();
        auto* slots = NewArray<OffsetPtr<BlendTreeNodeConstant>>(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            slots[i].Set(nodes[i]);
        tree->m_NodeCount = uint32_t(nodes.size());
        tree->m_NodeArray.Set(slots);
        return tree;
    }

    // Positions with the pair data of the gradient bands: Cartesian pairs are the difference of the
    // positions over its squared length; polar pairs the signed angle and the magnitude change over the
    // average magnitude. Every child lists every other child as a neighbour.
    Blend2dDataConstant* Points(const std::vector<Vector2f>& positions, bool polar)
    {
        auto* data = New<Blend2dDataConstant>();
        uint32_t n = uint32_t(positions.size());
        std::vector<float> magnitudes;
        // Flat n by n tables; the entries of a child paired with itself stay zero.
        std::vector<Vector2f> pairs(size_t(n) * n);
        std::vector<float> inverses(size_t(n) * n, 0.0f);
        for (const Vector2f& p : positions)
            magnitudes.push_back(Magnitude(p));
        for (uint32_t i = 0; i < n; ++i)
        {
            for (uint32_t j = 0; j < n; ++j)
            {
                if (i == j)
                    continue;
                const Vector2f& a = positions[i];
                const Vector2f& b = positions[j];
                // The pair from i to j lies in row j, column i. With three children, the pair from
                // 0 to 1 is at 1 * 3 + 0 = 3.
                size_t index = size_t(j) * n + i;
                if (!polar)
                {
                    pairs[index] = b - a;
                    // Positions must differ, or this divides by zero. From (0, 0) to (2, 0) the
                    // vector is (2, 0) and the inverse 1 / 4 = 0.25.
                    inverses[index] = 1.0f / Dot(b - a, b - a);
                    continue;
                }
                // Magnitudes 1 and 3 average 2, giving a magnitude change of (3 - 1) / 2 = 1 and
                // an inverse of 0.5. Polar positions must lie off the origin, as the cosine below
                // divides by both magnitudes.
                float average = (magnitudes[i] + magnitudes[j]) * 0.5f;
                // Rounding can carry the cosine slightly past 1, where acos returns NaN; the clamp
                // prevents that.
                float angle = std::acos(std::clamp(Dot(a, b) / (magnitudes[i] * magnitudes[j]), -1.0f, 1.0f));
                // acos gives no direction, so the cross product supplies the sign. From (0, 1) to
                // (1, 0) it is -1, and the angle becomes minus a quarter turn.
                if (a.x * b.y - a.y * b.x < 0.0f)
                    angle = -angle;
                pairs[index] = Vector2f(angle, (magnitudes[j] - magnitudes[i]) / average);
                inverses[index] = 1.0f / average;
            }
        }
        Array(data->m_ChildPositionCount, data->m_ChildPositionArray, positions);
        Array(data->m_ChildMagnitudeCount, data->m_ChildMagnitudeArray, magnitudes);
        Array(data->m_ChildPairVectorCount, data->m_ChildPairVectorArray, pairs);
        Array(data->m_ChildPairAvgMagInvCount, data->m_ChildPairAvgMagInvArray, inverses);
        auto* lists = NewArray<MotionNeighborList>(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            // With three children, child 1 gets {0, 2}; a sole child gets an empty list.
            std::vector<uint32_t> others;
            for (uint32_t j = 0; j < n; ++j)
                if (j != i)
                    others.push_back(j);
            Array(lists[i].m_Count, lists[i].m_NeighborArray, others);
        }
        data->m_ChildNeighborListCount = n;
        data->m_ChildNeighborListArray.Set(lists);
        return data;
    }

private:
    std::vector<void*> m_Blocks;
};

struct TypedParameter
{
    uint32_t m_ID;
    uint32_t m_Type; // a ValueTypeCode: float, int, bool or trigger
    // Given as a float whatever the type: an int parameter drops the fraction, and a bool or
    // trigger is true for anything but 0.
    float m_Value;
};

// Parameters with the IDs given, and their values; bool and trigger values share the bool array.
struct Parameters
{
    // Kept for lookups by ID; the record in m_Constant holds its own copy.
    std::vector<ValueConstant> m_Constants;
    ValueArrayConstant* m_Constant = nullptr;
    ValueArray* m_Array = nullptr;

    Parameters(TreeBuilder& builder, const std::vector<std::pair<uint32_t, float>>& floats)
    {
        std::vector<TypedParameter> entries;
        for (const auto& [id, value] : floats)
            entries.push_back({id, kFloatParameterType, value});
        Build(builder, entries);
    }
    // Empty tag that tells the two constructors apart when the entries are written as a braced
    // list.
    struct Typed
    {
    };
    Parameters(TreeBuilder& builder, Typed, const std::vector<TypedParameter>& entries)
    {
        Build(builder, entries);
    }

    // The value of the id (which must exist) set as its type stores it.
    void Set(uint32_t id, float value)
    {
        for (const ValueConstant& c : m_Constants)
        {
            if (c.m_ID != id)
                continue;
            if (c.m_Type == kFloatParameterType)
                m_Array->m_FloatValues[c.m_Index] = value;
            else if (c.m_Type == kIntParameterType)
                m_Array->m_IntValues[c.m_Index] = int32_t(value);
            else
                m_Array->m_BoolValues[c.m_Index] = value != 0.0f;
        }
    }
    // Meant for bool and trigger IDs, since the index is applied to the bool array whatever the
    // type. An unknown ID reads as false.
    bool GetBool(uint32_t id) const
    {
        for (const ValueConstant& c : m_Constants)
            if (c.m_ID == id)
                return m_Array->m_BoolValues[c.m_Index];
        return false;
    }
    // An unknown ID gives 0, which is also the index of the first flag, so pass one that exists.
    uint32_t BoolIndex(uint32_t id) const
    {
        for (const ValueConstant& c : m_Constants)
            if (c.m_ID == id)
                return c.m_Index;
        return 0;
    }

private:
    // Indices count separately within each storage array: float, bool, float, trigger get 0, 0, 1,
    // 1.
    void Build(TreeBuilder& builder, const std::vector<TypedParameter>& entries)
    {
        std::vector<float> floats;
        std::vector<int32_t> ints;
        std::vector<bool> bools;
        for (const TypedParameter& e : entries)
        {
            uint32_t index;
            if (e.m_Type == kFloatParameterType)
            {
                index = uint32_t(floats.size());
                floats.push_back(e.m_Value);
            }
            else if (e.m_Type == kIntParameterType)
            {
                index = uint32_t(ints.size());
                ints.push_back(int32_t(e.m_Value));
            }
            else
            {
                index = uint32_t(bools.size());
                bools.push_back(e.m_Value != 0.0f);
            }
            m_Constants.push_back(ValueConstant{e.m_ID, e.m_Type, index});
        }
        m_Constant = builder.New<ValueArrayConstant>();
        builder.Array(m_Constant->m_Count, m_Constant->m_ValueArray, m_Constants);
        m_Array = builder.New<ValueArray>();
        builder.Array(m_Array->m_FloatCount, m_Array->m_FloatValues, floats);
        builder.Array(m_Array->m_IntCount, m_Array->m_IntValues, ints);
        // vector<bool> stores packed bits, so the flags are spread into plain bools here.
        bool* flags = builder.NewArray<bool>(bools.size());
        for (size_t i = 0; i < bools.size(); ++i)
            flags[i] = bools[i];
        m_Array->m_BoolCount = uint32_t(bools.size());
        m_Array->m_BoolValues.Set(bools.empty() ? nullptr : flags);
    }
};

} // namespace vovoraz_test
