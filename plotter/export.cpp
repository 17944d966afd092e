// Writers for the record: CSV, VCD, SVG, the statistics line, provenance.
#include "export.h"

#include "i8050.h"
#include "platform.h"
#include "paperimage.h"
#include "plotter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// A signed 64-bit number needs at most 20 characters with its sign, so the buffer is large enough
// and the conversion cannot fail. to_chars writes no terminator, so the pointer it returns marks
// where the text ends.
void Append(std::string& out, int64_t v)
{
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

void AppendU(std::string& out, uint64_t v)
{
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// Pads with zeros up to digits but cuts nothing: 0x1F with 3 digits gives 01F, and a wider value
// keeps all its digits.
void AppendHex(std::string& out, unsigned v, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, v);
    out += text;
}

// A sheet pixel's point in the demo firmware's plotter units.
void AppendUnits(std::string& out, int32_t x, int32_t y)
{
    // Each number brings its own leading comma, so callers write none before this call. Y is
    // turned over because sheet rows grow downwards: pixel (24, 420) becomes 0,0 and pixel (576,
    // 34) becomes 11040,7720. Points left of or below the page come out negative.
    out += ',';
    Append(out, int64_t(x - DemoPageLeft) * DemoUnitsPerPixel);
    out += ',';
    Append(out, int64_t(DemoPageBottom - y) * DemoUnitsPerPixel);
}

} // namespace

// Goes through the whole record, earlier sheets included, unlike PaperSvg, which keeps to the
// current sheet. The order of the appends below has to match the header's columns.
std::string StrokesCsv()
{
    std::string out = "step,address,x0_px,y0_px,x1_px,y1_px,pen,host_byte_index,x0_plu,y0_plu,x1_plu,y1_plu\n";
    out.reserve(out.size() + Strokes.size() * 40);
    for (size_t i = 0; i < Strokes.size(); ++i) {
        const TStroke& s = Strokes[i];
        AppendU(out, s.Step);
        out += ',';
        AppendHex(out, s.Address, 3);
        for (int32_t v : {s.X0, s.Y0, s.X1, s.Y1}) {
            out += ',';
            Append(out, v);
        }
        out += ',';
        Append(out, PenNumber(s.Pen));
        out += ',';
        // The comma before this cell is already written and AppendUnits begins with one, so a
        // stroke without a host byte leaves an empty cell and the later columns stay in place.
        if (s.HostByte != NoHostByte)
            AppendU(out, s.HostByte);
        AppendUnits(out, s.X0, s.Y0);
        AppendUnits(out, s.X1, s.Y1);
        out += '\n';
    }
    return out;
}

std::string PenEventsCsv()
{
    static const char* const kinds[] = {"down", "up", "turn"};
    std::string out = "step,address,event,x_px,y_px,old_pen,new_pen,x_plu,y_plu,host_byte_index\n";
    for (const TPenEvent& e : PenEvents) {
        AppendU(out, e.Step);
        out += ',';
        AppendHex(out, e.Address, 3);
        out += ',';
        // The enum's value is the index, so kinds must keep the enum's order and have a name for
        // each of its values.
        out += kinds[int(e.Kind)];
        out += ',';
        Append(out, e.X);
        out += ',';
        Append(out, e.Y);
        out += ',';
        Append(out, PenNumber(e.OldPen));
        out += ',';
        Append(out, PenNumber(e.NewPen));
        AppendUnits(out, e.X, e.Y);
        out += ',';
        if (e.HostByte != NoHostByte)
            AppendU(out, e.HostByte);
        out += '\n';
    }
    return out;
}

