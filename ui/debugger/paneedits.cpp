// Typed values and the refresh after an edit.
#include "paneedits.h"

#include "commandprotocol.h"

namespace {

// Reads numbers typed into the panes' cells, writing value only on success, and asks for a full
// refresh after an edit.
bool ParseTyped(QString text, int base, uint32_t max, uint32_t& value)
{
    text = text.trimmed();
    if (base == 16) {
        // Either the prefix or the suffix is cut, not both: "0x1F" and "1Fh" give 31, "0x1Fh" is
        // refused.
        if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            text = text.mid(2);
        else if (text.endsWith(QLatin1Char('h'), Qt::CaseInsensitive))
            text.chop(1);
    }
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, base);
    if (!ok || v > max)
        return false;
    value = uint32_t(v);
    return true;
}

}  // namespace

bool ParseTypedHex(const QString& text, uint32_t max, uint32_t& value)
{
    return ParseTyped(text, 16, max, value);
}

bool ParseTypedDecimal(const QString& text, uint32_t max, uint32_t& value)
{
    return ParseTyped(text, 10, max, value);
}

void MachineEdited()
{
    RunCommand([] { RefreshAll(); });
}
