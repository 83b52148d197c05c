#pragma once
// The insert-audio dialog: a stretch of silence of a typed length ("mm:ss.hh", stepped by the
// arrows one hundredth at a time) or another audio file, inserted at the track's cursor or
// selection. It always ends with 8; what it decided stays readable afterwards (choice(),
// silenceSeconds(), insertFile()), and the actions, when given, carry it out at once.

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

namespace Ui {
class InsertAudioLayout;
}

namespace vt::ui {

struct InsertAudioActions {
    // OK with silence: insert `seconds` (> 0) of silence at the track's selection.
    std::function<void(double seconds)> insertSilence;
    // OK with an existing file of a supported type: hand it to the insert job.
    std::function<void(const std::filesystem::path& file)> startInsertFile;
    // A notice with OK alone; returns 1 (OK) or 8 (closed). Unset, a message box is shown.
    std::function<int(const QString& text, const QString& title)> showTip;
    // Asks for the file to insert; an empty text when cancelled. Unset, a file dialog opens.
    std::function<QString(QWidget* parent)> chooseFile;
};

class InsertAudio : public QDialog {
    Q_OBJECT

public:
    static constexpr int kClosed = 8;
    enum class Choice { None, Silence, File };

    explicit InsertAudio(QWidget* parent = nullptr, InsertAudioActions actions = {});
    ~InsertAudio() override;

    Choice choice() const { return choice_; }
    double silenceSeconds() const { return silenceSeconds_; }
    const std::filesystem::path& insertFile() const { return insertFile_; }

public slots:
    // Escape and the window's close button end the dialog like its close button.
    void reject() override;

private:
    void OnOk();
    void ChooseFile();
    int ShowTip(const QString& text, const QString& title);

    std::unique_ptr<Ui::InsertAudioLayout> ui_;
    InsertAudioActions actions_;
    Choice choice_ = Choice::None;
    double silenceSeconds_ = 0;
    std::filesystem::path insertFile_;
};

}  // namespace vt::ui
