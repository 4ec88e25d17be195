#pragma once

#include <type_traits>
#include <utility>

namespace bn {

// An argument passed by reference that the caller may also leave out or give
// as a plain value: given a variable of the same type it reads and writes
// that variable, so the caller sees what the callee made of it; given
// anything else (a default, a literal, a value of another type) it works on
// a copy of its own.
template <class T> class ByRef {
public:
    ByRef(T& variable) : m_variable(&variable) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U, T>>>
    ByRef(U&& value) : m_own(std::forward<U>(value)) {}

    ByRef(const ByRef&) = delete;
    ByRef& operator=(const ByRef&) = delete;

    T& get() { return m_variable ? *m_variable : m_own; }
    const T& get() const { return m_variable ? *m_variable : m_own; }
    operator T&() { return get(); }
    operator const T&() const { return get(); }
    ByRef& operator=(const T& value) {
        get() = value;
        return *this;
    }

private:
    T* m_variable = nullptr;
    T m_own{};
};

} // namespace bn
