/*
 * Turns command calls into script lines and back. The recorder writes each word through
 * QuoteScriptWord and rewrites path arguments relative to the working folder. ReadScriptFile,
 * ReadScriptLines, SplitWords and ParseScript take saved text back to checked calls, and
 * ResolvedInFolder makes their relative paths absolute again for replay. Quoting and SplitWords
 * mirror each other, so a recorded word reads back unchanged.
 */
#include "workspace/session_script.h"

#include "error.h"
#include "text/atomic_file.h"
#include "version.h"

#include <algorithm>
#include <ctime>
#include <fstream>

namespace fs = std::filesystem;

namespace kestrane {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// True for any word that SplitWords would not read back bare as itself: empty, comment-like, or
// holding a blank, quote, backslash, control byte or DEL. Bytes above 0x7F pass bare, so UTF-8
// text stays readable.
bool NeedsQuotes(const std::string& word) {
    // A word that opens with a byte order mark would lose it at the start of a script.
    if (word.empty() || word.front() == '#' || word.starts_with("\xEF\xBB\xBF")) {
        return true;
    }
    for (const char c : word) {
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\\' || c == 0x7F) {
            return true;
        }
    }
    return false;
}

std::string LinePrefix(int number) {
    return "строка " + std::to_string(number) + ": ";
}

// One line's words; `line` holds no line break.
std::vector<std::string> SplitWords(std::string_view line, int number) {
    // Blanks are only space and tab. A bare word runs to the next blank, and a quoted one runs to
    // its closing quote, which must be followed by a blank or the line end. For example, a "b c" d
    // gives the three words a, b c and d.
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && IsBlank(line[i])) {
            ++i;
        }
        if (i >= line.size()) {
            return words;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    word += c;
                    continue;
                }
                // A backslash at the line end leaves the word unclosed, which is reported below.
                if (i >= line.size()) {
                    break;
                }
                // Only the five escapes that QuoteScriptWord writes are accepted; any other letter
                // is an error, not a literal.
                switch (const char e = line[i++]) {
                case '"':
                case '\\':
                    word += e;
                    break;
                case 'n':
                    word += '\n';
                    break;
                case 'r':
                    word += '\r';
                    break;
                case 't':
                    word += '\t';
                    break;
                default:
                    throw ScriptError(LinePrefix(number) + "неизвестная последовательность '\\" +
                                      std::string(1, e) + "' в слове в кавычках");
                }
            }
            if (!closed) {
                throw ScriptError(LinePrefix(number) + "слово в кавычках не закрыто");
            }
            if (i < line.size() && !IsBlank(line[i])) {
                throw ScriptError(LinePrefix(number) + "после слова в кавычках нужен пробел");
            }
        } else {
            while (i < line.size() && !IsBlank(line[i])) {
                if (line[i] == '"') {
                    throw ScriptError(LinePrefix(number) +
                                      "кавычка внутри слова; возьмите в кавычки всё слово");
                }
                word += line[i++];
            }
        }
        // A raw NUL byte can reach a bare or a quoted word; either way the word is refused.
        if (word.find('\0') != std::string::npos) {
            throw ScriptError(LinePrefix(number) + "в слове символ NUL");
        }
        words.push_back(std::move(word));
    }
}

} // namespace

std::string QuoteScriptWord(const std::string& word) {
    if (!NeedsQuotes(word)) {
        return word;
    }
    // Only quote, backslash, CR, LF and tab are escaped; other control bytes go inside the quotes
    // as they are, and SplitWords takes them back literally.
    std::string quoted = "\"";
    for (const char c : word) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::string ScriptLineText(const CommandCall& call) {
    // A call with no definition yields only its words, each after a leading space.
    std::string text(call.Def != nullptr ? call.Def->Id : std::string_view());
    for (const std::string& w : call.Words) {
        text += ' ';
        text += QuoteScriptWord(w);
    }
    return text;
}

std::vector<ScriptLine> ReadScriptLines(std::string_view text) {
    // Scripts saved by editors of other systems: a byte order mark, CR LF or CR alone.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::vector<ScriptLine> lines;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        // CR LF counts as one break, and a CR or LF alone counts as one each. So a\r\nb gives two
        // lines, while a\r\rb gives three, the second one blank.
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') {
            ++start;
        }
        ++number;
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) {
            ++first;
        }
        // Blank and comment lines are skipped but still counted, so error numbers match the file's
        // lines.
        if (first == line.size() || line[first] == '#') {
            continue;
        }
        lines.push_back({number, SplitWords(line, number)});
    }
    return lines;
}

std::vector<ScriptStep> ParseScript(std::string_view text, CommandLookup find) {
    std::vector<ScriptStep> steps;
    for (ScriptLine& line : ReadScriptLines(text)) {
        // A line holding only the word failed is not a failed step; it is looked up as a command
        // of that name.
        const bool fails = line.Words.size() > 1 && line.Words.front() == kFailedStepWord;
        if (fails) {
            line.Words.erase(line.Words.begin());
        }
        const std::string& id = line.Words.front();
        const CommandDef* def = find(id);
        if (def == nullptr) {
            throw ScriptError(LinePrefix(line.Number) + "неизвестная команда '" + id + "'");
        }
        std::vector<std::string> words(line.Words.begin() + 1, line.Words.end());
        // When the last argument repeats, it takes any number of extra words, so the count is only
        // a minimum.
        const bool repeats = !def->Args.empty() && IsRepeated(def->Args.back());
        if (repeats ? words.size() < def->Args.size() : words.size() != def->Args.size()) {
            throw ScriptError(LinePrefix(line.Number) + id + ": " + ArgumentCountText(*def) +
                              ", дано " + std::to_string(words.size()));
        }
        CommandCall call{def, std::move(words), {}, fails};
        for (std::size_t i = 0; i < call.Words.size(); ++i) {
            // Words past the declared arguments use the kind of the last, repeated argument. Args
            // is not empty here, because an empty list admits no words.
            const CommandArg& arg = def->Args[std::min(i, def->Args.size() - 1)];
            try {
                call.Numbers.push_back(ParseArgument(arg.Kind, call.Words[i]));
            } catch (const CommandUsageError& e) {
                throw ScriptError(LinePrefix(line.Number) + id + ": " + e.what());
            }
        }
        steps.push_back({line.Number, std::move(call)});
    }
    return steps;
}

