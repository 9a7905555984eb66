// The klondike-solve command line, run as the built program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/temp_dir.h"

namespace {

// The -1 also remains when the program could not be started through popen.
struct Exit {
    int status = -1;     // exit status, or -1 when the program did not exit normally
    std::string output;  // standard output and standard error together
};

// `redirect` sends the program's standard error, and by default its output, into the pipe.
Exit RunSolve(const std::string& args, const std::string& redirect = "2>&1") {
    Exit run;
    // The shell splits this line, so arguments are separated by spaces and `redirect` is shell
    // syntax. RunSolve("--draw 1") runs the program with "--draw 1 2>&1".
    const std::string command = std::string(KX_SOLVE) + " " + args + " " + redirect;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    // Reads to the end of the pipe before closing it, so that a program with much to print is
    // neither blocked nor cut off. Appending by count keeps any zero bytes.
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

// Status 2 stands for refused arguments or input, as against 1 for output that cannot be written,
// which a later test checks.
TEST(SolveCommand, ABadValueIsRefusedWithStatusTwoAndSaysWhy) {
    struct Case {
        const char* args;
        const char* message;
    };
    // A message may be only the start of the real one, so limits that follow it are not pinned
    // down. The two kinds of --draw error differ: 1.5 is no whole number, while 2 lies within 1 to
    // 3 and is still refused. The seed 18446744073709551616 is 2 to the power 64, one more than
    // the largest seed the next test accepts.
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
        {"--draw 1 --random 1 --recycle-states -1", "--recycle-states: must be a whole number"},
        {"--draw 1 --random 1 --recycle-states 1e30", "--recycle-states: must be a whole number"},
        {"--draw 1 --random 1 --shorten-states 2.5", "--shorten-states: must be a whole number"},
        {"--draw 1 --random 1 --format xml", "--format must be jsonl or level"},
        {"--draw 1 --random 1 --bogus", "The following argument was not expected: --bogus"},
        {"--draw 1 --random", "--random"},
        {"--draw 1", "give exactly one of --deals, --deal, --random"},
        {"--draw 1 --deal 1,2,3", "--deal"},
    };
    for (const Case& c : cases) {
        const Exit run = RunSolve(c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.output;
        // The program's name must stand directly before the message, so finding the option's name
        // elsewhere, as in a usage text, is not enough.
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
    // The reason field belongs to undecided deals, so its absence shows that this one was decided
    // within its two million states.
    EXPECT_EQ(run.output.find("\"reason\""), std::string::npos) << run.output;
    // Each record and the summary give the time to the result beside the whole time.
    const std::size_t at = run.output.find("{\"index\"");
    // Stops here when there is no record, because substr would throw on a start of npos.
    ASSERT_NE(at, std::string::npos) << run.output;
    // The output also holds the summary, so only the record's own line is parsed. Without a
    // newline the length becomes huge and substr takes the rest of the text.
    const nlohmann::json record =
        nlohmann::json::parse(run.output.substr(at, run.output.find('\n', at) - at));
    EXPECT_LE(record.at("secondsToDecide").get<double>(), record.at("seconds").get<double>());
    // A decided deal names the search that decided it; an undecided one names none.
    EXPECT_FALSE(record.at("verdictBy").get<std::string>().empty()) << run.output;
    EXPECT_NE(run.output.find("decide median "), std::string::npos) << run.output;
    // The count is 1 because --random 1 gives a single deal. The newline keeps a larger number
    // that begins with 1 from matching.
    EXPECT_NE(run.output.find("decided within 1 s 1\n"), std::string::npos) << run.output;

    // Fifty states are too few for this deal, so the search stops at its limit. That is still a
    // successful run with status 0.
    run = RunSolve(std::string("--draw 1 --deal ") + kDeal + " --max-states 50 --quiet");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\"reason\":\"states\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"result\":\"undecided\""), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("\"verdictBy\""), std::string::npos) << run.output;

    // Help takes precedence over a bad value: --threads -5 gives status 2 in the test above.
    run = RunSolve("--help --threads -5");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("usage:"), std::string::npos) << run.output;
}

