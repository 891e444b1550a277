// The rows of a large table (the line table, the coefficients and their grid) shared between
// copies in chunks of about 64 KB: copying the table for an undo step copies one pointer a
// chunk, and a write copies only the chunk it lands in while another copy still holds it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kestrane {

template <class T> class SharedRows {
public:
    // Rows per chunk, chosen so a chunk's storage is about 64 KB and never fewer than one row; for
    // a 16-byte T that is 65536 / 16 = 4096 rows.
    static constexpr std::size_t kChunkRows = std::max<std::size_t>(1, 65536 / sizeof(T));

    // A read-only iterator that holds the table and an index, not a pointer into a chunk. Each
    // dereference goes through operator[], and comparisons look only at the index.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const_iterator(const SharedRows* rows, std::size_t i) : rows_(rows), i_(i) {}
        const T& operator*() const { return (*rows_)[i_]; }
        const T* operator->() const { return &(*rows_)[i_]; }
        const T& operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++() { return ++i_, *this; }
        const_iterator operator++(int) { return {rows_, i_++}; }
        const_iterator& operator--() { return --i_, *this; }
        const_iterator operator--(int) { return {rows_, i_--}; }
        const_iterator& operator+=(difference_type n) { return i_ += n, *this; }
        const_iterator& operator-=(difference_type n) { return i_ -= n, *this; }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            // Both indices are made signed before subtracting, so an earlier iterator minus a
            // later one gives a negative distance.
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.i_ == b.i_;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.i_ <=> b.i_;
        }

    private:
        const SharedRows* rows_ = nullptr;
        std::size_t i_ = 0;
    };
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using const_reference = const T&;
    using iterator = const_iterator;

    SharedRows() = default;
    SharedRows(const std::vector<T>& rows) { Append(rows.begin(), rows.end()); } // NOLINT
    SharedRows(std::initializer_list<T> rows) { Append(rows.begin(), rows.end()); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The chunk is i / kChunkRows and the row within it is i % kChunkRows. With 4096 rows a chunk,
    // i = 5000 reads chunk 1, row 904. Nothing is checked here; at() checks.
    const T& operator[](std::size_t i) const { return (*chunks_[i / kChunkRows])[i % kChunkRows]; }
    const T& at(std::size_t i) const {
        if (i >= size_)
            throw std::out_of_range("SharedRows::at");
        return (*this)[i];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    // The row to change; its chunk is copied first when another copy shares it.
    T& Edit(std::size_t i) {
        // This is a reference to the pointer held in chunks_, so the replacement below lands in
        // this table and not in a temporary.
        std::shared_ptr<std::vector<T>>& chunk = chunks_[i / kChunkRows];
        // A count above one means the chunk is shared. Copying it leaves the other holders with
        // the old rows.
        if (chunk.use_count() > 1)
            chunk = std::make_shared<std::vector<T>>(*chunk);
        return (*chunk)[i % kChunkRows];
    }
    void Set(std::size_t i, const T& value) {
        // Comparing first keeps an unchanged value from unsharing the chunk, so T needs ==.
        if (!((*this)[i] == value))
            Edit(i) = value;
    }

    void push_back(T row) {
        // When size_ is a multiple of kChunkRows, the last chunk is full or there is none, so a
        // new chunk starts.
        if (size_ % kChunkRows == 0) {
            chunks_.push_back(std::make_shared<std::vector<T>>());
        } else if (chunks_.back().use_count() > 1) {
            chunks_.back() = std::make_shared<std::vector<T>>(*chunks_.back());
        }
        std::vector<T>& chunk = *chunks_.back();
        // Grown by doubling up to the chunk's size, never past it.
        if (chunk.size() == chunk.capacity())
            chunk.reserve(std::min(kChunkRows, std::max<std::size_t>(16, 2 * chunk.capacity())));
        chunk.push_back(std::move(row));
        ++size_;
    }
    void clear() {
        // Only this table's pointers go; other copies keep their chunks.
        chunks_.clear();
        size_ = 0;
    }
    void assign(std::size_t n, const T& value) {
        clear();
        for (std::size_t i = 0; i < n; ++i)
            push_back(value);
    }
    // Inserting or erasing moves every later row: the chunks from there on are new.
    void insert(std::size_t at, T row) {
        // The rows from the insertion point on are copied out, cut off, and appended again after
        // the new row. Chunks wholly before that point stay shared, and the cost grows with the
        // rows that follow.
        std::vector<T> tail(begin() + static_cast<difference_type>(at), end());
        Truncate(at);
        push_back(std::move(row));
        Append(tail.begin(), tail.end());
    }
    void erase(std::size_t at) {
        // The row at the erase position is left out of the tail, so appending the tail closes the
        // gap.
        std::vector<T> tail(begin() + static_cast<difference_type>(at) + 1, end());
        Truncate(at);
        Append(tail.begin(), tail.end());
    }
    std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }

    // True when both hold the same chunks (a copy that nothing has written to since).
    bool SharesWith(const SharedRows& other) const { return chunks_ == other.chunks_; }

    friend bool operator==(const SharedRows& a, const SharedRows& b) {
        return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    template <class It> void Append(It first, It last) {
        for (; first != last; ++first)
            push_back(*first);
    }
    void Truncate(std::size_t n) {
        // keep is n / kChunkRows rounded up. With n = 5000 and 4096 rows a chunk, two chunks stay
        // and the second is cut to 904 rows; with n = 4096, one full chunk stays untouched.
        const std::size_t keep = (n + kChunkRows - 1) / kChunkRows;
        chunks_.resize(keep);
        if (n % kChunkRows != 0) {
            std::shared_ptr<std::vector<T>>& last = chunks_.back();
            // A shared last chunk is copied before shrinking, so its other holders keep all their
            // rows.
            if (last.use_count() > 1)
                last = std::make_shared<std::vector<T>>(*last);
            last->resize(n % kChunkRows);
        }
        size_ = n;
    }

    // Every chunk but the last holds exactly kChunkRows rows, and the last holds the rest.
    // push_back and Truncate rely on this to find a row by division.
    std::vector<std::shared_ptr<std::vector<T>>> chunks_;
    std::size_t size_ = 0;
};

} // namespace kestrane
