// The demo firmware (firmware/demo.asm) as a user meets it: HP-GL print files
// plotted by plotter8050-run into PNG images, compared with reference images
// or checked pixel by pixel; and, in process, the handshake's promptness and
// the start-up after Reset CPU.
//
// The references in tests/reference are the runner's pictures of the
// samples, looked at and kept. To make one again after a deliberate change:
//   plotter8050-run --firmware build/firmware/pltrom.bin
//       --print samples/NAME.plt --png tests/reference/NAME.png --png-size 700x440
// and look at it before keeping it. A failing comparison leaves the picture
// it got in the test's working directory as NAME.actual.png.
#include "dasm48.h"
#include "hostfeed.h"
#include "i8050.h"
#include "machine.h"
#include "paperimage.h"
#include "plotter.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The firmware's geometry: origin pixel, steps of 20 plotter units, the
// page's hard clip limits.
constexpr int OriginX = 24;
constexpr int OriginY = 420;
constexpr int XMaxU = 11040;
constexpr int YMaxU = 7721;
constexpr int RightEdge = OriginX + 552;   // X 11040 units
constexpr int TopEdge = OriginY - 386;     // Y 7721 units
// A label's character cell after IN: 0.75 % of P2X - P1X (10000) wide, and
// half as much again from one character to the next.
constexpr double CellU = 1.5 * 75;
// The documented bound: instructions from a byte's acknowledge to the next
// ready signal.
constexpr uint64_t HandshakeBound = 2500000;

const QSize PictureSize(700, 440);

int PixelX(double units) { return OriginX + int((units + 10) / 20); }
int PixelY(double units) { return OriginY - int((units + 10) / 20); }

const QRgb White = qRgb(255, 255, 255);
const QRgb PenRgb[5] = {0, qRgb(0, 0, 0), qRgb(0, 0, 255), qRgb(0, 128, 0), qRgb(255, 0, 0)};  // by HP-GL pen

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TPlot {
    int status = -1;
    std::string final;  // the FINAL line without its prefix
    std::string err;
    QImage picture;
    // "x,y,D|U,index" from the final state
    std::string Pen() const { return final.substr(final.rfind("PEN=") + 4); }
};

class Firmware : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir = fs::temp_directory_path() / ("p8050-fw-" + std::to_string(getpid()) + "-" + name);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path Write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    // Plots a print file with the runner, as a user would.
    TPlot Plot(const fs::path& printFile)
    {
        const fs::path png = dir / "paper.png", out = dir / "stdout.txt", err = dir / "stderr.txt";
        const std::string size = std::to_string(PictureSize.width()) + "x" + std::to_string(PictureSize.height());
        const std::vector<std::string> args = {P8050_RUNNER, "--firmware", P8050_FIRMWARE, "--print",
                                               printFile.string(), "--png", png.string(), "--png-size", size};
        const pid_t pid = fork();
        if (pid == 0) {
            if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr))
                _exit(127);
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(P8050_RUNNER, argv.data());
            _exit(127);
        }
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        TPlot plot;
        plot.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        std::istringstream lines(Slurp(out));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("FINAL ", 0) == 0)
                plot.final = line.substr(6);
        plot.err = Slurp(err);
        plot.picture = QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
        return plot;
    }
    TPlot PlotText(const std::string& hpgl) { return Plot(Write("print.plt", hpgl)); }
};

// Everything drawn lies in the box (inclusive); gives the number of inked pixels.
int InkOutside(const QImage& image, int left, int top, int right, int bottom, int* inked = nullptr)
{
    int outside = 0, ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != White) {
                ++ink;
                if (x < left || x > right || y < top || y > bottom)
                    ++outside;
            }
    if (inked)
        *inked = ink;
    return outside;
}

// ---------------------------------------------------------------------------
// The samples, against their reference pictures

class Sample : public Firmware, public ::testing::WithParamInterface<const char*> {};

TEST_P(Sample, PlotsItsReferencePicture)
{
    const std::string name = GetParam();
    const TPlot plot = Plot(fs::path(P8050_SAMPLES) / (name + ".plt"));
    ASSERT_EQ(plot.status, 0) << plot.err;
    ASSERT_FALSE(plot.picture.isNull());
    const QImage reference =
        QImage(QString::fromStdString((fs::path(P8050_REFERENCE) / (name + ".png")).string()))
            .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(reference.size(), PictureSize) << "reference picture " << name << ".png missing or of another size";

    int differ = 0;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x)
            differ += plot.picture.pixel(x, y) != reference.pixel(x, y);
    if (differ)
        plot.picture.save(QString::fromStdString(name + ".actual.png"));
    EXPECT_EQ(differ, 0) << name << ": pixels differ from the reference; the picture got is " << name
                         << ".actual.png in " << fs::current_path();
    // Every sample ends with the pen lifted, inside the paper.
    EXPECT_NE(plot.Pen().find(",U,"), std::string::npos) << plot.final;
    EXPECT_EQ(InkOutside(plot.picture, OriginX, TopEdge, RightEdge, OriginY), 0);
}

// gnuplot_function, gnuplot_polar, pstoedit_figure, pstoedit_portrait,
// fig2dev_figure and plotutils_graph were written by gnuplot's hpgl terminal,
// pstoedit, fig2dev and plotutils' graph (samples/real_tools.sh).
INSTANTIATE_TEST_SUITE_P(Firmware, Sample,
                         ::testing::Values("square_star", "colours", "labels", "spirograph", "gnuplot_function",
                                           "gnuplot_polar", "pstoedit_figure", "shapes", "pie_chart",
                                           "pstoedit_portrait", "fig2dev_figure", "plotutils_graph"));

// ---------------------------------------------------------------------------
// Pens

