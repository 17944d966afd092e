// Runs the asm48 program in a scratch directory of its own, for the tests of
// its command line.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scratch directory per test, removed afterwards.
class Asm48Cli : public ::testing::Test {
protected:
    std::filesystem::path Dir;

    void SetUp() override
    {
        Dir = std::filesystem::temp_directory_path() /
              ("asm48_cli_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    void WriteSource(const std::string& name, const std::string& text)
    {
        std::ofstream(Dir / name, std::ios::binary) << text;
    }

    // Runs asm48 in Dir; returns its exit status, with stderr in Stderr.
    int Run(const std::string& args)
    {
        std::string cmd = "cd '" + Dir.string() + "' && '" ASM48_EXE "' " + args + " >out.txt 2>err.txt";
        int status = std::system(cmd.c_str());
        Stdout = ReadText(Dir / "out.txt");
        Stderr = ReadText(Dir / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Stdout, Stderr;
};
