// The window tests need one QApplication for the whole run, on the offscreen
// platform unless the environment names another.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plotter8050"));
    app.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
