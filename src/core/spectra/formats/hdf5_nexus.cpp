// HDF5 through libhdf5's file-image interface, so the reader works on the bytes in memory like
// the others. NeXus conventions after the NXdata base class description (nexusformat.org):
// the group's attribute "signal" names the intensity, "axes" one axis name per dimension
// ("." for none); the older form puts signal=1 and axes="a:b" on the dataset itself.
#include "spectra/formats/hdf5_nexus.h"

#include "spectra/formats/text_fields.h"

#include <hdf5.h>
#include <hdf5_hl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace kestrane::spectra {

namespace {

// The HDF5 format signature. Recognizes looks for it at offset 0 and at 512, 1024, 2048 and 4096,
// the places where a file with a user block puts its superblock.
constexpr std::string_view kSignature = "\x89HDF\r\n\x1a\n";

// An HDF5 identifier closed when it goes out of scope.
class Handle {
public:
    // Owns one libhdf5 identifier together with the function that closes it. Copying is deleted so
    // the close runs exactly once, and a negative id from a failed open is never closed.
    Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (id_ >= 0) {
            close_(id_);
        }
    }
    hid_t Id() const { return id_; }
    bool Valid() const { return id_ >= 0; }

private:
    hid_t id_;
    herr_t (*close_)(hid_t);
};

// Each byte is cast to unsigned char before tolower, so bytes above 127 are passed in range.
// Multi-byte characters such as "µ" are left as they are.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A string attribute (fixed or variable length, scalar or 1-D array) as its strings; empty
// when the object has no such string attribute.
std::vector<std::string> StringAttribute(hid_t object, const char* name) {
    // A result of zero (absent) and a negative result (error) both count as no attribute.
    if (H5Aexists(object, name) <= 0) {
        return {};
    }
    const Handle attr(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    if (!attr.Valid()) {
        return {};
    }
    const Handle type(H5Aget_type(attr.Id()), H5Tclose);
    const Handle space(H5Aget_space(attr.Id()), H5Sclose);
    if (!type.Valid() || !space.Valid() || H5Tget_class(type.Id()) != H5T_STRING) {
        return {};
    }
    const hssize_t count = H5Sget_simple_extent_npoints(space.Id());
    // At most 64 strings are read, and further down at most 4096 bytes each. These caps bound what
    // a damaged attribute can make this code allocate.
    if (count < 1 || count > 64) {
        return {};
    }
    std::vector<std::string> out;
    // Variable-length strings are read as an array of char pointers that libhdf5 allocates.
    // H5Dvlen_reclaim then hands that memory back once the strings have been copied into `out`.
    if (H5Tis_variable_str(type.Id()) > 0) {
        std::vector<char*> texts(static_cast<std::size_t>(count), nullptr);
        const Handle memType(H5Tget_native_type(type.Id(), H5T_DIR_ASCEND), H5Tclose);
        if (H5Aread(attr.Id(), memType.Id(), texts.data()) >= 0) {
            for (char* t : texts) {
                out.emplace_back(t != nullptr ? t : "");
            }
            H5Dvlen_reclaim(memType.Id(), space.Id(), H5P_DEFAULT, texts.data());
        }
        return out;
    }
    const std::size_t size = H5Tget_size(type.Id());
    if (size == 0 || size > 4096) {
        return {};
    }
    // Fixed-length strings lie back to back, `size` bytes each. Each one is cut at its first NUL
    // and stripped of trailing blanks, so "nm" stored in 8 space-padded bytes reads as "nm".
    std::string buffer(size * static_cast<std::size_t>(count), '\0');
    if (H5Aread(attr.Id(), type.Id(), buffer.data()) < 0) {
        return {};
    }
    for (hssize_t i = 0; i < count; ++i) {
        std::string s = buffer.substr(static_cast<std::size_t>(i) * size, size);
        s.resize(std::min(s.find('\0'), s.size()));
        while (!s.empty() && s.back() == ' ') {
            s.pop_back();
        }
        out.push_back(s);
    }
    return out;
}

// Filled in by VisitObject while H5Ovisit walks the file.
struct Search {
    std::string Group;  // path of the first NXdata group with a signal
    std::string Signal; // its signal's name
};

// H5Ovisit calls this once for each object, with `name` relative to the root and no leading slash;
// that is why ReadHere prepends "/". Once a group has been found, later objects are skipped. The
// callback always returns 0, so the walk continues to the end but the first match in the visit
// order wins.
herr_t VisitObject(hid_t root, const char* name, const H5O_info_t* info, void* data) {
    auto* search = static_cast<Search*>(data);
    if (!search->Group.empty() || info->type != H5O_TYPE_GROUP) {
        return 0;
    }
    const Handle group(H5Oopen(root, name, H5P_DEFAULT), H5Oclose);
    if (!group.Valid()) {
        return 0;
    }
    const auto nxClass = StringAttribute(group.Id(), "NX_class");
    const auto signal = StringAttribute(group.Id(), "signal");
    // A group qualifies only if its first NX_class string is NXdata and its first signal string is
    // non-empty.
    if (!nxClass.empty() && nxClass[0] == "NXdata" && !signal.empty() && !signal[0].empty()) {
        search->Group = name;
        search->Signal = signal[0];
    }
    return 0;
}

// "/entry/data/intensity" gives "/entry/data". Both "/intensity" and a path with no slash give
// "/".
std::string Parent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// Avoids a double slash under the root: Join("/", "x") gives "/x", while Join("/entry", "x") gives
// "/entry/x".
std::string Join(const std::string& group, const std::string& name) {
    return group == "/" || group == "." ? "/" + name : group + "/" + name;
}

// A dataset read as doubles: Values holds them flattened in row-major order, and Dims holds the
// extent of each dimension.
struct Array {
    std::vector<double> Values;
    std::vector<hsize_t> Dims;
};

} // namespace

