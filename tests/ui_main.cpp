// The window tests need one QApplication for the whole run, on the offscreen
// platform unless the environment names another.
#include <QApplication>
#include <QSettings>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plotter8050"));
    app.setQuitOnLastWindowClosed(false);
    // What the debugger remembers per firmware goes to a folder of this run,
    // never to the user's settings.
    char settings[] = "/tmp/p8050-settings-XXXXXX";
    if (mkdtemp(settings))
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromLatin1(settings));
    const int rc = RUN_ALL_TESTS();
    std::filesystem::remove_all(settings);
    return rc;
}
