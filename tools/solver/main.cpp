// klondike-solve: solves Klondike deals from a file, the command line or a random generator and
// writes one result per deal.
#include <pthread.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "kx_version.h"
#include "solver/batch.h"
#include "solver/deals.h"
#include "solver/difficulty.h"
#include "solver/solver.h"

namespace {

// Runs a batch of Klondike deals through the solver on several threads and writes the results in
// input order. ParseArgs turns the command line into one checked Options value, LoadDeals turns
// that into deals, and main converts them to positions and gives them to solver::SolveMany. Each
// finished result comes back through a callback that stores it and lets flush write the results
// that are next in order through Output. Signals must be blocked by WatchSignals before the
// solving threads start, so that one waiting thread can end the output between records. Progress
// and the closing statistics go to standard error, apart from the records.
constexpr const char* kHelp =
    R"(klondike-solve: proves Klondike deals winnable or not, under the game's rules
(draw one or three, unlimited recycling of the waste, any face-up run or part of one moves, only a
king or a run headed by one fills an empty column, foundation cards may come back, uncovered
cards turn up by themselves; every card is known to the solver).

usage:
  klondike-solve --draw 1|3 (--deals FILE | --deal IDS | --random N --seed S)
                 [--max-seconds T] [--max-states M] [--threads N] [--format jsonl|level]
                 [--first-code C] [--polish-seconds P] [--line-seconds L] [--recycle-states R]
                 [--shorten-states S] [--no-shorten] [--no-prune] [--quiet]
  klondike-solve --version

deals:
  --deals FILE    one deal per line: the 52 card ids of the deal order, comma-separated, element 0
                  at the bottom of the deal stack (the last id is dealt first). Blank lines and
                  lines starting with '#' are skipped. FILE "-" reads standard input.
  --deal IDS      one deal given the same way on the command line.
  --random N      N uniformly random deals (Fisher-Yates) from seed S (--seed, default 1); deal i
                  of a seed is always the same, whatever the thread count. --random-start K
                  starts at deal K of the seed instead of 0.
  Card ids: id = suit * 13 + rank - 1, suits clubs, hearts, spades, diamonds; 0 = ace of clubs,
  51 = king of diamonds.

budgets:
  --max-seconds T per deal, default 10: processor time of the thread solving the deal, so a
                  deal gets the same budget however many threads share the processors.
  --max-states M  distinct states per search of a deal, default 24000000 (a visited set takes
                  16 to 64 bytes a state; a deal keeps up to four large ones: the deal itself and
                  with twins merged, and in draw three the same two played in draw one, so a
                  thread may take up to about 4 GiB; in 10 seconds a deal uses far less).
                  Up to 1 GiB of the visited sets that finished searches free is kept for
                  the next searches (fresh memory is slow to touch the first time).
  --threads N     deals solved in parallel, one thread per deal; default (or 0): all processors.
  --polish-seconds P
                  after a solution is found, at most P processor seconds (default 0.003) spent
                  re-ordering its moves into a shorter line: moves deleted, sent straight to where
                  a later move put them, waste cards played on earlier turns of the stock, moves
                  shifted to open further deletions; the line always still wins.
  --line-seconds L
                  then at most L processor seconds (default 0.15) of a beam search by line
                  length: the states are taken in order of the moves made to reach them, and of
                  those reached in as many moves only the ones that seem nearest a win are kept,
                  more of them each round; each line found is shortened the same way.
  --recycle-states R
                  then at most R states in all (default 20000) searching the deal with the waste
                  turned over fewer times than the line does, one recycle fewer at a time; each
                  line found there is shortened the same way, and the shortest line is kept.
  --shorten-states S
                  before that, a branch-and-bound search of at most S states (default 0: none)
                  for a line with fewer moves.
  --no-shorten    keep the first solution found as it is.
  --no-prune      generate every legal move and expand every state (no postponing of moves that
                  free nothing yet, no early proof that a state is lost, no coarser games);
                  slower, for cross-checking verdicts.

output (standard output):
  --format jsonl  (default) one line per deal in input order:
                  {"index": i, "result": "solved"|"impossible"|"undecided", "moves": [...],
                   "steps": n, "states": n, "seconds": t, "secondsToDecide": d}
                  ("seconds": processor time of the deal's thread; "secondsToDecide": of that,
                  the time until the result was known, before the line was shortened)
                  "impossible" means the whole reachable space was searched (a state is not
                  searched further when some card could never go up even if every move that
                  might ever be possible were granted, in any order), or the whole space of a
                  coarser game of which every line of the deal is a line too: the deal with
                  twins merged (a face-up card holding down no face-down card may be itself
                  or the other card of its rank and colour) and, in draw three, the deal
                  played in draw one, as it is and with twins merged; "undecided" means a
                  budget ran out first, and its line adds "reason": "time" (--max-seconds)
                  or "states" (a search reached --max-states). "steps" is the number of
                  moves of the solution. A decided line adds "verdictBy", the search that
                  decided it: "proof" (lost for a reason seen without searching), "search"
                  (the deal's own complete search), "restart" or "beam" (searches that only
                  find wins), "twins-merged" (a proof, or a win that never changes a card for
                  its twin), "draw-one" or "draw-one-twins-merged" (draw three only: a proof).
  --format level  a JSON array of deal-library records for the solved deals:
                  {"id", "difficulty", "cards", "steps", "moves", "difficultyRate"}
                  id = first code (--first-code, default 100001) + the deal's input index;
                  difficulty = the draw mode.
  Moves: "M:14" taps the stock (a draw, or a recycle when it is empty); "T:from-index-to" moves
  the card at that index of stack `from` (0 = bottom) with every card above it onto stack `to`.
  Stacks: 0-6 columns, 7-10 foundations, 11-13 waste (11 holds the playable card), 14 stock.

difficultyRate (lower is easier): a plain player takes the game's hint every time (for each
  column its lowest face-up card onto another column, then its top card onto a foundation; then
  the waste card onto a column or a foundation) and otherwise taps the stock, until it wins, gets
  stuck or repeats a position. If it wins in P moves, the rate is (P + S) / 2 (at most 999), where
  S is the solution's length; otherwise the rate is 1000 + S. So every deal the plain player wins
  ranks before every deal it does not.

