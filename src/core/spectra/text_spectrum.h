// Text spectrum files: pairs of numbers (wavelength, intensity) separated by blanks, tabs or
// line breaks, "." as decimal point.
#pragma once

#include "spectra/spectrum.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace kestrane {

// The points of a text spectrum in reading order. Every complete pair is kept; separators
// after the last number add nothing; a last number without its partner is ignored; a Ctrl+Z
// where a number would begin ends the text. Any run that is not a number throws
// text::NumberInputError "Invalid numeric input" with its offset. Texts of `parallelMinBytes` or
// more are parsed by two threads (the result is the same). Below this a second thread costs more
// than it saves.
inline constexpr std::size_t kParallelParseMinBytes = std::size_t{1} << 20;
// `onControlBytes`, when given, is called before any number is read if the text holds a NUL or
// a Ctrl+Z byte anywhere (also after the Ctrl+Z that ends it); it may throw to refuse the text.
std::vector<SpectrumPoint> ParseTextSpectrum(std::string_view bytes,
                                             std::size_t parallelMinBytes = kParallelParseMinBytes,
                                             const std::function<void()>& onControlBytes = {});

// Reads the file into a new spectrum titled with the file name. Throws kestrane::Error when it
// cannot be read, holds a run that is not a number ("Invalid numeric input" naming the file,
// the line and the run) or holds a NUL byte (UTF-16 or binary, no text spectrum).
Spectrum ReadTextSpectrumFile(const std::filesystem::path& file);

} // namespace kestrane
