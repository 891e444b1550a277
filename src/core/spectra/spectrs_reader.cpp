// The container reader: the whole file in memory, parsed with a bounds-checked cursor.
#include "spectra/spectrs_reader.h"

#include "spectra/file_bytes.h"
#include "spectra/file_points.h"

#include <algorithm>
#include <memory>

namespace kestrane {

using spectra::ByteCursor;
using spectra::FormatError;

namespace {

// Intensity columns of one file, summed over its curves: each becomes a spectrum.
constexpr std::size_t kMaxColumnsPerFile = 10000;

// Turns the 0-based index into the 1-based number used in messages, so index 0 of "a.spectrs"
// gives "a.spectrs: curve 1: ".
std::string CurvePrefix(const std::string& fileName, int index) {
    return fileName + ": curve " + std::to_string(index + 1) + ": ";
}

} // namespace

// Clears first, so a failed load leaves no curves. The file's bytes are kept only with KeptInFile,
// where the curves' XBytes and ColumnBytes point into them. With Decoded, the buffer is released
// when this returns.
void TSpectrsReader::LoadFromFile(const std::filesystem::path& fileName) {
    Clear();
    auto bytes = std::make_shared<spectra::FileBytes>();
    std::string reason;
    if (!spectra::ReadFileBytes(fileName, *bytes, reason)) {
        throw Error("File not found or not opened, sorry:((");
    }
    // Parsing happens before bytes_ is set, so when Parse throws (it clears on any error), no
    // stale buffer stays attached.
    Parse(bytes->View(), fileName.string());
    if (SamplesKeptInFile()) {
        bytes_ = std::move(bytes);
    }
}

// With Decoded nothing refers to the caller's bytes after parsing, so they are parsed in place.
// With KeptInFile they are first copied into an owned buffer, because the curves' byte views must
// outlive the caller's string.
void TSpectrsReader::LoadFromBytes(std::string_view bytes, const std::string& fileName) {
    Clear();
    if (!SamplesKeptInFile()) {
        Parse(bytes, fileName);
        return;
    }
    auto copy = std::make_unique<char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    auto kept = std::make_shared<spectra::FileBytes>(std::move(copy), bytes.size());
    Parse(kept->View(), fileName);
    bytes_ = std::move(kept);
}

// The cursor starts after the 4-byte magic, so its positions are 4 less than file offsets. Input
// shorter than 4 bytes fails the magic check.
void TSpectrsReader::Parse(std::string_view bytes, const std::string& fileName) {
    fileName_ = fileName;
    if (bytes.substr(0, 4) != "SPCS") {
        throw Error("Wrong file format");
    }
    ByteCursor cursor(bytes.substr(4));
    try {
        const std::int32_t count = cursor.ReadInt32("the curve count");
        // A negative count passes this check but runs the loop zero times, leaving no curves.
        if (count > kMaxContainerCurves) {
            throw Error(fileName + ": the curve count " + std::to_string(count) + " is above " +
                        std::to_string(kMaxContainerCurves));
        }
        // A running total over all curves, checked after each one. For example, two curves of 6000
        // columns each fail on the second (12000 > 10000), and the message names curve 2.
        std::size_t columns = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            TCurve curve;
            try {
                if (SamplesKeptInFile()) {
                    curve.TakeFrom(cursor);
                } else {
                    curve.ReadFrom(cursor);
                }
            } catch (const FormatError& e) {
                // The curve's format error gets the curve's prefix. The outer handlers then clear
                // the curves already read before it leaves.
                throw Error(CurvePrefix(fileName, i) + e.what());
            }
            columns += static_cast<std::size_t>(curve.Data.ColumnCount);
            if (columns > kMaxColumnsPerFile) {
                throw Error(CurvePrefix(fileName, i) + "the file holds more than " +
                            std::to_string(kMaxColumnsPerFile) + " intensity columns");
            }
            curves_.push_back(std::move(curve));
        }
        // Stray bytes after the last curve are reported, not refused. If the last curve ends at
        // cursor position 96 and 10 bytes follow, the warning gives offset 100 and 10 bytes.
        if (!cursor.AtEnd()) {
            warnings_.push_back(fileName +
                                ": после последней кривой остались непрочитанные "
                                "байты: смещение " +
                                std::to_string(4 + cursor.Position()) +
                                ", байт: " + std::to_string(cursor.Left()));
        }
    } catch (const FormatError& e) {
        Clear();
        throw Error(fileName + ": " + e.what());
    } catch (...) {
        Clear();
        throw;
    }
}

