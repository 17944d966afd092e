// Per-image settings: each breakpoint or watchpoint stored as the command
// that makes it again. They are data, not commands: restoring reads them
// through the parser of points alone, so that nothing else written there
// runs; a point the language refuses now (a label not loaded) is kept as it
// was written until it can be made again. Written whenever they change.
#include "settings.h"
#include "hex.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <utility>
#include <vector>

#include "commandlanguage.h"
#include "commandprotocol.h"
#include "debuginfo.h"
#include "engine.h"
#include "machinestate.h"
#include "debuggerpanes.h"
#include "platform.h"
#include "i8050.h"
#include "toolwindow.h"

namespace {

QString Group()
{
    return QString::fromStdString("firmware-" + HexText(FirmwareHash(), 16));
}

// Earlier builds cut the group's name short, to the hash's first 14 digits.
// What they saved moves to the full name the first time the image is loaded
// again, so nobody's breakpoints are lost.
void MoveShortGroup(QSettings& settings)
{
    const QString group = Group();
    const QString shortGroup = group.left(group.size() - 2);
    // childGroups lists what lies below the group now open, so this must run before any
    // beginGroup.
    const QStringList groups = settings.childGroups();
    // A full group already there wins, and the short one is then left untouched.
    if (groups.contains(group) || !groups.contains(shortGroup))
        return;
    settings.beginGroup(shortGroup);
    // The values are held in memory because keys are relative to the open group, so reading from
    // one and writing to the other takes two separate passes.
    std::vector<std::pair<QString, QVariant>> values;
    for (const QString& key : settings.allKeys())
        values.emplace_back(key, settings.value(key));
    settings.endGroup();
    settings.beginGroup(group);
    for (const auto& [key, value] : values)
        settings.setValue(key, value);
    settings.endGroup();
    // Removed last, after the copy and with no group open; inside a group the name would be looked
    // up below it.
    settings.remove(shortGroup);
}

QSettings Store()
{
    // QSettings can't be copied or moved. Returning it works because the object is built directly
    // in the caller's variable, so keep this a single unnamed return value.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("plotter8050"),
                     QStringLiteral("plotter8050"));
}

// The store, in the loaded image's group.
void OpenGroup(QSettings& settings)
{
    MoveShortGroup(settings);
    // The group stays open for the caller, who ends it.
    settings.beginGroup(Group());
}

// Points read back that the language refused (their text and whether they
// were disabled): written again with the others until they can be made.
std::vector<std::pair<QString, bool>> KeptPoints;

// What was written last, so that the poll below writes only changes.
struct TWritten {
    QString Group;
    QStringList Points, Disabled, Watches;
    QByteArray Geometry, State;
    QString SourceFolder;
    int CodeView = 1;
    bool operator==(const TWritten&) const = default;
};
TWritten Written;
bool UnwritableSaid = false;

// The layout has no signal of its own for every change: a poll writes what
// changed, so that a crash or a kill loses at most its interval.
constexpr int PollMilliseconds = 1000;
QTimer* Poll = nullptr;

void StartPoll()
{
    if (Poll)
        return;
    Poll = new QTimer(qApp);
    QObject::connect(Poll, &QTimer::timeout, [] { SaveFirmwareSettings(); });
    Poll->start(PollMilliseconds);
}

}  // namespace

std::string PointCommand(const TBreakpoint& point)
{
    std::string text;
    switch (point.Kind) {
    case TBreakKind::Break: text = "break " + (HexText(point.Address, 4) + "h"); break;
    case TBreakKind::WatchRam:
        text = "watch ram " + (HexText(point.First, 3) + "h");
        if (point.Last != point.First)
            text += "-" + (HexText(point.Last, 3) + "h");
        text += point.OnChange ? " change" : point.Access == AccessRead ? " r" : point.Access == AccessWrite ? " w" : " rw";
        break;
    case TBreakKind::WatchPort:
        text = std::string("watch port ") + PortNames[point.Port];
        if (point.Mask != 0xFF)
            text += " mask " + (HexText(point.Mask, 3) + "h");
        break;
    case TBreakKind::WatchPenDown: text = "watch pen down"; break;
    case TBreakKind::WatchPenUp: text = "watch pen up"; break;
    case TBreakKind::WatchPenChange: text = "watch pen change"; break;
    case TBreakKind::WatchPenStep: text = "watch pen step"; break;
    case TBreakKind::WatchHost: text = "watch host"; break;
    }
    if (point.HasCondition)
        text += " if " + point.Condition.Text;
    if (point.HitTarget > 1)
        text += " hits " + std::to_string(point.HitTarget);
    return text;
}

bool (*PointKeptElsewhereHook)(int number) = nullptr;
int CodeViewKept = 1;
void (*CodeViewRestoreHook)(int view) = nullptr;

