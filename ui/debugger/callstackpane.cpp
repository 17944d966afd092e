// The Call stack pane: one row per stack entry below SP, innermost first,
// with the return address, its label and source line, the PSW bits the
// entry saved and how it was entered; a double click shows the call (or, for
// the timer interrupt, the interrupted place) in the Code pane.
#include "debuggerpanes.h"

#include <QHeaderView>
#include <QTableWidget>

#include "actions.h"
#include "callstack.h"
#include "commandprotocol.h"
#include "debuginfo.h"
#include "i8050.h"
#include "numbers.h"
#include "symbols.h"
#include "toolwindow.h"
#include "cells.h"

// Fills a five-column table from the frames that CallStackFrames derives from the processor's RAM,
// PSW and ROM. The refresh callback given to the tool window rewrites the cells in place and
// stores each frame's call address in them. A double click reads that address back from column 0
// and passes it to ShowInCode, so it leads to the call as of the last refresh and does not read
// the stack again.
void AddCallStackPane()
{
    auto* table = new QTableWidget(0, 5);
    table->setObjectName(QStringLiteral("CallStackTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Return"), QStringLiteral("Label"), QStringLiteral("Source line"),
                                      QStringLiteral("PSW saved"), QStringLiteral("Entered by")});
    table->verticalHeader()->hide();
    table->setWordWrap(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setToolTip(QStringLiteral("Innermost first; double click shows the call in the Code pane"));
    auto refresh = [table] {
        // Before there is a machine the table stays as it is.
        if (!Cpu || !Cpu->Ram)
            return;
        const std::vector<TCallFrame> frames = CallStackFrames(Cpu->Ram, Cpu->PSW, Cpu->Rom);
        table->setRowCount(int(frames.size()));
        for (size_t i = 0; i < frames.size(); ++i) {
            const TCallFrame& f = frames[i];
            std::string bits;
            static const char* const names[] = {"CY", "AC", "F0", "BS"};
            // The top four bits are tested from bit 7 down: a saved PSW of A0 has bits 7 and 5
            // set, which gives "CY F0" after the digit A.
            for (int b = 0; b < 4; ++b)
                if (f.SavedPsw & (0x80 >> b))
                    bits += std::string(bits.empty() ? "" : " ") + names[b];
            const QString cells[] = {
                QHexText(f.ReturnAddress, 3),
                QString::fromStdString(SymbolName(f.ReturnAddress)),
                QString::fromStdString(SourcePlaceText(f.ReturnAddress)),
                QHexText(f.SavedPsw >> 4, 1) + QStringLiteral("  ") + QString::fromStdString(bits),
                f.ByInterrupt ? QStringLiteral("timer interrupt")
                              : QStringLiteral("CALL at ") + QHexText(f.CallAddress, 3),
            };
            // The 5 must agree with the table's column count and with the length of cells.
            for (int c = 0; c < 5; ++c) {
                auto* item = table->item(int(i), c);
                if (!item) {
                    item = new QTableWidgetItem;
                    table->setItem(int(i), c, item);
                }
                item->setText(cells[c]);
                // The role holds the call address, while column 0 displays the return address; the
                // double click needs the former.
                item->setData(Qt::UserRole, f.CallAddress);
                item->setToolTip(QString::fromStdString(WhereText(f.ReturnAddress)));
            }
        }
        table->resizeColumnsToContents();
    };
    QObject::connect(table, &QTableWidget::cellDoubleClicked, table, [table](int row, int) {
        if (auto* item = table->item(row, 0))
            ShowInCode(uint16_t(item->data(Qt::UserRole).toUInt()));
    });
    ToolWindowAddPane(table, QStringLiteral("Call stack"), refresh);
}
