#pragma once
// What the waveform track does with its cached version pictures as the history changes.
// Called on the thread that changed the history (the editor's UI thread).

namespace vt {

class IVersionPictureListener {
public:
    virtual ~IVersionPictureListener() = default;
    // A new version was written and is now current (historyIndex is its number).
    virtual void AppendVersionPicture(int historyIndex) = 0;
    // The picture following the current one belongs to a discarded redo version.
    virtual void RemovePictureAfterCurrent() = 0;
    // The open file was closed.
    virtual void ClearPictures() = 0;
};

}  // namespace vt
