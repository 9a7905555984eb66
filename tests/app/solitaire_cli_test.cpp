// Runs the built solitaire program as a child process, as a person or a script would.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/app.h"
#include "common/temp_dir.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/preferences.h"
#include "play/game_logic.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts `solitaire args...`, its error output into `errors` when given; answers its pid (0 when
// it could not start).
pid_t StartSolitaire(const std::vector<std::string>& args, const fs::path& errors = {}) {
    // Under the leak checker, the child must know the project's list of system-library leaks
    // too, or it would fail its exit for a cache inside fontconfig.
    setenv("LSAN_OPTIONS", "suppressions=" KX_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0",
           0);
    std::vector<std::string> all = {KX_SOLITAIRE_BIN};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

int ExitStatus(pid_t pid) {
    if (pid == 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit status of `solitaire args...` (-1 when it did not exit normally).
int RunSolitaire(const std::vector<std::string>& args) { return ExitStatus(StartSolitaire(args)); }

class SolitaireCli : public ::testing::Test {
protected:
    kxtest::TempDir dir_{"kx_cli"};
};

TEST_F(SolitaireCli, HeadlessRunWritesTheLastFrameAndTheStore) {
    fs::path shot = dir_ / "shots" / "out.png";
    fs::path data = dir_ / "fresh" / "data";  // does not exist yet
    ASSERT_EQ(RunSolitaire({"--headless", "--frames", "3", "--screenshot", shot.string(),
                            "--data-dir", data.string()}),
              0);
    ASSERT_TRUE(fs::exists(shot));
    SDL_Surface* png = IMG_Load(shot.string().c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 540);
    EXPECT_EQ(png->h, 960);
    SDL_FreeSurface(png);
    EXPECT_TRUE(fs::is_regular_file(data / "prefs.sqlite"));
}

// A data folder the game cannot use (a file in its place, a folder below a read-only one) does
// not stop it: it runs with its settings in memory and draws its frames.
TEST_F(SolitaireCli, AnUnusableDataFolderStillRunsTheGame) {
    std::ofstream(dir_ / "plain") << "x";
    fs::create_directories(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const bool root = ::geteuid() == 0;  // root writes below a read-only folder anyway
    for (const fs::path& data : {dir_ / "plain", dir_ / "plain" / "below", dir_ / "locked" / "d"}) {
        if (root && data.parent_path() == dir_ / "locked") continue;
        SCOPED_TRACE(data.string());
        const fs::path shot = dir_ / "shot.png";
        fs::remove(shot);
        const int status = RunSolitaire({"--headless", "--frames", "400", "--screenshot",
                                         shot.string(), "--data-dir", data.string()});
        EXPECT_TRUE(fs::exists(shot)) << "the game did not run (status " << status << ")";
    }
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
}

TEST_F(SolitaireCli, AFirstRunDealsALibraryGameThatTheNextRunKeeps) {
    fs::path data = dir_ / "data";
    // Past the loading cover and the deal.
    ASSERT_EQ(RunSolitaire({"--headless", "--frames", "400", "--data-dir", data.string()}), 0);
    std::string stacks;
    {
        engine::Preferences store(data / "prefs.sqlite");
        EXPECT_EQ(store.GetInt("GameData_Type", -1), 2) << "the first game is a winnable deal";
        EXPECT_NE(store.GetInt("GameData_LevelCode", 0), 0)
            << "the deal did not come from the library";
        stacks = store.GetString("GameData_Stacks");
        ASSERT_FALSE(stacks.empty()) << "leaving did not store the game";
    }
    ASSERT_EQ(RunSolitaire({"--headless", "--frames", "5", "--data-dir", data.string()}), 0);
    engine::Preferences store(data / "prefs.sqlite");
    EXPECT_EQ(store.GetString("GameData_Stacks"), stacks)
        << "the second run did not restore the game";
}

TEST_F(SolitaireCli, ANumberedDealIsTheSameOnEveryRun) {
    // Two runs in two data folders: the deal and the number each one stores are the same, and
    // are the number's deck order.
    nlohmann::json expected = GameLogic::DealOrder(4242);
    for (const char* folder : {"first", "second"}) {
        SCOPED_TRACE(folder);
        const fs::path data = dir_ / folder;
        ASSERT_EQ(RunSolitaire({"--headless", "--frames", "400", "--deal", "4242", "--data-dir",
                                data.string()}),
                  0);
        engine::Preferences store(data / "prefs.sqlite");
        EXPECT_EQ(store.GetInt("GameData_DealNumber", 0), 4242);
        EXPECT_EQ(store.GetInt("GameData_Type", -1), 0) << "a numbered deal is a normal game";
        EXPECT_EQ(store.GetString("GameData_RandomCards"), expected.dump());
    }
}

TEST_F(SolitaireCli, BadCommandLinesFailWithoutRunning) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"--frobnicate"}, 2},
        {{"stray"}, 2},
        {{"--frames"}, 2},
        {{"--frames", "three"}, 2},
        {{"--frames", "-4"}, 2},
        {{"--frames", "2.5"}, 2},
        {{"--frames", "99999999999"}, 2},
        {{"--frames", ""}, 2},
        {{"--headless", "--screenshot"}, 2},
        {{"--headless", "--screenshot", ""}, 2},
        {{"--data-dir"}, 2},
        {{"--data-dir", ""}, 2},
        {{"--assets"}, 2},
        {{"--headless", "--frames", "1", "--frames"}, 2},
        {{"--demo"}, 2},
        {{"--demo", "0"}, 2},
        {{"--demo", "two"}, 2},
        {{"--deal"}, 2},
        {{"--deal", "0"}, 2},
        {{"--deal", "1000000000"}, 2},
        {{"--deal", "12a"}, 2},
        {{"--deal", "-3"}, 2},
        {{"--help"}, 0},
        {{"-h"}, 0},
    };
    const fs::path data = dir_ / "data";
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        // A data folder that a run would create: refused command lines never get that far.
        std::vector<std::string> args = {"--data-dir", data.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(RunSolitaire(args), c.status);
        EXPECT_FALSE(fs::exists(data));
    }
}