// Every pen after every pen, itself included: the stroke drawn after each SP
// is in the colour of the pen selected.
TEST_F(Firmware, ChangesFromEveryPenToEveryPen)
{
    // A walk through all 16 ordered pairs, starting from pen 1 as IN leaves it.
    const std::vector<int> pens = {1, 1, 2, 1, 3, 1, 4, 2, 2, 3, 2, 4, 3, 3, 4, 4, 1};
    std::set<std::pair<int, int>> pairs;
    for (size_t i = 1; i < pens.size(); ++i)
        pairs.insert({pens[i - 1], pens[i]});
    ASSERT_EQ(pairs.size(), 16u);

    std::string hpgl = "IN;";
    std::vector<std::pair<int, int>> marks;  // units of each stroke's start
    for (size_t i = 0; i < pens.size(); ++i) {
        const int x = 200 + int(i % 6) * 800, y = 400 + int(i / 6) * 600;
        hpgl += "SP" + std::to_string(pens[i]) + ";PU" + std::to_string(x) + "," + std::to_string(y) + ";PD" +
                std::to_string(x + 400) + "," + std::to_string(y) + ";";
        marks.push_back({x, y});
    }
    hpgl += "PU;SP0;";
    const TPlot plot = PlotText(hpgl);
    ASSERT_EQ(plot.status, 0) << plot.err;
    for (size_t i = 0; i < pens.size(); ++i) {
        const QRgb got = plot.picture.pixel(PixelX(marks[i].first + 200), PixelY(marks[i].second));
        EXPECT_EQ(got, PenRgb[pens[i]]) << "stroke " << i << ": pen " << pens[i] << " after pen "
                                        << (i ? pens[i - 1] : 1) << ", got " << std::hex << got;
    }
    // The last pen was black: the holder is back at place 0.
    EXPECT_EQ(plot.Pen().back(), '0') << plot.final;
}

TEST_F(Firmware, PenNumbersAboveFourWrapAndSp0DrawsNothing)
{
    const TPlot plot = PlotText("IN;SP6;PU100,100;PD900,100;"   // 6 is pen 2, blue
                                "SP0;PU100,500;PD900,500;"      // no pen: nothing drawn
                                "PD900,900;SP;PD100,900;"       // SP; is SP0
                                "SP11;PU100,1300;PD900,1300;PU;");  // 11 is pen 3, green
    ASSERT_EQ(plot.status, 0) << plot.err;
    EXPECT_EQ(plot.picture.pixel(PixelX(500), PixelY(100)), PenRgb[2]);
    EXPECT_EQ(plot.picture.pixel(PixelX(500), PixelY(500)), White);
    EXPECT_EQ(plot.picture.pixel(PixelX(900), PixelY(700)), White);
    EXPECT_EQ(plot.picture.pixel(PixelX(500), PixelY(900)), White);
    EXPECT_EQ(plot.picture.pixel(PixelX(500), PixelY(1300)), PenRgb[3]);
}

// ---------------------------------------------------------------------------
// Coordinates

// Lines are cut at the page: the pen lifts where a line leaves it and comes
// down where it comes back, instead of running along the edge; the carriage
// never reaches the pen-change zone; numbers past 16 bits are held.
TEST_F(Firmware, ClipsLinesAtThePageEdge)
{
    const TPlot plot = PlotText("IN;SP1;PU-3000,-3000;PD9000,-3000,9000,9000,-3000,9000,-3000,-3000;"
                                "PU99999,99999;PD-99999,-99999;"
                                "PU10000,1000;PD13000,2000,10000,3000;"  // out across the right edge and back
                                "PU0,0;PR30000,30000,30000,30000;PD;PR-1000,-1000;PU;");
    ASSERT_EQ(plot.status, 0) << plot.err;
    int inked = 0;
    EXPECT_EQ(InkOutside(plot.picture, OriginX, TopEdge, RightEdge, OriginY, &inked), 0);
    EXPECT_GT(inked, 0);
    const QRgb black = PenRgb[1];
    const QImage& p = plot.picture;
    // Of the big square only its side at X 9000 crosses the page.
    for (int y : {100, 3000, 7600})
        EXPECT_EQ(p.pixel(PixelX(9000), PixelY(y)), black) << "side at y " << y;
    for (int x : {2000, 6000}) {
        EXPECT_EQ(p.pixel(PixelX(x), OriginY), White) << "bottom edge at x " << x;
        EXPECT_EQ(p.pixel(PixelX(x), TopEdge), White) << "top edge at x " << x;
    }
    for (int y : {2000, 5000})
        EXPECT_EQ(p.pixel(OriginX, PixelY(y)), White) << "left edge at y " << y;
    // The diagonal, its ends held at 16383 each way, crosses the whole page.
    for (int u : {200, 3000, 7500})
        EXPECT_EQ(p.pixel(PixelX(u), PixelY(u)), black) << "diagonal at " << u;
    // The excursion is drawn up to the edge and again from it, with nothing
    // along the edge between.
    EXPECT_EQ(p.pixel(PixelX(10500), PixelY(1000 + 500.0 / 3)), black);
    EXPECT_EQ(p.pixel(PixelX(10500), PixelY(3000 - 500.0 / 3)), black);
    EXPECT_EQ(p.pixel(RightEdge, PixelY(2000)), White);
    // The points beyond the page leave the carriage at the last point on it.
    EXPECT_EQ(plot.Pen(), std::to_string(OriginX) + "," + std::to_string(OriginY) + ",U,0");
}

TEST_F(Firmware, MovesByRelativeAndSignedFractionalNumbers)
{
    // 2000.9 and 2000.2 drop their fractions; -400.5 is -400.
    const TPlot plot = PlotText("IN;SP1;PA+2000.9,2000.2;PR-800,-400.5;PD-400,0,0,-400;PA;PU;");
    ASSERT_EQ(plot.status, 0) << plot.err;
    EXPECT_EQ(plot.Pen(), std::to_string(PixelX(800)) + "," + std::to_string(PixelY(1200)) + ",U,0");
    EXPECT_EQ(plot.picture.pixel(PixelX(1000), PixelY(1600)), PenRgb[1]);
    EXPECT_EQ(plot.picture.pixel(PixelX(800), PixelY(1400)), PenRgb[1]);
    EXPECT_EQ(plot.picture.pixel(PixelX(1000), PixelY(1400)), White);
}

// The bounding box of everything inked.
QRect InkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != White)
                box |= QRect(x, y, 1, 1);
    return box;
}