std::string ReadScriptFile(const fs::path& file) {
    std::error_code error;
    if (fs::is_directory(file, error)) {
        throw ScriptError("это папка, а не файл сценария");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ScriptError("не удалось прочитать сценарий");
    }
    // Read in pieces so that an endless source (a device, a pipe) stops at the limit.
    std::string text;
    char piece[65536];
    // The last, short piece makes read fail but leaves gcount above zero, so it is still appended.
    // The loop ends on the first read that yields nothing.
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        // Checked before appending, so the text never grows past kMaxScriptBytes; the message
        // gives the limit as 64 MB.
        if (text.size() + static_cast<std::size_t>(in.gcount()) > kMaxScriptBytes) {
            throw ScriptError("сценарий длиннее " + std::to_string(kMaxScriptBytes >> 20) +
                              " МБ; это не сценарий сеанса");
        }
        text.append(piece, static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end of the file sets only failbit and eofbit; bad means a real read error.
    if (in.bad()) {
        throw ScriptError("не удалось прочитать сценарий");
    }
    return text;
}

CommandCall RelativeToFolder(const CommandCall& call, const fs::path& folder) {
    CommandCall relative = call;
    if (call.Def == nullptr) {
        return relative;
    }
    std::error_code error;
    const fs::path base = fs::absolute(folder, error).lexically_normal();
    // When the folder cannot be made absolute, the call is kept as given.
    if (error) {
        return relative;
    }
    for (std::size_t i = 0; i < call.Words.size() && i < call.Def->Args.size(); ++i) {
        if (call.Def->Args[i].Kind != ArgKind::Path) {
            continue;
        }
        const fs::path file(call.Words[i]);
        if (!file.is_absolute()) {
            continue;
        }
        const fs::path inside = file.lexically_normal().lexically_relative(base);
        if (!inside.empty() && *inside.begin() != ".." && inside != ".") {
            // Written with forward slashes, so the line reads the same on every system.
            relative.Words[i] = inside.generic_string();
        }
    }
    return relative;
}

CommandCall ResolvedInFolder(const CommandCall& call, const fs::path& folder) {
    CommandCall resolved = call;
    if (call.Def == nullptr) {
        return resolved;
    }
    for (std::size_t i = 0; i < call.Words.size() && i < call.Def->Args.size(); ++i) {
        const fs::path file(call.Words[i]);
        if (call.Def->Args[i].Kind == ArgKind::Path && file.is_relative()) {
            // Relative paths are joined to the folder and normalized: sub/../a.txt in folder /data
            // gives /data/a.txt. Absolute paths are left as they are.
            resolved.Words[i] = (folder / file).lexically_normal().string();
        }
    }
    return resolved;
}

void ScriptRecorder::Add(const CommandCall& call, const fs::path& folder) {
    lines_.push_back(ScriptLineText(RelativeToFolder(call, folder)));
}

void ScriptRecorder::AddFailed(const CommandCall& call, const fs::path& folder,
                               const std::string& message) {
    // The failed call goes in only as a comment, so a replay skips it.
    AddComment(ScriptLineText(RelativeToFolder(call, folder)) + " -- failed: " + message);
}

void ScriptRecorder::AddFailedPart(const CommandCall& call, const fs::path& folder,
                                   const std::string& message) {
    const std::string line = ScriptLineText(RelativeToFolder(call, folder));
    AddComment(line + " -- failed: " + message);
    // The comment comes first, then the runnable line led by failed, which ParseScript turns into
    // a call that Fails.
    lines_.push_back(std::string(kFailedStepWord) + " " + line);
}

void ScriptRecorder::AddComment(const std::string& text) {
    std::string line = "# " + text;
    for (char& c : line) {
        // A line break in a message would end the comment and make the rest a step line, so each
        // one becomes a space.
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    lines_.push_back(std::move(line));
}

std::string ScriptRecorder::Text(const std::string& date, const fs::path& folder) const {
    std::string text =
        std::string("# kestrane session script, kestrane ") + VersionText() + ", " + date + "\n";
    // Its line breaks become spaces, so the header stays comment lines.
    std::string where = fs::absolute(folder).lexically_normal().string();
    for (char& c : where) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    text += "# working folder: " + where + "\n";
    text += "# replay: kestrane-batch --script FILE, run in this folder or a copy of it\n";
    for (const std::string& line : lines_) {
        text += line;
        text += '\n';
    }
    return text;
}

void ScriptRecorder::Save(const fs::path& file, const std::string& date,
                          const fs::path& folder) const {
    text::WriteFileAtomically(file, Text(date, folder));
}

std::string ScriptDateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r is the POSIX form; the time is taken in UTC, so it does not depend on the machine's
    // time zone.
    gmtime_r(&now, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
    return text;
}

} // namespace kestrane