TEST_F(SolitaireCli, UnwritableScreenshotIsAFailure) {
    fs::path blocker = dir_ / "file";
    std::FILE* f = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // A folder cannot be created below a plain file.
    EXPECT_EQ(RunSolitaire({"--headless", "--frames", "1", "--screenshot",
                            (blocker / "x.png").string(), "--data-dir", (dir_ / "data").string()}),
              1);
}

TEST_F(SolitaireCli, TerminationSignalEndsTheLoopCleanly) {
    fs::path data = dir_ / "data";
    // Far more frames than it can run before the signal arrives.
    pid_t pid =
        StartSolitaire({"--headless", "--frames", "2000000000", "--data-dir", data.string()});
    ASSERT_NE(pid, 0);
    // Wait until the store exists, so the signal lands inside the frame loop.
    for (int i = 0; i < 500 && !fs::exists(data / "prefs.sqlite"); ++i) usleep(10000);
    usleep(100000);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ExitStatus(pid), 0);  // not killed by the signal: it left the loop and returned
    EXPECT_TRUE(fs::is_regular_file(data / "prefs.sqlite"));
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Starts a game that runs until signalled, and waits until it holds its data folder.
pid_t StartLongGame(const fs::path& data) {
    const pid_t pid =
        StartSolitaire({"--headless", "--frames", "2000000000", "--data-dir", data.string()});
    const std::string self = std::to_string(pid) + "\n";
    for (int i = 0; i < 1000 && ReadAll(data / app::InstanceLock::kFileName) != self; ++i)
        usleep(10000);
    return ReadAll(data / app::InstanceLock::kFileName) == self ? pid : 0;
}

