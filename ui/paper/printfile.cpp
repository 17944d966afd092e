// The print-file dialog and the name of a print file.
#include "printfile.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

std::function<std::string()> OpenDialogHook;

std::string ChoosePrintFile(QWidget* parent)
{
    if (OpenDialogHook)
        return OpenDialogHook();
    QFileDialog dialog(parent, QStringLiteral("Open"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // The second test keeps first() from being called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // encodeName turns the name into the bytes the platform's file calls expect; FileName reverses
    // it with decodeName before it takes the last part.
    return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

std::string FileName(const std::string& path)
{
    return QFileInfo(QFile::decodeName(path.c_str())).fileName().toStdString();
}