Numbers may be written in any form a floating-point number takes (2e6 is 2000000); a value
out of its range, or not a number, is refused with exit status 2.

progress and a summary (solved, impossible, undecided, median, p99 and mean seconds, mean
solution length, then the median, p99 and mean of the time to the result and the number of deals
decided within 1 s of it, then how many of the deals decided after more than 1 s each search
decided) go to standard error; --quiet leaves out the progress lines.

Every record is written whole as soon as it and the ones before it are decided. Interrupted
(SIGINT, SIGTERM, SIGHUP), the program closes the output after the last whole record (the level
array stays valid JSON) and exits with 128 + the signal's number. An output that cannot be
written (a full disk, a closed pipe) stops the run with exit status 1. A deal file's lines are
at most 4096 characters.
)";

// A deal line is about 150 characters; anything far longer is not a deal file.
constexpr std::size_t kMaxLineLength = 4096;
// Longer messages about the input are cut so that a huge bad value is never echoed whole.
constexpr std::size_t kMaxEchoLength = 160;

// The limit applies to the quoted part only, and the full length is added after it: a text of 5000
// characters gives its first 160 followed by "... (5000 characters)".
std::string Cut(const std::string& text) {
    if (text.size() <= kMaxEchoLength) return text;
    return text.substr(0, kMaxEchoLength) + "... (" + std::to_string(text.size()) + " characters)";
}

// Standard output, written one whole record at a time. Every write is checked; the first that
// fails ends the program with status 1. An interruption closes what was written so far.
class Output {
public:
    // With `array` set, the records become the elements of one JSON array; otherwise each is a
    // line of its own.
    explicit Output(bool array) : array_(array) {}