namespace {

// One signal of the VCD file. Entries of the same Scope must stand together in the table, because
// TimelineVcd opens a new scope whenever the name changes.
struct TVcdVar {
    const char* Scope;
    const char* Name;
    int Width;
    char Id;
};

// Identifiers are single printable characters; '#' is left out, as it
// also starts a time.
const TVcdVar VcdVars[] = {
    {"ports", "BUS", 8, '!'},      {"ports", "P1", 8, '"'},         {"ports", "P2", 8, '$'},
    {"ports", "INT", 1, '%'},      {"motors", "x_phase", 4, '&'},   {"motors", "y_phase", 4, '\''},
    {"motors", "x_step", 1, '('},  {"motors", "y_step", 1, ')'},    {"motors", "x_dir", 1, '-'},
    {"motors", "y_dir", 1, '.'},   {"p1", "pen_lift_n", 1, '*'},    {"p1", "pen_lower_n", 1, '+'},
    {"p1", "handshake", 1, ','},
};
// x_step and y_step are pulses: 1 at the BUS write that made a step, back to
// 0 half a machine cycle later, so that every step is a rising edge.
constexpr int VcdXStep = 6, VcdYStep = 7;
constexpr int VcdVarCount = int(std::size(VcdVars));

// One value change in VCD form. A one-bit value stands directly before its identifier; a wider one
// is binary after a b, without leading zeros and with a space before the identifier. The value 5
// at width 4 with identifier & gives "b101 &", and 0 gives "b0 &", since bit 0 is written even
// when no one came before it.
void AppendValue(std::string& out, unsigned value, int width, char id)
{
    if (width == 1) {
        out += char('0' + (value & 1));
    } else {
        out += 'b';
        bool leading = true;
        for (int bit = width - 1; bit >= 0; --bit) {
            const bool one = value >> bit & 1;
            if (one)
                leading = false;
            if (!leading || bit == 0)
                out += one ? '1' : '0';
        }
        out += ' ';
    }
    out += id;
    out += '\n';
}

// A step's direction: 1 to larger coordinates, 2 to smaller, 0 no step.
// Phase code 1 moves the carriage left (X - 1) and the paper so that Y + 1.
unsigned StepDirection(uint8_t phase, uint8_t& last, bool xAxis)
{
    // With all four phase bits off there is no step, and last stays as it was, so the next
    // energised phase is compared with the one before the pause.
    if (!phase)
        return 0;
    const uint8_t code = StepTable[phase * 16 + last];
    // Updated even when the table finds no step, so the next call always compares with the latest
    // non-zero phase. Both values are four bits wide, which keeps the index within 0 to 255.
    last = phase;
    if (code == 0)
        return 0;
    const bool larger = xAxis ? code == 2 : code == 1;
    return larger ? 1 : 2;
}

} // namespace