// One process-wide lock around libhdf5. Both SpectraToHdf5 and Read take it, so calls into the
// library never overlap.
std::mutex& Hdf5Library() {
    static std::mutex library;
    return library;
}

bool Hdf5Format::Recognizes(std::string_view head) const {
    // Each offset is checked only when `head` is long enough to hold the whole signature there.
    for (const std::size_t at : {0U, 512U, 1024U, 2048U, 4096U}) {
        if (head.size() >= at + kSignature.size() &&
            head.substr(at, kSignature.size()) == kSignature) {
            return true;
        }
    }
    return false;
}

// Runs with the library's lock held, in the child process that Read starts.
SpectrumFileRead Hdf5Format::ReadHere(std::string_view bytes, const std::string& fileName,
                                      const ReadOptions& options) const {
    // Silences libhdf5's own error printing. Every failure below goes through `fail`, which throws
    // a FormatError through ThrowReadError, so code after a `fail` call runs only when the check
    // passed.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const auto fail = [&](const std::string& where, const std::string& cause) {
        ThrowReadError(fileName, Name(), where, cause);
    };
    if (!Recognizes(bytes.substr(0, kSniffBytes))) {
        fail(OffsetText(0), "no HDF5 signature");
    }
    // The image is only read: the library neither copies nor frees nor writes it.
    const Handle file(H5LTopen_file_image(const_cast<char*>(bytes.data()), bytes.size(),
                                          H5LT_FILE_IMAGE_DONT_COPY | H5LT_FILE_IMAGE_DONT_RELEASE),
                      H5Fclose);
    if (!file.Valid()) {
        fail(OffsetText(0), "libhdf5 cannot open the file (damaged or truncated)");
    }

    // A dataset path in the options skips the NXdata search. A relative path is made absolute just
    // below, so "entry/data" becomes "/entry/data".
    std::string signalPath = options.DatasetPath;
    if (signalPath.empty()) {
        Search search;
        H5Ovisit(file.Id(), H5_INDEX_NAME, H5_ITER_NATIVE, VisitObject, &search);
        if (search.Group.empty()) {
            fail("dataset /", "no NXdata group with a \"signal\" attribute; name the intensity "
                              "dataset (open-h5 FILE DATASET)");
        }
        signalPath = Join("/" + search.Group, search.Signal);
    }
    if (!signalPath.starts_with('/')) {
        signalPath = "/" + signalPath;
    }
    // Checks run in this order: the path resolves, it opens as a dataset, its elements are
    // integers or floats, and its rank is between 1 and `maxRank`. Then each extent is non-zero
    // and the running product stays within kMaxHdf5Values. Only after all of these are the values
    // read, converted to native doubles.
    const auto readArray = [&](const std::string& path, int maxRank) {
        if (H5LTpath_valid(file.Id(), path.c_str(), 1) <= 0) {
            fail("dataset " + path, "no such dataset");
        }
        const Handle set(H5Dopen2(file.Id(), path.c_str(), H5P_DEFAULT), H5Dclose);
        if (!set.Valid()) {
            fail("dataset " + path, "not a dataset");
        }
        const Handle space(H5Dget_space(set.Id()), H5Sclose);
        const Handle type(H5Dget_type(set.Id()), H5Tclose);
        const int rank = H5Sget_simple_extent_ndims(space.Id());
        const H5T_class_t kind = H5Tget_class(type.Id());
        if (kind != H5T_INTEGER && kind != H5T_FLOAT) {
            fail("dataset " + path, "holds no numbers");
        }
        if (rank < 1 || rank > maxRank) {
            fail("dataset " + path, std::to_string(rank) + " dimensions; " +
                                        (maxRank == 1 ? "1 is read" : "1 or 2 are read"));
        }
        Array a;
        a.Dims.resize(static_cast<std::size_t>(rank));
        H5Sget_simple_extent_dims(space.Id(), a.Dims.data(), nullptr);
        unsigned long long count = 1;
        for (const hsize_t d : a.Dims) {
            count *= d;
            if (d == 0 || count > kMaxHdf5Values) {
                fail("dataset " + path,
                     "empty or beyond " + std::to_string(kMaxHdf5Values) + " values");
            }
        }
        // A damaged type or extent makes libhdf5 allocate conversion buffers of gigabytes, so
        // the claim is checked against what the file stores: no deflate-like filter packs
        // more than about 1,030 bytes into one.
        const std::size_t width = H5Tget_size(type.Id());
        if (width == 0 || width > 16) {
            fail("dataset " + path, "numbers of " + std::to_string(width) + " bytes");
        }
        const unsigned long long stored = H5Dget_storage_size(set.Id());
        // The claimed size is count × width, compared with the stored bytes × kMaxHdf5Packing. For
        // example, 10^6 doubles (8,000,000 bytes) backed by 100 stored bytes pass only if
        // kMaxHdf5Packing is at least 80,000.
        if (count * width > stored * kMaxHdf5Packing) {
            fail("dataset " + path,
                 std::to_string(count) + " values but " + std::to_string(stored) + " bytes stored");
        }
        a.Values.resize(static_cast<std::size_t>(count));
        if (H5Dread(set.Id(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, a.Values.data()) <
            0) {
            fail("dataset " + path, "libhdf5 cannot read it (damaged or truncated)");
        }
        return a;
    };

    // The signal may be 1-D (one spectrum) or 2-D (several spectra). Its axis is read as 1-D only.
    const Array signal = readArray(signalPath, 2);
    const std::size_t rank = signal.Dims.size();
    SpectrumFileRead read;

    // The wavelength axis: NXdata's "axes" on the group, the older "axes" on the dataset, or a
    // sibling whose name says wavelength.
    const std::string group = Parent(signalPath);
    std::string axisPath;
    {
        const Handle g(H5Oopen(file.Id(), group.c_str(), H5P_DEFAULT), H5Oclose);
        std::vector<std::string> axes =
            g.Valid() ? StringAttribute(g.Id(), "axes") : std::vector<std::string>{};
        // Falls back to the older "axes" attribute on the signal dataset, split at ':' or ','.
        // "time:wavelength" gives {"time", "wavelength"}. If the signal does not open as an
        // object, no attribute is found and the list stays empty.
        if (axes.empty()) {
            const Handle set(H5Oopen(file.Id(), signalPath.c_str(), H5P_DEFAULT), H5Oclose);
            const auto legacy = StringAttribute(set.Id(), "axes");
            if (!legacy.empty()) {
                std::string_view rest = legacy[0];
                while (!rest.empty()) {
                    const std::size_t colon = rest.find_first_of(":,");
                    axes.emplace_back(Trim(rest.substr(0, colon)));
                    rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
                }
            }
        }
        // The last axis name belongs to the last dimension, the one along each spectrum. "." there
        // means no axis, which leads to guessing sibling names in the listed order. Guessing
        // happens only when the group itself opened.
        if (!axes.empty() && axes.back() != ".") {
            axisPath = Join(group, axes.back());
        } else if (g.Valid()) {
            for (const char* guess : {"wavelength", "wavelengths", "lambda", "wl"}) {
                if (H5LTpath_valid(file.Id(), Join(group, guess).c_str(), 1) > 0) {
                    axisPath = Join(group, guess);
                    break;
                }
            }
        }
    }
    // `pixels` is the length of the last dimension, which is the spectrum length when spectra run
    // along the rows.
    const std::size_t pixels = static_cast<std::size_t>(signal.Dims.back());
    std::vector<double> axis;
    bool columns = false; // 2-D with the spectra down the columns
    if (!axisPath.empty()) {
        Array a = readArray(axisPath, 1);
        // An axis that fits the first dimension of a 2-D signal instead of the last means the
        // spectra run down the columns. For a 2048 × 5 signal with a 2048-value axis, this gives 5
        // spectra of 2048 points. Any other length mismatch is refused.
        if (a.Values.size() != pixels && rank == 2 && a.Values.size() == signal.Dims[0]) {
            columns = true;
        } else if (a.Values.size() != pixels) {
            fail("dataset " + axisPath, std::to_string(a.Values.size()) + " wavelengths for " +
                                            std::to_string(pixels) + " values of " + signalPath);
        }
        axis = std::move(a.Values);
        std::string units;
        {
            const Handle set(H5Oopen(file.Id(), axisPath.c_str(), H5P_DEFAULT), H5Oclose);
            const auto u = StringAttribute(set.Id(), "units");
            // Units are compared in lower case, so "NM" and "nm" are treated alike.
            units = u.empty() ? "" : Lower(u[0]);
        }
        if (units == "um" || units == "µm" || units == "micrometer" || units == "micrometre") {
            for (double& x : axis) {
                x *= 1000;
            }
        } else if (units == "angstrom" || units == "a" || units == "å") {
            for (double& x : axis) {
                x *= 0.1;
            }
        } else if (units == "1/cm" || units == "cm-1" || units == "cm^-1") {
            // Wavenumbers are turned into wavelengths in nm by 10^7 / x: 20000 cm^-1 becomes 500
            // nm. Unit names that are empty or some spelling of nm pass without a note; any other
            // unit is kept as it is and noted.
            for (double& x : axis) {
                x = 1e7 / x;
            }
            read.Notes.push_back("axis in 1/cm, turned into vacuum wavelengths in nm");
        } else if (!units.empty() && units != "nm" && units != "nanometer" &&
                   units != "nanometre") {
            read.Notes.push_back("axis units " + Quoted(units) + " kept as they are");
        }
        read.Notes.push_back("signal " + signalPath + ", axis " + axisPath);
    } else {
        // With no axis, X is the 1-based index along each spectrum, as the note below says.
        axis = PolynomialAxis({0.0, 1.0}, pixels, 1.0, 1.0);
        read.Notes.push_back("signal " + signalPath +
                             ", no wavelength axis: X is the index from 1");
    }
    // In the column layout the roles swap: there are `pixels` spectra, each with one point per
    // row.
    const std::size_t frames = rank == 1 ? 1 : static_cast<std::size_t>(signal.Dims[0]);
    const std::size_t count = columns ? pixels : frames;
    const std::size_t length = columns ? frames : pixels;
    if (count > 100000) {
        fail("dataset " + signalPath, std::to_string(count) + " spectra; at most 100000 are read");
    }
    for (std::size_t k = 0; k < count; ++k) {
        FileSpectrum s;
        s.Title = FrameTitle(fileName, k, count);
        std::vector<SpectrumPoint> points(length);
        for (std::size_t i = 0; i < length; ++i) {
            // Row-major indexing. Row k, element i lies at k × pixels + i. In the column layout,
            // point i of spectrum k lies at row i, column k. With pixels = 5, point 10 of spectrum
            // 2 is at 10 × 5 + 2 = 52.
            const double y =
                columns ? signal.Values[i * pixels + k] : signal.Values[k * pixels + i];
            points[i] = {axis[i], y};
        }
        s.Points = std::move(points);
        read.Spectra.push_back(std::move(s));
    }
    return read;
}

