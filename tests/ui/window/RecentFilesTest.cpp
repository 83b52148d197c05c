// The list of the files opened last: newest first, ten at most, kept across starts in the user
// folder, a damaged list ignored; and in the caption menu, where a missing file is greyed, a
// chosen one opens as a file from the open button does, and the list can be emptied.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "base/ScopedTempFolder.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/look/Texts.h"
#include "ui/window/RecentFiles.h"

namespace vt::ui {
namespace {

QString Song(int i) { return QStringLiteral("/music/take %1.wav").arg(i); }

TEST(RecentFiles, NewestFirstTenAtMostAndKeptAcrossStarts) {
    ScopedTempFolder folder("vt-recent");
    const auto file = folder.path() / "recent-files";
    {
        RecentFiles recent(file);
        EXPECT_TRUE(recent.files().isEmpty());
        for (int i = 1; i <= 12; ++i) recent.Add(Song(i));
        recent.Add(Song(5));  // opened again: first, once
        recent.Add(QStringLiteral("relative.wav"));
        recent.Add(QStringLiteral("/a line\nbreak.wav"));
    }
    const QStringList expected{Song(5), Song(12), Song(11), Song(10), Song(9), Song(8), Song(7), Song(6), Song(4), Song(3)};
    RecentFiles again(file);
    EXPECT_EQ(again.files(), expected);
    again.Clear();
    EXPECT_TRUE(RecentFiles(file).files().isEmpty());
}

// What is not a list of ours is ignored as a whole, and the next file opened writes a good one.
TEST(RecentFiles, ADamagedListIsIgnored) {
    const std::string header = "vellumtone recent files 1\n";
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"another format", "recent files 2\n/music/a.wav\n"},
        {"not UTF-8", header + "/music/\xff\xfe.wav\n"},
        {"a relative path", header + "music/a.wav\n"},
        {"eleven files", [&] {
             std::string list = header;
             for (int i = 0; i < 11; ++i) list += "/music/" + std::to_string(i) + ".wav\n";
             return list;
         }()},
        {"a line too long for a path", header + "/" + std::string(PATH_MAX + 10, 'a') + "\n"},
        {"binary", std::string("\0\0\0\x01garbage", 11)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTempFolder folder("vt-recent");
        const auto file = folder.path() / "recent-files";
        std::ofstream(file, std::ios::binary) << c.content;
        RecentFiles recent(file);
        EXPECT_TRUE(recent.files().isEmpty());
        recent.Add(Song(1));
        EXPECT_EQ(RecentFiles(file).files(), QStringList{Song(1)});
    }
    // Neither a link nor a FIFO is read.
    ScopedTempFolder folder("vt-recent");
    const auto kept = folder.path() / "kept";
    std::ofstream(kept) << header << "/music/a.wav\n";
    std::filesystem::create_symlink(kept, folder.path() / "link");
    EXPECT_TRUE(RecentFiles(folder.path() / "link").files().isEmpty());
    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
    EXPECT_TRUE(RecentFiles(folder.path() / "fifo").files().isEmpty());
}

// The menu: the update check, then the recent files under their heading (a missing one greyed)
// and the item that empties the list, off while it is empty.
TEST(RecentFiles, TheCaptionMenuListsThemWithTheClearItem) {
    test::TestApp();
    QWidget owner;
    const auto menu = MakeCaptionMenu(&owner, {{Song(2), true}, {QStringLiteral("/music/R&B.wav"), false}});
    std::vector<std::pair<QString, int>> items;
    std::vector<bool> enabled;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        items.emplace_back(action->text(), action->data().toInt());
        enabled.push_back(action->isEnabled());
    }
    const std::vector<std::pair<QString, int>> expected{{text::T(text::kMenuCheckUpdate), 4},
                                                        {text::T(text::kMenuRecentFiles), 0},
                                                        {Song(2), kMenuFirstRecent},
                                                        {QStringLiteral("/music/R&&B.wav"), kMenuFirstRecent + 1},
                                                        {text::T(text::kMenuClearRecent), kMenuClearRecent}};
    EXPECT_EQ(items, expected);
    ASSERT_EQ(enabled.size(), 5u);
    EXPECT_FALSE(enabled[1]);  // the heading
    EXPECT_TRUE(enabled[2]);
    EXPECT_FALSE(enabled[3]);
    EXPECT_TRUE(enabled[4]);
    const auto empty = MakeCaptionMenu(&owner, {});
    EXPECT_FALSE(empty->actions().back()->isEnabled());
    EXPECT_EQ(empty->actions().back()->data().toInt(), kMenuClearRecent);
}

// Files opened through the window join the list; the menu offers them, a chosen one opens
// as the open button's file does, and the clear item empties the list on the disk too.
TEST(RecentFiles, TheWindowOffersTheFilesItOpened) {
    ScopedTempFolder media("vt-recent-media");
    const auto first = media.path() / "first.wav";
    const auto second = media.path() / "second.flac";
    const auto gone = media.path() / "gone.wav";
    ASSERT_TRUE(vt::test::MakeTone(first, 8000, 1, 1.0));
    ASSERT_TRUE(vt::test::MakeTone(second, 8000, 1, 2.0));
    ASSERT_TRUE(vt::test::MakeTone(gone, 8000, 1, 1.0));
    ScopedTempFolder user("vt-recent-user");
    const auto listFile = user.path() / "recent-files";
    const auto text = [](const std::filesystem::path& p) { return QString::fromStdString(p.string()); };

    test::WindowFixture f;
    f.window->KeepRecentFilesIn(listFile);
    for (const auto& file : {gone, first, second}) {
        f.dialogs.tipAnswers = {kTipOk};  // close the open file for it
        f.window->OnFilesDropped({text(file)});
        f.window->WaitForJobs();
    }
    std::filesystem::remove(gone);
    ASSERT_EQ(f.window->OnCommand("menu"), CMainDlg::Route::Ran);
    const std::vector<std::pair<QString, bool>> offered = [&] {
        std::vector<std::pair<QString, bool>> list;
        for (const auto& file : f.dialogs.menuRecent) list.emplace_back(file.path, file.there);
        return list;
    }();
    const std::vector<std::pair<QString, bool>> expected{{text(second), true}, {text(first), true}, {text(gone), false}};
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(RecentFiles(listFile).files(), (QStringList{text(second), text(first), text(gone)}));

    // The second entry opens as another file: the question, then the import.
    f.dialogs.menuAnswer = kMenuFirstRecent + 1;
    f.dialogs.tipAnswers = {kTipOk};
    ASSERT_EQ(f.window->OnCommand("menu"), CMainDlg::Route::Ran);
    f.window->WaitForJobs();
    EXPECT_NEAR(f.session.GetCurrentDuration(), 1.0, 1e-3);
    EXPECT_EQ(f.window->recentFiles().files().front(), text(first));

    f.dialogs.menuAnswer = kMenuClearRecent;
    ASSERT_EQ(f.window->OnCommand("menu"), CMainDlg::Route::Ran);
    EXPECT_TRUE(f.window->recentFiles().files().isEmpty());
    EXPECT_TRUE(RecentFiles(listFile).files().isEmpty());
}

}  // namespace
}  // namespace vt::ui