// Writes the declarations first, then a time for each sample with the signals that changed since
// the last one. The step and direction signals are not in the samples; they are worked out from
// successive motor phases in BUS, so the samples must be taken in order.
std::string TimelineVcd(double mhz)
{
    std::string out;
    out += "$version plotter8050 $end\n";
    char line[160];
    std::snprintf(line, sizeof line,
                  "$comment time at a %.6g MHz crystal, %d crystal periods a machine cycle $end\n", mhz,
                  15);
    out += line;
    out += "$timescale 1 ns $end\n$scope module plotter8050 $end\n";
    const char* scope = nullptr;
    for (const TVcdVar& v : VcdVars) {
        if (!scope || std::string(scope) != v.Scope) {
            if (scope)
                out += "$upscope $end\n";
            scope = v.Scope;
            out += std::string("$scope module ") + scope + " $end\n";
        }
        std::snprintf(line, sizeof line, "$var wire %d %c %s $end\n", v.Width, v.Id, v.Name);
        out += line;
    }
    // Closes the last inner scope and then the outer plotter8050 scope.
    out += "$upscope $end\n$upscope $end\n$enddefinitions $end\n";

    // Megahertz are periods per microsecond, hence the 1000 for nanoseconds: at 6 MHz a cycle
    // lasts 15 * 1000 / 6 = 2500 ns. mhz must be greater than zero.
    const double nsPerCycle = 15.0 * 1000.0 / mhz;
    // Needs no starting values: the first sample writes every signal without looking here, then
    // fills the array for the second.
    unsigned previous[VcdVarCount];
    uint8_t lastX = 0, lastY = 0;
    // The directions hold their last value between steps; until an axis makes its first step it
    // shows 1.
    unsigned xDir = 1, yDir = 1;
    bool first = true;
    int64_t lastTime = -1;
    for (const TTimelineSample& s : Timeline) {
        // Called for the first sample too, because the call also stores the phase that the second
        // sample is compared with.
        const unsigned xs = StepDirection(s.BUS & 0x0F, lastX, true);
        const unsigned ys = StepDirection(s.BUS >> 4, lastY, false);
        // Before the first sample no earlier phase is known, only the starting 0, so whatever the
        // table says there does not count as a step.
        const bool xStep = !first && xs != 0, yStep = !first && ys != 0;
        if (xStep)
            xDir = xs == 1;
        if (yStep)
            yDir = ys == 1;
        // Must follow the order of VcdVars, since the loop below pairs values and signals by
        // index.
        const unsigned values[VcdVarCount] = {s.BUS, s.P1, s.P2, s.INT & 1u, s.BUS & 0x0Fu, unsigned(s.BUS) >> 4,
                                              xStep, yStep, xDir, yDir, s.P1 & 1u, s.P1 >> 1 & 1u,
                                              s.P1 >> 4 & 1u};
        // Worked out from the total cycle count each time, not by adding rounded intervals, so
        // rounding errors do not build up over a long plot.
        int64_t time = std::llround(double(s.Cycles) * nsPerCycle);
        // Samples are whole cycles apart, more than a nanosecond: times rise.
        time = std::max(time, lastTime + 1);
        out += '#';
        Append(out, time);
        out += '\n';
        if (first)
            out += "$dumpvars\n";
        for (int i = 0; i < VcdVarCount; ++i)
            if (first || values[i] != previous[i])
                AppendValue(out, values[i], VcdVars[i].Width, VcdVars[i].Id);
        if (first)
            out += "$end\n";
        std::copy(std::begin(values), std::end(values), previous);
        first = false;
        lastTime = time;
        if (xStep || yStep) {
            // The pulse ends before the next sample, a whole cycle later.
            lastTime = std::max<int64_t>(time + 1, time + std::llround(nsPerCycle / 2));
            out += '#';
            Append(out, lastTime);
            out += '\n';
            if (xStep)
                AppendValue(out, 0, 1, VcdVars[VcdXStep].Id);
            if (yStep)
                AppendValue(out, 0, 1, VcdVars[VcdYStep].Id);
            // The file now shows both pulses at 0, so previous must say so too. Otherwise a step
            // in the very next sample would compare 1 with 1 and its rising edge would be missing.
            previous[VcdXStep] = previous[VcdYStep] = 0;
        }
    }
    return out;
}

namespace {

void AppendCoordinate(std::string& out, int32_t v)
{
    // Pixel centres: a step at x covers x to x + 1 on the sheet.
    Append(out, v);
    out += ".5";
}

void AppendPoint(std::string& out, char command, int32_t x, int32_t y)
{
    out += command;
    AppendCoordinate(out, x);
    out += ' ';
    AppendCoordinate(out, y);
}

// Only the two low bits choose the colour, so the run-start flag in a stroke's Pen may be passed
// along and the index stays within the table.
const char* SvgColor(uint8_t pen)
{
    static const char* const colors[4] = {"#000000", "#0000FF", "#008000", "#FF0000"};
    return colors[pen & 3];
}

} // namespace

