#pragma once
// The host's growable array: a standard vector with the host's few extra names.

#include <cstddef>
#include <vector>

namespace GS {

template <class T> class Array : public std::vector<T> {
public:
    using std::vector<T>::vector;
    void Push(const T& item) { this->push_back(item); }
    std::size_t GetSize() const { return this->size(); }
    bool IsEmpty() const { return this->empty(); }
    void Clear() { this->clear(); }
};

} // namespace GS
