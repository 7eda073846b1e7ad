#pragma once

#include <cstddef>
#include <iterator>

#include "Kovrin.Common/SlotTable.h"

namespace Kovrin::Common {

// A hash set that enumerates in slot order: insertion order, except that an insertion first
// takes the most recently freed place (the order of .NET's HashSet). Use it for every set whose
// enumeration order reaches the output. Adding or removing invalidates iterators.
template <typename K, typename Hash = std::hash<K>, typename Eq = std::equal_to<K>>
class OrderedSet {
    using Table = Detail::SlotTable<K, Detail::NoValue, Hash, Eq>;

public:
    int Count() const { return table_.Count(); }
    bool Empty() const { return table_.Empty(); }
    void Clear() { table_.Clear(); }

    // Gives false when the key was present already (the set is then unchanged).
    bool Add(const K& key) { return table_.Insert(key, Detail::NoValue{}).second; }
    bool Remove(const K& key) { return table_.Erase(key); }
    bool Contains(const K& key) const { return table_.Find(key) >= 0; }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = K;
        using difference_type = std::ptrdiff_t;
        using pointer = const K*;
        using reference = const K&;

        explicit Iterator(typename Table::template Iterator<const typename Table::Entry> it)
            : it_(it) {}
        const K& operator*() const { return it_->Key; }
        const K* operator->() const { return &it_->Key; }
        Iterator& operator++() {
            ++it_;
            return *this;
        }
        bool operator==(const Iterator& o) const { return it_ == o.it_; }
        bool operator!=(const Iterator& o) const { return it_ != o.it_; }

    private:
        typename Table::template Iterator<const typename Table::Entry> it_;
    };

    Iterator begin() const { return Iterator(table_.begin()); }
    Iterator end() const { return Iterator(table_.end()); }

private:
    Table table_;
};

}  // namespace Kovrin::Common
