#pragma once
// The messages worker threads and dialogs post to the main window. Each is a QEvent whose
// type number is the message's number; posting one is the only way a worker thread reaches
// the window.

#include <QEvent>

#include <cstdint>
#include <filesystem>

#include "base/Status.h"
#include "engine/ActivityLease.h"
#include "engine/ImportWorker.h"
#include "engine/InsertFileJob.h"

namespace vt::ui {

inline constexpr int UM_PROGRESS = 1024;
inline constexpr int UM_PLAY_POSITION = 1025;
inline constexpr int UM_PLAY_FINISHED = 1026;
inline constexpr int UM_IMPORT_DONE = 1029;
inline constexpr int UM_INSERT_START = 1030;
inline constexpr int UM_INSERT_DONE = 1031;
// The end of an export, so that a failure is shown on the window's thread.
inline constexpr int UM_EXPORT_DONE = 1032;

constexpr QEvent::Type EventType(int message) { return static_cast<QEvent::Type>(message); }

// Percent of the running job, 0 to 100.
class ProgressEvent : public QEvent {
public:
    explicit ProgressEvent(int value) : QEvent(EventType(UM_PROGRESS)), percent(value) {}
    const int percent;
};

// Samples (16-bit units of the interleaved stream) delivered to the device since the start
// of the range, which begins at `rangeStart`.
class PlayPositionEvent : public QEvent {
public:
    PlayPositionEvent(std::int64_t start, std::int64_t samples)
        : QEvent(EventType(UM_PLAY_POSITION)), rangeStart(start), delivered(samples) {}
    const std::int64_t rangeStart;
    const std::int64_t delivered;
};

class PlayFinishedEvent : public QEvent {
public:
    PlayFinishedEvent() : QEvent(EventType(UM_PLAY_FINISHED)) {}
};

// Holds the session (Importing) until the window has adopted the file or dropped the outcome.
class ImportDoneEvent : public QEvent {
public:
    explicit ImportDoneEvent(ImportOutcome result) : QEvent(EventType(UM_IMPORT_DONE)), outcome(std::move(result)) {}
    ImportOutcome outcome;
};

class InsertStartEvent : public QEvent {
public:
    InsertStartEvent() : QEvent(EventType(UM_INSERT_START)) {}
};

// The file to insert is decoded and converted (or failed to be).
class InsertDoneEvent : public QEvent {
public:
    explicit InsertDoneEvent(InsertOutcome result) : QEvent(EventType(UM_INSERT_DONE)), outcome(std::move(result)) {}
    // Holds the session (Inserting) until the window has spliced, or dropped, what it prepared.
    InsertOutcome outcome;
};

// Holds the session (Exporting) until the window has handled the end of the export.
class ExportDoneEvent : public QEvent {
public:
    ExportDoneEvent(Status result, ActivityLease held, std::filesystem::path path = {})
        : QEvent(EventType(UM_EXPORT_DONE)), status(std::move(result)), lease(std::move(held)), written(std::move(path)) {}
    const Status status;
    ActivityLease lease;
    const std::filesystem::path written;  // the file the export wrote (its name may carry a counter)
};

}  // namespace vt::ui
