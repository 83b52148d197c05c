#include "engine/SessionJournal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "base/FileHelpers.h"
#include "base/TempWriteFile.h"
#include "codec/WorkingRate.h"

namespace vt {

namespace {

constexpr std::string_view kFormatLine = "vellumtone-session-journal 1\n";
constexpr std::string_view kChecksumKey = "checksum ";
// A journal is a few hundred bytes per hundred versions; anything far larger is not ours.
constexpr std::uintmax_t kLargestJournal = 16u << 20;

// FNV-1a, 64 bits: enough to tell a torn or altered file from a whole one.
std::uint64_t Checksum(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Values sit on one line: line breaks, other control bytes and '%' are written as %XX.
std::string Escape(std::string_view value) {
    std::string out;
    for (const unsigned char c : value) {
        if (c < 0x20 || c == '%' || c == 0x7f) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        unsigned code = 0;
        if (i + 2 >= value.size()) return std::nullopt;
        const char* digits = value.data() + i + 1;
        if (std::from_chars(digits, digits + 2, code, 16).ptr != digits + 2) return std::nullopt;
        out += static_cast<char>(code);
        i += 2;
    }
    return out;
}

template <typename Int>
std::optional<Int> Number(std::string_view text) {
    Int value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The fields of a journal body, by key; "version" lines kept in order.
struct Fields {
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::string> versions;

    std::optional<std::string> Text(std::string_view key) const {
        const auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return Unescape(it->second);
    }
    template <typename Int>
    std::optional<Int> Integer(std::string_view key) const {
        const auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return Number<Int>(it->second);
    }
};

std::string FormatMark(const FileMark& mark) { return std::to_string(mark.bytes) + ' ' + std::to_string(mark.inode); }

// "BYTES INODE" then, for a version, " DURABLE"; nullopt when malformed.
std::optional<JournalVersion> ParseMark(std::string_view line, bool withDurable) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const auto space = line.find(' ');
        words.push_back(line.substr(0, space));
        line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
    }
    if (words.size() != (withDurable ? 3u : 2u)) return std::nullopt;
    const auto bytes = Number<std::int64_t>(words[0]);
    const auto inode = Number<std::uint64_t>(words[1]);
    if (!bytes || *bytes < -1 || !inode) return std::nullopt;
    JournalVersion version{{*bytes, *inode}, false, 0};
    if (withDurable) {
        const auto durable = Number<int>(words[2]);
        if (!durable || (*durable != 0 && *durable != 1) || *bytes < 0) return std::nullopt;
        version.durable = *durable == 1;
    }
    return version;
}

}  // namespace

FileMark MarkOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {static_cast<std::int64_t>(st.st_size), static_cast<std::uint64_t>(st.st_ino)};
}

std::string FormatJournal(const JournalRecord& record) {
    const AudioInfo& info = record.info;
    std::ostringstream body;
    body << kFormatLine;
    body << "source " << Escape(info.sourcePath.string()) << '\n';
    body << "source-size " << info.sourceSize << '\n';
    body << "format " << static_cast<int>(info.formatCode) << '\n';
    body << "frames " << info.frames << '\n';
    body << "rate " << info.sampleRate << '\n';
    body << "bits " << info.bitsPerSample << '\n';
    body << "channels " << info.channels << '\n';
    body << "file-name " << Escape(info.fileName) << '\n';
    body << "title " << Escape(info.title) << '\n';
    body << "folder " << Escape(info.folder.string()) << '\n';
    body << "index " << record.historyIndex << '\n';
    body << "clipboard " << FormatMark(record.clipboard) << '\n';
    body << "window " << Escape(record.windowState) << '\n';
    for (const JournalVersion& v : record.versions) body << "version " << FormatMark(v.file) << ' ' << (v.durable ? 1 : 0) << '\n';
    std::string text = body.str();
    const std::string checksum = Hex(Checksum(text));
    text.append(kChecksumKey).append(checksum).append("\n");
    return text;
}