void SaveFirmwareSettings()
{
    if (!Cpu || !FirmwareLoaded)
        return;
    TWritten now;
    now.Group = Group();
    for (const TBreakpoint& point : DebugPoints) {
        if (PointKeptElsewhereHook && PointKeptElsewhereHook(point.Number))
            continue;
        now.Points << QString::fromStdString(PointCommand(point));
        now.Disabled << (point.Enabled ? QStringLiteral("0") : QStringLiteral("1"));
    }
    for (const auto& [text, disabled] : KeptPoints) {
        now.Points << text;
        now.Disabled << (disabled ? QStringLiteral("1") : QStringLiteral("0"));
    }
    for (const std::string& w : WatchExpressions)
        now.Watches << QString::fromStdString(w);
    now.SourceFolder = SourceFolders.empty() ? QString() : QString::fromStdString(SourceFolders.front());
    now.CodeView = CodeViewKept;
    // Before its first showing the window holds only the panes other
    // windows gave it, unarranged: that layout is not the user's.
    const bool layout = ToolWindowFilled();
    if (layout) {
        now.Geometry = ToolWindow->saveGeometry();
        now.State = ToolWindow->saveState();
    }
    if (now == Written)
        return;
    QSettings settings = Store();
    OpenGroup(settings);
    settings.setValue(QStringLiteral("points"), now.Points);
    settings.setValue(QStringLiteral("disabled"), now.Disabled);
    settings.setValue(QStringLiteral("watches"), now.Watches);
    settings.setValue(QStringLiteral("sourceFolder"), now.SourceFolder);
    settings.setValue(QStringLiteral("codeView"), now.CodeView);
    if (layout) {
        settings.setValue(QStringLiteral("toolGeometry"), now.Geometry);
        settings.setValue(QStringLiteral("toolState"), now.State);
    }
    settings.endGroup();
    settings.sync();
    if (settings.status() == QSettings::NoError) {
        Written = now;
        UnwritableSaid = false;
    } else if (!UnwritableSaid) {
        // Said once; the next change tries again.
        UnwritableSaid = true;
        InfoLine("Settings not saved: " + QFileInfo(settings.fileName()).absolutePath().toStdString()
                 + " cannot be written; breakpoints, watches and the layout are kept only until the program ends");
    }
}

void RestoreFirmwareSettings()
{
    if (!Cpu || !FirmwareLoaded)
        return;
    StartPoll();
    QSettings settings = Store();
    OpenGroup(settings);
    BreakpointsClear();
    KeptPoints.clear();
    const QStringList points = settings.value(QStringLiteral("points")).toStringList();
    const QStringList disabled = settings.value(QStringLiteral("disabled")).toStringList();
    int skipped = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const bool off = i < disabled.size() && disabled[i] == QLatin1String("1");
        TBreakpoint point;
        std::string error;
        switch (PointParse(points[i].toStdString(), point, error)) {
        case TPointParse::Point: {
            point.Enabled = !off;
            BreakpointAdd(point);
            break;
        }
        case TPointParse::Refused:
            KeptPoints.emplace_back(points[i], off);
            InfoLine("Kept for later, not restored now: " + PrintableText(points[i].toStdString(), 200) + " ("
                     + PrintableText(error, 200) + ")");
            break;
        case TPointParse::NotAPoint:
            ++skipped;
            break;
        }
    }
    if (skipped > 0)
        InfoLine("Settings: " + std::to_string(skipped) + (skipped == 1 ? " entry" : " entries")
                 + " that are not breakpoints or watches skipped");
    WatchExpressions.clear();
    for (const QString& w : settings.value(QStringLiteral("watches")).toStringList())
        WatchExpressions.push_back(w.toStdString());
    WatchExpressionsChanged();
    const QString folder = settings.value(QStringLiteral("sourceFolder")).toString();
    SourceFolders.clear();
    if (!folder.isEmpty())
        SourceFolders.push_back(folder.toStdString());
    // A source the debug file names but nobody can find: say how to show it.
    for (uint16_t f = 1; f <= DebugInfo.Files.size(); ++f)
        if (SourceFilePath(f).empty())
            InfoLine("Source " + DebugInfo.Files[f - 1u] + " not found beside " + DebugInfo.Path +
                     ": Firmware > Choose source folder… in the Debugger window shows it");
    const int view = settings.value(QStringLiteral("codeView"), 1).toInt();
    if (CodeViewRestoreHook)
        CodeViewRestoreHook(view);
    else
        CodeViewKept = view < 0 || view > 2 ? 1 : view;
    settings.endGroup();
    RestoreToolLayout();
    ToolWindowRefresh();
}

bool RestoreToolLayout()
{
    if (!ToolWindow || !Cpu || !FirmwareLoaded)
        return false;
    QSettings settings = Store();
    OpenGroup(settings);
    const bool kept = settings.contains(QStringLiteral("toolGeometry"));
    if (kept) {
        ToolWindow->restoreGeometry(settings.value(QStringLiteral("toolGeometry")).toByteArray());
        ToolWindow->restoreState(settings.value(QStringLiteral("toolState")).toByteArray());
    }
    settings.endGroup();
    return kept;
}

void DebugPointsChanged()
{
    SaveFirmwareSettings();
    ToolWindowRefresh();
}
