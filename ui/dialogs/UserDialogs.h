#pragma once
// The modal things the main window asks of the desktop: message boxes, the file and folder
// choosers, the popup menu and opening links. Tests put a scripted stand-in here.

#include <QPoint>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

#include "ui/dialogs/InsertAudioDlg.h"

class QMenu;
class QWidget;

namespace vt::ui {

// The seven texts of a message dialog, in its constructor's order.
struct TipText {
    QString text;
    QString line1;
    QString line2;
    QString line3;
    QString ok;
    QString cancel;
    QString title;
};

// Results of a message dialog.
inline constexpr int kTipOk = 1;
inline constexpr int kTipCancel = 2;
inline constexpr int kTipClosed = 8;

// A notice that only informs: title "提示" and "确定" alone.
TipText Notice(const char* utf8Text);
// A question: title "提示", buttons "确定" and "取消".
TipText Question(const char* utf8Text);

// A file of the caption menu's recent list; one that is no longer there is shown greyed.
struct RecentMenuFile {
    QString path;
    bool there = true;
};
// The caption menu's command ids beside "检查更新" (4): the recent file at index i is
// kMenuFirstRecent + i, and kMenuClearRecent empties the list.
inline constexpr int kMenuClearRecent = 90;
inline constexpr int kMenuFirstRecent = 100;

// The caption's popup menu, "menu" to the skin, each item's command id in its data; as wide as
// its texts. The recent files follow the update check under their heading, newest first.
std::unique_ptr<QMenu> MakeCaptionMenu(QWidget* owner, const std::vector<RecentMenuFile>& recent = {});

class IUserDialogs {
public:
    virtual ~IUserDialogs() = default;
    // Runs a message dialog modally; returns kTipOk, kTipCancel or kTipClosed.
    virtual int RunTip(QWidget* owner, const TipText& tip) = 0;
    // The open-file dialog; empty when cancelled.
    virtual QString ChooseOpenFile(QWidget* owner) = 0;
    // The folder chooser; nullopt when cancelled.
    virtual std::optional<QString> ChooseFolder(QWidget* owner) = 0;
    // The popup menu at `globalPos` with the `recent` files; the chosen command id, or 0.
    virtual int RunMenu(QWidget* owner, QPoint globalPos, const std::vector<RecentMenuFile>& recent) = 0;
    // False when no program could take the link.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // The insert-audio dialog, modal, owned by the main window; `actions` carry out its choice.
    virtual void RunInsertAudio(QWidget* owner, InsertAudioActions actions) = 0;
    // The menu's "检查更新": asks the update service and shows the answer.
    virtual void CheckForUpdate(QWidget* owner) = 0;
};

class ITextFetch;

// The real dialogs. The update check asks its service through `updateFetch`.
class DesktopDialogs : public IUserDialogs {
public:
    explicit DesktopDialogs(ITextFetch& updateFetch) : updateFetch_(updateFetch) {}
    int RunTip(QWidget* owner, const TipText& tip) override;
    QString ChooseOpenFile(QWidget* owner) override;
    std::optional<QString> ChooseFolder(QWidget* owner) override;
    int RunMenu(QWidget* owner, QPoint globalPos, const std::vector<RecentMenuFile>& recent) override;
    bool OpenUrl(const QUrl& url) override;
    void RunInsertAudio(QWidget* owner, InsertAudioActions actions) override;
    void CheckForUpdate(QWidget* owner) override;

private:
    ITextFetch& updateFetch_;
};

}  // namespace vt::ui
