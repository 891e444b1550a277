// A vector and a map shared between copies as a whole: copying the session for an undo step
// copies one pointer, and the first write through a copy (any non-const access) copies the
// elements first. Read through const access where nothing is written, so that a command that
// only reads the spectra leaves them shared with the step.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kestrane {

template <class T> class SharedVector {
public:
    using Vector = std::vector<T>;
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = typename Vector::iterator;
    using const_iterator = typename Vector::const_iterator;

    SharedVector() = default;
    explicit SharedVector(std::size_t n) : items_(std::make_shared<Vector>(n)) {}
    SharedVector(Vector items) // NOLINT(google-explicit-constructor): a value type
        : items_(std::make_shared<Vector>(std::move(items))) {}
    SharedVector(std::initializer_list<T> items) : SharedVector(Vector(items)) {}

    const Vector& Get() const { return items_ ? *items_ : Empty(); }
    operator const Vector&() const { return Get(); } // NOLINT

    std::size_t size() const { return Get().size(); }
    bool empty() const { return Get().empty(); }
    const T& operator[](std::size_t i) const { return Get()[i]; }
    const T& at(std::size_t i) const { return Get().at(i); }
    const T& front() const { return Get().front(); }
    const T& back() const { return Get().back(); }
    const T* data() const { return Get().data(); }
    const_iterator begin() const { return Get().begin(); }
    const_iterator end() const { return Get().end(); }
    const_iterator cbegin() const { return Get().cbegin(); }
    const_iterator cend() const { return Get().cend(); }

    // Writes: the elements are this copy's own first.
    Vector& Edit() {
        if (!items_) {
            items_ = std::make_shared<Vector>();
        } else if (items_.use_count() > 1) {
            items_ = std::make_shared<Vector>(*items_);
        }
        return *items_;
    }
    T& operator[](std::size_t i) { return Edit()[i]; }
    T& at(std::size_t i) { return Edit().at(i); }
    T& front() { return Edit().front(); }
    T& back() { return Edit().back(); }
    T* data() { return Edit().data(); }
    iterator begin() { return Edit().begin(); }
    iterator end() { return Edit().end(); }
    void push_back(T item) { Edit().push_back(std::move(item)); }
    void pop_back() { Edit().pop_back(); }
    template <class... Args> T& emplace_back(Args&&... args) {
        return Edit().emplace_back(std::forward<Args>(args)...);
    }
    void reserve(std::size_t n) { Edit().reserve(n); }
    void resize(std::size_t n) { Edit().resize(n); }
    void clear() { items_.reset(); }
    // Positions are taken before the elements are made this copy's own.
    iterator erase(const_iterator at) {
        const auto i = at - cbegin();
        return Edit().erase(Edit().cbegin() + i);
    }
    iterator erase(const_iterator first, const_iterator last) {
        const auto i = first - cbegin();
        const auto j = last - cbegin();
        return Edit().erase(Edit().cbegin() + i, Edit().cbegin() + j);
    }
    iterator insert(const_iterator at, T item) {
        const auto i = at - cbegin();
        return Edit().insert(Edit().cbegin() + i, std::move(item));
    }

    // True when both hold the same elements (a copy nothing has written to since).
    bool SharesWith(const SharedVector& other) const {
        return items_ != nullptr && items_ == other.items_;
    }
    friend bool operator==(const SharedVector& a, const SharedVector& b) {
        return a.items_ == b.items_ || a.Get() == b.Get();
    }

private:
    static const Vector& Empty() {
        static const Vector none;
        return none;
    }
    std::shared_ptr<Vector> items_;
};

template <class K, class V> class SharedMap {
public:
    using Map = std::map<K, V>;
    using const_iterator = typename Map::const_iterator;

    SharedMap() = default;
    SharedMap(Map items) // NOLINT(google-explicit-constructor): a value type
        : items_(std::make_shared<Map>(std::move(items))) {}

    const Map& Get() const { return items_ ? *items_ : Empty(); }
    operator const Map&() const { return Get(); } // NOLINT

    std::size_t size() const { return Get().size(); }
    bool empty() const { return Get().empty(); }
    std::size_t count(const K& key) const { return Get().count(key); }
    const V& at(const K& key) const { return Get().at(key); }
    const_iterator find(const K& key) const { return Get().find(key); }
    const_iterator begin() const { return Get().begin(); }
    const_iterator end() const { return Get().end(); }

    Map& Edit() {
        if (!items_) {
            items_ = std::make_shared<Map>();
        } else if (items_.use_count() > 1) {
            items_ = std::make_shared<Map>(*items_);
        }
        return *items_;
    }
    V& operator[](const K& key) { return Edit()[key]; }
    std::size_t erase(const K& key) { return Edit().erase(key); }
    void clear() { items_.reset(); }

    bool SharesWith(const SharedMap& other) const {
        return items_ != nullptr && items_ == other.items_;
    }
    friend bool operator==(const SharedMap& a, const SharedMap& b) {
        return a.items_ == b.items_ || a.Get() == b.Get();
    }

private:
    static const Map& Empty() {
        static const Map none;
        return none;
    }
    std::shared_ptr<Map> items_;
};

} // namespace kestrane
