// Decoding a spectrum left in a container's bytes.
#include "spectra/file_points.h"

#include "spectra/large_buffer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace kestrane {

// Reserves room for every point before advising huge pages over that storage, so the push_back
// loop never reallocates. Each point is decoded straight from the file's floats through X and Y.
void FileColumnPoints::DecodeInto(std::vector<SpectrumPoint>& out) const {
    out.clear();
    out.reserve(count_);
    AdviseHugePages(out.data(), count_ * sizeof(SpectrumPoint));
    for (std::size_t i = 0; i < count_; ++i) {
        out.push_back({X(i), Y(i)});
    }
}

namespace {

// Copies the bytes with memcpy because a value inside the file may sit at any alignment. The
// static_assert limits this to little-endian hosts, where the copy needs no byte swap.
template <class T> double LittleValueAt(const char* at) {
    static_assert(std::endian::native == std::endian::little, "frames are little-endian");
    T v;
    std::memcpy(&v, at, sizeof v);
    return static_cast<double>(v);
}

// Point i pairs axis value i with the T value at byte i * sizeof(T), e.g. the third uint16
// intensity starts at row + 4.
template <class T>
void DecodeRow(const std::vector<double>& axis, const char* row, std::vector<SpectrumPoint>& out) {
    for (std::size_t i = 0; i < axis.size(); ++i) {
        out.push_back({axis[i], LittleValueAt<T>(row + i * sizeof(T))});
    }
}

} // namespace

// Float32, Int32 and UInt32 fall to the default of 4 bytes.
std::size_t FrameRowPoints::ValueBytes(Value type) {
    switch (type) {
    case Value::Float64:
        return 8;
    case Value::Int16:
    case Value::UInt16:
        return 2;
    case Value::UInt8:
        return 1;
    default:
        return 4;
    }
}

// The offset is the index times the width from ValueBytes, e.g. index 5 of a Float64 row starts 40
// bytes in. The return after the switch is reached only for a value outside the enumerators.
double FrameRowPoints::Y(std::size_t i) const {
    const char* at = row_ + i * ValueBytes(type_);
    switch (type_) {
    case Value::Float32:
        return LittleValueAt<float>(at);
    case Value::Float64:
        return LittleValueAt<double>(at);
    case Value::Int16:
        return LittleValueAt<std::int16_t>(at);
    case Value::UInt16:
        return LittleValueAt<std::uint16_t>(at);
    case Value::Int32:
        return LittleValueAt<std::int32_t>(at);
    case Value::UInt32:
        return LittleValueAt<std::uint32_t>(at);
    case Value::UInt8:
        return LittleValueAt<std::uint8_t>(at);
    }
    return 0;
}

// Chooses the element type once outside the loop, so DecodeRow runs without a per-value switch,
// unlike repeated calls to Y.
void FrameRowPoints::DecodeInto(std::vector<SpectrumPoint>& out) const {
    out.clear();
    out.reserve(axis_->size());
    AdviseHugePages(out.data(), axis_->size() * sizeof(SpectrumPoint));
    switch (type_) {
    case Value::Float32:
        return DecodeRow<float>(*axis_, row_, out);
    case Value::Float64:
        return DecodeRow<double>(*axis_, row_, out);
    case Value::Int16:
        return DecodeRow<std::int16_t>(*axis_, row_, out);
    case Value::UInt16:
        return DecodeRow<std::uint16_t>(*axis_, row_, out);
    case Value::Int32:
        return DecodeRow<std::int32_t>(*axis_, row_, out);
    case Value::UInt32:
        return DecodeRow<std::uint32_t>(*axis_, row_, out);
    case Value::UInt8:
        return DecodeRow<std::uint8_t>(*axis_, row_, out);
    }
}

bool InReadingOrder(const std::vector<double>& axis) {
    return InReadingOrderBy(axis.size(), [&axis](std::size_t i) { return axis[i]; });
}

bool LittleFloatsInReadingOrder(const char* xs, std::size_t count) {
    return InReadingOrderBy(count,
                            [xs](std::size_t i) { return spectra::LittleFloatAt(xs + 4 * i); });
}

// Fills the next free slot of the fixed array. The slot count is set when the set is made, so
// adding more rows than were counted throws a logic_error instead of writing past the end.
SharedPoints<SpectrumPoint> AddFrameRow(const std::shared_ptr<FrameRows>& set,
                                        std::shared_ptr<const spectra::FileBytes> bytes,
                                        std::shared_ptr<const std::vector<double>> axis,
                                        const char* row, FrameRowPoints::Value type) {
    if (set->Count == set->Capacity) {
        throw std::logic_error("more frame rows than were counted");
    }
    std::optional<FrameRowPoints>& made = set->Rows[set->Count++];
    // The optional is built in place inside an array that never reallocates, so its address stays
    // valid for the aliasing pointer returned below.
    made.emplace(std::move(bytes), std::move(axis), row, type);
    // Shares the set's ownership and points at this row.
    return SharedPoints<SpectrumPoint>(
        std::shared_ptr<const PointSource<SpectrumPoint>>(set, &*made));
}

} // namespace kestrane
