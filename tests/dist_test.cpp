// The programs as the package ships them: --version from the project's one
// version, and man pages that keep up with --help.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

struct TProgram {
    const char* Name;
    const char* Path;
};
const TProgram Programs[] = {P8050_DIST_PROGRAMS};

// Standard output and error of a command, and its exit status.
std::string RunProgram(const std::string& command, int& status)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string output;
    if (!pipe)
        return output;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    status = WEXITSTATUS(pclose(pipe));
    return output;
}

} // namespace

// One line, "name version" or "name version (git revision[-dirty])", exit 0,
// whatever else the command line holds after it.
TEST(Dist, VersionOfEveryProgram)
{
    const std::regex line(R"(^(\S+) ([0-9]+\.[0-9]+\.[0-9]+)( \(git [0-9a-f]{12}(-dirty)?\))?\n$)");
    for (const TProgram& p : Programs) {
        for (const char* arguments : {" --version", " --version --no-such-option"}) {
            int status = -1;
            const std::string out = RunProgram(std::string("'") + p.Path + "'" + arguments, status);
            std::smatch match;
            ASSERT_TRUE(std::regex_match(out, match, line)) << p.Name << arguments << ": " << out;
            EXPECT_EQ(status, 0) << p.Name;
            EXPECT_EQ(match[1].str(), p.Name);
            EXPECT_EQ(match[2].str(), P8050_PROJECT_VERSION) << p.Name;
        }
    }
}

// Every long option --help lists has its entry in the man page.
TEST(Dist, ManPageNamesEveryOption)
{
    for (const TProgram& p : Programs) {
        int status = -1;
        const std::string help = RunProgram(std::string("'") + p.Path + "' --help", status);
        ASSERT_EQ(status, 0) << p.Name;
        std::ifstream in(std::string(P8050_MAN_DIR) + "/" + p.Name + ".1.in");
        ASSERT_TRUE(in) << "no man page for " << p.Name;
        std::stringstream text;
        text << in.rdbuf();
        const std::string man = text.str();
        std::set<std::string> options;
        const std::regex option(R"(--[a-z][a-z0-9-]*)");
        for (std::sregex_iterator i(help.begin(), help.end(), option), end; i != end; ++i)
            options.insert(i->str());
        EXPECT_FALSE(options.empty()) << p.Name;
        for (const std::string& o : options) {
            // troff writes each '-' of an option as '\-'.
            std::string escaped;
            for (char c : o)
                escaped += c == '-' ? std::string("\\-") : std::string(1, c);
            EXPECT_NE(man.find(escaped), std::string::npos) << p.Name << ": the man page has no entry for " << o;
        }
    }
}
