// One game client for the lobby tests: its own data folder, library,
// account, settings, lobby state, Match and job list, with the shell's hooks
// recorded instead of acted on. Two of them play a match against the
// loopback match server in one process.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/chart_library.h"
#include "content/profile_store.h"
#include "online/online_fixture.h"
#include "online/online_lobby.h"
#include "test_support/temp_dir.h"

namespace kestrove {

// A 120 BPM song whose taps start at 20 s: lanes 0..3 at 20, 20.5, 21 and
// 21.5 s, then again from 22 s. Each difficulty is one chart of the file.
inline std::string lateStartSong(const std::string& title, const std::vector<std::string>& difficulties) {
    std::string text = "#TITLE:" + title + ";\n#ARTIST:Lobby;\n#OFFSET:0;\n#BPMS:0=120;\n";
    for (const std::string& difficulty : difficulties) {
        text += "#NOTES:\n     dance-single:\n     :\n     " + difficulty + ":\n     4:\n     0,0,0,0,0:\n";
        for (int m = 0; m < 10; ++m) text += "0000\n0000\n0000\n0000\n,\n";
        text += "1000\n0100\n0010\n0001\n,\n1000\n0100\n0010\n0001\n;\n";
    }
    return text;
}

inline AvatarTextureLoader noTextures() {
    return {[](const DecodedImage&) { return Texture2D{}; }, [](Texture2D) {}};
}

struct LobbyClient {
    TempDir temp;
    ChartLibrary library;
    ProfileStore profiles;
    Settings settings;
    OnlineAccount account;
    OnlineServices services;
    Match match;
    AvatarTextures avatars;
    OnlineLobbyState lobby;
    SocialPanelState social;
    std::string password;
    std::string status;
    int jobCounter = 0;
    LobbyView view = LobbyView::MultiplayerMenu;
    int errorSounds = 0;
    int playStarts = 0;
    int playEnds = 0;
    int libraryChanges = 0;
    int bursts = 0;
    int clockJumps = 0;
    std::vector<HitResult> hits;
    OnlineJobList jobs;  // last: destroyed first, while what its jobs use lives

    explicit LobbyClient(const TestBackend& backend) : services(servicesFor(backend, temp.path)) {
        avatars.loader = noTextures();
        library.open(temp.path);
        profiles.load(temp.path, "player");
    }

    OnlineLobbyContext context() {
        OnlineLobbyShell shell;
        shell.view = [this] { return view; };
        shell.show = [this](LobbyView v) { view = v; };
        shell.errorSound = [this] { ++errorSounds; };
        shell.hitSound = [this](const HitResult& hit) { hits.push_back(hit); };
        shell.endPlay = [this] { ++playEnds; };
        shell.startPlay = [this](const SongRecord&, const Chart& chart, int side) {
            ++playStarts;
            match.setMode(MatchMode::LocalMultiplayer);
            match.setLocalSide(side);
            match.loadChart(chart);
            view = LobbyView::Gameplay;
        };
        shell.libraryChanged = [this] { ++libraryChanges; };
        shell.burstSound = [this] { ++bursts; };
        shell.clockJumped = [this] { ++clockJumps; };
        return OnlineLobbyContext{lobby, account, services, jobs,   jobCounter,
                                  settings, library, match, avatars, status, std::move(shell)};
    }

    void login(const std::string& name) {
        password = "pw";
        settings.username = name;
        ASSERT_TRUE(startAccountLogin(jobs, services, name, password, status, account, profiles, social));
        drain();
        ASSERT_TRUE(account.loggedIn) << status;
    }

    void drain() { ASSERT_TRUE(finishOnlineJobs(jobs)) << "jobs still running"; }
};

}  // namespace kestrove