TEST_F(SolitaireCli, OneGamePerDataFolder) {
    const fs::path data = dir_ / "data";
    const fs::path errors = dir_ / "errors.txt";
    const pid_t first = StartLongGame(data);
    ASSERT_NE(first, 0) << "the first game never took its data folder";

    // A second start on the folder says why it stops, with a status of its own.
    EXPECT_EQ(ExitStatus(StartSolitaire({"--headless", "--data-dir", data.string()}, errors)),
              app::kExitAlreadyRunning);
    const std::string said = ReadAll(errors);
    EXPECT_NE(said.find("already running for the data folder " + data.string()), std::string::npos)
        << said;
    EXPECT_NE(said.find("process " + std::to_string(first)), std::string::npos) << said;
    // Games on other folders run beside it.
    EXPECT_EQ(RunSolitaire({"--headless", "--data-dir", (dir_ / "other").string()}), 0);

    ASSERT_EQ(kill(first, SIGTERM), 0);
    EXPECT_EQ(ExitStatus(first), 0);
    EXPECT_EQ(RunSolitaire({"--headless", "--data-dir", data.string()}), 0);

    // A game that is killed leaves nothing that blocks the next start.
    const pid_t killed = StartLongGame(data);
    ASSERT_NE(killed, 0);
    ASSERT_EQ(kill(killed, SIGKILL), 0);
    EXPECT_EQ(ExitStatus(killed), -1);
    EXPECT_EQ(RunSolitaire({"--headless", "--data-dir", data.string()}), 0);
}

TEST(InstanceLock, HeldOncePerFolderUntilReleased) {
    kxtest::TempDir dir("kx_lock");
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    std::ofstream(dir / "plain") << "x";
    using State = app::InstanceLock::State;
    auto first = std::make_unique<app::InstanceLock>(dir / "a");
    EXPECT_EQ(first->state(), State::Held);
    {
        app::InstanceLock again(dir / "a");  // another open of the file: refused like a process
        EXPECT_EQ(again.state(), State::HeldByAnother);
        EXPECT_EQ(again.holder(), static_cast<long>(getpid()));
        app::InstanceLock other(dir / "b");
        EXPECT_EQ(other.state(), State::Held);
        app::InstanceLock nowhere(dir / "plain");  // no folder to hold a lock file
        EXPECT_EQ(nowhere.state(), State::Unavailable);
        EXPECT_NE(nowhere.problem().find("plain"), std::string::npos);
    }
    first.reset();
    EXPECT_EQ(app::InstanceLock(dir / "a").state(), State::Held);
}

TEST(SolitaireOptions, EveryOptionLandsInItsField) {
    std::string error;
    auto none = app::ParseOptions({}, &error);
    ASSERT_TRUE(none) << error;
    EXPECT_FALSE(none->headless);
    EXPECT_EQ(none->frames, -1);
    EXPECT_TRUE(none->dataDir.empty());

    auto all = app::ParseOptions({"--headless", "--frames", "0", "--screenshot", "a.png",
                                  "--data-dir", "d", "--assets=x/y", "--frame-stats"},
                                 &error);
    ASSERT_TRUE(all) << error;
    EXPECT_TRUE(all->headless);
    EXPECT_EQ(all->frames, 0);
    EXPECT_EQ(all->screenshot, "a.png");
    EXPECT_EQ(all->dataDir, fs::path("d"));
    EXPECT_EQ(all->assetsDir, fs::path("x/y"));
    EXPECT_TRUE(all->frameStats);
    EXPECT_FALSE(all->help);

    EXPECT_EQ(none->demo, 0);
    EXPECT_EQ(app::ParseOptions({"--demo", "3"}, &error)->demo, 3);
    EXPECT_EQ(app::ParseOptions({"--frames", "2147483647"}, &error)->frames, 2147483647);
    EXPECT_TRUE(app::ParseOptions({"--frames", "5", "--help"}, &error)->help);
    EXPECT_FALSE(app::ParseOptions({"--frames", "x"}, &error));
    EXPECT_NE(error.find("--frames"), std::string::npos) << error;
    EXPECT_NE(app::Usage().find("--data-dir"), std::string::npos);
}