    // Must come before the first Record, since the opening bracket is written nowhere else.
    void Begin() {
        if (array_) Write("[\n");
    }
    // `line` is one complete record without a newline. In array mode the separator goes before a
    // record rather than after it, because it isn't known whether another will follow: records A
    // and B come out as "[\nA,\nB", and the array can be closed at that point without a trailing
    // comma.
    void Record(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (array_) WriteLocked((records_ ? ",\n" : "") + line);
        else WriteLocked(line + "\n");
        // Counted only after the write has succeeded, still under the lock, so the closing text
        // and the message in Interrupt agree with what is in the output.
        ++records_;
    }
    // Ends the output and closes the stream.
    void Finish() {
        std::lock_guard<std::mutex> lock(mutex_);
        // The opening bracket already ended its line, so an empty array closes to "[\n]\n"; after
        // a record, a newline has to come first.
        if (array_) WriteLocked(records_ ? "\n]\n" : "]\n");
        // Closing can report an error that earlier writes did not, so its result is checked as
        // well.
        if (std::fclose(stdout) != 0) Fail();
    }
    // Called on a signal: the records written so far stay, the array is closed, the program
    // ends. Holding the lock means no record is half written.
    [[noreturn]] void Interrupt(int signal) {
        // The lock is never given up again: a thread that reaches Record from here on waits until
        // the process ends, and nothing can follow the closing bracket.
        std::lock_guard<std::mutex> lock(mutex_);
        if (array_) WriteLocked(records_ ? "\n]\n" : "]\n");
        std::fprintf(stderr, "klondike-solve: interrupted by %s after %zu records\n",
                     strsignal(signal), records_);
        std::fflush(stderr);
        // Ends the process without running destructors or exit handlers, which would be unsafe
        // while the solving threads still work. Nothing buffered is lost, because WriteLocked
        // flushes each time. SIGINT, number 2, gives status 130.
        _exit(128 + signal);
    }

private:
    // For text that is not a record: it takes the lock but leaves records_ alone. Code that
    // already holds the lock must call WriteLocked, because the mutex is not recursive.
    void Write(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        WriteLocked(text);
    }
    // The caller holds mutex_. Flushing each time makes a full disk or closed pipe show up at the
    // record that hit it, and lets a reader at the other end of a pipe see records as they are
    // decided.
    void WriteLocked(const std::string& text) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fflush(stdout) != 0)
            Fail();
    }
    // Uses errno as the failed call left it, so nothing that could change errno may come between
    // that call and this one.
    [[noreturn]] void Fail() {
        std::fprintf(stderr, "klondike-solve: cannot write the output: %s\n", std::strerror(errno));
        std::fflush(stderr);
        // The solving threads are still running: leave at once instead of unwinding past them.
        _exit(1);
    }

    const bool array_;
    // Guards both standard output and records_, which the solving side and the signal thread use.
    std::mutex mutex_;
    std::size_t records_ = 0;
};

// Blocks the ending signals in the calling thread (and so in every thread it starts afterwards)
// and starts a thread that waits for them and hands the first to `output`.
void WatchSignals(Output& output) {
    // Static because the detached thread goes on reading the set after this function has returned.
    static sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
    // A new thread inherits the mask of the one that starts it, so this has to come before the
    // waiting thread below and before SolveMany. In a thread that did not block them, these
    // signals would take their default action and end the process with the array left open.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A closed pipe is a failed write (EPIPE), reported like any other.
    std::signal(SIGPIPE, SIG_IGN);
    // An ordinary thread, unlike a signal handler, may lock a mutex and use stdio, which Interrupt
    // does. It holds a reference to `output`, which therefore has to live until the process ends.
    std::thread([&output] {
        int received = 0;
        // sigwait returns nonzero on an error, in which case `received` cannot be used and the
        // wait starts again.
        while (sigwait(&signals, &received) != 0) {}
        output.Interrupt(received);
    }).detach();
}

// Reads one line into `line` (without its newline); false at the end of the input. A line
// longer than kMaxLineLength keeps only its start and sets `tooLong`; the rest is skipped.
bool ReadLine(std::FILE* in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    // Tells an unterminated last line from the real end: "a\nb" gives "a", then "b" with true,
    // then false. An empty line also returns true, with `line` empty.
    bool any = false;
    // `c` is an int so that EOF stays distinct from every byte value. The unlocked read skips a
    // lock per character, which is fine while one thread reads the stream. A read error ends the
    // loop just like the end of the input, so the caller has to check ferror.
    for (int c; (c = getc_unlocked(in)) != EOF;) {
        any = true;
        if (c == '\n') return true;
        if (line.size() < kMaxLineLength) line.push_back(static_cast<char>(c));
        else tooLong = true;
    }
    return any;
}

