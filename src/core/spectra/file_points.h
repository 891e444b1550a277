// A spectrum whose samples stay in a container's bytes: the wavelengths and the intensity
// column as the file holds them (little-endian floats), decoded only where they are read.
#pragma once

#include "spectra/byte_cursor.h"
#include "spectra/file_bytes.h"
#include "spectra/spectrum.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace kestrane {

class FileColumnPoints final : public PointSource<SpectrumPoint> {
public:
    // `xs` and `ys` point at `count` floats each inside `bytes`, which this keeps alive; the
    // wavelengths must be in reading order already (see LittleFloatsInReadingOrder).
    FileColumnPoints(std::shared_ptr<const spectra::FileBytes> bytes, const char* xs,
                     const char* ys, std::size_t count)
        : bytes_(std::move(bytes)), xs_(xs), ys_(ys), count_(count) {}

    std::size_t Size() const override { return count_; }
    SpectrumPoint At(std::size_t i) const override { return {X(i), Y(i)}; }
    void DecodeInto(std::vector<SpectrumPoint>& out) const override;

    double X(std::size_t i) const {
        return static_cast<double>(spectra::LittleFloatAt(xs_ + 4 * i));
    }
    double Y(std::size_t i) const {
        return static_cast<double>(spectra::LittleFloatAt(ys_ + 4 * i));
    }
    const char* XBytes() const { return xs_; }
    const char* YBytes() const { return ys_; }

private:
    std::shared_ptr<const spectra::FileBytes> bytes_;
    const char* xs_;
    const char* ys_;
    std::size_t count_;
};

// A frame of a spectrometer file left in its bytes: the wavelengths are the file's axis (made
// once for every frame), the intensities the frame's values as the file stores them.
class FrameRowPoints final : public PointSource<SpectrumPoint> {
public:
    enum class Value { Float32, Float64, Int16, UInt16, Int32, UInt32, UInt8 };
    static std::size_t ValueBytes(Value type);

    // `row` points at axis->size() values of `type` inside `bytes`, which this keeps alive;
    // the axis must be in reading order.
    FrameRowPoints(std::shared_ptr<const spectra::FileBytes> bytes,
                   std::shared_ptr<const std::vector<double>> axis, const char* row, Value type)
        : bytes_(std::move(bytes)), axis_(std::move(axis)), row_(row), type_(type) {}

    std::size_t Size() const override { return axis_->size(); }
    SpectrumPoint At(std::size_t i) const override { return {(*axis_)[i], Y(i)}; }
    void DecodeInto(std::vector<SpectrumPoint>& out) const override;
    double Y(std::size_t i) const;
    const std::vector<double>& Axis() const { return *axis_; }
    const char* Row() const { return row_; }
    Value Type() const { return type_; }

private:
    std::shared_ptr<const spectra::FileBytes> bytes_;
    std::shared_ptr<const std::vector<double>> axis_;
    const char* row_;
    Value type_;
};

// Every frame row of one read in one allocation; each spectrum's points share the whole set.
struct FrameRows {
    explicit FrameRows(std::size_t capacity)
        : Rows(std::make_unique<std::optional<FrameRowPoints>[]>(capacity)), Capacity(capacity) {}
    std::unique_ptr<std::optional<FrameRowPoints>[]> Rows; // a point source never moves
    std::size_t Capacity;
    std::size_t Count = 0;
};
// Makes the next row of `set` (at most its capacity) and returns its points.
SharedPoints<SpectrumPoint> AddFrameRow(const std::shared_ptr<FrameRows>& set,
                                        std::shared_ptr<const spectra::FileBytes> bytes,
                                        std::shared_ptr<const std::vector<double>> axis,
                                        const char* row, FrameRowPoints::Value type);

// Whether wavelengths are in the order a spectrum keeps its points.
bool InReadingOrder(const std::vector<double>& axis);

// The in-file source of a spectrum's points, or null when its points are a plain buffer.
inline const FileColumnPoints* FilePoints(const Spectrum& s) {
    return dynamic_cast<const FileColumnPoints*>(s.Points.Source());
}
inline const FrameRowPoints* FramePoints(const Spectrum& s) {
    return dynamic_cast<const FrameRowPoints*>(s.Points.Source());
}

// Whether the `count` wavelengths at(i) are in the order a spectrum keeps its points
// (Spectrum::SetPointsInReadingOrder would leave them as they are): rising, or one NaN.
template <class At> bool InReadingOrderBy(std::size_t count, At at) {
    if (count > 0 && std::isnan(at(0))) {
        return count == 1;
    }
    bool ascending = true;
    for (std::size_t i = 1; i < count; ++i) {
        ascending &= at(i - 1) <= at(i);
    }
    return ascending;
}

// The same for `count` little-endian float wavelengths.
bool LittleFloatsInReadingOrder(const char* xs, std::size_t count);

} // namespace kestrane
