#include "engine/SessionJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "base/Crc32c.h"
#include "base/ErrorText.h"
#include "base/FileHelpers.h"
#include "base/TempWriteFile.h"
#include "base/WriteFaults.h"
#include "codec/WorkingRate.h"

namespace vt {

namespace {

constexpr std::string_view kFormatLine = "vellumtone-session-journal 3\n";
// The earlier formats, still read: 2 sealed only the record's text, with FNV-1a, and had no
// durable mark for the clipboard; 1 was one record, rewritten whole through a rename, without
// the fields a slot, an export or the selection add.
constexpr std::string_view kFormatLineTwo = "vellumtone-session-journal 2\n";
constexpr std::string_view kFormatLineOne = "vellumtone-session-journal 1\n";
constexpr std::string_view kChecksumKey = "checksum ";
// A journal is a few hundred bytes per hundred versions; anything far larger is not ours.
constexpr std::uintmax_t kLargestJournal = 16u << 20;
// Each slot holds this much at first: a record of some two thousand versions.
constexpr std::size_t kFirstSlotBytes = 64 << 10;
// The sample size every import writes.
constexpr int kWorkingBits = 16;

// The earlier formats' checksum: FNV-1a, 64 bits, over the record's text.
std::uint64_t Fnv1a(std::string_view text) {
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

constexpr std::size_t kChecksumDigits = 8;

std::string Hex32(std::uint32_t value) {
    char text[kChecksumDigits + 1];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

// CRC-32C of a whole slot but its checksum's digits: `head` (the record up to and including
// "checksum "), then `tail` (the line's end), then zeros to `slotBytes`. A slot torn anywhere,
// its unused end included, does not match.
std::uint32_t SlotChecksum(std::string_view head, std::string_view tail, std::size_t slotBytes) {
    static constexpr char kZeros[4096] = {};
    std::uint32_t crc = Crc32c(tail, Crc32c(head));
    const std::size_t used = head.size() + kChecksumDigits + tail.size();
    for (std::size_t left = slotBytes > used ? slotBytes - used : 0; left > 0;) {
        const std::size_t n = std::min(left, sizeof kZeros);
        crc = Crc32c(kZeros, n, crc);
        left -= n;
    }
    return crc;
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

std::optional<double> Decimal(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string DecimalText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// A regular file of this user opened without following a link; invalid otherwise.
UniqueFd OpenOwnFile(const std::filesystem::path& path, int flags, struct stat& st) {
    UniqueFd fd(::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return fd;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        fd.reset();
        errno = EPERM;
    }
    return fd;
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
        // No file (bytes -1) is never durable.
        const auto durable = Number<int>(words[2]);
        if (!durable || (*durable != 0 && *durable != 1) || (*bytes < 0 && *durable == 1)) return std::nullopt;
        version.durable = *durable == 1;
    }
    return version;
}

}  // namespace

FileMark MarkOf(const std::filesystem::path& path) {
    struct stat st {};
    if (!OpenOwnFile(path, O_RDONLY, st).valid()) return {};
    return {static_cast<std::int64_t>(st.st_size), static_cast<std::uint64_t>(st.st_ino)};
}

std::string FormatJournal(const JournalRecord& record, std::size_t slotBytes) {
    const AudioInfo& info = record.info;
    std::ostringstream body;
    body << kFormatLine;
    body << "sequence " << record.sequence << '\n';
    body << "slot-size " << slotBytes << '\n';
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
    body << "clipboard " << FormatMark(record.clipboard) << ' ' << (record.clipboardDurable ? 1 : 0) << '\n';
    body << "exported " << record.exportedIndex << '\n';
    body << "selection " << DecimalText(record.selection.start) << ' ' << DecimalText(record.selection.end) << '\n';
    body << "window " << Escape(record.windowState) << '\n';
    for (const JournalVersion& v : record.versions) body << "version " << FormatMark(v.file) << ' ' << (v.durable ? 1 : 0) << '\n';
    body << kChecksumKey;
    std::string text = body.str();
    text.append(Hex32(SlotChecksum(text, "\n", slotBytes))).append("\n");
    return text;
}

std::optional<JournalRecord> ParseJournal(std::string_view slot) {
    const std::string_view text = slot.substr(0, slot.find('\0'));
    const bool formatOne = text.substr(0, kFormatLineOne.size()) == kFormatLineOne;
    const bool formatTwo = text.substr(0, kFormatLineTwo.size()) == kFormatLineTwo;
    if ((!formatOne && !formatTwo && text.substr(0, kFormatLine.size()) != kFormatLine) || text.empty() ||
        text.back() != '\n') {
        return std::nullopt;
    }
    const auto lastLine = text.rfind('\n', text.size() - 2);
    if (lastLine == std::string_view::npos) return std::nullopt;
    const std::string_view body = text.substr(0, lastLine + 1);
    const std::string_view closing = text.substr(lastLine + 1, text.size() - lastLine - 2);
    if (formatOne || formatTwo) {
        if (closing != std::string(kChecksumKey) + Hex(Fnv1a(body))) return std::nullopt;
    } else {
        // The checksum covers the whole slot handed in, the zeros after the record too.
        const std::size_t digitsAt = lastLine + 1 + kChecksumKey.size();
        if (closing.size() != kChecksumKey.size() + kChecksumDigits || closing.substr(0, kChecksumKey.size()) != kChecksumKey ||
            closing.substr(kChecksumKey.size()) !=
                Hex32(SlotChecksum(slot.substr(0, digitsAt), slot.substr(digitsAt + kChecksumDigits), 0))) {
            return std::nullopt;
        }
    }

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
    const auto clipboard = clipboardField == fields.values.end()
                               ? std::nullopt
                               : ParseMark(clipboardField->second, !formatOne && !formatTwo);
    const auto window = fields.Text("window");
    if (!source || !sourceSize || !format || !frames || !rate || !bits || !channels || !fileName || !title || !folder ||
        !index || !clipboard || !window) {
        return std::nullopt;
    }
    // Settings no import could have made (the decoder takes at most 8 channels and writes
    // 16-bit samples; the file type is one of the accepted ones) are not ours either.
    if (!IsWorkingRate(*rate) || *channels <= 0 || *channels > 8 || *bits != kWorkingBits ||
        !IsAcceptedFileTypeCode(*format) || *frames < 0 || *sourceSize < 0 || *index < 0) {
        return std::nullopt;
    }
    if (!formatOne) {
        const auto sequence = fields.Integer<std::uint64_t>("sequence");
        const auto slotBytes = fields.Integer<std::size_t>("slot-size");
        const auto exported = fields.Integer<int>("exported");
        const auto selectionField = fields.values.find("selection");
        if (!sequence || !slotBytes || !exported || *exported < -1 || selectionField == fields.values.end()) {
            return std::nullopt;
        }
        const std::string_view selection = selectionField->second;
        const auto space = selection.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        const auto start = Decimal(selection.substr(0, space));
        const auto end = Decimal(selection.substr(space + 1));
        if (!start || !end || *start < 0 || *end < *start) return std::nullopt;
        record.sequence = *sequence;
        record.exportedIndex = *exported;
        record.selection = {*start, *end};
        // A slot names its size: a text that does not fit it is not whole, and a slot of the
        // current format is checked whole, so it must be handed in whole.
        if (*slotBytes != 0 && text.size() >= *slotBytes) return std::nullopt;
        if (!formatTwo && *slotBytes != 0 && slot.size() != *slotBytes) return std::nullopt;
    }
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
    record.clipboardDurable = clipboard->durable;
    record.windowState = *window;
    for (const std::string& line : fields.versions) {
        const auto version = ParseMark(line, true);
        if (!version) return std::nullopt;
        record.versions.push_back(*version);
    }
    const int count = static_cast<int>(record.versions.size());
    if (record.historyIndex >= count || record.exportedIndex >= count) return std::nullopt;
    return record;
}

namespace {

// The slot size a slot's text names; 0 when it names none.
std::size_t NamedSlotBytes(std::string_view text) {
    constexpr std::string_view key = "\nslot-size ";
    const auto at = text.find(key);
    if (at == std::string_view::npos) return 0;
    const std::string_view rest = text.substr(at + key.size());
    return Number<std::size_t>(rest.substr(0, rest.find('\n'))).value_or(0);
}

}  // namespace

std::optional<JournalRecord> ReadJournal(const std::filesystem::path& folder) {
    struct stat st {};
    const UniqueFd fd = OpenOwnFile(folder / kJournalFileName, O_RDONLY, st);
    if (!fd.valid() || static_cast<std::uintmax_t>(st.st_size) > kLargestJournal) return std::nullopt;
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    if (ReadFully(fd.get(), text.data(), text.size()) != static_cast<std::int64_t>(text.size())) return std::nullopt;
    // One record without slots: the earlier format.
    if (text.find('\0') == std::string::npos) return ParseJournal(text);
    if (text.size() % 2 != 0) return std::nullopt;
    const std::size_t slotBytes = text.size() / 2;
    std::optional<JournalRecord> newest;
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const std::string_view whole(text.data() + slot * slotBytes, slotBytes);
        if (NamedSlotBytes(whole.substr(0, whole.find('\0'))) != slotBytes) continue;
        std::optional<JournalRecord> record = ParseJournal(whole);
        if (record && (!newest || record->sequence > newest->sequence)) newest = std::move(record);
    }
    return newest;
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
    if (current_ && current_->clipboardDurable && record.clipboard == current_->clipboard) record.clipboardDurable = true;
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

void SessionJournal::MarkClipboardDurable(const FileMark& clipboard) {
    {
        const std::lock_guard lock(mutex_);
        if (!current_ || current_->clipboardDurable || clipboard.bytes < 0 || !(current_->clipboard == clipboard)) return;
        current_->clipboardDurable = true;
        if (!WriteLocked()) return;
    }
    (void)SyncToDisk();
}

bool SessionJournal::SyncToDisk() {
    UniqueFd file;
    int slot = 0;
    std::uint64_t sequence = 0;
    std::uint64_t generation = 0;
    {
        const std::lock_guard lock(mutex_);
        // A missing journal (removed meanwhile) has nothing to flush.
        if (!file_.valid()) return true;
        file = UniqueFd(::fcntl(file_.get(), F_DUPFD_CLOEXEC, 0));
        slot = 1 - durableSlot_;
        sequence = slotSequence_[slot];
        generation = generation_;
    }
    // The folder first: every name a record being flushed may call durable is on the disk
    // before that record is.
    if (!file.valid() || !SyncFolder(folder_) || ::fdatasync(file.get()) != 0) return false;
    // The slot written last is on the disk as it was when the flush began; unless it was
    // written again meanwhile, it is now the durable one and the next record goes to the other.
    // A flush with nothing newer written (the other slot holds an older record) changes
    // nothing: the durable slot must stay the one with the newest flushed record.
    const std::lock_guard lock(mutex_);
    if (generation == generation_ && slotSequence_[slot] == sequence && sequence > slotSequence_[durableSlot_]) {
        durableSlot_ = slot;
    }
    return true;
}

void SessionJournal::Remove() {
    const std::lock_guard lock(mutex_);
    current_.reset();
    file_.reset();
    ++generation_;
    ::unlink(path().c_str());
}

Status SessionJournal::CreateLocked(JournalRecord& record) {
    std::size_t slotBytes = kFirstSlotBytes;
    std::string text;
    for (;;) {
        text = FormatJournal(record, slotBytes);
        if (text.size() < slotBytes) break;
        slotBytes *= 2;
    }
    std::string whole(slotBytes * 2, '\0');
    whole.replace(0, text.size(), text);
    // A journal already there may name durable versions: the new file's data reaches the disk
    // before its rename can, or a power cut could leave the name on an empty file. A first
    // journal promises nothing yet, and the syncer flushes it.
    struct stat there {};
    const bool replacing = ::fstatat(AT_FDCWD, path().c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    TempWriteFile file;
    Status status = file.Open(path());
    if (status && file.Write(whole.data(), whole.size()) && replacing && ::fdatasync(file.fd()) != 0) file.MarkFailed();
    if (status) status = file.Commit();
    if (!status) return status;
    struct stat st {};
    file_ = OpenOwnFile(path(), O_RDWR, st);
    ++generation_;
    if (!file_.valid()) return Status::Fail(ErrorKind::WriteFailed, CannotMessage("open", path(), ErrnoText()));
    slotBytes_ = slotBytes;
    slotLength_[0] = text.size();
    slotLength_[1] = 0;
    slotSequence_[0] = record.sequence;
    slotSequence_[1] = 0;
    // Flushed: the next record goes to slot 1. Not yet: slot 1 (zeros) is the one to keep,
    // and slot 0 is written again until a flush has taken it.
    durableSlot_ = replacing ? 0 : 1;
    return Status::Ok();
}

Status SessionJournal::WriteLocked() {
    const auto start = std::chrono::steady_clock::now();
    JournalRecord& record = *current_;
    record.sequence = ++sequence_;
    Status status = Status::Ok();
    std::string text = file_.valid() ? FormatJournal(record, slotBytes_) : std::string();
    if (!file_.valid() || text.size() >= slotBytes_) {
        status = CreateLocked(record);
    } else {
        // Never the durable slot: the other one, written as often as records come until a
        // flush has taken it (SyncToDisk). So the disk always holds one whole flushed record,
        // whatever a power cut does to the slot being written. The record's zeros reach as far
        // as the slot's last record did, so the slot is all zeros after it, as its checksum says.
        const int slot = 1 - durableSlot_;
        const std::size_t length = text.size();
        text.resize(std::max(length, slotLength_[slot]), '\0');
        // Writing the slot is how a record is put in place, as a rename is for a file: the
        // fault switch counts it among the moves into place.
        slotSequence_[slot] = record.sequence;
        if (!write_faults::RenameShouldFail() &&
            WriteFullyAt(file_.get(), text.data(), text.size(), static_cast<std::int64_t>(slot) * slotBytes_)) {
            slotLength_[slot] = length;
        } else {
            // What the slot holds now is unknown: it is rewritten whole next time and no flush
            // makes it the durable one before then.
            slotLength_[slot] = slotBytes_;
            slotSequence_[slot] = 0;
            status = Status::Fail(ErrorKind::WriteFailed, CannotMessage("write", path(), ErrnoText()));
        }
    }
    lastWriteNanos_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    return status;
}

}  // namespace vt