// SC maps user units onto P1-P2, follows IP, and PR moves in user units; IW
// cuts lines at its window.
TEST_F(Firmware, ScalesUserUnitsAndCutsAtTheWindow)
{
    const TPlot a = PlotText("IN;SP1;SC0,100,0,100;PU0,0;PD100,100;"       // P1 (430,200) to P2 (10430,7400)
                             "IP1000,5000,3000,7000;PU0,100;PD100,0;"       // across the new P1-P2
                             "PA50,0;PR0,50;PU;");
    ASSERT_EQ(a.status, 0) << a.err;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{430, 200}, {5430, 3800}, {10430, 7400}})
        EXPECT_EQ(a.picture.pixel(PixelX(x), PixelY(y)), PenRgb[1]) << "first line at " << x << "," << y;
    EXPECT_EQ(a.picture.pixel(PixelX(2000), PixelY(6000)), PenRgb[1]);
    EXPECT_EQ(a.picture.pixel(PixelX(1000), PixelY(7000)), PenRgb[1]);
    EXPECT_EQ(a.Pen(), std::to_string(PixelX(2000)) + "," + std::to_string(PixelY(6000)) + ",U,0");

    const TPlot b = PlotText("IN;SP1;IW2000,1000,4000,5000;PU0,3000;PD6000,3000;PU3000,0;PD3000,7000;"
                             "IW;PU0,6000;PD6000,6000;PU;");
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(InkOutside(b.picture, PixelX(0), PixelY(6000), PixelX(6000), PixelY(1000)), 0);
    const QImage window = b.picture.copy(QRect(QPoint(PixelX(0), PixelY(5900)), QPoint(PixelX(6000), PixelY(0))));
    EXPECT_EQ(InkBox(window).translated(PixelX(0), PixelY(5900)),
              QRect(QPoint(PixelX(2000), PixelY(5000)), QPoint(PixelX(4000), PixelY(1000))));
    EXPECT_EQ(b.picture.pixel(PixelX(500), PixelY(6000)), PenRgb[1]);  // IW; is the whole page again
}

// SI and SR size the font, DI turns it (an exponent and a tiny run included,
// as pstoedit writes them), LO places the label around its start point.
TEST_F(Firmware, SizesTurnsAndPlacesLabels)
{
    struct TCase {
        const char* hpgl;
        QRect box;  // pixels
    };
    const int x0 = PixelX(4000), y0 = PixelY(3000);
    // SI1,1.5: capitals 20 x 30 steps; SR2,4 of 10000 x 7200: 10 x 14.4 steps
    const std::vector<TCase> cases = {
        {"SI1,1.5;LBH", QRect(QPoint(x0, y0 - 30), QPoint(x0 + 20, y0))},
        {"SR2,4;LBH", QRect(QPoint(x0, y0 - 14), QPoint(x0 + 10, y0))},
        {"SI1,1.5;DI4.48966e-09,100;LBH", QRect(QPoint(x0 - 30, y0 - 20), QPoint(x0, y0))},  // up the page
        {"SI1,1.5;DI-1,0;LBH", QRect(QPoint(x0 - 20, y0), QPoint(x0, y0 + 30))},             // upside down
        {"SI1,1.5;LO7;LBHH", QRect(QPoint(x0 - 50, y0 - 30), QPoint(x0, y0))},
        {"SI1,1.5;LO5;LBHH", QRect(QPoint(x0 - 25, y0 - 15), QPoint(x0 + 25, y0 + 15))},
        {"SI1,1.5;LO13;LBH", QRect(QPoint(x0 + 10, y0 + 15), QPoint(x0 + 30, y0 + 45))},  // below, half a character out
    };
    for (const TCase& c : cases) {
        const TPlot plot = PlotText(std::string("IN;SP1;PU4000,3000;") + c.hpgl + "\x03PU;SP0;");
        ASSERT_EQ(plot.status, 0) << plot.err;
        // A step of tolerance for rounding at each edge.
        const QRect got = InkBox(plot.picture);
        EXPECT_LE(std::abs(got.left() - c.box.left()) + std::abs(got.right() - c.box.right()) +
                      std::abs(got.top() - c.box.top()) + std::abs(got.bottom() - c.box.bottom()),
                  4)
            << c.hpgl << ": ink in " << got.left() << "," << got.top() << " - " << got.right() << ","
            << got.bottom() << ", expected " << c.box.left() << "," << c.box.top() << " - " << c.box.right()
            << "," << c.box.bottom();
    }
}

// ---------------------------------------------------------------------------
// Shapes

// Distance in pixels from a pixel to a point given in plotter units.
double PixelsFrom(int x, int y, double ux, double uy)
{
    return std::hypot(x - (OriginX + ux / 20), y - (OriginY - uy / 20));
}

// CI draws a polygon of chords on the circle: every inked pixel lies on the
// radius within a step and a half (the chords' sag and the rounding of each
// end to a step), and the circle goes all the way round: ink within a step of
// the radius in every direction, as many chords as the chord angle gives.
TEST_F(Firmware, DrawsCirclesOnTheirRadius)
{
    struct TCase {
        const char* hpgl;
        double cx, cy, r;  // plotter units
        double chord;      // degrees
    };
    const std::vector<TCase> cases = {
        {"PA5000,4000;CI2000;", 5000, 4000, 2000, 5},
        {"PA3000,3000;CI-1500,30;", 3000, 3000, 1500, 30},  // a negative radius starts opposite
        {"SC0,100,0,100;PA50,50;CI10,45;", 5430, 3800, 1000, 45},  // user units along X
        {"PA4000,4000;CI1000,0;", 4000, 4000, 1000, 5},             // chord 0 is the default
    };
    for (const TCase& c : cases) {
        const TPlot plot = PlotText(std::string("IN;SP1;") + c.hpgl + "PU;");
        ASSERT_EQ(plot.status, 0) << plot.err;
        const QImage& p = plot.picture;
        // Where a chord's middle is, the polygon is inside the circle by the sag.
        const double sag = c.r * (1 - std::cos(c.chord / 2 * M_PI / 180)) / 20;
        int inked = 0, off = 0;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                if (p.pixel(x, y) != White) {
                    ++inked;
                    const double d = PixelsFrom(x, y, c.cx, c.cy) - c.r / 20;
                    off += d > 1.5 || d < -1.5 - sag;
                }
        EXPECT_GT(inked, 0) << c.hpgl;
        EXPECT_EQ(off, 0) << c.hpgl << ": pixels off the radius";
        for (int deg = 0; deg < 360; deg += 10) {
            const double a = deg * M_PI / 180;
            bool found = false;
            for (double k = -1.5 - sag; k <= 1.5 && !found; k += 0.25) {
                const double rr = c.r / 20 + k;
                found = p.pixel(int(std::lround(OriginX + c.cx / 20 + rr * std::cos(a))),
                                int(std::lround(OriginY - c.cy / 20 - rr * std::sin(a)))) != White;
            }
            EXPECT_TRUE(found) << c.hpgl << ": nothing drawn at " << deg << " degrees";
        }
        // The pen is back at the centre, lifted.
        EXPECT_EQ(plot.Pen(), std::to_string(PixelX(c.cx)) + "," + std::to_string(PixelY(c.cy)) + ",U,0")
            << c.hpgl;
    }
}

