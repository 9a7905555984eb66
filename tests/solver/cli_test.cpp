// The klondike-solve command line, run as the built program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Exit {
    int status = -1;     // exit status, or -1 when the program did not exit normally
    std::string output;  // standard output and standard error together
};

Exit RunSolve(const std::string& args) {
    Exit run;
    const std::string command = std::string(KX_SOLVE) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

// A deal that needs a search of more than a few states.
constexpr const char* kDeal =
    "5,37,22,39,24,0,13,25,46,20,14,32,42,15,31,16,33,35,9,18,51,50,26,7,19,36,43,8,2,28,4,17,1,6,"
    "23,48,41,47,30,3,29,44,11,49,10,12,34,38,40,21,27,45";

TEST(SolveCommand, ABadValueIsRefusedWithStatusTwoAndSaysWhy) {
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"--draw 2 --random 1", "--draw must be 1 or 3"},
        {"--draw 1.5 --random 1", "--draw: must be a whole number from 1 to 3, got 1.5"},
        {"--draw one --random 1", "--draw: needs a number, got \"one\""},
        {"--draw 1 --random -3", "--random: must be a whole number from 0"},
        {"--draw 1 --random 1e30", "--random: must be a whole number from 0"},
        {"--draw 1 --random 1 --random-start -1", "--random-start: must be a whole number"},
        {"--draw 1 --random 1 --seed -1", "--seed: must be a whole number from 0 to"},
        {"--draw 1 --random 1 --seed 18446744073709551616", "--seed: must be a whole number"},
        {"--draw 1 --random 1 --seed 12x", "--seed: must be a whole number"},
        {"--draw 1 --random 1 --max-seconds 1e30", "--max-seconds: must be a number above 0"},
        {"--draw 1 --random 1 --max-seconds 0", "--max-seconds: must be a number above 0"},
        {"--draw 1 --random 1 --max-seconds nan", "--max-seconds: must be a number above 0"},
        {"--draw 1 --random 1 --max-seconds inf", "--max-seconds: must be a number above 0"},
        {"--draw 1 --random 1 --max-states 0", "--max-states: must be a whole number from 1"},
        {"--draw 1 --random 1 --max-states 1e30", "--max-states: must be a whole number from 1"},
        {"--draw 1 --random 1 --threads -5", "--threads: must be a whole number from 0 to 1024"},
        {"--draw 1 --random 1 --threads 1e12", "--threads: must be a whole number from 0 to 1024"},
        {"--draw 1 --random 1 --threads abc", "--threads: needs a number, got \"abc\""},
        {"--draw 1 --random 1 --first-code 1e300", "--first-code: must be a whole number"},
        {"--draw 1 --random 1 --polish-seconds -1", "--polish-seconds: must be a number from 0"},
        {"--draw 1 --random 1 --format xml", "--format must be jsonl or level"},
        {"--draw 1 --random 1 --bogus", "The following argument was not expected: --bogus"},
        {"--draw 1 --random", "--random"},
        {"--draw 1", "give exactly one of --deals, --deal, --random"},
        {"--draw 1 --deal 1,2,3", "--deal"},
    };
    for (const Case& c : cases) {
        const Exit run = RunSolve(c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(std::string("klondike-solve: ") + c.message), std::string::npos)
            << c.args << "\n"
            << run.output;
    }
}

TEST(SolveCommand, GoodValuesRunAndAnUndecidedLineSaysWhy) {
    // Numbers in any floating-point form, the largest seed, an option given twice (the last one
    // counts).
    Exit run = RunSolve(
        "--draw 3 --draw 1 --random 1 --seed 18446744073709551615 --max-states 2e6 "
        "--threads 1 --quiet");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("{\"index\":0,"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("\"reason\""), std::string::npos) << run.output;

    run = RunSolve(std::string("--draw 1 --deal ") + kDeal + " --max-states 50 --quiet");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\"reason\":\"states\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"result\":\"undecided\""), std::string::npos) << run.output;

    run = RunSolve("--help --threads -5");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("usage:"), std::string::npos) << run.output;
}

}  // namespace