// Curve uses at(), so a bad index throws before any title is built. Title formatting errors get
// the file and curve prefix.
std::string TSpectrsReader::CurveTitle(int index) const {
    const TCurve& curve = Curve(index);
    try {
        return curve.Attribs.TitleText(forms_);
    } catch (const FormatError& e) {
        throw Error(CurvePrefix(fileName_, index) + e.what());
    }
}

void TSpectrsReader::GetCurveInfo(int index, TCurveInfo& info) const {
    const TCurve& curve = Curve(index);
    info.Title = CurveTitle(index);
    // With Decoded, the curve's own arrays are shared, not copied.
    if (!SamplesKeptInFile()) {
        info.Samples.X = curve.Data.XValues;
        info.Samples.Y = curve.Data.Columns;
        return;
    }
    // Taken and checked when the file was read; decoded now.
    const std::string_view xBytes = curve.Data.XBytes;
    // Columns lie one after another, each with as many floats as X. For example, 3 points and 2
    // columns give 24 column bytes: column 0 at bytes 0–11 and column 1 at bytes 12–23.
    const std::size_t points = xBytes.size() / 4;
    auto x = std::make_shared<TSingleArray>(points);
    for (std::size_t i = 0; i < points; ++i) {
        (*x)[i] = spectra::LittleFloatAt(xBytes.data() + 4 * i);
    }
    auto columns =
        std::make_shared<TNx2SingleArray>(static_cast<std::size_t>(curve.Data.ColumnCount));
    const char* at = curve.Data.ColumnBytes.data();
    for (TSingleArray& column : *columns) {
        column.resize(points);
        for (float& v : column) {
            v = spectra::LittleFloatAt(at);
            at += 4;
        }
    }
    info.Samples.X = std::move(x);
    info.Samples.Y = std::move(columns);
}

std::vector<Spectrum> CurveSpectra(const TSpectrsReader& reader, int curve) {
    const TCurveData& data = reader.Curve(curve).Data;
    const std::size_t n = data.XBytes.size() / 4;
    // The points can stay in the reader's bytes only when the reader kept them and the wavelengths
    // pass the order check. Otherwise the curve is decoded and sorted by SetPointsInReadingOrder.
    if (reader.KeptBytes() && LittleFloatsInReadingOrder(data.XBytes.data(), n)) {
        const std::string title = reader.CurveTitle(curve);
        std::vector<Spectrum> spectra(static_cast<std::size_t>(data.ColumnCount));
        const char* ys = data.ColumnBytes.data();
        for (Spectrum& spectrum : spectra) {
            spectrum.Title = title;
            if (n > 0) {
                spectrum.Points = SharedPoints<SpectrumPoint>(std::make_shared<FileColumnPoints>(
                    reader.KeptBytes(), data.XBytes.data(), ys, n));
            }
            // Moves to the next column's slice. It advances even when n is 0, which then moves
            // nothing.
            ys += 4 * n;
        }
        return spectra;
    }
    TCurveInfo info;
    reader.GetCurveInfo(curve, info);
    const TSingleArray& x = *info.Samples.X;
    std::vector<Spectrum> spectra;
    spectra.reserve(info.Samples.Y->size());
    for (const TSingleArray& y : *info.Samples.Y) {
        // Written once, without a zero fill first.
        std::vector<SpectrumPoint> points;
        points.reserve(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            // y[i] is read for every i of X, which relies on each column being as long as X.
            points.push_back({static_cast<double>(x[i]), static_cast<double>(y[i])});
        }
        Spectrum spectrum;
        spectrum.Title = info.Title;
        spectrum.SetPointsInReadingOrder(std::move(points));
        spectra.push_back(std::move(spectrum));
    }
    return spectra;
}

} // namespace kestrane
