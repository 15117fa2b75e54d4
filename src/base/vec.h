// Vec<T>: a growable array.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "base/core.h"

namespace causeway {

// How a buffer grows: to exactly what is asked (a reservation), or
// geometrically (an append).
enum class Growth : unsigned char { Exact, Geometric };

// Grows a buffer of `size` elements of `element` bytes each to room for at
// least `needed`: allocates, moves the elements over with `relocate` (which
// also destroys the old ones) and frees the old buffer. Returns the new
// buffer; `capacity` becomes its room. Untyped, so that growth is compiled
// once for every element type.
auto grow_buffer(void* data, std::size_t size, std::size_t& capacity, std::size_t needed,
                 std::size_t element, Growth growth,
                 void (*relocate)(void* to, void* from, std::size_t count)) -> void*;

// Whether a moved-from T owns nothing, so that relocation may end its life
// without running its destructor, which would do nothing: a type says so
// with `static constexpr bool kMovedFromOwnsNothing = true;`.
template <class T>
inline constexpr bool kMovedFromOwnsNothing = requires {
    requires T::kMovedFromOwnsNothing;
};

// Elements in one heap buffer, in order. Copies are deep. Pointers into the
// buffer stay valid until it grows. An empty Vec owns no memory, and its
// destruction is a constant expression, so that an empty one may be a
// constant. Elements that copy as their bytes do are written by assignment
// and moved with memcpy (the heap's storage holds them without construction),
// where an unoptimised build would call the placement new; elements with
// nothing to destroy are dropped without a call.
template <class T>
class Vec {
public:
    constexpr Vec() = default;
    Vec(std::initializer_list<T> items) {
        reserve(items.size());
        for (const T& item : items) {
            new (data_ + size_) T(item);
            ++size_;
        }
    }
    Vec(const Vec& other) {
        reserve(other.size_);
        if constexpr (kTriviallyCopyable<T>) {
            copy_bytes(data_, other.data_, other.size_);
        } else {
            for (std::size_t i = 0; i < other.size_; ++i) {
                new (data_ + i) T(other.data_[i]);
            }
        }
        size_ = other.size_;
    }
    Vec(Vec&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
        other.data_ = nullptr;
        other.size_ = 0;
        other.capacity_ = 0;
    }
    auto operator=(const Vec& other) -> Vec& {
        if (this != &other) {
            Vec copy(other);
            *this = MOVE(copy);
        }
        return *this;
    }
    auto operator=(Vec&& other) noexcept -> Vec& {
        if (this != &other) {
            release();
            data_ = other.data_;
            size_ = other.size_;
            capacity_ = other.capacity_;
            other.data_ = nullptr;
            other.size_ = 0;
            other.capacity_ = 0;
        }
        return *this;
    }
    constexpr ~Vec() {
        if (data_ != nullptr) {
            release();
        }
    }

    auto size() const -> std::size_t { return size_; }
    auto empty() const -> bool { return size_ == 0; }
    auto capacity() const -> std::size_t { return capacity_; }
    auto data() const -> const T* { return data_; }
    auto data() -> T* { return data_; }
    auto begin() const -> const T* { return data_; }
    auto end() const -> const T* { return data_ + size_; }
    auto begin() -> T* { return data_; }
    auto end() -> T* { return data_ + size_; }
    auto operator[](std::size_t index) const -> const T& { return data_[index]; }
    auto operator[](std::size_t index) -> T& { return data_[index]; }
    auto front() const -> const T& { return data_[0]; }
    auto front() -> T& { return data_[0]; }
    auto back() const -> const T& { return data_[size_ - 1]; }
    auto back() -> T& { return data_[size_ - 1]; }

    void reserve(std::size_t capacity) {
        if (capacity > capacity_) {
            data_ = static_cast<T*>(grow_buffer(data_, size_, capacity_, capacity, sizeof(T),
                                                Growth::Exact, &relocate));
        }
    }
    // Room for `more` elements past the size, growing geometrically (for
    // appends of several elements at a time).
    void reserve_more(std::size_t more) {
        if (more > capacity_ - size_) {
            grow(more);
        }
    }
    // Constructs an element at the end. The arguments may refer to an
    // element of this very Vec: when the buffer must grow, the new element
    // is built before the old buffer goes.
    template <class... Args>
    auto emplace_back(Args&&... args) -> T& {
        if (size_ == capacity_) {
            T item(static_cast<Args&&>(args)...);
            grow(1);
            if constexpr (kTriviallyCopyable<T>) {
                data_[size_] = item;
            } else {
                new (data_ + size_) T(static_cast<T&&>(item));
            }
        } else if constexpr (kTriviallyCopyable<T>) {
            data_[size_] = T(static_cast<Args&&>(args)...);
        } else {
            new (data_ + size_) T(static_cast<Args&&>(args)...);
        }
        ++size_;
        return data_[size_ - 1];
    }
    // Moves the elements of `other` to the end, leaving it empty (`other`
    // is another Vec).
    void append(Vec&& other) {
        reserve_more(other.size_);
        relocate(data_ + size_, other.data_, other.size_);
        size_ += other.size_;
        other.size_ = 0;
    }
    void push_back(const T& item) { emplace_back(item); }
    void push_back(T&& item) { emplace_back(MOVE(item)); }
    void pop_back() {
        --size_;
        if constexpr (!kTriviallyDestructible<T>) {
            data_[size_].~T();
        }
    }
    void clear() {
        if constexpr (kTriviallyDestructible<T>) {
            size_ = 0;
        } else {
            while (size_ > 0) {
                pop_back();
            }
        }
    }
    // Puts `item` at `index`, moving the elements from there on one place up.
    void insert(std::size_t index, T&& item) {
        emplace_back(MOVE(item));
        for (std::size_t i = size_ - 1; i > index; --i) {
            T moved(MOVE(data_[i]));
            data_[i] = MOVE(data_[i - 1]);
            data_[i - 1] = MOVE(moved);
        }
    }

    // Gives the buffer up, elements and all, to the caller, who frees it
    // with deallocate (the C library's free); the Vec is left empty. For
    // elements that need no destruction.
    auto release_buffer() -> T* {
        T* buffer = data_;
        data_ = nullptr;
        size_ = 0;
        capacity_ = 0;
        return buffer;
    }

private:
    static void relocate(void* to, void* from, std::size_t count) {
        T* target = static_cast<T*>(to);
        T* source = static_cast<T*>(from);
        if constexpr (kTriviallyCopyable<T>) {
            copy_bytes(target, source, count);
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                new (target + i) T(static_cast<T&&>(source[i]));
                if constexpr (!kMovedFromOwnsNothing<T>) {
                    source[i].~T();
                }
            }
        }
    }
    void grow(std::size_t more) {
        data_ = static_cast<T*>(grow_buffer(data_, size_, capacity_, size_ + more, sizeof(T),
                                            Growth::Geometric, &relocate));
    }
    // Copies `count` elements that copy as their bytes do (memcpy would be
    // given null for an empty Vec).
    static void copy_bytes(T* to, const T* from, std::size_t count) {
        if (count > 0) {
            std::memcpy(to, from, count * sizeof(T));
        }
    }
    void release() {
        if constexpr (!kTriviallyDestructible<T>) {
            for (std::size_t i = 0; i < size_; ++i) {
                data_[i].~T();
            }
        }
        deallocate(data_);
        data_ = nullptr;
        size_ = 0;
        capacity_ = 0;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace causeway