namespace {

// The child's answer: 'R' and the read, or 'E' and the refusal's message. Numbers travel in the
// host's own layout; both ends are the same program.
class Packer {
public:
    // Builds the child's answer. The layout is 'R', the format text, the note count and the notes,
    // then the spectrum count and for each spectrum: title, point count, X and Y pairs, a stamp
    // flag byte and the stamp. Each text is written as a 64-bit length followed by its bytes.
    void Byte(char c) { out_.push_back(c); }
    // Appends the value's bytes exactly as they lie in memory.
    template <typename T> void Value(const T& v) {
        const char* p = reinterpret_cast<const char*>(&v);
        out_.insert(out_.end(), p, p + sizeof v);
    }
    void Text(const std::string& t) {
        Value<std::uint64_t>(t.size());
        out_.insert(out_.end(), t.begin(), t.end());
    }
    const std::string& Bytes() const { return out_; }

private:
    std::string out_;
};

// Reads the Packer layout back. Take throws std::out_of_range instead of reading past the end of
// the answer.
class Unpacker {
public:
    explicit Unpacker(std::string_view in) : in_(in) {}
    char Byte() { return Take(1)[0]; }
    template <typename T> T Value() {
        T v;
        std::memcpy(&v, Take(sizeof v).data(), sizeof v);
        return v;
    }
    std::string Text() { return std::string(Take(Value<std::uint64_t>())); }
    // Reads a 64-bit count and refuses it if the remaining bytes could not hold that many items at
    // `each` bytes apiece. This stops a cut or garbled answer from making resize allocate a huge
    // vector.
    std::size_t Count(std::size_t each) {
        const auto n = Value<std::uint64_t>();
        if (each != 0 && n > (in_.size() - at_) / each) {
            throw std::out_of_range("short answer");
        }
        return static_cast<std::size_t>(n);
    }

private:
    std::string_view Take(std::size_t n) {
        // `at_` never exceeds the input's size, so the remaining length `in_.size() - at_` cannot
        // wrap around.
        if (n > in_.size() - at_) {
            throw std::out_of_range("short answer");
        }
        const std::string_view part = in_.substr(at_, n);
        at_ += n;
        return part;
    }
    std::string_view in_;
    std::size_t at_ = 0;
};

std::string Pack(const SpectrumFileRead& read) {
    Packer p;
    p.Byte('R');
    p.Text(read.Format);
    p.Value<std::uint64_t>(read.Notes.size());
    for (const auto& note : read.Notes) {
        p.Text(note);
    }
    p.Value<std::uint64_t>(read.Spectra.size());
    for (const auto& s : read.Spectra) {
        p.Text(s.Title);
        p.Value<std::uint64_t>(s.Points.size());
        for (const auto& point : s.Points) {
            p.Value(point.X);
            p.Value(point.Y);
        }
        p.Byte(s.Stamp ? 1 : 0);
        if (s.Stamp) {
            p.Value(*s.Stamp);
        }
    }
    return p.Bytes();
}

// The leading 'R' is skipped without a check, because Read has already handled answers that start
// with 'E'.
SpectrumFileRead Unpack(std::string_view bytes) {
    Unpacker u(bytes);
    u.Byte();
    SpectrumFileRead read;
    read.Format = u.Text();
    read.Notes.resize(u.Count(8));
    for (auto& note : read.Notes) {
        note = u.Text();
    }
    read.Spectra.resize(u.Count(9));
    for (auto& s : read.Spectra) {
        s.Title = u.Text();
        std::vector<SpectrumPoint> points(u.Count(16));
        for (auto& point : points) {
            point.X = u.Value<double>();
            point.Y = u.Value<double>();
        }
        s.Points = std::move(points);
        if (u.Byte() != 0) {
            s.Stamp = u.Value<RecordingStamp>();
        }
    }
    return read;
}

// Keeps writing until every byte is out, continuing after partial writes and retrying when a
// signal interrupts. It returns false on an error or a zero-byte write.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

// libhdf5 trusts the file's own sizes and offsets: on damaged files it reads and writes out of
// bounds, which no check of ours before the call can rule out. So the file is read in a child
// process; a child that dies leaves the program as it was and the file refused.
SpectrumFileRead Hdf5Format::Read(std::string_view bytes, const std::string& fileName,
                                  const ReadOptions& options) const {
    // The lock is held across fork and the whole child, so no other libhdf5 call overlaps with
    // this read. After fork, the child has its own copy of `bytes` and works on that.
    const std::lock_guard<std::mutex> lock(Hdf5Library());
    int ends[2];
    if (::pipe(ends) != 0) {
        ThrowReadError(fileName, Name(), OffsetText(0),
                       std::string("no pipe for the reading process: ") + std::strerror(errno));
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        ThrowReadError(fileName, Name(), OffsetText(0),
                       std::string("no reading process: ") + std::strerror(error));
    }
    if (child == 0) {
        ::close(ends[0]);
        // Every outcome becomes bytes on the pipe. A refusal becomes 'E' plus the message. Any
        // other std::exception is passed through ThrowReadError first, so it carries the same file
        // and format naming. _exit ends the child without running destructors or atexit handlers,
        // and its status is 1 when the answer could not be written.
        std::string answer;
        try {
            answer = Pack(ReadHere(bytes, fileName, options));
        } catch (const FormatError& e) {
            answer = std::string("E") + e.what();
        } catch (const std::exception& e) {
            try {
                ThrowReadError(fileName, Name(), OffsetText(0), e.what());
            } catch (const FormatError& named) {
                answer = std::string("E") + named.what();
            }
        }
        ::_exit(WriteAll(ends[1], answer) ? 0 : 1);
    }
    ::close(ends[1]);
    // The parent closes its write end first, so `read` sees end-of-file once the child is gone.
    // The whole answer is drained before waitpid, so a child blocked on a full pipe is never
    // waited on.
    std::string answer;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the child's status is always collected.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // A crash, a non-zero exit or an empty answer all refuse the file. A crash reports the signal
    // number; the others report the exit status.
    if (!exited || answer.empty()) {
        const std::string how = WIFSIGNALED(status)
                                    ? "signal " + std::to_string(WTERMSIG(status))
                                    : "status " + std::to_string(WEXITSTATUS(status));
        ThrowReadError(fileName, Name(), OffsetText(0),
                       "libhdf5 stopped on damaged data (" + how + ")");
    }
    // A refusal from the child is thrown again with its message unchanged.
    if (answer[0] == 'E') {
        throw FormatError(answer.substr(1));
    }
    try {
        return Unpack(answer);
    } catch (const std::out_of_range&) {
        ThrowReadError(fileName, Name(), OffsetText(0), "the reading process's answer is cut");
    }
}

} // namespace kestrane::spectra
