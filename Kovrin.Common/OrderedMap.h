#pragma once

#include <stdexcept>

#include "Kovrin.Common/SlotTable.h"

namespace Kovrin::Common {

// A hash map that enumerates in slot order: insertion order, except that an insertion first
// takes the most recently freed place (the order of .NET's Dictionary). Use it for every map
// whose enumeration order reaches the output. Enumeration yields entries with `Key` and `Value`.
// Adding or removing invalidates iterators and pointers to values.
template <typename K, typename V, typename Hash = std::hash<K>, typename Eq = std::equal_to<K>>
class OrderedMap {
    using Table = Detail::SlotTable<K, V, Hash, Eq>;

public:
    using Entry = typename Table::Entry;

    int Count() const { return table_.Count(); }
    bool Empty() const { return table_.Empty(); }
    void Clear() { table_.Clear(); }

    // Adds the pair when the key is absent; gives false (map unchanged) when present.
    bool TryAdd(const K& key, V value) { return table_.Insert(key, std::move(value)).second; }

    // Adds or replaces (an indexer assignment); a replaced value keeps its slot.
    void Set(const K& key, V value) {
        auto [slot, added] = table_.Insert(key, V{});
        table_.At(slot).Value = std::move(value);
    }

    // The value of `key`, inserting a default value when absent.
    V& GetOrAdd(const K& key) { return table_.At(table_.Insert(key, V{}).first).Value; }

    V* Find(const K& key) {
        int slot = table_.Find(key);
        return slot < 0 ? nullptr : &table_.At(slot).Value;
    }
    const V* Find(const K& key) const {
        int slot = table_.Find(key);
        return slot < 0 ? nullptr : &table_.At(slot).Value;
    }

    bool TryGetValue(const K& key, V& value) const {
        const V* found = Find(key);
        if (found != nullptr) {
            value = *found;
        }
        return found != nullptr;
    }

    // The value of `key`; a missing key raises std::out_of_range.
    V& At(const K& key) {
        V* found = Find(key);
        if (found == nullptr) {
            throw std::out_of_range("The given key was not present in the dictionary.");
        }
        return *found;
    }
    const V& At(const K& key) const { return const_cast<OrderedMap*>(this)->At(key); }

    bool ContainsKey(const K& key) const { return table_.Find(key) >= 0; }
    bool Remove(const K& key) { return table_.Erase(key); }

    auto begin() { return table_.begin(); }
    auto end() { return table_.end(); }
    auto begin() const { return table_.begin(); }
    auto end() const { return table_.end(); }

private:
    Table table_;
};

}  // namespace Kovrin::Common
