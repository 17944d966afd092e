// The runner's files read by the programs people open them with: the PNG's
// resolution and the page alone as ImageMagick's identify sees them, the SVG
// rendered by librsvg and by ImageMagick at the sheet's resolution drawing
// what the PNG shows, and the CSV files' units; and the note on a print of
// which nothing landed on the sheet.
#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool Have(const char* program)
{
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// What a shell command prints; status -1 when it fails.
std::string Output(const std::string& command, int& status)
{
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (!pipe) {
        status = -1;
        return out;
    }
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    status = pclose(pipe) == 0 ? 0 : -1;
    return out;
}

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Ink: a pixel clearly darker or more coloured than the white sheet.
std::vector<bool> Ink(const QImage& image)
{
    std::vector<bool> ink(size_t(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            ink[size_t(y) * image.width() + x] = std::min({qRed(p), qGreen(p), qBlue(p)}) < 160;
        }
    return ink;
}

// The shape agreement of two pictures of one size: the share of the ink of
// each that lies within a pixel of ink of the other (1 when they match).
double ShapeAgreement(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 0;
    const int w = a.width(), h = a.height();
    const std::vector<bool> inkA = Ink(a), inkB = Ink(b);
    auto near = [&](const std::vector<bool>& ink, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u >= 0 && v >= 0 && u < w && v < h && ink[size_t(v) * w + u])
                    return true;
            }
        return false;
    };
    size_t total = 0, matched = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            total += inkA[i] + inkB[i];
            matched += (inkA[i] && near(inkB, x, y)) + (inkB[i] && near(inkA, x, y));
        }
    return total ? double(matched) / double(total) : 1.0;
}

class RunnerOutput : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path()
            / ("p8050-view-" + std::to_string(getpid()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plots a sample (or a file in dir) with the runner in dir, writing the
    // files named; gives its standard output.
    std::string Plot(const std::string& sample, const std::string& outputs)
    {
        const std::string print = sample.find('/') == std::string::npos ? P8050_SAMPLES "/" + sample : sample;
        const std::string command = "cd '" + dir.string() + "' && '" P8050_RUNNER "' --firmware '" P8050_FIRMWARE
            "' --print '" + print + "' " + outputs;
        int status = 0;
        const std::string out = Output(command, status);
        EXPECT_EQ(status, 0) << command;
        return out;
    }
};

} // namespace