// EA and ER (RA and RR as their outlines) draw the rectangle from the pen to
// the opposite corner, absolute or relative whatever PA or PR said, in user
// units after SC; the pen is back at the corner it started from.
TEST_F(Firmware, DrawsRectanglesCornerToCorner)
{
    struct TCase {
        const char* hpgl;
        int left, bottom, right, top;  // plotter units
    };
    const std::vector<TCase> cases = {
        {"PA1000,1000;EA3000,2500;", 1000, 1000, 3000, 2500},
        {"PA1000,1000;RA3000,2500;", 1000, 1000, 3000, 2500},
        {"PA4000,3000;ER-2000,-1000;", 2000, 2000, 4000, 3000},
        {"PA4000,3000;RR-2000,-1000;", 2000, 2000, 4000, 3000},
        {"PR;PA1000,5000;EA3000,6000;", 1000, 5000, 3000, 6000},      // EA is absolute after PR
        {"SC0,100,0,100;PA10,10;ER20,30;", 1430, 920, 3430, 3080},   // P1 (430,200), 100 X per 10000, 100 Y per 7200
    };
    for (const TCase& c : cases) {
        const TPlot plot = PlotText(std::string("IN;SP1;") + c.hpgl + "PU;");
        ASSERT_EQ(plot.status, 0) << plot.err;
        const QRect box = InkBox(plot.picture);
        const QRect want(QPoint(PixelX(c.left), PixelY(c.top)), QPoint(PixelX(c.right), PixelY(c.bottom)));
        EXPECT_LE(std::abs(box.left() - want.left()) + std::abs(box.right() - want.right()) +
                      std::abs(box.top() - want.top()) + std::abs(box.bottom() - want.bottom()),
                  2)
            << c.hpgl << ": ink in " << box.left() << "," << box.top() << " - " << box.right() << ","
            << box.bottom();
        // All four sides, not just their ends.
        const int mx = (want.left() + want.right()) / 2, my = (want.top() + want.bottom()) / 2;
        for (QPoint side : {QPoint(mx, box.top()), QPoint(mx, box.bottom()), QPoint(box.left(), my),
                            QPoint(box.right(), my)})
            EXPECT_EQ(plot.picture.pixel(side), PenRgb[1]) << c.hpgl << " at " << side.x() << "," << side.y();
    }
}

// After CI, EA or ER the pen is up or down as before, at the centre or the
// corner it started from; shapes are cut at the window like lines; without a
// pen nothing is drawn.
TEST_F(Firmware, KeepsThePenStateAndTheWindowAroundShapes)
{
    struct TCase {
        const char* hpgl;
        std::vector<std::pair<int, int>> inked, blank;  // plotter units
    };
    const std::vector<TCase> cases = {
        // Down before: the next point is drawn to from the centre.
        {"PA4000,4000;PD;CI1000;PA6000,4000;", {{5500, 4000}, {4500, 4000}}, {}},
        // Up before: moved to without a line.
        {"PA4000,4000;CI1000;PA6000,4000;PD6000,5000;", {{6000, 4500}}, {{4500, 4000}, {5500, 4000}}},
        // The window: only the arc inside it.
        {"IW3000,3000,5000,5000;PA4000,4000;CI1200;IW;", {}, {{2800, 4000}, {4000, 5200}, {5200, 4000}}},
        // No pen: nothing at all.
        {"SP0;PA4000,4000;CI1000;", {}, {{5000, 4000}, {3000, 4000}, {4000, 5000}}},
        {"PA4000,4000;PD;ER1000,1000;PR-1000,-1000;", {{3500, 3500}}, {}},
        {"PA4000,4000;ER1000,1000;PR-1000,-1000;", {{4500, 4000}}, {{3500, 3500}}},
        {"IW4500,3000,7000,4500;PA4000,4000;EA6000,5000;IW;", {{5000, 4000}, {6000, 4200}},
         {{4000, 4200}, {5000, 5000}, {4200, 4000}}},
        {"SP0;PA4000,4000;EA6000,5000;", {}, {{5000, 4000}, {4000, 4500}}},
        // A number missing: nothing drawn, not a dot, nor a rectangle to the origin.
        {"PA4000,4000;EA;ER5000;CI;", {}, {{4000, 4000}, {2000, 4000}, {4000, 2000}}},
    };
    for (const TCase& c : cases) {
        const TPlot plot = PlotText(std::string("IN;SP1;") + c.hpgl + "PU;");
        ASSERT_EQ(plot.status, 0) << plot.err;
        for (auto [x, y] : c.inked)
            EXPECT_NE(plot.picture.pixel(PixelX(x), PixelY(y)), White) << c.hpgl << " at " << x << "," << y;
        for (auto [x, y] : c.blank)
            EXPECT_EQ(plot.picture.pixel(PixelX(x), PixelY(y)), White) << c.hpgl << " at " << x << "," << y;
    }
    // Of a circle larger than the window only the arcs across its corners; of
    // a rectangle across it only the parts inside.
    for (const char* hpgl : {"PA4000,4000;CI1200;", "PA3500,3500;EA5500,4500;"}) {
        const TPlot window = PlotText(std::string("IN;SP1;IW3000,3000,5000,5000;") + hpgl + "PU;");
        int inked = 0;
        EXPECT_EQ(InkOutside(window.picture, PixelX(3000), PixelY(5000), PixelX(5000), PixelY(3000), &inked), 0)
            << hpgl;
        EXPECT_GT(inked, 20) << hpgl;
    }
}

