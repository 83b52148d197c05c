#pragma once
// The files opened last, newest first, at most ten, kept in a small file of the user folder
// (one absolute path a line under a first line naming the format). The file is written whole
// through TempWriteFile, so a failed write leaves the last list; it is read defensively: a
// list that is not of this form (damaged, too long, another format) is ignored, never trusted
// in part. Without a file (tests, a user folder not held) the list lives in memory only.

#include <QString>
#include <QStringList>

#include <filesystem>

namespace vt::ui {

class RecentFiles {
public:
    static constexpr int kMaxFiles = 10;

    RecentFiles() = default;
    // Reads the list kept in `file`; a missing or damaged one gives an empty list.
    explicit RecentFiles(std::filesystem::path file);

    // Newest first.
    const QStringList& files() const { return files_; }
    // `path` (absolute) opened: it goes first, once, and the list is kept. A path holding a
    // line break cannot be a line of the list and is left out.
    void Add(const QString& path);
    void Clear();

private:
    void Save() const;

    std::filesystem::path file_;
    QStringList files_;
};

}  // namespace vt::ui
