#pragma once

#include <cstddef>
#include <iterator>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Kovrin::Common {

// Spreads the bits of a std::hash result so that pointer keys (whose low bits are all zero)
// and small integers probe well in a power-of-two table.
inline uint32_t MixHash(size_t h) {
    uint64_t x = static_cast<uint64_t>(h);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return static_cast<uint32_t>(x);
}

namespace Detail {

struct NoValue {};

// The shared core of OrderedMap and OrderedSet: a hash table whose enumeration order is its
// slot order, the order of .NET's Dictionary and HashSet.
//
// Entries live in a dense vector of slots. An insertion takes the most recently freed slot when
// there is one (a stack of freed slots), otherwise it appends a slot; a removal frees its slot
// and leaves every other entry where it is. Enumeration walks the slots in order and skips the
// free ones. So a table that never shrinks enumerates in insertion order, and the order never
// depends on hash values.
//
// Lookup: up to kLinearLimit slots a linear scan; above that an open-addressing index
// (linear probing, load at most one half, backward-shift deletion) of slot numbers.
template <typename K, typename V, typename Hash, typename Eq>
class SlotTable {
public:
    struct Entry {
        K Key{};
        [[no_unique_address]] V Value{};
        uint32_t HashCode = 0;
        bool Live = false;
    };

    int Count() const { return live_; }
    bool Empty() const { return live_ == 0; }

    void Clear() {
        entries_.clear();
        free_.clear();
        index_.clear();
        live_ = 0;
    }

    // Slot of `key`, or -1.
    int Find(const K& key) const {
        if (live_ == 0) {
            return -1;
        }
        if (index_.empty()) {
            for (size_t i = 0; i < entries_.size(); i++) {
                const Entry& e = entries_[i];
                if (e.Live && Eq{}(e.Key, key)) {
                    return static_cast<int>(i);
                }
            }
            return -1;
        }
        uint32_t h = MixHash(Hash{}(key));
        size_t mask = index_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            int32_t s = index_[i];
            if (s < 0) {
                return -1;
            }
            const Entry& e = entries_[s];
            if (e.HashCode == h && Eq{}(e.Key, key)) {
                return s;
            }
        }
    }

    // Inserts `key` with `value` when absent. Gives the slot and whether it was inserted.
    template <typename KK, typename VV>
    std::pair<int, bool> Insert(KK&& key, VV&& value) {
        int found = Find(key);
        if (found >= 0) {
            return {found, false};
        }
        uint32_t h = MixHash(Hash{}(key));
        int slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = static_cast<int>(entries_.size());
            entries_.emplace_back();
        }
        Entry& e = entries_[slot];
        e.Key = std::forward<KK>(key);
        e.Value = std::forward<VV>(value);
        e.HashCode = h;
        e.Live = true;
        live_++;
        if (!index_.empty()) {
            if (static_cast<size_t>(live_) * 2 > index_.size()) {
                Rebuild(index_.size() * 2);
            } else {
                IndexInsert(slot);
            }
        } else if (entries_.size() > kLinearLimit) {
            Rebuild(32);
        }
        return {slot, true};
    }

    // Removes `key`; gives false when it was absent.
    bool Erase(const K& key) {
        int slot = Find(key);
        if (slot < 0) {
            return false;
        }
        if (!index_.empty()) {
            IndexErase(slot);
        }
        Entry& e = entries_[slot];
        e.Key = K{};
        e.Value = V{};
        e.Live = false;
        free_.push_back(slot);
        live_--;
        return true;
    }

    Entry& At(int slot) { return entries_[slot]; }
    const Entry& At(int slot) const { return entries_[slot]; }

    template <typename E>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::remove_const_t<E>;
        using difference_type = std::ptrdiff_t;
        using pointer = E*;
        using reference = E&;

        Iterator(E* at, E* end) : at_(at), end_(end) { Skip(); }
        E& operator*() const { return *at_; }
        E* operator->() const { return at_; }
        Iterator& operator++() {
            ++at_;
            Skip();
            return *this;
        }
        bool operator==(const Iterator& o) const { return at_ == o.at_; }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }

    private:
        void Skip() {
            while (at_ != end_ && !at_->Live) {
                ++at_;
            }
        }
        E* at_;
        E* end_;
    };

    Iterator<Entry> begin() { return {entries_.data(), entries_.data() + entries_.size()}; }
    Iterator<Entry> end() {
        return {entries_.data() + entries_.size(), entries_.data() + entries_.size()};
    }
    Iterator<const Entry> begin() const {
        return {entries_.data(), entries_.data() + entries_.size()};
    }
    Iterator<const Entry> end() const {
        return {entries_.data() + entries_.size(), entries_.data() + entries_.size()};
    }

private:
    static constexpr size_t kLinearLimit = 8;

    void IndexInsert(int slot) {
        size_t mask = index_.size() - 1;
        size_t i = entries_[slot].HashCode & mask;
        while (index_[i] >= 0) {
            i = (i + 1) & mask;
        }
        index_[i] = slot;
    }

    void IndexErase(int slot) {
        size_t mask = index_.size() - 1;
        size_t i = entries_[slot].HashCode & mask;
        while (index_[i] != slot) {
            i = (i + 1) & mask;
        }
        // Backward shift: pull later members of the probe run into the hole when their home
        // position does not lie cyclically in (hole, position].
        size_t j = i;
        for (;;) {
            j = (j + 1) & mask;
            int32_t s = index_[j];
            if (s < 0) {
                break;
            }
            size_t home = entries_[s].HashCode & mask;
            bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays) {
                index_[i] = s;
                i = j;
            }
        }
        index_[i] = -1;
    }

    void Rebuild(size_t size) {
        index_.assign(size, -1);
        for (size_t s = 0; s < entries_.size(); s++) {
            if (entries_[s].Live) {
                IndexInsert(static_cast<int>(s));
            }
        }
    }

    std::vector<Entry> entries_;
    std::vector<int32_t> free_;
    std::vector<int32_t> index_;
    int live_ = 0;
};

}  // namespace Detail
}  // namespace Kovrin::Common