// Whether a pixel near the point (plotter units) is inked: a vertex of a
// chord or the end of a line lands on its pixel within one either way.
bool InkNear(const QImage& p, double ux, double uy)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (p.pixel(PixelX(ux) + dx, PixelY(uy) + dy) != White)
                return true;
    return false;
}

// The pen's pixel from the final state's "x,y,D|U,index", with its state.
struct TPenAt {
    int x, y;
    char state;
};
TPenAt PenAt(const TPlot& plot)
{
    TPenAt pen{-1, -1, '?'};
    std::sscanf(plot.Pen().c_str(), "%d,%d,%c", &pen.x, &pen.y, &pen.state);
    return pen;
}

// The points (plotter units) that a case expects inked and blank, and the
// pen's place after it; the pen's state is the caller's to check.
using TPoints = std::vector<std::pair<double, double>>;
TPenAt ExpectPlotted(const TPlot& plot, const std::string& hpgl, const TPoints& inked, const TPoints& blank,
                     double penX, double penY)
{
    for (auto [x, y] : inked)
        EXPECT_TRUE(InkNear(plot.picture, x, y)) << hpgl << " at " << x << "," << y;
    for (auto [x, y] : blank)
        EXPECT_FALSE(InkNear(plot.picture, x, y)) << hpgl << " at " << x << "," << y;
    const TPenAt pen = PenAt(plot);
    EXPECT_EQ(pen.x, PixelX(penX)) << hpgl;
    EXPECT_EQ(pen.y, PixelY(penY)) << hpgl;
    return pen;
}

// AA and AR draw round their centre from the pen, counterclockwise for a
// positive sweep, as the pen is (moving lifted when it is up) and leave it at
// the arc's end; EW and WG (its outline) draw a wedge round the pen, its sides
// with the pen down, and leave the pen at the centre, up or down as before.
// Points checked are vertices of the chords (5 degrees apart from the start).
TEST_F(Firmware, DrawsArcsAndWedges)
{
    struct TCase {
        const char* hpgl;
        TPoints inked, blank;  // plotter units
        double penX, penY;
        char state;
    };
    const std::vector<TCase> cases = {
        {"PA2000,2000;PD;AA2000,3000,90;", {{2707, 2293}, {3000, 3000}}, {{1000, 3000}, {2000, 4000}}, 3000, 3000, 'D'},
        {"PA3000,5000;PD;AR500,0,-180;", {{3500, 5500}, {3854, 5354}}, {{3500, 4500}}, 4000, 5000, 'D'},  // clockwise
        {"PA2000,2000;AA2000,3000,90;PD3000,3500;", {{3000, 3250}}, {{2707, 2293}, {2500, 2500}}, 3000, 3500, 'D'},
        {"PA2000,2000;PD;AA2000,3000;", {}, {{2707, 2293}, {3000, 3000}}, 2000, 2000, 'D'},  // no sweep: nothing
        {"PA5000,3000;EW1000,30,120;", {{5433, 3250}, {5000, 4000}, {4567, 3250}}, {{5000, 2000}, {5866, 2500}},
         5000, 3000, 'U'},
        {"PA5000,3000;WG-1000,30,120;", {{5000, 2000}, {4567, 2750}}, {{5000, 4000}}, 5000, 3000, 'U'},
        {"PA5000,3000;EW1000,0,-90;", {{5707, 2293}, {5000, 2500}}, {{5707, 3707}}, 5000, 3000, 'U'},
        {"PA5000,3000;PD;EW1000,0,90;PA6000,2000;", {{5500, 2500}, {5707, 3707}}, {}, 6000, 2000, 'D'},
        {"IW4500,2500,5500,3500;PA5000,3000;EW2000,0,360;IW;", {{5400, 3000}}, {{6000, 3000}, {7000, 3000}},
         5000, 3000, 'U'},
        {"PA5000,3000;EW1000,45;", {}, {{5707, 3707}, {5500, 3500}}, 5000, 3000, 'U'},  // no sweep: nothing
    };
    for (const TCase& c : cases) {
        // PR; last: its byte is taken only once the shape is done.
        const TPlot plot = PlotText(std::string("IN;SP1;") + c.hpgl + "PR;");
        ASSERT_EQ(plot.status, 0) << plot.err;
        EXPECT_EQ(ExpectPlotted(plot, c.hpgl, c.inked, c.blank, c.penX, c.penY).state, c.state) << c.hpgl;
    }
}

// After an SC whose four numbers are all below 100 in size, user units keep
// their fraction to 1/256, as programs that scale to inches need (fig2dev):
// points, relative moves, SC's own numbers, arcs, circles and rectangles. An
// arc under a mirrored scaling (P1 above P2) turns the other way round, as
// its lines mirror. With a number of 100 or more the fraction is dropped, as
// before. P1 (430, 200), P2 (10430, 7400); SC0,10,0,8: 1000 units a user unit
// across, 900 up.
TEST_F(Firmware, KeepsTheFractionsOfSmallUserUnits)
{
    struct TCase {
        const char* hpgl;
        TPoints inked, blank;  // plotter units
        double penX, penY;
    };
    const std::vector<TCase> cases = {
        {"SC0,10,0,8;PU2.5,3.5;PD7.5,3.5;", {{2930, 3350}, {5000, 3350}, {7930, 3350}}, {{2430, 2900}}, 7930, 3350},
        {"SC-0.5,9.5,0.25,8.25;PU1,1;PD;", {{1930, 875}}, {{1430, 1100}}, 1930, 875},
        {"SC0,10,0,8;PA1,1;PR0.25,0.5;PD;", {{1680, 1550}}, {}, 1680, 1550},
        {"SC0,10,0,8;PA5,4;PD;AA5.5,4,180;", {{5930, 3300}, {6430, 3800}}, {{5930, 4300}}, 6430, 3800},
        {"IP430,7400,10430,200;SC0,10,0,8;PA5,4;PD;AA5.5,4,180;", {{5930, 4300}, {6430, 3800}}, {{5930, 3300}},
         6430, 3800},
        {"IP430,7400,10430,200;SC0,10,0,8;PA5,4;PD;AR0.5,0,-90;", {{5930, 3300}}, {{5930, 4300}}, 5930, 3300},
        {"SC0,10,0,8;PA5,4;CI0.5;", {{5930, 3800}, {4930, 3800}, {5430, 4300}}, {{6430, 3800}}, 5430, 3800},
        {"SC0,10,0,8;PA1.5,1.5;EA2.5,2.5;", {{1930, 1550}, {2930, 2450}, {2430, 1550}}, {}, 1930, 1550},
        {"SC0,100,0,80;PU25.5,35.5;PD75.5,35.5;", {{2930, 3350}, {7930, 3350}}, {{7980, 3395}}, 7930, 3350},
    };
    for (const TCase& c : cases) {
        const TPlot plot = PlotText(std::string("IN;SP1;") + c.hpgl + "PR;");
        ASSERT_EQ(plot.status, 0) << plot.err;
        ExpectPlotted(plot, c.hpgl, c.inked, c.blank, c.penX, c.penY);
    }
}

