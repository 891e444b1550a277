// The points of a spectrum or a chart series, shared between copies: copying a spectrum (or a
// whole session for undo) copies one pointer, never the points. A buffer is never changed
// while another copy still holds it; a write to a shared buffer copies it first.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kestrane {

template <class T> class SharedPoints {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    // Reading never copies, so every access but the writes below is const.
    using reference = const T&;
    using const_reference = const T&;
    using iterator = const T*;
    using const_iterator = const T*;

    SharedPoints() = default;
    SharedPoints(std::vector<T> points) // NOLINT(google-explicit-constructor): a value type
        : points_(points.empty() ? nullptr : std::make_shared<std::vector<T>>(std::move(points))) {}
    SharedPoints(std::initializer_list<T> points) : SharedPoints(std::vector<T>(points)) {}

    const std::vector<T>& Get() const { return points_ ? *points_ : Empty(); }
    operator const std::vector<T>&() const { return Get(); } // NOLINT

    std::size_t size() const { return points_ ? points_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T* data() const { return Get().data(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    const T* cbegin() const { return begin(); }
    const T* cend() const { return end(); }
    const T& operator[](std::size_t i) const { return (*points_)[i]; }
    const T& at(std::size_t i) const { return Get().at(i); }
    const T& front() const { return Get().front(); }
    const T& back() const { return Get().back(); }

    // The points to change, copied first when another copy shares them.
    std::vector<T>& Edit() {
        if (!points_) {
            points_ = std::make_shared<std::vector<T>>();
        } else if (points_.use_count() > 1) {
            points_ = std::make_shared<std::vector<T>>(*points_);
        }
        return *points_;
    }
    void push_back(const T& p) { Edit().push_back(p); }
    void reserve(std::size_t n) { Edit().reserve(n); }
    void clear() { points_.reset(); }

    // True when both hold the same buffer (an undo step that copied nothing).
    bool SharesWith(const SharedPoints& other) const {
        return points_ != nullptr && points_ == other.points_;
    }

    friend bool operator==(const SharedPoints& a, const SharedPoints& b) {
        return a.points_ == b.points_ || a.Get() == b.Get();
    }
    friend bool operator==(const SharedPoints& a, const std::vector<T>& b) { return a.Get() == b; }

private:
    static const std::vector<T>& Empty() {
        static const std::vector<T> none;
        return none;
    }
    std::shared_ptr<std::vector<T>> points_;
};

} // namespace kestrane
