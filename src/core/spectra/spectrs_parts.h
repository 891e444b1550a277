// The parts of a spectra container curve: attribute and plug-in records, their lists, the
// sample block and the curve that holds them. Each part reads itself from a cursor.
#pragma once

#include "spectra/byte_cursor.h"
#include "text/locale_forms.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

using TSingleArray = std::vector<float>;
using TNx2SingleArray = std::vector<TSingleArray>;

// How attribute values become text: the workspace's decimal separator and date/time forms.
struct ContainerTextForms {
    char DecimalSeparator = '.';
    DateTimeForms DateTime;
};

class IContainerPart {
public:
    virtual ~IContainerPart() = default;
    // Replaces what the part held with what the cursor yields next; throws
    // spectra::FormatError when the bytes do not form the part.
    virtual void ReadFrom(spectra::ByteCursor& cursor) = 0;
    virtual void Clear() = 0;
};

// One attribute or plug-in record.
class TStringAttribute : public IContainerPart {
public:
    static constexpr int kMaxNameLength = 70;

    std::string Name;        // UTF-8
    std::uint8_t Kind = 255; // the low byte of the kind field
    std::int32_t Reserved = -1;
    std::int32_t DataSize = 0;
    std::string Data;       // the raw bytes; one zero byte more for a comment
    bool IsComment = false; // the name contains "Комментарий"

    void ReadFrom(spectra::ByteCursor& cursor) override;
    void Clear() override;

    // The value as title text, by kind. Throws kestrane::Error "Invalid argument to date
    // encode" / "... time encode" for an impossible date or time, spectra::FormatError when
    // the data is too short for the kind.
    std::string Text(const ContainerTextForms& forms) const;
};

// A counted list of records, read in file order and numbered from 1.
class TAttributeList : public IContainerPart {
public:
    std::vector<TStringAttribute> Items;

    int Count() const { return static_cast<int>(Items.size()); }
    void ReadFrom(spectra::ByteCursor& cursor) override;
    void Clear() override { Items.clear(); }

protected:
    TAttributeList(int limit, const char* what) : limit_(limit), what_(what) {}

private:
    int limit_;
    const char* what_;
};

class TAttribs : public TAttributeList {
public:
    TAttribs() : TAttributeList(255, "attribute") {}
    // Attribute 10, "  Дата:", attribute 11, "  Время:", attribute 12, as far as they exist.
    virtual std::string TitleText(const ContainerTextForms& forms) const;
};

// Read only to pass over them; nothing uses their content.
class TPlugins : public TAttributeList {
public:
    TPlugins() : TAttributeList(10, "plug-in record") {}
};

// The sample block: one wavelength axis and ColumnCount intensity columns. The arrays are
// shared so that a TCurveInfo keeps them alive after the reader is gone.
class TCurveData : public IContainerPart {
public:
    std::int32_t PointCount = 0;
    std::int32_t Reserved = 0;
    std::int32_t ColumnCount = 0;
    std::shared_ptr<const TSingleArray> XValues = std::make_shared<TSingleArray>();
    std::shared_ptr<const TNx2SingleArray> Columns = std::make_shared<TNx2SingleArray>();
    // The block's little-endian floats where the bytes read hold them: X, then the columns one
    // after another. Set by TakeFrom only (ReadFrom decodes them and leaves these empty);
    // valid as long as those bytes are.
    std::string_view XBytes;
    std::string_view ColumnBytes;

    void ReadFrom(spectra::ByteCursor& cursor) override;
    // Checks and takes the block as ReadFrom does but decodes nothing: XValues and Columns
    // stay empty.
    void TakeFrom(spectra::ByteCursor& cursor);
    void Clear() override;
};

class TCurve : public IContainerPart {
public:
    TAttribs Attribs;
    TPlugins Plugins;
    TCurveData Data;

    void ReadFrom(spectra::ByteCursor& cursor) override;
    // The records, and the sample block taken but not decoded (TCurveData::TakeFrom).
    void TakeFrom(spectra::ByteCursor& cursor);
    void Clear() override;
};

} // namespace kestrane
