// Per-image settings: each breakpoint or watchpoint stored as the command
// that makes it again, so that the command language reads it back and a
// point the language refuses (a label gone from the symbols) is only skipped.
#include "settings.h"

#include <QSettings>
#include <QStringList>
#include <cstdio>
#include <utility>
#include <vector>

#include "commandlanguage.h"
#include "commandprotocol.h"
#include "engine.h"
#include "machinestate.h"
#include "panes.h"
#include "i8050.h"
#include "toolwindow.h"

namespace {

std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*Xh", digits, value);
    return text;
}

QString Group()
{
    char text[32];
    std::snprintf(text, sizeof text, "firmware-%016llX", static_cast<unsigned long long>(FirmwareHash()));
    return QString::fromLatin1(text);
}

// Earlier builds cut the group's name short, to the hash's first 14 digits.
// What they saved moves to the full name the first time the image is loaded
// again, so nobody's breakpoints are lost.
void MoveShortGroup(QSettings& settings)
{
    const QString group = Group();
    const QString shortGroup = group.left(group.size() - 2);
    const QStringList groups = settings.childGroups();
    if (groups.contains(group) || !groups.contains(shortGroup))
        return;
    settings.beginGroup(shortGroup);
    std::vector<std::pair<QString, QVariant>> values;
    for (const QString& key : settings.allKeys())
        values.emplace_back(key, settings.value(key));
    settings.endGroup();
    settings.beginGroup(group);
    for (const auto& [key, value] : values)
        settings.setValue(key, value);
    settings.endGroup();
    settings.remove(shortGroup);
}

QSettings Store()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("plotter8050"),
                     QStringLiteral("plotter8050"));
}

// The store, in the loaded image's group.
void OpenGroup(QSettings& settings)
{
    MoveShortGroup(settings);
    settings.beginGroup(Group());
}

}  // namespace

std::string PointCommand(const TBreakpoint& point)
{
    std::string text;
    switch (point.Kind) {
    case TBreakKind::Break: text = "break " + Hex(point.Address, 4); break;
    case TBreakKind::WatchRam:
        text = "watch ram " + Hex(point.First, 3);
        if (point.Last != point.First)
            text += "-" + Hex(point.Last, 3);
        text += point.OnChange ? " change" : point.Access == AccessRead ? " r" : point.Access == AccessWrite ? " w" : " rw";
        break;
    case TBreakKind::WatchPort:
        text = std::string("watch port ") + PortNames[point.Port];
        if (point.Mask != 0xFF)
            text += " mask " + Hex(point.Mask, 3);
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

void SaveFirmwareSettings()
{
    if (!Cpu || !FirmwareLoaded)
        return;
    QSettings settings = Store();
    OpenGroup(settings);
    QStringList points, disabled;
    for (const TBreakpoint& point : DebugPoints) {
        points << QString::fromStdString(PointCommand(point));
        disabled << (point.Enabled ? QStringLiteral("0") : QStringLiteral("1"));
    }
    settings.setValue(QStringLiteral("points"), points);
    settings.setValue(QStringLiteral("disabled"), disabled);
    QStringList watches;
    for (const std::string& w : WatchExpressions)
        watches << QString::fromStdString(w);
    settings.setValue(QStringLiteral("watches"), watches);
    if (ToolWindow) {
        settings.setValue(QStringLiteral("toolGeometry"), ToolWindow->saveGeometry());
        settings.setValue(QStringLiteral("toolState"), ToolWindow->saveState());
    }
    settings.endGroup();
}

void RestoreFirmwareSettings()
{
    if (!Cpu || !FirmwareLoaded)
        return;
    QSettings settings = Store();
    OpenGroup(settings);
    BreakpointsClear();
    const QStringList points = settings.value(QStringLiteral("points")).toStringList();
    const QStringList disabled = settings.value(QStringLiteral("disabled")).toStringList();
    for (qsizetype i = 0; i < points.size(); ++i) {
        std::vector<std::string> out;
        try {
            DebugCommand(points[i].toStdString(), out);
            if (i < disabled.size() && disabled[i] == QLatin1String("1") && !DebugPoints.empty())
                BreakpointEnable(DebugPoints.back().Number, false);
        } catch (const std::exception& e) {
            InfoLine("Not restored: " + points[i].toStdString() + " (" + e.what() + ")");
        }
    }
    WatchExpressions.clear();
    for (const QString& w : settings.value(QStringLiteral("watches")).toStringList())
        WatchExpressions.push_back(w.toStdString());
    WatchExpressionsChanged();
    settings.endGroup();
    RestoreToolLayout();
    ToolWindowRefresh();
}

void RestoreToolLayout()
{
    if (!ToolWindow || !Cpu || !FirmwareLoaded)
        return;
    QSettings settings = Store();
    OpenGroup(settings);
    if (settings.contains(QStringLiteral("toolGeometry"))) {
        ToolWindow->restoreGeometry(settings.value(QStringLiteral("toolGeometry")).toByteArray());
        ToolWindow->restoreState(settings.value(QStringLiteral("toolState")).toByteArray());
    }
    settings.endGroup();
}
