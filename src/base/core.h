// What every base type needs: moving and the raw storage of the
// engine's containers. The engine includes no standard header but the C
// library's, <new> and <initializer_list>, so these small pieces are its own.
#pragma once

#include <cstddef>
#include <new>

namespace causeway {

template <class T>
struct RemoveReferenceOf {
    using Type = T;
};
template <class T>
struct RemoveReferenceOf<T&> {
    using Type = T;
};
template <class T>
struct RemoveReferenceOf<T&&> {
    using Type = T;
};
template <class T>
using RemoveReference = typename RemoveReferenceOf<T>::Type;

template <class T>
struct RemoveConstOf {
    using Type = T;
};
template <class T>
struct RemoveConstOf<const T> {
    using Type = T;
};
template <class T>
using RemoveConst = typename RemoveConstOf<T>::Type;

template <class T, class U>
inline constexpr bool kSameType = false;
template <class T>
inline constexpr bool kSameType<T, T> = true;

// Whether destroying a T does nothing, and whether a T also copies as its
// bytes do. A union's destructor, copy constructor and copy assignment are
// deleted unless its member's are trivial, so a union holding a T asks that
// of T (the standard traits would need <type_traits>). Containers leave out
// the calls such a T does not need, which an unoptimised build would make.
template <class T>
union TrivialityProbe {
    T value;
};
template <class T>
inline constexpr bool kTriviallyDestructible = requires(TrivialityProbe<T>& probe) {
    probe.~TrivialityProbe();
};
template <class T>
inline constexpr bool kTriviallyCopyable = requires(TrivialityProbe<T>& probe) {
    TrivialityProbe<T>(static_cast<const TrivialityProbe<T>&>(probe));
    probe = static_cast<const TrivialityProbe<T>&>(probe);
    probe.~TrivialityProbe();
};

// std::move as a cast, which <utility> would bring as a function: an
// unoptimised build calls a function at every move. decltype((x)) keeps the
// operand's const, as std::move does. (std::forward is written out as
// static_cast<T&&>.)
#define MOVE(...) static_cast<::causeway::RemoveReference<decltype((__VA_ARGS__))>&&>(__VA_ARGS__)

// The empty value of a function that returns nothing but may fail.
struct Unit {};

// Raw storage from the C library's heap (malloc and free, so that buffers
// handed over through the C ABI are freed with free). A failed allocation does
// not return: it ends in out_of_memory.
auto allocate(std::size_t bytes) -> void*;
// `count` objects of `size` bytes each, the product checked for overflow.
auto allocate_array(std::size_t count, std::size_t size) -> void*;
void deallocate(void* memory);

// No memory is left: says so on stderr and aborts the process, as Rust's own
// allocations do when they fail (the derive runs inside rustc). The engine
// throws nothing, so it builds without C++ exceptions and needs nothing of
// the C++ runtime library.
[[noreturn]] void out_of_memory();

}  // namespace causeway