// The settings of one run, with the defaults that hold when an option is not given. ParseArgs
// fills it and makes the checks that involve more than one field.
struct Options {
    // 0 means not given, which ParseArgs refuses: the draw mode has no default.
    int draw = 0;
    std::string dealsFile, dealText;
    // -1 means not given, so that "--random 0" still counts as a source of deals, one that gives
    // none.
    long long randomCount = -1;
    unsigned long long seed = 1;
    long long randomStart = 0;
    double maxSeconds = 10;
    double polishSeconds = 0.003;
    double lineSeconds = 0.15;
    unsigned long long shortenStates = 0;
    unsigned long long recycleStates = 20'000;
    unsigned long long maxStates = 24'000'000;
    // 0 asks for one thread per processor; ParseArgs replaces it with the real number, so later
    // code sees at least 1.
    int threads = 0;
    std::string format = "jsonl";
    long long firstCode = 100001;
    bool shorten = true;
    bool prune = true;
    bool quiet = false;
};

// Ends the program with status 2, the status for bad arguments and bad deals, as against 1 for
// output that cannot be written.
[[noreturn]] void Usage(const std::string& why) {
    std::cerr << "klondike-solve: " << why << "\n(see klondike-solve --help)\n";
    std::exit(2);
}

// Upper bounds of the numbers: far beyond any real use, small enough that nothing derived from
// them (deadlines, counters, the sizes of the visited sets) overflows.
constexpr double kMaxSeconds = 1e6;
// Limits --random.
constexpr double kMaxCount = 1e9;
// Limits the three options that count states: --max-states, --shorten-states and --recycle-states.
constexpr double kMaxStates = 1e10;
// Limits --random-start and --first-code. It lies below 2^53, so every whole number up to it
// passes through a double exactly, and adding a deal index of up to 1e9 stays far inside a long
// long.
constexpr double kMaxIndex = 1e15;
constexpr double kMaxThreads = 1024;

// Writes a bound for an error message. Whole values go through long long because a stream would
// print 1e6 as "1e+06"; the 1e17 limit keeps that conversion in range. Other values use the
// stream's own form.
std::string Text(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e17) return std::to_string(static_cast<long long>(v));
    std::ostringstream out;
    out << v;
    return out.str();
}

// Adds an option `name` taking a number from `lo` to `hi` (above `lo` when `open`), stored in
// `field`; a whole number unless the field is floating. Numbers may be written in any form a
// double reads ("2e6" is two million). A value out of range or not a number is a parse error.
template <typename T>
void AddNumber(CLI::App& app, const std::string& name, T& field, double lo, double hi, bool open,
               const std::string& help) {
    // The callback runs during app.parse, after this function has returned, so it copies the name
    // and bounds and keeps a reference only to `field`, which must outlive the parse.
    app.add_option_function<std::string>(
           name,
           [&field, name, lo, hi, open](const std::string& text) {
               constexpr bool whole = std::is_integral_v<T>;
               char* end = nullptr;
               // strtod stops at the first character it cannot use, so `end` must reach the
               // terminator: "10s" stops at the "s" and is refused. Empty text needs its own test,
               // since there `end` is at the terminator too.
               const double v = std::strtod(text.c_str(), &end);
               if (text.empty() || *end != '\0')
                   throw CLI::ValidationError(name, "needs a number, got \"" + text + "\"");
               // Written so that a NaN fails: its comparisons are all false, which leaves inRange
               // false. An infinity fails against `hi`.
               const bool inRange = (open ? v > lo : v >= lo) && v <= hi;
               // For a whole-number field "2.5" is refused rather than cut to 2, while "2e6"
               // passes because its value has no fraction.
               if (!inRange || (whole && v != std::floor(v)))
                   throw CLI::ValidationError(
                       name, std::string("must be ") + (whole ? "a whole number " : "a number ") +
                                 (open ? "above " + Text(lo) + " and at most "
                                       : "from " + Text(lo) + " to ") +
                                 Text(hi) + ", got " + text);
               // Reached only after every check, so the cast cannot overflow as long as `hi` fits
               // the type of the field. A refused value leaves the field as it was.
               field = static_cast<T>(v);
           },
           help)
        ->type_name("NUMBER");
}

