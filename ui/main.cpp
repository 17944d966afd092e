// plotter8050: the debugger window, then the hidden paper window, then the
// message loop. Closing the main window ends the program. With --user-folder
// it works in the per-user folder, which the first start fills with the
// bundled demo firmware and samples (the desktop entry starts it so).
#include <QApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "firmware.h"
#include "hostlink.h"
#include "hostline.h"
#include "hostwindow.h"
#include "hostwindow.h"
#include "i8050.h"
#include "paper.h"
#include "platform.h"
#include "plotpanes.h"
#include "pmain.h"
#include "toolwindow.h"
#include "userfolder.h"
#include "version.h"

namespace {

void RemoveLinkAndDie(int signal)
{
    HostLineRemoveLinkNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

const char Usage[] =
    "Usage: plotter8050 [--user-folder] [--tools] [--firmware FILE] [--sym FILE] [--print FILE]\n"
    "                  [--serial PATH]\n"
    "Starts the debugger on the firmware image pltrom.bin in the current folder.\n"
    "\n"
    "  --user-folder    work in the per-user folder $XDG_DATA_HOME/plotter8050\n"
    "                   (~/.local/share/plotter8050); when it holds no pltrom.bin,\n"
    "                   it is filled with the bundled demo firmware and samples\n"
    "  --tools          open the Debugger tool window at start\n"
    "  --firmware FILE  run the image FILE instead of pltrom.bin\n"
    "  --sym FILE       the labels from FILE instead of the .sym beside the image\n"
    "  --serial PATH    listen on a serial port: a pseudo-terminal that PATH links\n"
    "                   to; what a host sends there is printed as a streaming job\n"
    "  --print FILE     attach FILE as a print job: Step, Run, Eval n, Fast Run and\n"
    "                   the debugger's commands feed it as they run (Print and debug)\n"
    "  --help           print this text\n"
    "  --version        print the version\n";

// The bundle beside the installed program: <prefix>/share/plotter8050.
std::filesystem::path BundleFolder()
{
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / ".." / "share" /
           "plotter8050";
}

// Makes the per-user folder the working folder; gives the InfoBox line that
// says where the program works, or why it works where it was started.
std::string EnterUserFolder()
{
    try {
        const std::filesystem::path folder = DefaultUserFolder();
        const bool seeded = PrepareUserFolder(folder, BundleFolder().lexically_normal());
        std::filesystem::current_path(folder);
        // Short lines: the InfoBox is narrow.
        return "Working folder:\n" + folder.string() + (seeded ? "\nDemo firmware and\nsamples copied in." : "");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plotter8050: %s\n", e.what());
        return e.what();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Before the application object, which needs a display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("plotter8050 %s\n", P8050Version);
            return 0;
        }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plotter8050"));
    // Qt has taken its own options out; the rest must be ours.
    bool userFolder = false;
    bool tools = false;
    std::string printFile;
    std::string serialPath;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--user-folder")) {
            userFolder = true;
            continue;
        }
        if (arguments[i] == QLatin1String("--tools")) {
            tools = true;
            continue;
        }
        // Named from where the program was started, whatever folder it then works in.
        const bool hasValue = i + 1 < arguments.size();
        if (arguments[i] == QLatin1String("--firmware") && hasValue) {
            FirmwarePath = std::filesystem::absolute(QFile::encodeName(arguments[++i]).toStdString()).string();
            continue;
        }
        if (arguments[i] == QLatin1String("--print") && hasValue) {
            printFile = std::filesystem::absolute(QFile::encodeName(arguments[++i]).toStdString()).string();
            continue;
        }
        if (arguments[i] == QLatin1String("--serial") && hasValue) {
            serialPath = std::filesystem::absolute(QFile::encodeName(arguments[++i]).toStdString()).string();
            continue;
        }
        if (arguments[i] == QLatin1String("--sym") && hasValue) {
            SymbolPathOption = std::filesystem::absolute(QFile::encodeName(arguments[++i]).toStdString()).string();
            continue;
        }
        std::fprintf(stderr, "plotter8050: unknown argument '%s'\n\n%s", arguments[i].toLocal8Bit().constData(),
                     Usage);
        return 2;
    }
    const std::string folderNote = userFolder ? EnterUserFolder() : std::string();

    // The close handler ends the program itself, once no command is active.
    app.setQuitOnLastWindowClosed(false);
    new TForm1;  // sets Form1 before its FormCreate runs
    new TForm2;  // sets Form2; hidden until Show paper
    if (!folderNote.empty())
        InfoLine(folderNote);
    AddPlotterPanes();
    Form1->show();
    if (tools)
        RunCommand([] { ToolWindowShow(); });
    if (!printFile.empty())
        RunCommand([&printFile] { HostAttach(printFile, Form1); });
    if (!serialPath.empty())
        RunCommand([&serialPath] { HostListenSerial(serialPath, Form1); });
    // The serial link goes whichever way the program ends.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, RemoveLinkAndDie);
    const int rc = app.exec();
    HostLineClose();
    delete Form2;
    delete Form1;  // releases the CPU state if the close did not
    return rc;
}
