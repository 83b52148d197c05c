/*
 * Each override returns at once: it counts or stores the request, then hands back the answer a
 * test placed in a public field beforehand. Requests pile up over the object's life, so a test
 * reads the counters and lists after the action it drives. The owner widget passed in is ignored.
 */
#pragma once
// A stand-in for the desktop's modal dialogs: answers from a script and records what the
// window asked for, so that window tests never block on a dialog.

#include <QStringList>
#include <QUrl>

#include <deque>
#include <optional>
#include <vector>

#include "ui/dialogs/UserDialogs.h"

namespace vt::ui::test {

class ScriptedDialogs : public IUserDialogs {
public:
    // Answers are used from the front. With {kTipCancel} scripted, the first tip is cancelled and
    // a second one gets kTipClosed, as does a tip with nothing scripted.
    int RunTip(QWidget*, const TipText& tip) override {
        tips.push_back(tip);
        if (tipAnswers.empty()) return kTipClosed;
        const int answer = tipAnswers.front();
        tipAnswers.pop_front();
        return answer;
    }
    QString ChooseOpenFile(QWidget*) override {
        ++fileChoices;
        return fileToChoose;
    }
    std::optional<QString> ChooseFolder(QWidget*) override {
        ++folderChoices;
        return folderToChoose;
    }
    int RunMenu(QWidget*, QPoint globalPos, const std::vector<RecentMenuFile>& recent) override {
        ++menus;
        menuAt = globalPos;
        menuRecent = recent;
        return menuAnswer;
    }
    bool OpenUrl(const QUrl& url) override {
        urls.push_back(url);
        return urlOpens;
    }
    // The actions are kept, not run, so that a test can call them afterwards.
    void RunInsertAudio(QWidget*, InsertAudioActions actions) override {
        ++insertDialogs;
        insertActions = std::move(actions);
    }
    void CheckForUpdate(QWidget*) override { ++updateChecks; }

    QStringList TipTexts() const {
        QStringList texts;
        for (const TipText& tip : tips) texts << tip.text;
        return texts;
    }

    std::deque<int> tipAnswers;
    std::vector<TipText> tips;
    QString fileToChoose;
    // Holds no value by default, which is a different answer from an empty string.
    std::optional<QString> folderToChoose;
    int menuAnswer = 0;
    int fileChoices = 0;
    int folderChoices = 0;
    int menus = 0;
    QPoint menuAt;
    std::vector<RecentMenuFile> menuRecent;
    int insertDialogs = 0;
    int updateChecks = 0;
    InsertAudioActions insertActions;
    std::vector<QUrl> urls;
    bool urlOpens = true;
};

}  // namespace vt::ui::test