// The seed takes every 64-bit value, written as a plain whole number.
void AddSeed(CLI::App& app, unsigned long long& field) {
    // Kept apart from AddNumber because a double holds whole numbers exactly only up to 2^53:
    // 9007199254740993 would silently become 9007199254740992, another seed and so other deals.
    app.add_option_function<std::string>(
           "--seed",
           [&field](const std::string& text) {
               const char* end = text.data() + text.size();
               unsigned long long v = 0;
               // from_chars accepts no leading space or sign and reports overflow, so "-1" is
               // refused instead of wrapping round to the largest value. Comparing `at` with the
               // end refuses trailing text such as "5x".
               const auto [at, error] = std::from_chars(text.data(), end, v);
               if (text.empty() || error != std::errc() || at != end)
                   throw CLI::ValidationError(
                       "--seed",
                       "must be a whole number from 0 to " +
                           std::to_string(std::numeric_limits<unsigned long long>::max()) +
                           ", got " + text);
               field = v;
           },
           "seed of the random deals")
        ->type_name("NUMBER");
}

// Returns only with options that passed every check; help, version and errors end the program from
// inside. The order matters in two places: the option defaults are set before the options that
// inherit them, and the checks across options come after the parse.
Options ParseArgs(int argc, char** argv) {
    Options o;
    CLI::App app("klondike-solve", "klondike-solve");
    // The help text is ours, and asking for it wins over any other argument given with it.
    app.set_help_flag();
    app.add_flag_callback("-h,--help", [] { throw CLI::CallForHelp(); })->trigger_on_parse();
    app.add_flag_callback("--version",
                          [] {
                              std::cout << "klondike-solve " << KX_VERSION
                                        << (*KX_COMMIT ? " commit " : "") << KX_COMMIT << "\n";
                              std::exit(0);
                          })
        ->trigger_on_parse();
    // An option given twice keeps its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // The range lets 2 through; the test after the parse refuses it, together with the 0 that
    // means no draw mode was given.
    AddNumber(app, "--draw", o.draw, 1, 3, false, "draw mode, 1 or 3");
    app.add_option("--deals", o.dealsFile, "deal file, - for standard input");
    app.add_option("--deal", o.dealText, "one deal");
    AddNumber(app, "--random", o.randomCount, 0, kMaxCount, false, "random deals");
    AddNumber(app, "--random-start", o.randomStart, 0, kMaxIndex, false, "first random deal");
    AddSeed(app, o.seed);
    AddNumber(app, "--max-seconds", o.maxSeconds, 0, kMaxSeconds, true, "seconds per deal");
    AddNumber(app, "--max-states", o.maxStates, 1, kMaxStates, false, "states per search");
    AddNumber(app, "--threads", o.threads, 0, kMaxThreads, false, "threads, 0 for all");
    app.add_option("--format", o.format, "jsonl or level");
    AddNumber(app, "--first-code", o.firstCode, 0, kMaxIndex, false, "first level id");
    AddNumber(app, "--polish-seconds", o.polishSeconds, 0, kMaxSeconds, false,
              "seconds to shorten a line");
    AddNumber(app, "--line-seconds", o.lineSeconds, 0, kMaxSeconds, false,
              "seconds of the beam search by line length");
    AddNumber(app, "--shorten-states", o.shortenStates, 0, kMaxStates, false,
              "states of the branch-and-bound pass");
    AddNumber(app, "--recycle-states", o.recycleStates, 0, kMaxStates, false,
              "states of the search for fewer recycles");
    // The flags are negative and the fields positive, so they are parsed into locals and turned
    // round after the parse.
    bool noShorten = false, noPrune = false;
    app.add_flag("--no-shorten", noShorten, "keep the first solution");
    app.add_flag("--no-prune", noPrune, "search every legal move");
    app.add_flag("--quiet", o.quiet, "no progress lines");
    // CallForHelp is itself a kind of ParseError, so its handler has to come first; otherwise
    // asking for help would end in Usage with status 2. Errors thrown by the number callbacks
    // arrive at the second handler.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << kHelp;
        std::exit(0);
    } catch (const CLI::ParseError& e) {
        Usage(e.what());
    }
    o.shorten = !noShorten;
    o.prune = !noPrune;
    if (o.draw != 1 && o.draw != 3) Usage("--draw must be 1 or 3");
    // Counts the sources given. An empty file name or deal text counts as not given, while a
    // random count of 0 counts as given.
    int sources = !o.dealsFile.empty() + !o.dealText.empty() + (o.randomCount >= 0);
    if (sources != 1) Usage("give exactly one of --deals, --deal, --random");
    if (o.format != "jsonl" && o.format != "level") Usage("--format must be jsonl or level");
    // hardware_concurrency may return 0 when the number is unknown, so at least one thread is
    // used.
    if (o.threads <= 0)
        o.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return o;
}

