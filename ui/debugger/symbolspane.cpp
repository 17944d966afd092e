// The Symbols pane: every label and data name, filtered as one types by any
// part of the name; a double click shows a label in the Code pane and a data
// name's byte in the Memory pane.
#include "debuggerpanes.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "actions.h"
#include "commandprotocol.h"
#include "debuginfo.h"
#include "symbols.h"
#include "toolwindow.h"
#include "cells.h"

// Lists labels and data names in one table and jumps to the place a name stands for. One fill
// routine serves both the filter box, which forces a rebuild, and the tool window's refresh, which
// rebuilds only when the names' sources, their count or the filter differ from the last time. Each
// row carries its jump target as a number in its items, and the double click decodes that number
// without looking the symbol up again.
void AddSymbolsPane()
{
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("SymbolsPane"));
    auto* filter = new QLineEdit(pane);
    filter->setObjectName(QStringLiteral("SymbolsFilter"));
    filter->setPlaceholderText(QStringLiteral("Filter: any part of a name"));
    filter->setClearButtonEnabled(true);
    auto* table = new QTableWidget(0, 3, pane);
    table->setObjectName(QStringLiteral("SymbolsTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Kind")});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are filled cell by cell at a fixed index; live sorting could move a row between two of
    // its cells.
    table->setSortingEnabled(false);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(2, 2, 2, 2);
    column->addWidget(filter);
    column->addWidget(table);

    // Rebuilt when the names change or the filter does.
    auto shown = std::make_shared<std::pair<std::string, size_t>>();
    // The lambda is copied into the filter's connection and into the refresh callback. The shared
    // pointer lets both copies see the same last key and count.
    auto fill = [table, filter, shown](bool force) {
        const std::string key = DebugInfo.Path + "|" + SymbolFile + "|" + filter->text().toStdString();
        // Catches names added or removed while the files and the filter stay the same.
        const size_t count = Symbols.size() + DebugInfo.Names.size();
        if (!force && shown->first == key && shown->second == count)
            return;
        *shown = {key, count};
        const QString part = filter->text().trimmed();
        table->setRowCount(0);
        // A target is a label's address, a data byte with bit 16 set, or -1 for a name with
        // nowhere to go. Label 134h is stored as 134h, data at 25h as 10025h.
        auto add = [&](const std::string& name, const QString& value, const char* kind, int target) {
            const QString n = QString::fromStdString(name);
            if (!part.isEmpty() && !n.contains(part, Qt::CaseInsensitive))
                return;
            const int row = table->rowCount();
            table->insertRow(row);
            const QString cells[] = {n, value, QString::fromLatin1(kind)};
            for (int c = 0; c < 3; ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                item->setData(Qt::UserRole, target);
                table->setItem(row, c, item);
            }
        };
        for (const TSymbol& s : Symbols)
            add(s.Name, QHexText(s.Address, 3), "label", s.Address);
        for (const TDataName& d : DebugInfo.Names) {
            // Counts as data only if the lookup by value gives back this very name; another name
            // with the same value remains a plain constant.
            const bool data = !DataNameAt(d.Value).empty() && DataNameAt(d.Value) == d.Name;
            add(d.Name, QHexText(d.Value, 2), d.IsSet ? "SET" : data ? "EQU (data)" : "EQU",
                data ? 0x10000 | int(d.Value) : -1);
        }
    };
    QObject::connect(filter, &QLineEdit::textChanged, table, [fill] { fill(true); });
    QObject::connect(table, &QTableWidget::cellDoubleClicked, table, [table](int row, int) {
        const int target = table->item(row, 0)->data(Qt::UserRole).toInt();
        // Must precede the bit test, since -1 has bit 16 set too and would pass for data.
        if (target < 0)
            return;
        if (target & 0x10000)
            MemoryShow(uint8_t(target));
        else
            ShowInCode(uint16_t(target));
    });
    ToolWindowAddPane(pane, QStringLiteral("Symbols"), [fill] { fill(false); });
}
