// plotter8050: the debugger window, then the hidden paper window, then the
// message loop. Closing the main window ends the program.
#include <QApplication>

#include "i8050.h"
#include "paper.h"
#include "pmain.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plotter8050"));
    // The close handler ends the program itself, once no command is active.
    app.setQuitOnLastWindowClosed(false);
    new TForm1;  // sets Form1 before its FormCreate runs
    new TForm2;  // sets Form2; hidden until Show paper
    Form1->show();
    const int rc = app.exec();
    delete Form2;
    delete Form1;  // releases the CPU state if the close did not
    return rc;
}
