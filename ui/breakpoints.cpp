// The breakpoint list: the addresses typed into Edit1, kept in ListBox2 and
// mirrored in Breakpoints for the run loops' test.
#include "breakpoints.h"

#include <QLineEdit>
#include <QListWidget>
#include <algorithm>

#include "i8050.h"
#include "pmain.h"
#include "views.h"

uint32_t Breakpoints[BreakpointSlots] = {
    BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty,
    BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty,
    BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty,
    BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty,
    BreakpointEmpty};

uint8_t BreakpointAt[RomSize + 1];

namespace {

// ListBox2 is the source and both arrays are derived from it, so this has to run after a change to
// the list. Rows past the 21st stay visible but fill no slot. The flags are rebuilt from nothing,
// so removing one of two equal lines leaves the address listed.
void RebuildBreakpoints()
{
    const int count = Form1->ListBox2->count();
    for (int i = 0; i < BreakpointSlots; ++i)
        Breakpoints[i] = i < count ? ParseHex(Form1->ListBox2->item(i)->text().toLatin1().toStdString())
                                   : BreakpointEmpty;
    std::fill(std::begin(BreakpointAt), std::end(BreakpointAt), 0);
    // An unused slot holds 10000h and a typed address can be as high as FFFFh; the bound keeps
    // both from indexing past the look-up.
    for (uint32_t address : Breakpoints)
        if (address <= uint32_t(RomSize))
            BreakpointAt[address] = 1;
}

}  // namespace

// Knows upper-case digits only, so ParseHex raises letters first; any other character counts as 0.
int HexDigitValue(char c)
{
    static const char Digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i)
        if (Digits[i] == c)
            return i;
    return 0;
}

uint16_t ParseHex(const std::string& text)
{
    std::string s = text;
    const size_t h = s.find('H');
    if (h != std::string::npos)
        s.erase(h, 1);
    // Summed from the last digit: "1A5" is 5 + 10*16 + 1*256 = 421. Empty text gives 0.
    uint16_t result = 0;
    uint16_t weight = 1;  // 16-bit: a fifth digit from the end weighs nothing
    for (size_t i = s.size(); i-- > 0;) {
        char c = s[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        result = uint16_t(result + HexDigitValue(c) * weight);
        weight = uint16_t(weight * 16);
    }
    return result;
}

void AddBreakpoint()
{
    const uint16_t value = ParseHex(Form1->Edit1->text().toLatin1().toStdString());
    Form1->ListBox2->addItem(HexText(value, 3));
    RebuildBreakpoints();
    Form1->Edit1->clear();
}

void RemoveBreakpoint()
{
    QListWidgetItem* selected = Form1->ListBox2->currentItem();
    // Qt can keep a current item that is not selected, so both are tested. takeItem hands the item
    // over, hence the delete.
    if (selected && selected->isSelected()) {
        delete Form1->ListBox2->takeItem(Form1->ListBox2->row(selected));
        // Leaves no line current, so a second click does not take the neighbour.
        Form1->ListBox2->setCurrentRow(-1);
    }
    RebuildBreakpoints();
}

void TForm1::SpeedButton1Click()
{
    AddBreakpoint();
}

void TForm1::SpeedButton2Click()
{
    RemoveBreakpoint();
}
