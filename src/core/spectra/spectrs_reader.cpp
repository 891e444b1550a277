// The container reader: the whole file in memory, parsed with a bounds-checked cursor.
#include "spectra/spectrs_reader.h"

#include "spectra/file_bytes.h"

namespace kestrane {

using spectra::ByteCursor;
using spectra::FormatError;

namespace {

// Intensity columns of one file, summed over its curves: each becomes a spectrum.
constexpr std::size_t kMaxColumnsPerFile = 10000;

std::string CurvePrefix(const std::string& fileName, int index) {
    return fileName + ": curve " + std::to_string(index + 1) + ": ";
}

} // namespace

void TSpectrsReader::LoadFromFile(const std::filesystem::path& fileName) {
    Clear();
    spectra::FileBytes bytes;
    std::string reason;
    if (!spectra::ReadFileBytes(fileName, bytes, reason)) {
        throw Error("File not found or not opened, sorry:((");
    }
    LoadFromBytes(bytes.View(), fileName.string());
}

void TSpectrsReader::LoadFromBytes(std::string_view bytes, const std::string& fileName) {
    Clear();
    fileName_ = fileName;
    if (bytes.substr(0, 4) != "SPCS") {
        throw Error("Wrong file format");
    }
    ByteCursor cursor(bytes.substr(4));
    try {
        const std::int32_t count = cursor.ReadInt32("the curve count");
        if (count > kMaxContainerCurves) {
            throw Error(fileName + ": the curve count " + std::to_string(count) + " is above " +
                        std::to_string(kMaxContainerCurves));
        }
        std::size_t columns = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            TCurve curve;
            try {
                curve.ReadFrom(cursor);
            } catch (const FormatError& e) {
                throw Error(CurvePrefix(fileName, i) + e.what());
            }
            columns += curve.Data.Columns->size();
            if (columns > kMaxColumnsPerFile) {
                throw Error(CurvePrefix(fileName, i) + "the file holds more than " +
                            std::to_string(kMaxColumnsPerFile) + " intensity columns");
            }
            curves_.push_back(std::move(curve));
        }
    } catch (const FormatError& e) {
        Clear();
        throw Error(fileName + ": " + e.what());
    } catch (...) {
        Clear();
        throw;
    }
}

void TSpectrsReader::GetCurveInfo(int index, TCurveInfo& info) const {
    const TCurve& curve = Curve(index);
    try {
        info.Title = curve.Attribs.TitleText(forms_);
    } catch (const FormatError& e) {
        throw Error(CurvePrefix(fileName_, index) + e.what());
    }
    info.Samples.X = curve.Data.XValues;
    info.Samples.Y = curve.Data.Columns;
}

std::vector<Spectrum> CurveSpectra(const TSpectrsReader& reader, int curve) {
    TCurveInfo info;
    reader.GetCurveInfo(curve, info);
    const TSingleArray& x = *info.Samples.X;
    std::vector<Spectrum> spectra;
    spectra.reserve(info.Samples.Y->size());
    for (const TSingleArray& y : *info.Samples.Y) {
        std::vector<SpectrumPoint> points(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            points[i] = {static_cast<double>(x[i]), static_cast<double>(y[i])};
        }
        Spectrum spectrum;
        spectrum.Title = info.Title;
        spectrum.SetPointsInReadingOrder(std::move(points));
        spectra.push_back(std::move(spectrum));
    }
    return spectra;
}

} // namespace kestrane