// CP moves the pen by character cells along the label direction and by lines
// across it; ES adds to the cell and the line; DR turns labels by a direction
// taken in proportion to P2 - P1. SI1,1.5: a cell 600 units, a line 1200.
TEST_F(Firmware, MovesByCellsAndLinesInTheLabelDirection)
{
    struct TCase {
        const char* hpgl;
        double x, y;  // where the pen ends, plotter units
    };
    const std::vector<TCase> cases = {
        {"CP2,1;", 3200, 3200},
        {"CP-1,-1.5;", 1400, 200},
        {"LBAB\x03" "CP;", 2000, 800},  // carriage return and line feed
        {"ES1,0;LBAB\x03", 4400, 2000},
        {"ES-0.5;LBAB\x03", 2600, 2000},
        {"ES1,1;ES;LBAB\x03", 3200, 2000},
        {"SI0.5,0.75;ES0,1;CP0,-1;", 2000, 800},
        {"DI0,1;CP1,0;", 2000, 2600},
        {"DR0,1;CP1,0;", 2000, 2600},
        {"DR1,1;CP1,0;", 2491, 2344},                          // along (10000, 7200): 35 degrees
        {"IP0,0,2000,4000;SI1,1.5;DR1,1;CP1,0;", 2272, 2535},  // along (2000, 4000): 63 degrees
        {"DR1,1;DR;CP1,0;", 2600, 2000},
    };
    for (const TCase& c : cases) {
        const TPlot plot = PlotText(std::string("IN;SI1,1.5;PA2000,2000;") + c.hpgl + "PU;");
        ASSERT_EQ(plot.status, 0) << plot.err;
        const TPenAt pen = PenAt(plot);
        EXPECT_LE(std::abs(pen.x - PixelX(c.x)) + std::abs(pen.y - PixelY(c.y)), 1)
            << c.hpgl << ": pen at " << plot.Pen() << ", expected " << PixelX(c.x) << "," << PixelY(c.y);
    }
}

// SC type 1 gives both axes the smaller scale and places the drawing by its
// left and bottom percentages in the room left over (50 when not given), also
// after a later IP; type 2 sets the user origin at P1 and a unit's size.
// P1 (430,200), P2 (10430,7400) after IN.
TEST_F(Firmware, ScalesIsotropicallyAndByFactor)
{
    struct TCase {
        const char* hpgl;
        double x0, y0, x1, y1;  // the line drawn, plotter units
    };
    const std::vector<TCase> cases = {
        {"SC0,100,0,100,1;PU0,0;PD100,100;", 1830, 200, 9030, 7400},
        {"SC0,100,0,100,1,0,100;PU0,0;PD100,100;", 430, 200, 7630, 7400},
        {"SC0,100,0,100,1,100,0;PU0,0;PD100,100;", 3230, 200, 10430, 7400},
        {"SC0,100,0,50,1;PU0,0;PD100,50;", 430, 1300, 10430, 6300},
        {"SC-50,50,50,-50,1,100,0;PU0,0;PD40,0;", 6830, 3800, 9710, 3800},  // Y runs downwards
        {"SC0,100,0,100,1;IP1000,1000,3000,5000;PU0,0;PD100,100;", 1000, 2000, 3000, 4000},
        {"SC0,4,0,4,2;PU1000,1000;PD1500,1000;", 4430, 4200, 6430, 4200},
        {"SC0,0.5,0,0.5,2;PU1000,1000;PD2000,1000;", 930, 700, 1430, 700},
    };
    for (const TCase& c : cases) {
        const TPlot plot = PlotText(std::string("IN;SP1;") + c.hpgl + "PU;SP0;");
        ASSERT_EQ(plot.status, 0) << plot.err;
        const QRect box = InkBox(plot.picture);
        const QRect want = QRect(QPoint(PixelX(c.x0), PixelY(c.y0)), QPoint(PixelX(c.x1), PixelY(c.y1))).normalized();
        EXPECT_LE(std::abs(box.left() - want.left()) + std::abs(box.right() - want.right()) +
                      std::abs(box.top() - want.top()) + std::abs(box.bottom() - want.bottom()),
                  2)
            << c.hpgl << ": ink in " << box.left() << "," << box.top() << " - " << box.right() << ","
            << box.bottom() << ", expected " << want.left() << "," << want.top() << " - " << want.right() << ","
            << want.bottom();
    }
}

// ---------------------------------------------------------------------------
// Syntax

// The same drawing written two ways: plainly, and as real files and careless
// programs write it (device-control escapes, unknown instructions with and
// without ';', small letters, blanks for commas, CR LF, instructions run
// together, a label holding ';').
TEST_F(Firmware, ReadsHpglAsProgramsWriteIt)
{
    const std::string plain = "IN;SP2;PU400,400;PD1400,400,1400,1400;PA2000,1000;PD2500,1500;"
                              "PU400,2000;LBA;B\x03PU;";
    const std::string messy = "\x1b.(\x1b.I81;;17:\x1b.N;19:\x1b.@;;;:\x1b.B\x1b.O"
                              "in;\r\nSC;ip;di1,0;PW0.35;LT;sp2;\r\n"
                              "pu 400 400 pd 1400,400 , 1400 1400\r\n"
                              "VS10PA2000,1000DF;PD2500,1500;SR;PT.3;FT1;AF;AH;NR;EC1;OE;OI;OS\n"
                              "PU400,2000LBA;B\x03pu";
    const TPlot a = PlotText(plain);
    const TPlot b = Plot(Write("messy.plt", messy));
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_TRUE(a.picture == b.picture) << "the two ways of writing it draw differently";
    EXPECT_EQ(a.Pen(), b.Pen());
    EXPECT_EQ(b.picture.pixel(PixelX(900), PixelY(400)), PenRgb[2]);
    // "A;B" is three cells: the ';' was drawn, not taken as the end.
    EXPECT_EQ(b.Pen(), std::to_string(PixelX(400 + 3 * CellU)) + "," + std::to_string(PixelY(2000)) + ",U,1");
}

