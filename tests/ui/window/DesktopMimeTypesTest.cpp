// The MIME types the desktop entry offers the editor for are the ones the desktop's own MIME
// database gives files of each accepted extension; otherwise "Open with" never lists it.
#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <QString>

#include "codec/FileTypes.h"
#include "tests/ui/UiTestSupport.h"

namespace vt {
namespace {

TEST(DesktopMimeTypes, EachAcceptedExtensionListsTheTypeTheDesktopGivesIt) {
    ui::test::TestApp();
    const QMimeDatabase db;
    for (const AcceptedFileType& accepted : AcceptedFileTypes()) {
        const QString extension = QString::fromLatin1(accepted.extension.data(), static_cast<qsizetype>(accepted.extension.size()));
        const QString listed = QString::fromLatin1(accepted.mimeTypes.data(), static_cast<qsizetype>(accepted.mimeTypes.size()));
        const QMimeType desktops = db.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
        if (desktops.isDefault()) continue;  // a type the database does not know
        bool found = false;
        for (const QString& name : listed.split(QLatin1Char(';'))) found = found || db.mimeTypeForName(name) == desktops;
        EXPECT_TRUE(found) << extension.toStdString() << ": the desktop says " << desktops.name().toStdString()
                           << ", the table lists " << listed.toStdString();
    }
}

}  // namespace
}  // namespace vt