TEST(SolitaireOptions, DataFolderFollowsXdg) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    std::string keep = savedXdg ? savedXdg : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(app::DefaultDataDir(), fs::path("/tmp/xdg-test/solitaire"));
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
    EXPECT_EQ(app::DefaultDataDir(), fs::path(std::getenv("HOME")) / ".local/share/solitaire");
    if (savedXdg) setenv("XDG_DATA_HOME", keep.c_str(), 1);
}

}  // namespace

namespace {

// Stores a value when the game is paused, as the game keeps its progress.
class SaveOnPause : public engine::Component {
public:
    void OnApplicationPause(bool paused) override {
        if (paused) engine::Current().preferences->SetString("GameData_Probe", "paused");
    }
};

TEST_F(SolitaireCli, LeavingPausesTheGameBeforeTheLastSave) {
    app::Options options;
    options.headless = true;
    options.frames = 2;
    options.dataDir = dir_ / "data";
    int frames = 0;
    int status = app::Run(options, [&](engine::Engine& e) {
        e.CreateNode("Probe")->AddComponent<SaveOnPause>();
        ASSERT_NE(e.preferences, nullptr);
        ASSERT_NE(e.resources, nullptr);
        ASSERT_NE(e.audio, nullptr);
        ASSERT_NE(e.web, nullptr);
        frames = 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(frames, 1);
    engine::Preferences reopened(dir_ / "data" / "prefs.sqlite");
    EXPECT_EQ(reopened.GetString("GameData_Probe"), "paused");
}

TEST_F(SolitaireCli, TheGalleryWritesEveryScreenInBothOrientationsAndRefusesAnUnknownLanguage) {
    const fs::path pictures = dir_ / "gallery";
    const fs::path errors = dir_ / "gallery.err";
    ASSERT_EQ(ExitStatus(StartSolitaire(
                  {"--headless", "--gallery", pictures.string(), "--lang", "ko"}, errors)),
              0);
    int portrait = 0, landscape = 0;
    for (const auto& entry : fs::directory_iterator(pictures)) {
        if (entry.path().extension() != ".png") continue;
        SDL_Surface* png = IMG_Load(entry.path().string().c_str());
        ASSERT_NE(png, nullptr) << entry.path();
        const std::string name = entry.path().stem().string();
        if (name.ends_with("-portrait")) {
            ++portrait;
            EXPECT_EQ(png->w, 720) << name;
            EXPECT_EQ(png->h, 1280) << name;
        } else if (name.ends_with("-landscape")) {
            ++landscape;
            EXPECT_EQ(png->w, 1280) << name;
            EXPECT_EQ(png->h, 720) << name;
        }
        SDL_FreeSurface(png);
    }
    // 35 screens of the interface and 4 ad overlays, each way.
    EXPECT_EQ(portrait, 39);
    EXPECT_EQ(landscape, 39);
    EXPECT_TRUE(fs::exists(pictures / "ad_self_promotion-portrait.png"));
    EXPECT_TRUE(fs::exists(pictures / "table-portrait.png"));
    EXPECT_TRUE(fs::exists(pictures / "daily-landscape.png"));
    EXPECT_EQ(fs::file_size(pictures / "problems.txt"), 0u);

    EXPECT_EQ(ExitStatus(StartSolitaire(
                  {"--headless", "--gallery", pictures.string(), "--lang", "xx"}, errors)),
              2);
    std::ifstream in(errors);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("no language \"xx\""), std::string::npos) << said;
}

}  // namespace

namespace {

// One kind of call a service's file must hold `count` times: the call, its event name ("*" at
// the end matches any rest) and, when given, parameters it must carry.
struct Expected {
    const char* service;
    const char* call;
    std::string name;
    std::vector<std::pair<std::string, std::string>> params;
    int count;
};

int CountCalls(const fs::path& dir, const Expected& e) {
    int n = 0;
    std::ifstream in(dir / (std::string(e.service) + ".jsonl"));
    for (std::string text; std::getline(in, text);) {
        const auto line = nlohmann::json::parse(text, nullptr, false);
        if (!line.is_object() || line.value("call", "") != e.call) continue;
        std::string name = line.value("name", "");
        if (line.contains("status"))  // a progression: status and group key
            name = line.value("status", "") + " " + line.value("level01", "") + " " +
                   line.value("level02", "");
        const bool prefix = !e.name.empty() && e.name.back() == '*';
        const std::string want = prefix ? e.name.substr(0, e.name.size() - 1) : e.name;
        if (prefix ? name.rfind(want, 0) != 0 : name != want) continue;
        bool all = true;
        for (const auto& [key, value] : e.params) {
            const auto& params = line.contains("params") ? line["params"] : nlohmann::json();
            all = all && params.contains(key) &&
                  (params[key].is_string() ? params[key].get<std::string>() : params[key].dump()) ==
                      value;
        }
        n += all ? 1 : 0;
    }
    return n;
}

}  // namespace

// The scripted session plays a daily game (hint, undo, pause, a magic wand bought with a rewarded
// video on the way) and a free one to their wins by pointer input, then exits; its analytics
// files hold what each report of those games sends to each service.
TEST_F(SolitaireCli, TheScriptedSessionLeavesTheAnalyticsOfTwoWonGames) {
    const fs::path data = dir_ / "demo";
    ASSERT_EQ(RunSolitaire({"--headless", "--demo", "2", "--data-dir", data.string()}), 0);
    std::vector<Expected> table = {
        // The funnel to the auto-complete button (the solver finishes the games by hand).
        {"gameanalytics", "designEvent", "step10:*", {}, 0},
        // Three deals: the first start's winnable deal, the daily game, a free game.
        {"gameanalytics", "designEvent", "Level_Start", {}, 3},
        {"gameanalytics", "progressionEvent", "Start Daily_1_01 L*", {}, 1},
        {"gameanalytics", "progressionEvent", "Start Main_1_*", {}, 2},
        {"gameanalytics", "progressionEvent", "Complete Daily_1_01 L*", {}, 1},
        {"gameanalytics", "progressionEvent", "Complete Main_1_*", {}, 1},
        {"gameanalytics", "designEvent", "Level_Complete", {}, 2},
        {"gameanalytics", "designEvent", "First_Game_Start", {}, 1},
        {"gameanalytics", "designEvent", "First_Game_Complete", {}, 1},
        {"gameanalytics", "designEvent", "Game_Complete_2", {}, 1},
        {"gameanalytics", "designEvent", "RSMagicWand:SinkGame:Daily_1_01:L*", {}, 1},
        {"gameanalytics", "designEvent", "wand_use:is_first:1", {}, 1},
        {"gameanalytics", "designEvent", "hint_click:reward_show_num:0", {}, 1},
        {"gameanalytics", "designEvent", "undo_click:lock_card_num:*", {}, 1},
        {"gameanalytics", "designEvent", "app_start:resume_from_bg:False", {}, 1},
        {"gameanalytics", "designEvent", "app_start:resume_from_bg:True", {}, 1},
        {"gameanalytics", "designEvent", "user_game_num:1", {}, 1},
        {"gameanalytics", "designEvent", "user_game_num:2", {}, 1},
        {"gameanalytics", "onPause", "", {}, 2},
        // The wand bought with a rewarded video: the offer's funnel without its cancel, the
        // video opened (shown and started) and finished on the network "is", its impression.
        {"gameanalytics", "designEvent", "RVMagicWand:Click", {}, 1},
        {"gameanalytics", "designEvent", "RVMagicWand:Show", {}, 1},
        {"gameanalytics", "designEvent", "RVMagicWand:Watch", {}, 1},
        {"gameanalytics", "designEvent", "RVMagicWand:Finished", {}, 1},
        {"gameanalytics", "designEvent", "RVMagicWand:Close", {}, 0},
        {"gameanalytics", "designEvent", "ADRewardVideo:Open:is", {}, 2},
        {"gameanalytics", "designEvent", "ADRewardVideo:Finished:is", {}, 1},
        {"gameanalytics", "designEvent", "reward_ad_show", {}, 2},
        {"firebase", "logEvent", "ADRewardVideo", {{"Open", "is"}}, 2},
        {"firebase", "logEvent", "ADRewardVideo", {{"Finished", "is"}}, 1},
        {"firebase", "logEvent", "reward_ad_show", {}, 2},
        {"firebase", "logEvent", "iaa_revenue", {{"ad_format", "rewarded_video"}}, 1},
        {"facebook", "logAppEvent", "reward_ad_show", {}, 0},
        {"thinkingdata", "track", "reward_ad_show", {}, 2},
        // Firebase: plain names with their parameters, no name with ':'.
        {"firebase", "logEvent", "*:*", {}, 0},
        {"firebase", "logEvent", "Level_Start", {}, 3},
        {"firebase", "logEvent", "daily_game_start", {}, 1},
        {"firebase", "logEvent", "free_game_start", {{"free_game_start", "2"}}, 1},
        {"firebase", "logEvent", "game_start", {}, 3},
        // The wand used is the one the video bought: none is left after it.
        {"firebase", "logEvent", "wand_use", {{"is_first", "1"}, {"wand_num", "0"}}, 1},
        {"firebase", "logEvent", "hint_click", {{"win_rate", "0"}}, 1},
        {"firebase", "logEvent", "undo_click", {}, 1},
        {"firebase", "logEvent", "daily_game_complete", {}, 1},
        {"firebase", "logEvent", "free_game_complete", {{"today_complete_num", "1"}}, 1},
        {"firebase", "logEvent", "game_complete", {}, 2},
        {"firebase", "logEvent", "app_end", {{"is_complete", "False"}}, 1},
        {"firebase", "logEvent", "app_end", {{"today_game_num", "2"}, {"is_complete", "True"}}, 1},
        // Facebook: the events sent to every sink only.
        {"facebook", "logAppEvent", "Level_Start", {}, 3},
        {"facebook", "logAppEvent", "Level_Complete", {}, 2},
        {"facebook", "logAppEvent", "First_Game_Start", {}, 1},
        {"facebook", "logAppEvent", "Game_Complete_2", {}, 1},
        {"facebook", "logAppEvent", "hint_click", {}, 0},
        // ThinkingData: the start-up once, the events with their maps.
        {"thinkingdata", "init", "", {}, 1},
        {"thinkingdata", "login", "", {}, 1},
        {"thinkingdata", "enableAutoTrack", "", {}, 1},
        {"thinkingdata", "track", "app_start", {}, 2},
        {"thinkingdata", "track", "step1", {{"step1", "open_app"}}, 1},
        {"thinkingdata", "track", "hint_click", {}, 1},
        {"thinkingdata", "track", "Level_Start", {}, 0},
        // Adjust: started once with ThinkingData's session values, delayed.
        {"adjust", "addSessionCallbackParameter", "", {}, 3},
        {"adjust", "start", "", {}, 1},
    };
    const char* funnel[] = {"open_app",        "loading_page",     "mainpage_show",
                            "deal_card_start", "deal_card_finish", "new_guide_show",
                            "new_guide_quit",  "first_move",       "first_complete"};
    for (int step = 1; step <= 9; ++step)
        table.push_back({"gameanalytics",
                         "designEvent",
                         "step" + std::to_string(step) + ":" + funnel[step - 1],
                         {},
                         1});
    for (const Expected& e : table)
        EXPECT_EQ(CountCalls(data, e), e.count) << e.service << " " << e.call << " " << e.name;
}