TEST_F(Firmware, EndsLabelsWhereDtSays)
{
    // With DT*, ETX is drawn as nothing and '*' ends the label; DT; brings ETX back.
    const TPlot plot = PlotText("IN;SP1;PU400,400;DT*;LBAB\x03" "C*DT;PU400,1000;LBD*E\x03PU;");
    ASSERT_EQ(plot.status, 0) << plot.err;
    // Second label: D, '*' and E are three cells.
    EXPECT_EQ(plot.Pen(), std::to_string(PixelX(400 + 3 * CellU)) + "," + std::to_string(PixelY(1000)) + ",U,0");
    // First label: A, B, the ETX drawing nothing, C: something inked in C's cell.
    const QImage& p = plot.picture;
    bool inkInC = false;
    for (int x = PixelX(400 + 2 * CellU); x < PixelX(400 + 3 * CellU); ++x)
        for (int y = PixelY(400 + CellU); y <= PixelY(400); ++y)
            inkInC |= p.pixel(x, y) != White;
    EXPECT_TRUE(inkInC);
}

// ---------------------------------------------------------------------------
// In process: the host link and Reset CPU

class FirmwareCpu : public Firmware {
protected:
    TCpu8050 cpu{};

    void SetUp() override
    {
        Firmware::SetUp();
        RefreshHook = nullptr;
        AppendLineHook = nullptr;
        MachineStart(&cpu, P8050_FIRMWARE);
    }
    void TearDown() override
    {
        MachineStop(&cpu);
        Firmware::TearDown();
    }

    // The host's side of the handshake for each byte, as the print feed does
    // it, but stopping after `limit` instructions. Gives false when stopped.
    bool Feed(const std::string& bytes, uint64_t limit = UINT64_MAX)
    {
        uint64_t n = 0;
        auto runWhile = [&](uint8_t level) {
            do {
                if (n++ >= limit)
                    return false;
                CpuStep();
            } while ((cpu.P1 & 0x10) == level);
            return true;
        };
        for (char c : bytes) {
            if (!runWhile(0x10))
                return false;
            cpu.P2 = uint8_t(c);
            cpu.INT = 1;
            if (!runWhile(0))
                return false;
            cpu.INT = 0;
        }
        return true;
    }

    uint32_t PaperAt(int x, int y) const { return Paper.Pixels[y * TPaperImage::Width + x]; }
};

// After each byte's acknowledge the firmware is ready for the next within the
// documented bound, for every sample and for the slowest instructions there are:
// a pen change needing three turns at the right edge, IN far from home, a line
// across the whole area, a label of busy glyphs, circles across the page with
// a point every degree, one far larger than the page, a rectangle round it,
// a wedge and an arc as large as the circle.
TEST_F(FirmwareCpu, AnswersEveryByteWithinTheBound)
{
    const std::vector<fs::path> files = {
        fs::path(P8050_SAMPLES) / "square_star.plt", fs::path(P8050_SAMPLES) / "colours.plt",
        fs::path(P8050_SAMPLES) / "labels.plt", fs::path(P8050_SAMPLES) / "spirograph.plt",
        fs::path(P8050_SAMPLES) / "gnuplot_function.plt", fs::path(P8050_SAMPLES) / "gnuplot_polar.plt",
        fs::path(P8050_SAMPLES) / "pstoedit_figure.plt", fs::path(P8050_SAMPLES) / "shapes.plt",
        fs::path(P8050_SAMPLES) / "pie_chart.plt",
        Write("slow.plt", "IN;SP4;PU11040,7721;IN;SP2;PU11040,7721;SP1;PU0,0;PD11040,7721;PU0,7721;"
                          "SP4;PU11040,0;SP1;PD0,7721;PU0,0;LB8888@@@@&&&&\x03"
                          "SI2,3;DI1,1;PU200,200;LB" + std::string(47, 'W') + "\x03"
                          "SC-1,1,-1,1;PU-2,-2;PD2,2,-2,2;SC;"
                          "PU0,1000;LB" + std::string(36, 'W') + "\r\x03PU;"
                          "PA5520,3860;CI3800,1;CI3800;CI30000,1;PA0,0;RA11040,7721;PU;"
                          "PA5520,3860;WG3800,0,360,1;PA1720,3860;AA5520,3860,-360,1;"
                          "SC0,100,0,100,1,20,80;ES2,3;DR1,1;PU;")};
    for (const fs::path& file : files) {
        uint64_t instructions = 0, sinceAck = 0, longest = 0, bytes = 0;
        bool waiting = false;  // between an acknowledge and the next ready
        TFeedControl control;
        control.AfterStep = [&]() {
            ++instructions;
            const bool ack = cpu.P1 & 0x10;
            if (waiting && !ack) {
                longest = std::max(longest, sinceAck);
                waiting = false;
            } else if (!waiting && ack && cpu.INT) {
                waiting = true;  // the byte just taken
                sinceAck = 0;
                ++bytes;
            }
            sinceAck += waiting;
        };
        control.WaitLimit = 10 * HandshakeBound;
        const TFeedResult result = FeedPrintFile(file.string(), control);
        EXPECT_TRUE(result.Completed) << file;
        EXPECT_EQ(bytes, result.BytesSent) << file;
        EXPECT_LT(longest, HandshakeBound) << file;
        std::printf("[ info ] %s: %llu bytes, %llu instructions, longest wait %llu\n", file.filename().c_str(),
                    (unsigned long long)bytes, (unsigned long long)instructions, (unsigned long long)longest);
        CpuReset();
        PlotterReset();
    }
}

