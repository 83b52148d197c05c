#pragma once
// The waveform of every version of the history, kept by version number: the coarse levels of
// its summary, loaded off the UI thread when the version is first shown, and the span under a
// close view (samples, or first-level blocks), read off the UI thread as the view asks for it.
// A paint takes what is there and never waits; each arrival asks for a repaint.
//
// UI thread only; the reader's results arrive queued on the thread of the context.

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "ui/track/TrackScale.h"
#include "ui/track/WaveSpan.h"
#include "ui/track/WaveformPainter.h"
#include "ui/track/WaveformReader.h"

namespace vt::ui {

// What the pictures need to know of a version.
struct VersionFile {
    std::filesystem::path path;
    int channels = 0;
    std::int64_t frames = 0;
};

class WaveformPictures {
public:
    // One version's picture. `windowState`, `scale` and `width` are the track's: the state it
    // was last shown in and the content width that needs.
    struct Picture {
        std::vector<SpanPtr> coarse;  // the summary's coarse levels, finest first
        SpanPtr close;                // the last span read for a close view
        bool loading = false;
        bool unreadable = false;
        std::uint64_t id = 0;  // tells this slot's reads from those of a slot it replaced
        int windowState = 0;
        TrackScale scale{0, 0};  // never a real scale before the picture is first shown
        int width = 0;
    };

    // `arrived` runs (on the context's thread) whenever something read arrives.
    WaveformPictures(QObject* context, std::function<void()> arrived);

    std::size_t size() const { return pictures_.size(); }
    Picture* At(int n);
    const Picture* At(int n) const;
    // `count` empty slots; everything earlier is forgotten and unread reads are dropped.
    void Assign(std::size_t count);
    // Slot n becomes a new empty one; later ones go.
    void Renew(int n);
    // Slots from `n` on go.
    void Truncate(int n);

    // Starts reading version n's coarse levels unless they are read or being read.
    void Load(int n, const VersionFile& file);
    bool Loaded(int n) const;

    // What to draw of version n at `layout` over the visible columns [left, right]: the
    // coarse level when it is fine enough, else the span read for this view; a span not read
    // yet is asked of the reader, and meanwhile a coarser one stands in where it is no more
    // than a few times coarser. Null when there is nothing to draw yet.
    const WaveSpan* SpanFor(int n, const VersionFile& file, const WaveformLayout& layout, int left, int right);

    // A read asked for has not arrived yet.
    bool pending() const;

    // Bytes the pictures hold.
    std::size_t heldBytes() const;

private:
    Picture* Find(int n, std::uint64_t id);

    WaveformReader reader_;
    std::function<void()> arrived_;
    std::vector<Picture> pictures_;
    std::uint64_t nextId_ = 1;
    // The span asked for last, so that repaints do not ask again.
    struct Asked {
        std::uint64_t id = 0;
        std::int64_t first = 0;
        std::int64_t end = 0;
        std::int64_t step = 0;
        bool arrived = true;
    } asked_;
};

}  // namespace vt::ui
