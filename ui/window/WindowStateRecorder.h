#pragma once
// The window's share of the session journal: the state it hands the session wherever that
// state changes (the file's name and folder, the output choice, the selection), as a small
// JSON text the journal stores unread, and the same state put back after a restore.
//
// UI thread only. While a job's thread drives the session it alone writes the journal: the
// state is held back then, and the job's end records what changed meanwhile.

#include <QString>

#include <functional>
#include <string>

#include "engine/EditResult.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace vt {
class AudioManage;
}

namespace vt::ui {

class ExportChoice;
class SessionController;

class WindowStateRecorder {
public:
    // The controls whose state is recorded, all the window's.
    struct Controls {
        QLabel* fileName;
        QRadioButton* toSourceFolder;
        QRadioButton* toCustomFolder;
        QLineEdit* outputFolder;
        QComboBox* format;
        QComboBox* quality;
        ExportChoice* exportChoice;
    };
    // How the recorder reads and shows the selection.
    struct SelectionAccess {
        std::function<Selection()> get;
        std::function<void(Selection)> show;
    };

    WindowStateRecorder(AudioManage& session, const SessionController& controller, Controls controls,
                        SelectionAccess selection);

    // Records on every change of the output choice; `context` (the window) owns the connections.
    void RecordOnChanges(QWidget* context);
    // Hands the current state to the session, unless held back (closing, no file, a job).
    void Record();
    // Puts a recorded state back; a part missing from it keeps what the restored file gave.
    void Apply(const std::string& state);
    // The window is closing: nothing more is recorded.
    void Stop() { stopped_ = true; }

    // The folder of the file last opened or dropped, where "export beside the source" writes.
    const QString& sourceFolder() const { return sourceFolder_; }
    void SetSourceFolder(QString folder) { sourceFolder_ = std::move(folder); }

private:
    AudioManage& session_;
    const SessionController& controller_;
    Controls controls_;
    SelectionAccess selection_;
    QString sourceFolder_;
    bool stopped_ = false;
};

}  // namespace vt::ui
