// The Stopwatch pane: steps, machine cycles and microseconds since the mark,
// and the crystal frequency, which can be changed here.
#include "debuggerpanes.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "actions.h"
#include "commandprotocol.h"
#include "i8050.h"
#include "machinestate.h"
#include "toolwindow.h"

// Shows how far the machine has run since the mark and since the start, and lets the user move the
// mark or change the crystal frequency. The refresh callback given to the tool window computes all
// figures anew from the running counters, so the pane keeps no counts of its own. The button and
// the frequency box change nothing directly: they run the debugger's own command lines, and the
// next refresh shows the outcome.
void AddStopwatchPane()
{
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("StopwatchPane"));
    auto* steps = new QLabel(pane);
    auto* cycles = new QLabel(pane);
    auto* micros = new QLabel(pane);
    auto* total = new QLabel(pane);
    steps->setObjectName(QStringLiteral("StopwatchSteps"));
    cycles->setObjectName(QStringLiteral("StopwatchCycles"));
    micros->setObjectName(QStringLiteral("StopwatchMicroseconds"));
    auto* clock = new QDoubleSpinBox(pane);
    clock->setObjectName(QStringLiteral("StopwatchClock"));
    clock->setRange(0.1, 100.0);
    clock->setDecimals(3);
    clock->setSuffix(QStringLiteral(" MHz"));
    clock->setValue(ClockMHz);
    auto* mark = new QPushButton(QStringLiteral("Mark"), pane);
    mark->setToolTip(QStringLiteral("Starts the stopwatch here (mark)"));
    auto* form = new QFormLayout(pane);
    form->addRow(QStringLiteral("Steps since mark"), steps);
    form->addRow(QStringLiteral("Machine cycles"), cycles);
    form->addRow(QStringLiteral("Microseconds"), micros);
    form->addRow(QStringLiteral("Since start"), total);
    form->addRow(QStringLiteral("Crystal"), clock);
    form->addRow(QString(), mark);

    auto refresh = [=] {
        // Without a mark the count runs from zero. With 1500 steps done and the mark at 1200 it
        // shows 300.
        const uint64_t s = MachineSteps - (Stopwatch.Set ? Stopwatch.Steps : 0);
        const uint64_t c = MachineCycles - (Stopwatch.Set ? Stopwatch.Cycles : 0);
        steps->setText(QString::number(s));
        cycles->setText(QString::number(c));
        micros->setText(QString::number(CyclesToMicroseconds(c), 'f', 3));
        total->setText(QStringLiteral("%1 steps, %2 cycles, %3 µs")
                           .arg(MachineSteps).arg(MachineCycles).arg(CyclesToMicroseconds(MachineCycles), 0, 'f', 1));
        // While the box has the focus a refresh leaves it alone, or it would overwrite a number
        // half typed.
        if (!clock->hasFocus())
            clock->setValue(ClockMHz);
    };
    QObject::connect(mark, &QPushButton::clicked, pane, [] { RunCommand([] { RunDebuggerLine("mark"); }); });
    // Raised on Enter or when the focus leaves, not at each keystroke, so no partly typed
    // frequency is set. Three decimals match what the box can hold.
    QObject::connect(clock, &QDoubleSpinBox::editingFinished, pane, [clock] {
        RunCommand([clock] { RunDebuggerLine("clock " + QString::number(clock->value(), 'f', 3).toStdString()); });
    });
    ToolWindowAddPane(pane, QStringLiteral("Stopwatch"), refresh);
}