// Reads every deal before any is solved, so a bad line late in a file stops the run before there
// is output. The position in the returned list is the deal's index in the output; skipped lines
// take no index.
std::vector<std::vector<int>> LoadDeals(const Options& o) {
    std::vector<std::vector<int>> deals;
    if (o.randomCount >= 0) {
        // Each deal depends only on the seed and its own number, so "--random-start 5 --random 2"
        // gives deals 5 and 6 of the seed, the same two that a run from 0 would reach.
        for (long long i = 0; i < o.randomCount; ++i)
            deals.push_back(
                solver::RandomDeal(o.seed, static_cast<std::uint64_t>(o.randomStart + i)));
        return deals;
    }
    // Parses one deal and appends it, or ends the program with status 2. `where` names the source
    // in the message, such as "deals.txt:3".
    auto add = [&](const std::string& line, const std::string& where) {
        std::string error;
        auto deal = solver::ParseDeal(line, &error);
        if (!deal) {
            std::cerr << "klondike-solve: " << where << ": " << Cut(error) << "\n";
            std::exit(2);
        }
        deals.push_back(*deal);
    };
    if (!o.dealText.empty()) {
        add(o.dealText, "--deal");
        return deals;
    }
    std::FILE* in = stdin;
    if (o.dealsFile != "-") {
        std::error_code ec;
        // On Linux fopen opens a folder for reading without complaint and only the first read
        // fails, so this gives a clearer message. The form with an error code does not throw; a
        // path that does not exist gives false and is reported by fopen below.
        if (std::filesystem::is_directory(o.dealsFile, ec)) {
            std::cerr << "klondike-solve: " << o.dealsFile << " is a folder, not a deal file\n";
            std::exit(2);
        }
        in = std::fopen(o.dealsFile.c_str(), "r");
        if (!in) {
            std::cerr << "klondike-solve: cannot read " << o.dealsFile << ": "
                      << std::strerror(errno) << "\n";
            std::exit(2);
        }
    }
    std::string line;
    long long number = 0;
    bool tooLong = false;
    while (ReadLine(in, line, tooLong)) {
        // Counts blank and comment lines too, so that the number in a message matches the line in
        // an editor.
        ++number;
        const std::string where = o.dealsFile + ":" + std::to_string(number);
        if (tooLong) {
            std::cerr << "klondike-solve: " << where << ": a line longer than " << kMaxLineLength
                      << " characters is not a deal\n";
            std::exit(2);
        }
        // The first test covers a line with nothing but blanks, including the "\r" left by Windows
        // line ends. It has to come first, because the second uses the position found as an index.
        if (line.find_first_not_of(" \t\r") == std::string::npos ||
            line[line.find_first_not_of(" \t\r")] == '#')
            continue;
        add(line, where);
    }
    // ReadLine returns false for a read error as well as for the end, so without this test a file
    // that failed half way would pass as a shorter one.
    if (std::ferror(in)) {
        std::cerr << "klondike-solve: cannot read " << o.dealsFile << ": " << std::strerror(errno)
                  << "\n";
        std::exit(2);
    }
    if (in != stdin) std::fclose(in);
    return deals;
}

