#pragma once
// Hears the session's history change, whatever changed it: an edit's new version, redo
// versions discarded, the file closed or another history taken over (an import, a restore).
// Moving the history index (undo, redo, return to source) is no change of the versions and is
// not reported: readers ask historyIndex().
//
// Threads: called on the thread that changed the history, which is the thread holding the
// session's lease for it (an edit job's runner, or the session's own thread). A window relays
// the calls onto its UI thread (ui/track/HistoryRelay.h).

namespace vt {

class IHistoryObserver {
public:
    virtual ~IHistoryObserver() = default;
    // Version `n` was put in place: an edit's new version (then the current one), version 0 of
    // an import, or each version of a restored history in turn.
    virtual void VersionAdded(int n) = 0;
    // Versions `from` and later are gone (or about to be replaced by a new version `from`).
    virtual void VersionsDiscarded(int from) = 0;
    // No version is left: the file was closed, or a history is about to be taken over. The
    // versions of a new history are reported one by one with VersionAdded, from 0.
    virtual void Reset() = 0;
};

}  // namespace vt