// A file that does not exist yet reads as an empty string, which the polling loop of the interrupt
// test relies on.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SolveCommand, AnOutputThatCannotBeWrittenFailsTheRun) {
    for (const char* format : {"jsonl", "level"}) {
        // The order of the redirections matters. Standard error is pointed at the pipe first, and
        // then output alone moves to /dev/full, where writes fail for lack of space. The other way
        // round, the error message would be lost there too.
        const Exit run =
            RunSolve(std::string("--draw 1 --random 3 --threads 1 --quiet --format ") + format,
                     "2>&1 >/dev/full");
        EXPECT_EQ(run.status, 1) << format << "\n" << run.output;
        EXPECT_NE(run.output.find("klondike-solve: cannot write the output: No space left"),
                  std::string::npos)
            << format << "\n"
            << run.output;
    }
}

TEST(SolveCommand, ADealFileThatIsNoDealFileIsRefusedWithoutEchoingIt) {
    kxtest::TempDir dir;
    const std::filesystem::path longLine = dir.path() / "long.txt";
    const std::filesystem::path longValue = dir.path() / "value.txt";
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the program reads it. Its line has 1,048,576 digits, far over the limit of 4096.
        std::ofstream(longLine) << std::string(1 << 20, '7') << "\n";
        // A short enough line whose bad card id is long.
        std::ofstream(longValue) << std::string(3000, '9') << "\n";
    }
    struct Case {
        std::string args, message;
    };
    // The ":1:" in two of the messages is the number of the line in the deal file.
    const Case cases[] = {
        {"--deals " + dir.path().string(), "is a folder, not a deal file"},
        {"--deals " + longLine.string(), "long.txt:1: a line longer than 4096 characters"},
        {"--deals " + longValue.string(), "value.txt:1: not a card id"},
        {"--deals " + (dir.path() / "missing.txt").string(), "cannot read"},
    };
    for (const Case& c : cases) {
        const Exit run = RunSolve("--draw 1 --quiet " + c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.output.substr(0, 500);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n"
                                                                 << run.output.substr(0, 500);
        // The bound lies below the 3000 characters of the shorter bad line, so printing either
        // line in full would exceed it.
        EXPECT_LT(run.output.size(), 1000u) << c.args << ": the input was echoed";
    }
}

// Started with --format level on many deals and interrupted once a few records are out, the
// program leaves a valid array of whole records and says it was interrupted.
TEST(SolveCommand, AnInterruptedLevelRunKeepsEveryRecordItDecided) {
    kxtest::TempDir dir;
    const std::filesystem::path out = dir.path() / "level.json";
    const std::filesystem::path log = dir.path() / "log.txt";
    // Forks directly instead of using RunSolve, because the test needs the program's process id to
    // send it a signal while it runs.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Output and errors go to separate files, since the first must parse as JSON on its own.
        std::freopen(out.c_str(), "w", stdout);
        std::freopen(log.c_str(), "w", stderr);
        execl(KX_SOLVE, KX_SOLVE, "--draw", "1", "--random", "100000", "--threads", "2", "--format",
              "level", "--quiet", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit ends the child without running the test program's
        // exit handlers or flushing its copied buffers.
        _exit(127);
    }
    // Wait (a minute at most) until some records were written, then interrupt.
    for (int i = 0; i < 600 && ReadAll(out).size() < 2000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The run must still be going at this point; 100000 deals give it far more work than the 2000
    // bytes waited for.
    ASSERT_EQ(kill(child, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The program has to catch the signal and exit by itself, because dying of it would leave the
    // array unclosed.
    ASSERT_TRUE(WIFEXITED(status)) << "the program died of the signal";
    // The shell's convention for a signal: SIGINT is 2, so the status is 130.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    EXPECT_NE(ReadAll(log).find("interrupted by"), std::string::npos) << ReadAll(log);

    const std::string text = ReadAll(out);
    // With exceptions turned off, broken JSON gives a discarded value that is no array, so the
    // check below can show both ends of the text.
    const nlohmann::json records = nlohmann::json::parse(text, nullptr, false);
    ASSERT_TRUE(records.is_array())
        << text.substr(0, 300) << "..." << text.substr(text.size() > 300 ? text.size() - 300 : 0);
    EXPECT_GT(records.size(), 0u);
    // A record cut short would lack cards or moves; a whole one has the full pack of 52 and at
    // least one move.
    for (const nlohmann::json& r : records) {
        EXPECT_EQ(r.at("cards").size(), 52u);
        EXPECT_FALSE(r.at("moves").empty());
    }
}

}  // namespace