// Reset CPU may come at any instruction, in the middle of a step or a pen
// change. The firmware starts again at home with the black pen, as the
// mechanism does, and must not turn the holder by a stray step left: pens
// chosen afterwards draw in their own colours.
TEST_F(FirmwareCpu, StartsCleanlyAfterResetCpuAtAnyInstruction)
{
    const std::string busy = "IN;SP4;PU5000,3000;PD0,0;SP2;PD5000,100;PU;";
    std::vector<uint64_t> stops;
    for (uint64_t k = 1; k < 90000; k += 997)
        stops.push_back(k);
    for (uint64_t k = 20000; k < 20080; ++k)  // every instruction of a few steps of the leftward line
        stops.push_back(k);
    for (uint64_t k : stops) {
        MachineStop(&cpu);
        cpu = TCpu8050{};
        MachineStart(&cpu, P8050_FIRMWARE);
        // The first pass sets the firmware's memory; the second is cut off at k.
        ASSERT_TRUE(Feed(busy)) << k;
        CpuReset();
        PlotterReset();
        Feed(busy, k);
        CpuReset();
        PlotterReset();
        ASSERT_TRUE(Feed("IN;SP3;PU100,400;PD1000,400;PU;")) << k;
        EXPECT_EQ(PenIndex & 3, 2) << "reset after " << k << " instructions";
        // The line is green, give or take the one pixel that a reset between
        // a phase's saving and its writing may cost on either axis.
        bool green = false;
        for (int dy = -1; dy <= 1; ++dy)
            green |= PaperAt(PixelX(550), PixelY(400) + dy) == PaperPixelOf(PenColors[2]);
        EXPECT_TRUE(green) << "reset after " << k << " instructions";
        if (HasFailure())
            break;
    }
}

// The stack has eight levels and the deepest paths use all of them: a ninth
// return address would overwrite the first. Every path through the code is
// walked from the reset vector (the main loop's JMPP to every stub in its
// table, both ways at every conditional jump, SEL MB0 and MB1 followed) and
// the longest chain of CALLs must fit. A call is taken to return with the
// bank its caller had, as every caller here selects its bank again after a
// call into the other one.
TEST(FirmwareCode, NoPathNeedsMoreThanTheEightStackLevels)
{
    const std::string image = Slurp(P8050_FIRMWARE);
    ASSERT_EQ(image.size(), 4096u);
    auto rom = [&](int a) { return uint8_t(image[a & 0xFFF]); };
    std::map<std::string, int> address;
    std::map<int, std::string> name;
    std::istringstream symbols(Slurp(P8050_FIRMWARE_SYMBOLS));
    for (std::string label, hex; symbols >> label >> hex;) {
        address[label] = std::stoi(hex, nullptr, 16);
        name.emplace(address[label], label);
    }
    ASSERT_TRUE(address.count("CMDTAB"));
    auto where = [&](int a) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%03Xh", a);
        return name.count(a) ? name[a] : std::string(hex);
    };
    std::vector<int> stubs;  // JMPP @A in the main loop goes to the stub of a table entry
    for (int e = address["CMDTAB"]; rom(e) != 0; e += 3)
        stubs.push_back((address["CMDTAB"] & 0xF00) | rom(e + 2));

    // A node is an address and the bank selected there; an edge's weight is
    // 1 into a called routine, 0 elsewhere.
    struct TEdge {
        int to, weight;
    };
    std::map<int, std::vector<TEdge>> edges;
    std::vector<int> todo = {0};  // reset: 000h with MB0
    std::string fault;
    while (!todo.empty() && fault.empty()) {
        const int node = todo.back();
        todo.pop_back();
        if (edges.count(node))
            continue;
        const int pc = node >> 1, mb = node & 1;
        const uint8_t op = rom(pc);
        const int next = (pc + (OperandKinds[op] == 1 ? 2 : 1)) & 0xFFF;
        const int far = (mb << 11) | ((op & 0xE0) << 3) | rom(pc + 1);  // JMP and CALL
        const int near = (pc & 0xF00) | rom(pc + 1);                     // conditional jumps
        const bool conditional = op == 0x16 || op == 0x26 || op == 0x36 || op == 0x46 || op == 0x56 ||
                                 op == 0x76 || op == 0x86 || op == 0x96 || op == 0xB6 || op == 0xC6 ||
                                 op == 0xE6 || op == 0xF6 || (op & 0x1F) == 0x12 || (op & 0xF8) == 0xE8;
        std::vector<TEdge>& out = edges[node];
        if (OperandKinds[op] == 2)
            fault = "an invalid opcode is reached at " + where(pc);
        else if (op == 0x83 || op == 0x93)  // RET, RETR
            ;
        else if ((op & 0x1F) == 0x04)  // JMP
            out = {{far << 1 | mb, 0}};
        else if ((op & 0x1F) == 0x14)  // CALL
            out = {{far << 1 | mb, 1}, {next << 1 | mb, 0}};
        else if (op == 0xB3) {  // JMPP @A
            if ((pc & 0xF00) != (address["CMDTAB"] & 0xF00))
                fault = "a JMPP outside the main loop's page at " + where(pc);
            for (int stub : stubs)
                out.push_back({stub << 1 | mb, 0});
        } else if (conditional)
            out = {{near << 1 | mb, 0}, {next << 1 | mb, 0}};
        else if (op == 0xE5 || op == 0xF5)  // SEL MB0, SEL MB1
            out = {{next << 1 | (op == 0xF5), 0}};
        else
            out = {{next << 1 | mb, 0}};
        for (const TEdge& e : out)
            todo.push_back(e.to);
    }
    ASSERT_EQ(fault, "");

    // Levels a node's paths still push, by relaxation; growing past any real
    // depth means a routine calls itself.
    std::map<int, int> levels, best;
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [node, out] : edges)
            for (const TEdge& e : out)
                if (levels[e.to] + e.weight > levels[node]) {
                    levels[node] = levels[e.to] + e.weight;
                    best[node] = e.to;
                    changed = true;
                    ASSERT_LT(levels[node], 64) << "a routine calls itself, at " << where(node >> 1);
                }
    }
    std::string chain;  // the routines called along the deepest path, for the message
    for (int node = 0, steps = 0; levels[node] > 0 && steps < int(edges.size()); node = best[node], ++steps)
        if (levels[best[node]] < levels[node])
            chain += (chain.empty() ? "" : " > ") + where(best[node] >> 1);
    EXPECT_LE(levels[0], 8) << "the deepest chain of calls: " << chain;
}

} // namespace