// Joins strokes that continue in the same direction into one line piece. Strokes (10,5) to (11,5),
// (11,5) to (12,5) and (12,5) to (12,6) become M10.5 5.5L12.5 5.5L12.5 6.5. scale changes only the
// size in millimetres; the viewBox stays in pixels.
std::string PaperSvg(double scale)
{
    std::string out;
    char head[400];
    // Units of the viewBox are steps; the size in millimetres lets a viewer
    // show the sheet at its true size. The background has no outline.
    std::snprintf(head, sizeof head,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.6gmm\" height=\"%.6gmm\" viewBox=\"0 0 %d %d\">\n"
                  "<rect width=\"%d\" height=\"%d\" fill=\"#FFFFFF\" stroke=\"none\"/>\n",
                  TPaperImage::Width * PaperMillimetresPerPixel * scale,
                  TPaperImage::Height * PaperMillimetresPerPixel * scale, TPaperImage::Width,
                  TPaperImage::Height, TPaperImage::Width, TPaperImage::Height);
    out += head;
    // The square line ends are what make a zero-length piece visible: a single dot shows as a full
    // pixel.
    out += "<g fill=\"none\" stroke-width=\"1\" stroke-linecap=\"square\" stroke-linejoin=\"miter\">\n";
    const size_t first = SheetFirstStroke();
    size_t end = first;
    // Strokes recorded later than the machine's present step are left out. Stopping at the first
    // of them relies on the record being in step order.
    while (end < Strokes.size() && Strokes[end].Step <= MachineSteps)
        ++end;
    out.reserve(out.size() + (end - first) * 4);
    bool open = false;
    // The straight piece under way: its direction and where it has got to.
    int32_t dirX = 0, dirY = 0, atX = 0, atY = 0;
    bool pending = false;
    auto flush = [&]() {
        if (pending)
            AppendPoint(out, 'L', atX, atY);
        pending = false;
    };
    for (size_t i = first; i < end; ++i) {
        const TStroke& s = Strokes[i];
        // The first stroke of the sheet opens a path even without the flag, as every piece needs
        // an M before it. The flush has to come before the closing quote, because the piece still
        // pending belongs to the old path.
        if (i == first || (s.Pen & StrokeRunStart)) {
            flush();
            if (open)
                out += "\"/>\n";
            out += "<path stroke=\"";
            out += SvgColor(s.Pen);
            out += "\" d=\"";
            AppendPoint(out, 'M', s.X0, s.Y0);
            open = true;
            dirX = dirY = 0;
            atX = s.X0;
            atY = s.Y0;
        }
        const int32_t dx = s.X1 - s.X0, dy = s.Y1 - s.Y0;
        // A dot where the path already stands adds nothing; a run that is
        // only a dot still gets its zero-length piece below.
        const bool runGoesOn = i + 1 < end && !(Strokes[i + 1].Pen & StrokeRunStart);
        // In a run made of dots alone, each but the last is skipped here; the last finds nothing
        // pending and no stroke to follow, so it goes on to become the zero-length piece.
        if (dx == 0 && dy == 0 && s.X0 == atX && s.Y0 == atY && (pending || runGoesOn))
            continue;
        // A turn or a jump ends the straight piece; the stroke then starts a new one with its own
        // direction.
        if (pending && (dx != dirX || dy != dirY || s.X0 != atX || s.Y0 != atY))
            flush();
        if (!pending) {
            dirX = dx;
            dirY = dy;
            pending = true;
        }
        atX = s.X1;
        atY = s.Y1;
    }
    flush();
    if (open)
        out += "\"/>\n";
    out += "</g>\n</svg>\n";
    return out;
}

// Looks at the same strokes as PaperSvg. The bounds are inclusive, so the width is right - left +
// 1, and the four results are left untouched when the answer is false.
bool PaperDrawnArea(int& left, int& top, int& right, int& bottom)
{
    bool any = false;
    // Starts inside out, so with no strokes the left bound stays greater than the right and the
    // test below fails.
    int l = TPaperImage::Width, t = TPaperImage::Height, r = -1, b = -1;
    for (size_t i = SheetFirstStroke(); i < Strokes.size() && Strokes[i].Step <= MachineSteps; ++i) {
        const TStroke& s = Strokes[i];
        l = std::min({l, s.X0, s.X1});
        t = std::min({t, s.Y0, s.Y1});
        r = std::max({r, s.X0, s.X1});
        b = std::max({b, s.Y0, s.Y1});
    }
    // Clipping can turn the bounds inside out as well: strokes from x = -5 to -2 give left 0 and
    // right -2, which counts as nothing drawn.
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, TPaperImage::Width - 1);
    b = std::min(b, TPaperImage::Height - 1);
    any = l <= r && t <= b;
    if (any) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    return any;
}

std::string StatsLine(const TPlotStats& s, double mhz)
{
    char line[400];
    // The seconds are cycles times 15 periods, divided by the periods per microsecond and then by
    // a million: 400000 cycles at 6 MHz give 1.000000.
    std::snprintf(line, sizeof line,
                  "STATS pen_down=%.2f pen_up=%.2f pen_downs=%llu turns=%llu x_steps=%llu y_steps=%llu "
                  "steps=%llu cycles=%llu seconds=%.6f",
                  PenDownLength(s), PenUpLength(s), (unsigned long long)s.PenDowns,
                  (unsigned long long)s.HolderTurns, (unsigned long long)s.XSteps, (unsigned long long)s.YSteps,
                  (unsigned long long)s.Steps, (unsigned long long)s.Cycles, double(s.Cycles) * 15.0 / mhz / 1e6);
    return line;
}

