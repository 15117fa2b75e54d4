// Rc<T>: a shared node, freed by its last owner.
#pragma once

#include <cstddef>

#include "base/core.h"

namespace causeway {

// The count of a node and how to free it, which the node's maker knows: an
// Rc may be dropped where its type is incomplete (a type holding its own
// kind through Rc, as a Type holds its elements).
struct RcHeader {
    std::size_t refs;
    void (*free)(RcHeader* node);
};

template <class T>
struct RcNode : RcHeader {
    T value;
};

// An owner of a node on the heap that counts its owners. `Rc<const T>` is a
// shared immutable node, what the engine shares (a group's contents, a
// type); `Rc<T>` gives access to build the node before it is shared, and
// converts to `Rc<const T>`. The count is not atomic: no node is ever shared
// between threads (each expansion builds its own, and constant data is
// never counted). Inline: nodes are copied and dropped on every path.
template <class T>
class Rc {
    using Value = RemoveConst<T>;
    using Node = RcNode<Value>;

public:
    constexpr Rc() = default;
    constexpr Rc(decltype(nullptr) /*none*/) {}
    Rc(const Rc& other) noexcept : node_(other.node_) { acquire(); }
    Rc(Rc&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
    // From an owner with access to build the node.
    template <class U>
    requires(kSameType<const U, T> && !kSameType<U, T>) Rc(Rc<U>&& other)
    noexcept : node_(other.node_) { other.node_ = nullptr; }
    template <class U>
    requires(kSameType<const U, T> && !kSameType<U, T>) Rc(const Rc<U>& other)
    noexcept : node_(other.node_) { acquire(); }
    auto operator=(const Rc& other) noexcept -> Rc& {
        other.acquire();
        release();
        node_ = other.node_;
        return *this;
    }
    auto operator=(Rc&& other) noexcept -> Rc& {
        if (this != &other) {
            release();
            node_ = other.node_;
            other.node_ = nullptr;
        }
        return *this;
    }
    constexpr ~Rc() {
        if (node_ != nullptr) {
            drop();
        }
    }

    // A new node holding T(args...).
    template <class... Args>
    static auto make(Args&&... args) -> Rc {
        void* memory = allocate(sizeof(Node));
        Rc out;
        out.node_ =
            new (memory) Node{{.refs = 1, .free = &free}, Value(static_cast<Args&&>(args)...)};
        return out;
    }

    auto get() const -> T* { return node_ == nullptr ? nullptr : &node()->value; }
    auto operator*() const -> T& { return node()->value; }
    auto operator->() const -> T* { return &node()->value; }
    explicit operator bool() const { return node_ != nullptr; }
    // How many owners the node has (0 for none): for tests of sharing.
    auto owners() const -> std::size_t { return node_ == nullptr ? 0 : node_->refs; }

    // The node given up with its count, for an owner that counts it in
    // place (with rc_release), one call fewer on each of its copies.
    auto into_header() && -> RcHeader* {
        RcHeader* header = node_;
        node_ = nullptr;
        return header;
    }
    // Another count of the node, for such an owner.
    auto share_header() const -> RcHeader* {
        acquire();
        return node_;
    }

private:
    template <class U>
    friend class Rc;

    void acquire() const {
        if (node_ != nullptr) {
            ++node_->refs;
        }
    }
    void release() {
        if (node_ != nullptr) {
            drop();
            node_ = nullptr;
        }
    }
    void drop() {
        if (--node_->refs == 0) {
            node_->free(node_);
        }
    }
    auto node() const -> Node* { return static_cast<Node*>(node_); }
    static void free(RcHeader* header) {
        Node* node = static_cast<Node*>(header);
        node->value.~Value();
        deallocate(node);
    }

    RcHeader* node_ = nullptr;
};

// Drops a count that an owner keeps in place (from into_header or
// share_header); `node` may be null.
inline void rc_release(RcHeader* node) {
    if (node != nullptr && --node->refs == 0) {
        node->free(node);
    }
}

template <class T, class... Args>
auto make_rc(Args&&... args) -> Rc<T> {
    return Rc<T>::make(static_cast<Args&&>(args)...);
}

}  // namespace causeway
