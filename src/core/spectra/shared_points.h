// The points of a spectrum or a chart series, shared between copies: copying a spectrum (or a
// whole session for undo) copies one pointer, never the points. A buffer is never changed
// while another copy still holds it; a write to a shared buffer copies it first.
//
// The points may also come from a PointSource (a spectrum left in a container's bytes): they
// are decoded on the first read of the whole buffer, once for every copy, and copied into a
// buffer of their own on the first write. Size and Point(i) never decode.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace kestrane {

template <class T> class PointSource {
public:
    virtual ~PointSource() = default;
    virtual std::size_t Size() const = 0;
    virtual T At(std::size_t i) const = 0;
    virtual void DecodeInto(std::vector<T>& out) const = 0;

    // Decoded once, on first use, whichever thread asks first.
    const std::vector<T>& Decoded() const {
        std::call_once(once_, [this] { DecodeInto(decoded_); });
        return decoded_;
    }

private:
    mutable std::once_flag once_;
    mutable std::vector<T> decoded_;
};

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

    explicit SharedPoints(std::shared_ptr<const PointSource<T>> source)
        : source_(std::move(source)) {}

    const std::vector<T>& Get() const {
        return points_ ? *points_ : source_ ? source_->Decoded() : Empty();
    }
    operator const std::vector<T>&() const { return Get(); } // NOLINT

    // Where the points come from while no copy has written to them; null for a plain buffer.
    const PointSource<T>* Source() const { return points_ ? nullptr : source_.get(); }
    // Point i by value, without decoding a source.
    T Point(std::size_t i) const { return Source() != nullptr ? source_->At(i) : (*this)[i]; }

    std::size_t size() const { return points_ ? points_->size() : source_ ? source_->Size() : 0; }
    bool empty() const { return size() == 0; }
    const T* data() const { return Get().data(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    const T* cbegin() const { return begin(); }
    const T* cend() const { return end(); }
    const T& operator[](std::size_t i) const { return Get()[i]; }
    const T& at(std::size_t i) const { return Get().at(i); }
    const T& front() const { return Get().front(); }
    const T& back() const { return Get().back(); }

    // The points to change, copied first when another copy shares them.
    std::vector<T>& Edit() {
        if (!points_ && source_) {
            auto own = std::make_shared<std::vector<T>>();
            source_->DecodeInto(*own);
            points_ = std::move(own);
            source_.reset();
        } else if (!points_) {
            points_ = std::make_shared<std::vector<T>>();
        } else if (points_.use_count() > 1) {
            points_ = std::make_shared<std::vector<T>>(*points_);
        }
        return *points_;
    }
    // The points as a vector of the caller's, moved out when no other copy shares them; this
    // is left empty.
    std::vector<T> Take() {
        std::vector<T> out;
        if (points_ && points_.use_count() == 1) {
            out = std::move(*points_);
        } else {
            out = Get();
        }
        clear();
        return out;
    }
    void push_back(const T& p) { Edit().push_back(p); }
    void reserve(std::size_t n) { Edit().reserve(n); }
    void clear() {
        points_.reset();
        source_.reset();
    }

    // True when both hold the same buffer (an undo step that copied nothing).
    bool SharesWith(const SharedPoints& other) const {
        return (points_ != nullptr && points_ == other.points_) ||
               (points_ == nullptr && other.points_ == nullptr && source_ != nullptr &&
                source_ == other.source_);
    }

    friend bool operator==(const SharedPoints& a, const SharedPoints& b) {
        return (a.points_ == b.points_ && a.source_ == b.source_) || a.Get() == b.Get();
    }
    friend bool operator==(const SharedPoints& a, const std::vector<T>& b) { return a.Get() == b; }

private:
    static const std::vector<T>& Empty() {
        static const std::vector<T> none;
        return none;
    }
    std::shared_ptr<std::vector<T>> points_;
    std::shared_ptr<const PointSource<T>> source_; // read only while points_ is null
};

} // namespace kestrane
