// The loader list interface over a growable array.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/quil_vector.h"

using namespace ZTX;

// Packed record fields are copied before an assertion binds a reference to them.
template <class T> T Val(T value) {
    return value;
}

namespace {

// All entries share one name, so the tag alone tells them apart and shows their order.
LoaderAlternativeList Make(std::initializer_list<uint32_t> tags) {
    LoaderAlternativeList list;
    for (uint32_t tag : tags)
        list.PushBack(LoaderAlternativeStruct_TYP{"n", tag});
    return list;
}

// Takes the interface, so the elements are read through Size and At as a loader's list callback
// would see them.
std::vector<uint32_t> Tags(IquilVector<LoaderAlternativeStruct_TYP>& list) {
    std::vector<uint32_t> tags;
    for (uint32_t i = 0; i < list.Size(); ++i)
        tags.push_back(list.At(i)->tag);
    return tags;
}

} // namespace

TEST(QuilVector, AtChecksTheBoundAndUncheckedAtDoesNot) {
    LoaderLODList list;
    list.Clear(); // on an empty list: nothing
    EXPECT_EQ(list.Size(), 0u);
    list.PushBack(LoaderLODStruct_TYP{"A", 1.5f});
    list.PushBack(LoaderLODStruct_TYP{"B", 2.5f});
    EXPECT_EQ(Val(list.At(1)->key), 2.5f);
    EXPECT_EQ(Val(list.UncheckedAt(0)->key), 1.5f);
    try {
        // The index equals the size, the first one out of range; At(1) above was the last valid
        // one.
        list.At(2);
        // FAIL returns from the test and throws nothing, so the handler below can't swallow it.
        FAIL() << "At(Size) did not throw";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), "invalid vector<T> subscript");
    }
    const IquilVector<LoaderLODStruct_TYP>& constList = list;
    // The const overload checks the bound as well.
    EXPECT_THROW(constList.At(5), std::out_of_range);
}

TEST(QuilVector, AssignReplacesOrAppends) {
    LoaderAlternativeList target = Make({1, 2});
    LoaderAlternativeList other = Make({7, 8, 9});
    // True appends after the old elements, giving 2 + 3 = 5; false below drops them first.
    target.Assign(other, true);
    EXPECT_EQ(Tags(target), (std::vector<uint32_t>{1, 2, 7, 8, 9}));
    target.Assign(other, false);
    EXPECT_EQ(Tags(target), (std::vector<uint32_t>{7, 8, 9}));
}

TEST(QuilVector, AssignToItselfEnds) {
    LoaderAlternativeList list = Make({1, 2, 3});
    // Source and target are one list. Emptying the target before copying would lose the elements.
    list.Assign(list, false);
    EXPECT_EQ(Tags(list), (std::vector<uint32_t>{1, 2, 3}));
    // The number to copy must be fixed beforehand: a loop up to the growing size would never end.
    // Three elements become six.
    list.Assign(list, true);
    EXPECT_EQ(Tags(list), (std::vector<uint32_t>{1, 2, 3, 1, 2, 3}));
}

TEST(QuilVector, ForEachVisitsInOrder) {
    struct Collect : IquilVectorVisitor<LoaderAlternativeStruct_TYP> {
        std::vector<uint32_t> seen;
        // Visit gets a pointer to the element; copying the tag is enough to prove the order.
        void Visit(LoaderAlternativeStruct_TYP* e) override { seen.push_back(e->tag); }
    } visitor;
    LoaderAlternativeList list = Make({4, 5, 6});
    list.ForEach(visitor);
    EXPECT_EQ(visitor.seen, (std::vector<uint32_t>{4, 5, 6}));
}
