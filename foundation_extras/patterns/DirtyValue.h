// A value set once until it is cleaned again.
#pragma once

#include <utility>

namespace QuarnCommon {

template <class T>
class DirtyValue {
public:
    T Data{};

    bool IsDirty() const { return m_IsDirty; }
    void IsDirty(bool value) { m_IsDirty = value; }

    // Stores the value and marks dirty; refused (false) while already dirty.
    bool SetDataOnce(T val) {
        if (m_IsDirty) return false;
        m_IsDirty = true;
        Data = std::move(val);
        return true;
    }
    void Reset(T val) {
        m_IsDirty = false;
        Data = std::move(val);
    }
    void MakeClean() { m_IsDirty = false; }
    void MakeDirty() { m_IsDirty = true; }

private:
    bool m_IsDirty = false;
};

}  // namespace QuarnCommon
