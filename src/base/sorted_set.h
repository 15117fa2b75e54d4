// SortedSet<T> and SortedMap<K, V>: distinct keys in ascending order.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "base/vec.h"

namespace causeway {

// The position of the first of `items` (sorted by `key_of`) whose key is not
// less than `key`.
template <class Item, class Key, class KeyOf>
auto lower_bound(const Vec<Item>& items, const Key& key, KeyOf key_of) -> std::size_t {
    std::size_t low = 0;
    std::size_t high = items.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (key_of(items[mid]) < key) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

// Values kept sorted by `<` in a Vec, searched by halving. Iteration is in
// ascending order, so that whatever reaches the output from it is
// deterministic. Made for the engine's small sets (a display's fields, an
// item's type parameters, bounds by text): an insertion moves the larger
// values up, and one larger than all is appended.
template <class T>
class SortedSet {
public:
    SortedSet() = default;
    SortedSet(std::initializer_list<T> values) {
        for (const T& value : values) {
            insert(T(value));
        }
    }

    // Adds `value` unless an equal one is there; returns whether it was added.
    auto insert(T value) -> bool {
        const std::size_t at = position(value);
        if (at < values_.size() && !(value < values_[at])) {
            return false;
        }
        values_.insert(at, MOVE(value));
        return true;
    }
    // Whether a value equal to `key` is there; `key` compares with the
    // values by `<` both ways (a Str for a set of String).
    template <class Key>
    auto contains(const Key& key) const -> bool {
        const std::size_t at = position(key);
        return at < values_.size() && !(key < values_[at]);
    }

    auto size() const -> std::size_t { return values_.size(); }
    auto empty() const -> bool { return values_.empty(); }
    auto begin() const -> const T* { return values_.begin(); }
    auto end() const -> const T* { return values_.end(); }

private:
    template <class Key>
    auto position(const Key& key) const -> std::size_t {
        if (!values_.empty() && values_.back() < key) {
            return values_.size();
        }
        return lower_bound(values_, key, [](const T& value) -> const T& { return value; });
    }

    Vec<T> values_;
};

// Values by key, the keys kept as a SortedSet keeps its values.
template <class K, class V>
class SortedMap {
public:
    struct Entry {
        K key;
        V value;
    };

    struct Inserted {
        V& value;
        bool added;
    };

    // The value of `key`, added as `value` unless the key is there already,
    // and whether it was added.
    auto insert(K key, V value) -> Inserted {
        const std::size_t at = position(key);
        if (at < entries_.size() && !(key < entries_[at].key)) {
            return Inserted{.value = entries_[at].value, .added = false};
        }
        entries_.insert(at, Entry{.key = MOVE(key), .value = MOVE(value)});
        return Inserted{.value = entries_[at].value, .added = true};
    }

    // The value of `key` (which compares with the keys by `<` both ways), or null.
    template <class Key>
    auto find(const Key& key) const -> const V* {
        const std::size_t at = position(key);
        if (at < entries_.size() && !(key < entries_[at].key)) {
            return &entries_[at].value;
        }
        return nullptr;
    }

    auto size() const -> std::size_t { return entries_.size(); }
    auto begin() const -> const Entry* { return entries_.begin(); }
    auto end() const -> const Entry* { return entries_.end(); }

private:
    template <class Key>
    auto position(const Key& key) const -> std::size_t {
        if (!entries_.empty() && entries_.back().key < key) {
            return entries_.size();
        }
        return lower_bound(entries_, key, [](const Entry& entry) -> const K& { return entry.key; });
    }

    Vec<Entry> entries_;
};

}  // namespace causeway
