#include "ui/window/RecentFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <utility>

#include "base/RegularFile.h"
#include "base/TempWriteFile.h"
#include "base/UniqueFd.h"

namespace vt::ui {

namespace {

constexpr char kFormatLine[] = "vellumtone recent files 1";
// Ten paths of PATH_MAX and the first line: anything longer is no list of ours.
constexpr std::size_t kMaxBytes = sizeof kFormatLine + RecentFiles::kMaxFiles * (PATH_MAX + 1);

// The list in `file`, or empty when it is missing or not of the list's form.
QStringList ReadList(const std::filesystem::path& file) {
    UniqueFd fd;
    if (!OpenRegularFile(file, fd, O_NOFOLLOW)) return {};
    std::string bytes;
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), block, sizeof block);
        if (got < 0) return {};
        if (got == 0) break;
        bytes.append(block, static_cast<std::size_t>(got));
        if (bytes.size() > kMaxBytes) return {};
    }
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != QByteArray::fromStdString(bytes)) return {};  // not UTF-8
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.takeFirst() != QLatin1String(kFormatLine)) return {};
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    if (lines.size() > RecentFiles::kMaxFiles) return {};
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1Char('/')) || line.toUtf8().size() >= PATH_MAX || line.contains(QChar(0))) return {};
    }
    lines.removeDuplicates();
    return lines;
}

}  // namespace

RecentFiles::RecentFiles(std::filesystem::path file) : file_(std::move(file)), files_(ReadList(file_)) {}

void RecentFiles::Add(const QString& path) {
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\n')) || path.contains(QChar(0)) ||
        path.toUtf8().size() >= PATH_MAX) {
        return;
    }
    files_.removeAll(path);
    files_.prepend(path);
    while (files_.size() > kMaxFiles) files_.removeLast();
    Save();
}

void RecentFiles::Clear() {
    files_.clear();
    Save();
}

void RecentFiles::Save() const {
    if (file_.empty()) return;
    QByteArray bytes = QByteArray(kFormatLine) + '\n';
    for (const QString& path : files_) bytes += path.toUtf8() + '\n';
    // A list that cannot be written stays as it was on the disk; the menu keeps this one.
    TempWriteFile out;
    if (!out.Open(file_)) return;
    if (!out.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()))) return;
    (void)out.Commit();
}

}  // namespace vt::ui