// identify reads 20 pixels a centimetre (2000 a metre, 0.5 mm a pixel) in
// both PNGs; the page alone is the whole sheet's 553 x 387 pixels from
// (24, 34), pixel for pixel.
TEST_F(RunnerOutput, PngIsTaggedAtTheSheetsResolutionAndThePageIsCutFromTheSheet)
{
    if (!Have("identify"))
        GTEST_SKIP() << "ImageMagick's identify is not installed";
    Plot("colours.plt", "--png sheet.png --png-page page.png");
    int status = 0;
    const std::string info = Output("cd '" + dir.string() + "' && identify -format '%w %h %x %y %U\\n' sheet.png page.png", status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(info, "1920 1080 20 20 PixelsPerCentimeter\n553 387 20 20 PixelsPerCentimeter\n");
    const QImage sheet((dir / "sheet.png").c_str()), page((dir / "page.png").c_str());
    ASSERT_EQ(page.size(), QSize(553, 387));
    EXPECT_EQ(sheet.dotsPerMeterX(), 2000);
    EXPECT_EQ(page.dotsPerMeterY(), 2000);
    EXPECT_TRUE(page == sheet.copy(24, 34, 553, 387).convertToFormat(page.format()));
    // The page holds all the ink of the plot: nothing of it lies outside.
    size_t outside = 0;
    const std::vector<bool> ink = Ink(sheet);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            outside += ink[size_t(y) * sheet.width() + x] && (x < 24 || x > 576 || y < 34 || y > 420);
    EXPECT_EQ(outside, 0u);
}

// At the sheet's 50.8 dpi the SVG's millimetres are the PNG's pixels again:
// librsvg and ImageMagick's own renderer draw what the PNG shows, without a
// frame round the background.
TEST_F(RunnerOutput, SvgRenderedAtItsSizeMatchesThePng)
{
    const struct {
        const char* tool;
        const char* command;
    } renderers[] = {
        {"rsvg-convert", "rsvg-convert --dpi-x 50.8 --dpi-y 50.8 -b white paper.svg -o render.png"},
        {"convert", "convert -density 50.8 MSVG:paper.svg -background white -flatten -extent 1920x1080 render.png"},
    };
    for (const char* sample : {"colours.plt", "shapes.plt"}) {
        Plot(sample, "--png paper.png --svg paper.svg");
        const std::string svg = Slurp(dir / "paper.svg");
        EXPECT_NE(svg.find("width=\"960mm\" height=\"540mm\" viewBox=\"0 0 1920 1080\""), std::string::npos);
        const QImage png((dir / "paper.png").c_str());
        for (const auto& r : renderers) {
            if (!Have(r.tool)) {
                ADD_FAILURE() << r.tool << " is not installed (bash scripts/deps.sh installs it)";
                continue;
            }
            fs::remove(dir / "render.png");
            ASSERT_EQ(std::system(("cd '" + dir.string() + "' && " + r.command + " 2>/dev/null").c_str()), 0) << r.command;
            const QImage render((dir / "render.png").c_str());
            ASSERT_EQ(render.size(), png.size()) << r.tool;
            EXPECT_GE(ShapeAgreement(png, render), 0.99) << r.tool << " on " << sample;
            // The background's edge is not drawn.
            for (const QPoint p : {QPoint(0, 0), QPoint(1919, 0), QPoint(0, 1079), QPoint(1919, 1079), QPoint(960, 0)})
                EXPECT_EQ(qGray(render.pixel(p)), 255) << r.tool << " at " << p.x() << "," << p.y();
        }
    }
}

// The CSV headers name their units, and the plotter units are the HP-GL
// coordinates the sample asked for: colours.plt starts its squares at
// (500, 1400) plotter units.
TEST_F(RunnerOutput, CsvGivesPixelsAndPlotterUnits)
{
    Plot("colours.plt", "--strokes s.csv --events e.csv");
    std::istringstream strokes(Slurp(dir / "s.csv")), events(Slurp(dir / "e.csv"));
    std::string line;
    std::getline(strokes, line);
    EXPECT_EQ(line, "step,address,x0_px,y0_px,x1_px,y1_px,pen,host_byte_index,x0_plu,y0_plu,x1_plu,y1_plu");
    std::getline(strokes, line);
    EXPECT_NE(line.find(",49,350,49,350,1,"), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 17), "500,1400,500,1400") << line;
    size_t rows = 0;
    while (std::getline(strokes, line)) {
        ++rows;
        std::vector<long> v;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            v.push_back(cell.empty() || cell.find_first_not_of("-0123456789") != std::string::npos ? 0 : std::stol(cell));
        ASSERT_EQ(v.size(), 12u) << line;
        EXPECT_EQ(v[8], (v[2] - 24) * 20) << line;
        EXPECT_EQ(v[9], (420 - v[3]) * 20) << line;
        EXPECT_EQ(v[10], (v[4] - 24) * 20) << line;
        EXPECT_EQ(v[11], (420 - v[5]) * 20) << line;
    }
    EXPECT_GT(rows, 100u);
    std::getline(events, line);
    EXPECT_EQ(line, "step,address,event,x_px,y_px,old_pen,new_pen,x_plu,y_plu,host_byte_index");
    std::getline(events, line);
    EXPECT_EQ(line.substr(line.find(",down,"), 25), ",down,49,350,1,1,500,1400");
    // The host byte last taken, from 0 as the strokes count it: this print's first PD.
    EXPECT_NE(line.substr(line.rfind(',') + 1), "") << line;
}

// A page that lies wholly off the sheet (above the hard clip limit, as a
// portrait page does) draws nothing; --stats says so in a NOTE line after
// STATS, and the plain output has no such line. A plot that draws has none.
TEST_F(RunnerOutput, APrintThatDrawsNothingSaysSoUnderStats)
{
    const fs::path off = dir / "portrait.plt";
    std::ofstream(off) << "IN;SP1;PU1000,9000;PD5000,9000,5000,12000;PU;";
    const std::string withStats = Plot(off.string(), "--stats");
    EXPECT_NE(withStats.find("\nSTATS pen_down=0.00 "), std::string::npos) << withStats;
    EXPECT_TRUE(withStats.ends_with("\nNOTE Nothing of portrait.plt landed on the sheet: the pen never came down\n"))
        << withStats;
    const std::string plain = Plot(off.string(), "");
    EXPECT_EQ(plain.find("NOTE"), std::string::npos) << plain;
    EXPECT_TRUE(plain.starts_with("FINAL ")) << plain;
    const std::string drawn = Plot("colours.plt", "--stats");
    EXPECT_EQ(drawn.find("NOTE"), std::string::npos) << drawn;
}
