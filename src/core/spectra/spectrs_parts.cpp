// Reading the parts of a container curve, and the text of an attribute by its kind.
#include "spectra/spectrs_parts.h"

#include "text/cp1251.h"
#include "text/number_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <ctime>
#include <iterator>
#include <sys/mman.h>
#include <unistd.h>

namespace kestrane {

using spectra::ByteCursor;
using spectra::FormatError;

namespace {

// "Комментарий" in Windows-1251: the name is compared before conversion.
constexpr std::string_view kCommentName = "\xCA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9";
// A column without samples costs no file bytes, so the count itself needs a bound; no chart
// is usable with more spectra than this from one curve.
constexpr std::int32_t kMaxColumns = 10000;

enum Kind : std::uint8_t { kByte = 0, kNumber = 1, kText = 2, kDate = 3, kTime = 4 };

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// Days since 1970-01-01 of a proleptic Gregorian date (y >= 1).
long DaysFromCivil(int y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const long era = y / 400;
    const long yoe = y - era * 400;
    const long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string Strftime(const std::string& pattern, const std::tm& tm) {
    std::array<char, 256> buffer{};
    const std::size_t n = std::strftime(buffer.data(), buffer.size(), pattern.c_str(), &tm);
    return {buffer.data(), n};
}

std::string DateText(std::uint32_t v, const std::string& pattern) {
    const int year = static_cast<int>(v >> 16);
    const int month = static_cast<int>((v >> 8) & 0xFFU);
    const int day = static_cast<int>(v & 0xFFU);
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month)) {
        throw Error("Invalid argument to date encode");
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    const long days = DaysFromCivil(year, month, day);
    tm.tm_wday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    tm.tm_yday = static_cast<int>(days - DaysFromCivil(year, 1, 1));
    return Strftime(pattern, tm);
}

std::string TimeText(std::uint32_t v, const std::string& pattern) {
    const int hours = static_cast<int>(v >> 16);
    const int minutes = static_cast<int>((v >> 8) & 0xFFU);
    const int seconds = static_cast<int>(v & 0xFFU);
    if (hours > 23 || minutes > 59 || seconds > 59) {
        throw Error("Invalid argument to time encode");
    }
    std::tm tm{};
    tm.tm_year = 100;
    tm.tm_mday = 1;
    tm.tm_hour = hours;
    tm.tm_min = minutes;
    tm.tm_sec = seconds;
    return Strftime(pattern, tm);
}

// The platform's text for a negative count, with the field that holds it.
std::string RangeCheckText(std::int32_t points, std::int32_t columns) {
    return points < 0 ? "Range check error: point count " + std::to_string(points)
                      : "Range check error: column count " + std::to_string(columns);
}

std::uint32_t ReadUint32(std::string_view data) {
    const auto b = [&](std::size_t i) {
        return std::uint32_t{static_cast<unsigned char>(data[i])};
    };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

// Little-endian float32 samples in place, read one by one without alignment or aliasing
// assumptions; random access so that a vector built from them allocates once.
struct LittleFloats {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = float;
    using difference_type = std::ptrdiff_t;
    using pointer = const float*;
    using reference = float;

    const char* At = nullptr;

    float operator*() const { return spectra::LittleFloatAt(At); }
    float operator[](difference_type n) const { return *(*this + n); }
    LittleFloats& operator++() {
        At += 4;
        return *this;
    }
    LittleFloats operator++(int) {
        LittleFloats old = *this;
        At += 4;
        return old;
    }
    LittleFloats& operator--() {
        At -= 4;
        return *this;
    }
    LittleFloats operator--(int) {
        LittleFloats old = *this;
        At -= 4;
        return old;
    }
    LittleFloats& operator+=(difference_type n) {
        At += 4 * n;
        return *this;
    }
    LittleFloats& operator-=(difference_type n) {
        At -= 4 * n;
        return *this;
    }
    // The iterator concepts ask for the whole set; not every operator is called.
    [[maybe_unused]] friend LittleFloats operator+(LittleFloats a, difference_type n) {
        return a += n;
    }
    [[maybe_unused]] friend LittleFloats operator+(difference_type n, LittleFloats a) {
        return a += n;
    }
    [[maybe_unused]] friend LittleFloats operator-(LittleFloats a, difference_type n) {
        return a -= n;
    }
    [[maybe_unused]] friend difference_type operator-(LittleFloats a, LittleFloats b) {
        return (a.At - b.At) / 4;
    }
    [[maybe_unused]] friend auto operator<=>(LittleFloats a, LittleFloats b) = default;
};

// Fresh heap pages arrive one fault per 4 KiB as they are first written, and a fault costs
// more than filling the page. The columns' storage, reserved but not yet written, is made
// present in one call instead; best effort (a gap in the span just stops it early).
void PopulateStorage(const TNx2SingleArray& columns) {
#ifdef MADV_POPULATE_WRITE
    std::uintptr_t low = UINTPTR_MAX, high = 0, total = 0;
    for (const TSingleArray& column : columns) {
        if (column.capacity() == 0) {
            continue;
        }
        total += column.capacity() * sizeof(float);
        const auto begin = reinterpret_cast<std::uintptr_t>(column.data());
        low = std::min(low, begin);
        high = std::max(high, begin + column.capacity() * sizeof(float));
    }
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    low = low / page * page;
    // Only a span the columns nearly fill: scattered storage would take in other mappings.
    if (high <= low || high - low < (std::uintptr_t{1} << 20) || high - low > 2 * total) {
        return;
    }
    ::madvise(reinterpret_cast<void*>(low), high - low, MADV_POPULATE_WRITE);
#else
    (void)columns;
#endif
}

} // namespace

void TStringAttribute::ReadFrom(ByteCursor& cursor) {
    Clear();
    Kind = static_cast<std::uint8_t>(cursor.ReadInt32("a record's kind") & 0xFF);
    const std::int32_t nameLength = cursor.ReadInt32("a record's name length");
    if (nameLength < 0 || nameLength > kMaxNameLength) {
        throw FormatError("name length " + std::to_string(nameLength) + " is outside 0 to " +
                          std::to_string(kMaxNameLength));
    }
    const std::string_view name =
        cursor.Take(static_cast<std::size_t>(nameLength), "a record's name");
    IsComment = name.find(kCommentName) != std::string_view::npos;
    Name = text::Cp1251ToUtf8(name);
    Reserved = cursor.ReadInt32("a record's reserved field");
    DataSize = cursor.ReadInt32("a record's data size");
    if (DataSize < 0) {
        throw FormatError("negative data size " + std::to_string(DataSize));
    }
    if (DataSize == 0) {
        return;
    }
    Data = cursor.Take(static_cast<std::size_t>(DataSize), "a record's data");
    if (IsComment) {
        Data.push_back('\0');
    }
}

void TStringAttribute::Clear() {
    Name.clear();
    Kind = 255;
    Reserved = -1;
    DataSize = 0;
    Data.clear();
    IsComment = false;
}

std::string TStringAttribute::Text(const ContainerTextForms& forms) const {
    const std::size_t needed = Kind == kByte ? 1 : (Kind == kText || Kind > kTime ? 0 : 4);
    if (Data.size() < needed) {
        throw FormatError("attribute \"" + Name + "\" holds " + std::to_string(Data.size()) +
                          " data bytes, too few for its kind");
    }
    switch (Kind) {
    case kByte:
        return std::to_string(static_cast<unsigned char>(Data[0]));
    case kNumber: {
        const std::uint32_t bits = ReadUint32(Data);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return text::FormatShortest(static_cast<double>(value), forms.DecimalSeparator);
    }
    case kText:
        // Without a zero byte the text ends with the data.
        return text::Cp1251ToUtf8(std::string_view(Data).substr(0, Data.find('\0')));
    case kDate:
        return DateText(ReadUint32(Data), forms.DateTime.ShortDate);
    case kTime:
        return TimeText(ReadUint32(Data), forms.DateTime.LongTime);
    default:
        return {};
    }
}

void TAttributeList::ReadFrom(ByteCursor& cursor) {
    Clear();
    const std::string countField = std::string(what_) + " count";
    const std::int32_t count = cursor.ReadInt32(countField.c_str());
    if (count > limit_) {
        throw FormatError(countField + " " + std::to_string(count) + " is above " +
                          std::to_string(limit_));
    }
    // A negative count reads as no record.
    for (std::int32_t i = 0; i < count; ++i) {
        TStringAttribute item;
        try {
            item.ReadFrom(cursor);
        } catch (const FormatError& e) {
            throw FormatError(std::string(what_) + " " + std::to_string(i + 1) + ": " + e.what());
        }
        Items.push_back(std::move(item));
    }
}

std::string TAttribs::TitleText(const ContainerTextForms& forms) const {
    // A value that does not convert is named by its record: the reader adds file and curve.
    const auto text = [&](int index) {
        const TStringAttribute& item = Items[static_cast<std::size_t>(index)];
        try {
            return item.Text(forms);
        } catch (const FormatError&) {
            throw; // names the record itself
        } catch (const Error& e) {
            throw FormatError("attribute " + std::to_string(index + 1) + " \"" + item.Name +
                              "\": " + e.what());
        }
    };
    std::string title;
    if (Count() >= 10) {
        title += text(9) + "  Дата:";
    }
    if (Count() >= 11) {
        title += text(10) + "  Время:";
    }
    if (Count() >= 12) {
        title += text(11);
    }
    return title;
}

void TCurveData::TakeFrom(ByteCursor& cursor) {
    Clear();
    PointCount = cursor.ReadInt32("the sample block");
    Reserved = cursor.ReadInt32("the sample block");
    ColumnCount = cursor.ReadInt32("the sample block");
    if (PointCount < 0 || ColumnCount < 0) {
        throw FormatError(RangeCheckText(PointCount, ColumnCount));
    }
    if (ColumnCount > kMaxColumns) {
        throw FormatError("column count " + std::to_string(ColumnCount) + " is above " +
                          std::to_string(kMaxColumns));
    }
    // Check against the bytes left before allocating anything.
    const auto points = static_cast<std::size_t>(PointCount);
    const std::size_t arrays = static_cast<std::size_t>(ColumnCount) + 1;
    if (points > 0 && arrays > cursor.Left() / 4 / points) {
        throw FormatError("file ends inside the sample block");
    }
    XBytes = cursor.Take(points * 4, "the sample block");
    ColumnBytes =
        cursor.Take(points * 4 * static_cast<std::size_t>(ColumnCount), "the sample block");
}

void TCurveData::ReadFrom(ByteCursor& cursor) {
    TakeFrom(cursor);
    const auto points = static_cast<std::size_t>(PointCount);
    auto decode = [](std::string_view bytes, TSingleArray& out) {
        // Decoded straight into the array: no zero fill first, no second copy.
        out.assign(LittleFloats{bytes.data()}, LittleFloats{bytes.data() + bytes.size()});
    };
    auto x = std::make_shared<TSingleArray>();
    decode(XBytes, *x);
    auto columns = std::make_shared<TNx2SingleArray>(static_cast<std::size_t>(ColumnCount));
    for (TSingleArray& column : *columns) {
        column.reserve(points);
    }
    PopulateStorage(*columns);
    for (std::size_t c = 0; c < columns->size(); ++c) {
        decode(ColumnBytes.substr(c * points * 4, points * 4), (*columns)[c]);
    }
    XValues = std::move(x);
    Columns = std::move(columns);
    // The bytes are the caller's and may go once read.
    XBytes = {};
    ColumnBytes = {};
}

void TCurveData::Clear() {
    PointCount = 0;
    Reserved = 0;
    ColumnCount = 0;
    XValues = std::make_shared<TSingleArray>();
    Columns = std::make_shared<TNx2SingleArray>();
    XBytes = {};
    ColumnBytes = {};
}

void TCurve::ReadFrom(ByteCursor& cursor) {
    Clear();
    Attribs.ReadFrom(cursor);
    Plugins.ReadFrom(cursor);
    Data.ReadFrom(cursor);
}

void TCurve::TakeFrom(ByteCursor& cursor) {
    Clear();
    Attribs.ReadFrom(cursor);
    Plugins.ReadFrom(cursor);
    Data.TakeFrom(cursor);
}

void TCurve::Clear() {
    Attribs.Clear();
    Plugins.Clear();
    Data.Clear();
}

} // namespace kestrane
