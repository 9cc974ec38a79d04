#pragma once

#include <utility>

// Owning pointer to a reference-counted interface of the Firebird client library: releases
// its reference when it goes. Interfaces whose ending call (detach, commit, rollback, close,
// free) releases them on success are given up with forget() after that call succeeded.
template <class T> class FbRef
{
public:
    FbRef() = default;
    explicit FbRef(T* p) : m_p(p) {}
    ~FbRef() { reset(); }
    FbRef(const FbRef&) = delete;
    FbRef& operator=(const FbRef&) = delete;
    FbRef(FbRef&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    FbRef& operator=(FbRef&& o) noexcept
    {
        if (this != &o) {
            reset();
            m_p = std::exchange(o.m_p, nullptr);
        }
        return *this;
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    void reset(T* p = nullptr)
    {
        if (m_p)
            m_p->release();
        m_p = p;
    }
    // The interface released itself (its ending call succeeded): drop the pointer only.
    void forget() { m_p = nullptr; }

private:
    T* m_p = nullptr;
};