// Takes the nearest value without interpolating; `v` is a copy because sorting must not disturb
// the caller's order, which is by deal. For four values and q = 0.5 the index is 0.5 * 3 + 0.5 =
// 2, the third smallest; for 100 values and q = 0.99 it is 98.51, cut to 98. No values give 0.
double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    Options o = ParseArgs(argc, argv);
    std::vector<std::vector<int>> deals = LoadDeals(o);
    std::vector<solver::Position> positions;
    // The result is dereferenced without a test, which relies on LoadDeals and ParseArgs having
    // already refused bad deals and draw modes.
    for (const auto& d : deals) positions.push_back(*solver::Position::FromDeal(d, o.draw));

    solver::Budget budget;
    budget.maxSeconds = o.maxSeconds;
    budget.maxStates = o.maxStates;
    budget.shorten = o.shorten;
    budget.polishSeconds = o.polishSeconds;
    budget.lineSeconds = o.lineSeconds;
    budget.shortenStates = o.shortenStates;
    budget.recycleStates = o.recycleStates;
    budget.prune = o.prune;
    // A batch of deals gains from reusing the memory of the large searches before: fresh memory
    // is slow to touch the first time.
    solver::SetRetainedMemory(std::size_t{1} << 30);

    const size_t n = positions.size();
    // Filled in whatever order deals finish; an empty entry means that the deal is still open, and
    // flush stops there.
    std::vector<std::optional<solver::SolveResult>> results(n);
    std::vector<int> rates(n, 0);
    size_t printed = 0, done = 0, solved = 0, impossible = 0, undecided = 0;
    // Wall-clock time, used for the progress rate and the final total; the seconds in the results
    // are processor time.
    const auto t0 = std::chrono::steady_clock::now();
    auto lastReport = t0;
    // One record per line keeps the deal files small and diffable.
    Output output(o.format == "level");
    // Has to stay ahead of SolveMany so that the solving threads start with the signals blocked.
    WatchSignals(output);
    output.Begin();

    // Writes the unbroken run of finished results from `printed` on. If deal 2 finishes first,
    // nothing is written; once deal 0 arrives it is written alone, and the arrival of deal 1
    // releases both 1 and 2.
    auto flush = [&] {
        while (printed < n && results[printed]) {
            const solver::SolveResult& r = *results[printed];
            if (o.format == "jsonl") {
                // dump() without an indent puts no newline in the text, which keeps a record on
                // one line. Times are rounded to microseconds: 0.123456789 becomes 0.123457.
                nlohmann::json j = {{"index", printed},
                                    {"result", solver::OutcomeName(r.outcome)},
                                    {"moves", r.moves},
                                    {"steps", r.moves.size()},
                                    {"states", r.states},
                                    {"seconds", std::round(r.seconds * 1e6) / 1e6},
                                    {"secondsToDecide", std::round(r.decideSeconds * 1e6) / 1e6}};
                if (r.outcome == solver::Outcome::kUndecided)
                    j["reason"] = solver::UndecidedReasonName(r.reason);
                if (r.decider != solver::Decider::kNone)
                    j["verdictBy"] = solver::DeciderName(r.decider);
                output.Record(j.dump());
            } else if (r.outcome == solver::Outcome::kSolved) {
                // The id follows the input index, not the count of solved deals, so unsolved deals
                // leave gaps: from 100001, with deal 1 impossible, deals 0 and 2 get 100001 and
                // 100003.
                nlohmann::json j = {{"id", o.firstCode + static_cast<long long>(printed)},
                                    {"difficulty", o.draw},
                                    {"cards", deals[printed]},
                                    {"steps", r.moves.size()},
                                    {"moves", r.moves},
                                    {"difficultyRate", rates[printed]}};
                output.Record(j.dump());
            }
            // The moves are not needed once written, so their memory is freed; the rest of the
            // result stays for the summary, which reads the outcome and the decider.
            results[printed]->moves.clear();
            results[printed]->moves.shrink_to_fit();
            ++printed;
        }
    };

    std::vector<double> seconds(n, 0.0), decideSeconds(n, 0.0);
    // Lengths of the solved deals only, in order of finishing. They are kept here because flush
    // clears the moves.
    std::vector<size_t> steps;
    // Runs once for each finished deal. It changes the counters, the vectors and the state of
    // flush without a lock of its own, so it depends on SolveMany making these calls one at a
    // time.
    solver::SolveMany(positions, budget, o.threads, [&](size_t i, solver::SolveResult&& r) {
        ++done;
        seconds[i] = r.seconds;
        decideSeconds[i] = r.decideSeconds;
        if (r.outcome == solver::Outcome::kSolved) {
            ++solved;
            steps.push_back(r.moves.size());
            // The rate is worked out before `r` is moved away and before flush, which may write
            // this very deal. It is skipped for jsonl, whose records do not contain it.
            if (o.format == "level")
                rates[i] = solver::DifficultyRate(solver::PlayPlain(positions[i]),
                                                  static_cast<int>(r.moves.size()));
        } else if (r.outcome == solver::Outcome::kImpossible) {
            ++impossible;
        } else {
            // Invalid deals are counted here as well, so the three counters always add up to
            // `done`.
            ++undecided;
            if (r.outcome == solver::Outcome::kInvalid)
                std::cerr << "klondike-solve: deal " << i << ": " << r.error << "\n";
        }
        results[i] = std::move(r);
        flush();
        auto now = std::chrono::steady_clock::now();
        // At most one line about every two seconds, plus a last one when all deals are done,
        // however soon that is.
        if (!o.quiet && (now - lastReport > std::chrono::seconds(2) || done == n)) {
            lastReport = now;
            double el = std::chrono::duration<double>(now - t0).count();
            // Average over the whole run so far: 10 deals in 4 s is 2.5 a second, so 90 more are
            // shown as about 36 s left. The tests for zero avoid a division by zero at the very
            // start.
            double rate = el > 0 ? static_cast<double>(done) / el : 0;
            std::fprintf(stderr,
                         "done %zu/%zu  solved %zu  impossible %zu  undecided %zu  %.1f deals/s  "
                         "~%.0f s left\n",
                         done, n, solved, impossible, undecided, rate,
                         rate > 0 ? static_cast<double>(n - done) / rate : 0.0);
        }
    });
    // By now each deal has passed through the callback, and the last call to flush found no gap,
    // so no record is still waiting.
    output.Finish();

    // Divides by the number of deals, which is the length of both vectors it is used on. Undecided
    // deals are included with the time they used.
    auto meanOf = [n](const std::vector<double>& v) {
        double sum = 0;
        for (double s : v) sum += s;
        return n ? sum / static_cast<double>(n) : 0.0;
    };
    const double mean = meanOf(seconds);
    // Deals decided (solved or proved impossible) within one processor second.
    size_t decidedInASecond = 0;
    for (size_t i = 0; i < n; ++i)
        if (results[i] &&
            (results[i]->outcome == solver::Outcome::kSolved ||
             results[i]->outcome == solver::Outcome::kImpossible) &&
            decideSeconds[i] <= 1.0)
            ++decidedInASecond;
    double meanSteps = 0;
    for (size_t s : steps) meanSteps += static_cast<double>(s);
    // Averaged over solved deals only, and 0 when there are none.
    meanSteps = steps.empty() ? 0 : meanSteps / static_cast<double>(steps.size());
    std::fprintf(stderr,
                 "summary: deals %zu  solved %zu  impossible %zu  undecided %zu  median %.4f s  "
                 "p99 %.4f s  mean %.4f s  "
                 "mean solution %.1f moves  threads %d  wall %.1f s  "
                 "decide median %.4f s  p99 %.4f s  mean %.4f s  decided within 1 s %zu\n",
                 n, solved, impossible, undecided, Percentile(seconds, 0.5),
                 Percentile(seconds, 0.99), mean, meanSteps, o.threads,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                 Percentile(decideSeconds, 0.5), Percentile(decideSeconds, 0.99),
                 meanOf(decideSeconds), decidedInASecond);
    // Which searches decide the deals that take longer: where the time of the tail goes.
    std::map<std::string, std::size_t> slowBy;
    // Deals without a decider are left out. The map is ordered by name, so the searches are listed
    // in the same order from run to run.
    for (size_t i = 0; i < n; ++i)
        if (results[i] && results[i]->decider != solver::Decider::kNone && decideSeconds[i] > 1.0)
            ++slowBy[solver::DeciderName(results[i]->decider)];
    if (!slowBy.empty()) {
        std::string line = "decided after more than 1 s, by search:";
        for (const auto& [name, count] : slowBy) line += "  " + name + " " + std::to_string(count);
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    // Deals left undecided or proved impossible do not change the exit status; it tells only
    // whether the run itself completed.
    return 0;
}
