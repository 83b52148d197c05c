#pragma once
// Hands the session's history reports to an observer that lives on the UI thread: at once
// when they come from that thread (undo, close, a restore), queued when a job's thread changed
// the history. Queued reports keep their order and arrive before anything the job posts after
// them (its outcome). A report still queued when `context` goes is dropped.

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

#include "engine/HistoryObserver.h"

namespace vt::ui {

class HistoryRelay final : public IHistoryObserver {
public:
    // `target` lives as long as `context` (usually they are the same object).
    HistoryRelay(QObject* context, IHistoryObserver* target) : context_(context), target_(target) {}

    void VersionAdded(int n) override {
        Relay([target = target_, n] { target->VersionAdded(n); });
    }
    void VersionsDiscarded(int from) override {
        Relay([target = target_, from] { target->VersionsDiscarded(from); });
    }
    void Reset() override {
        Relay([target = target_] { target->Reset(); });
    }

private:
    template <typename Call>
    void Relay(Call call) {
        if (QThread::currentThread() == context_->thread()) call();
        else QMetaObject::invokeMethod(context_, std::move(call), Qt::QueuedConnection);
    }

    QObject* context_;
    IHistoryObserver* target_;
};

}  // namespace vt::ui