std::optional<JournalRecord> ParseJournal(std::string_view text) {
    if (text.substr(0, kFormatLine.size()) != kFormatLine || text.empty() || text.back() != '\n') return std::nullopt;
    const auto lastLine = text.rfind('\n', text.size() - 2);
    if (lastLine == std::string_view::npos) return std::nullopt;
    const std::string_view body = text.substr(0, lastLine + 1);
    const std::string_view closing = text.substr(lastLine + 1, text.size() - lastLine - 2);
    if (closing != std::string(kChecksumKey) + Hex(Checksum(body))) return std::nullopt;

    Fields fields;
    std::string_view rest = body.substr(kFormatLine.size());
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        const auto space = line.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, space);
        const std::string value(line.substr(space + 1));
        if (key == "version") fields.versions.push_back(value);
        else fields.values[std::string(key)] = value;
    }

    JournalRecord record;
    AudioInfo& info = record.info;
    const auto source = fields.Text("source");
    const auto sourceSize = fields.Integer<std::int64_t>("source-size");
    const auto format = fields.Integer<int>("format");
    const auto frames = fields.Integer<std::int64_t>("frames");
    const auto rate = fields.Integer<int>("rate");
    const auto bits = fields.Integer<int>("bits");
    const auto channels = fields.Integer<int>("channels");
    const auto fileName = fields.Text("file-name");
    const auto title = fields.Text("title");
    const auto folder = fields.Text("folder");
    const auto index = fields.Integer<int>("index");
    const auto clipboardField = fields.values.find("clipboard");
    const auto clipboard =
        clipboardField == fields.values.end() ? std::nullopt : ParseMark(clipboardField->second, false);
    const auto window = fields.Text("window");
    if (!source || !sourceSize || !format || !frames || !rate || !bits || !channels || !fileName || !title || !folder ||
        !index || !clipboard || !window) {
        return std::nullopt;
    }
    // A working format no import could have made (the decoder takes at most 8 channels) is
    // not ours either.
    if (!IsWorkingRate(*rate) || *channels <= 0 || *channels > 8 || *index < 0) return std::nullopt;
    info.sourcePath = *source;
    info.sourceSize = *sourceSize;
    info.formatCode = static_cast<FileTypeCode>(*format);
    info.frames = *frames;
    info.sampleRate = *rate;
    info.bitsPerSample = *bits;
    info.channels = *channels;
    info.fileName = *fileName;
    info.title = *title;
    info.folder = *folder;
    info.decoded = true;
    record.historyIndex = *index;
    record.clipboard = clipboard->file;
    record.windowState = *window;
    for (const std::string& line : fields.versions) {
        const auto version = ParseMark(line, true);
        if (!version) return std::nullopt;
        record.versions.push_back(*version);
    }
    return record;
}

std::optional<JournalRecord> ReadJournal(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / kJournalFileName;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kLargestJournal) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return std::nullopt;
    return ParseJournal(text);
}

Status SessionJournal::Record(JournalRecord record) {
    const std::lock_guard lock(mutex_);
    if (current_) {
        const std::size_t kept = std::min(current_->versions.size(), record.versions.size());
        for (std::size_t n = 0; n < kept; ++n) {
            if (record.versions[n].serial == current_->versions[n].serial && current_->versions[n].durable) {
                record.versions[n].durable = true;
            }
        }
    }
    current_ = std::move(record);
    return WriteLocked();
}

void SessionJournal::MarkDurable(int n, std::uint64_t serial) {
    {
        const std::lock_guard lock(mutex_);
        if (!current_ || n < 0 || n >= static_cast<int>(current_->versions.size())) return;
        JournalVersion& version = current_->versions[static_cast<std::size_t>(n)];
        if (version.serial != serial || version.durable) return;
        version.durable = true;
        // A journal that cannot be rewritten still names the version; only its mark is lost.
        if (!WriteLocked()) return;
    }
    // Outside the lock: a rewrite for the next commit never waits for this flush. A mark that
    // stays in the page cache is flushed with the next rewrite.
    (void)SyncToDisk();
}

bool SessionJournal::SyncToDisk() const {
    // A missing journal (removed meanwhile) has nothing to flush.
    return SyncFileData(path()) && SyncFolder(folder_);
}

void SessionJournal::Remove() {
    const std::lock_guard lock(mutex_);
    current_.reset();
    ::unlink(path().c_str());
}

Status SessionJournal::WriteLocked() {
    const auto start = std::chrono::steady_clock::now();
    const std::string text = FormatJournal(*current_);
    TempWriteFile file;
    Status status = file.Open(path());
    if (status) {
        file.Write(text.data(), text.size());
        status = file.Commit();
    }
    lastWriteNanos_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    return status;
}

}  // namespace vt