std::string NothingDrawnNote(const TPlotStats& stats, const std::string& name)
{
    // PenDowns alone is not enough: a pen that was already down when the counting began can draw
    // without being lowered again, and then only the two lengths show it.
    if (stats.PenDowns || stats.DownStraight || stats.DownDiagonal)
        return "";
    return "Nothing of " + name + " landed on the sheet: the pen never came down";
}

std::string HostCommandAt(const THostPrint& print, uint32_t index)
{
    if (!print.Bytes || index >= print.Bytes->size())
        return "";
    const std::vector<uint8_t>& bytes = *print.Bytes;
    // Long enough for a PD with four points; longer runs are cut with "…".
    constexpr size_t Reach = 64;
    auto isEnd = [&](size_t i) { return bytes[i] == ';' || bytes[i] == '\n' || bytes[i] == '\r'; };
    // A line end taken last belongs to the command before it.
    while (index > 0 && (bytes[index] == '\n' || bytes[index] == '\r'))
        --index;
    size_t begin = index;
    // Tests the byte before begin, not begin itself, so an index on a ';' still finds the command
    // which that ';' ends. In "PU;PA1,2;" index 8 goes back to 3 and gives "PA1,2;".
    while (begin > 0 && !isEnd(begin - 1) && index - begin < Reach)
        --begin;
    size_t end = index;
    while (end < bytes.size() && !isEnd(end) && end - begin < Reach)
        ++end;
    // Settled before the ';' is taken in. Afterwards end would point at the next command, and a
    // complete one would be marked as cut.
    const bool cutAfter = end < bytes.size() && !isEnd(end);
    if (end < bytes.size() && bytes[end] == ';')
        ++end;
    std::string text = begin > 0 && !isEnd(begin - 1) ? "…" : "";
    // Control bytes and bytes from 0x7F up become dots, so a label's end character cannot upset
    // the line the text is shown in.
    for (size_t i = begin; i < end; ++i)
        text += (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? char(bytes[i]) : '.';
    if (cutAfter)
        text += "…";
    return text;
}

std::string StrokeDescribe(const TStroke& stroke, const std::string& label)
{
    std::string text = "drawn by ";
    AppendHex(text, stroke.Address, 3);
    if (!label.empty())
        text += " (" + label + ")";
    text += " at step " + GroupedNumber(stroke.Step) + ", pen " + std::to_string(PenNumber(stroke.Pen)) + " ("
        + PenColorName(stroke.Pen) + ")";
    // Print counts from 1, with 0 for a stroke made outside any print, so both ends are checked
    // before the list is indexed.
    if (stroke.Print > 0 && stroke.Print <= HostPrints.size() && stroke.HostByte != NoHostByte) {
        const THostPrint& print = HostPrints[stroke.Print - 1];
        text += ", byte " + GroupedNumber(uint64_t(stroke.HostByte) + 1) + " of " + print.Name;
        const std::string command = HostCommandAt(print, stroke.HostByte);
        if (!command.empty())
            text += ": `" + command + "`";
    }
    return text + PenCauseText(StrokePenCause(stroke));
}

// Gives up to two clauses that StrokeDescribe puts after its sentence, or an empty text when
// neither cause is known. A cause with an SpByte must also carry a valid Print, counted from 1.
std::string PenCauseText(const TPenCause& cause)
{
    std::string text;
    if (cause.SpByte != NoHostByte) {
        const THostPrint& print = HostPrints[cause.Print - 1];
        text += "; its pen chosen by byte " + GroupedNumber(uint64_t(cause.SpByte) + 1);
        const std::string command = HostCommandAt(print, cause.SpByte);
        if (!command.empty())
            text += " `" + command + "`";
    }
    if (cause.Turn >= 0) {
        const TPenEvent& turn = PenEvents[size_t(cause.Turn)];
        // The turn's clause continues the first one if there is one, and otherwise has to bring
        // its own subject.
        text += text.empty() ? "; its pen brought" : " and brought";
        text += " by the holder turn at step " + GroupedNumber(turn.Step) + " (pen " + std::to_string(PenNumber(turn.OldPen))
            + " → " + std::to_string(PenNumber(turn.NewPen)) + ")";
    }
    return text;
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    WriteWholeFile(path, text, "the file");
}
