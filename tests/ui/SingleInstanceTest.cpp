/*
 * Checks the single-instance rule at two levels: two objects over one folder inside the test
 * process, then two real editor processes over one user folder. In both, the first holds the
 * folder and the later one must give way. The process test can only watch from outside, so it
 * judges by files on disk, exit codes and process states.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include <fstream>

#include "app/FileHelpers.h"
#include "app/SingleInstance.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

namespace vt {
namespace {

TEST(SingleInstance, ALaterInstanceAsksTheFirstToShowItself) {
    ui::test::TestApp();
    ScopedTempFolder root("vt-instance");
    SingleInstance first(root.path());
    ASSERT_TRUE(first.Acquire());
    int raised = 0;
    first.OnRaiseRequest([&] { ++raised; });

    SingleInstance second(root.path());
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.AskFirstToRaise());
    // Both instances live on this thread, so the wait turns the event loop for the request to come
    // through.
    EXPECT_TRUE(ui::test::WaitUntil([&] { return raised == 1; }));
}

// Two editor processes over one user folder.
TEST(SingleInstance, ASecondEditorExitsZeroAndLeavesTheFirstOnesFilesAlone) {
    ScopedTempFolder home("vt-instance-home");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home.path().string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VELLUMTONE_LOG_URL"), QString());
    const auto root = home.path() / "Vellumtone";
    const auto temp = root / "temp";
    std::filesystem::create_directories(temp);
    std::ofstream(temp / "left-by-a-crash.pcm") << "old";
    const QString program = QString::fromStdString((test::BinFolder() / "vellumtone").string());

    // `vellumtone FILE` opens the file as a drop would: its version 0 appears in the temp folder.
    ASSERT_TRUE(test::MakeTone(home.path() / "take.wav", 44100, 2, 1.0));
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program, {QString::fromStdString((home.path() / "take.wav").string())});
    ASSERT_TRUE(first.waitForStarted());
    // The first editor must have cleared the leftover and finished its import before the second
    // starts. One second of 44100 frames, 2 channels and 2 bytes a sample makes 176400 bytes.
    ASSERT_TRUE(ui::test::WaitUntil(
        [&] {
            return std::filesystem::exists(root / "Vellumtone.exe") && !std::filesystem::exists(temp / "left-by-a-crash.pcm") &&
                   GetFileSize64(temp / "0.pcm") == 44100 * 2 * 2;
        },
        20000));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // A second editor that cleared the temp folder, as the first did with the leftover, would have
    // removed this file.
    EXPECT_EQ(GetFileSize64(temp / "0.pcm"), 44100 * 2 * 2);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    first.waitForFinished(10000);
}

}  // namespace
}  // namespace vt
