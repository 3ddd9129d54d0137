// Score and replay uploads at the end of a play: what is sent, decided and
// captured when the play ends, and the jobs that POST it to /scores.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "content/replay_file.h"
#include "content/song_record.h"
#include "engine/match.h"
#include "online/online_account.h"
#include "online/online_jobs.h"
#include "online/online_services.h"

namespace kestrove {

// Everything one upload job sends, copied when the play ends.
struct PlayUpload {
    std::string token;
    std::string chartId;
    std::string chartTitle;
    int32_t chartMeter = 1;
    int32_t score = 0;
    double accuracy = 0;  // clamped to 0..1
    bool autoplay = false;
    bool failed = true;
    std::string mode;
    std::filesystem::path replayFile;  // empty when no replay was written
    std::string replayId;
    int32_t replayInputCount = 0;
    std::string replayChecksum;
};

// The kind of a versus round and the player's own side, taken at the round's
// end before any lobby reset can clear them.
struct VersusPlayEnd {
    MatchMode mode = MatchMode::BotBattle;
    bool lanMatch = false;
    int lanLocalSide = 0;
    bool onlineMatch = false;
    int onlineSlot = 1;
};

// Player two in an online match from slot 2, the LAN local side in a LAN
// match, else player one.
int versusLocalSide(const VersusPlayEnd& end);
// "Multiplayer" for LAN and online matches, else the stored mode name.
std::string versusModeText(const VersusPlayEnd& end);
// Autoplay counts only in a bot battle (not two local players, LAN or online).
bool versusAutoplayCounts(bool autoplaySetting, const VersusPlayEnd& end);

// A solo play of a library chart; failed unless it was cleared.
PlayUpload soloPlayUpload(const std::string& token, const SongRecord& entry, const Match& match, bool cleared,
                          const std::optional<Replay>& replay);
// The local side of a versus round; without a library entry the match title
// stands for the chart, with meter 1. Failed unless the local side won.
PlayUpload versusPlayUpload(const std::string& token, const SongRecord* entry, const Match& match,
                            const VersusPlayEnd& end, const std::optional<Replay>& replay);

// Work of "score-upload-" n (mode "Singleplayer") and "play-upload-" n (the
// upload's mode): postScore with the copies; the replay file is read there.
OnlineWork scoreUploadJobWork(const OnlineServices& services, PlayUpload upload);
OnlineWork playUploadJobWork(const OnlineServices& services, PlayUpload upload);

// Completions: ok applies the profile numbers and says the play is saved
// online; a failure keeps the local save and appends "Online: " and the
// message; a refused token ends the session.
OnlineCompletion onScoreUploadDone(bool hasReplay, OnlineAccount& account, std::string sentToken,
                                   std::string& statusLine);
OnlineCompletion onPlayUploadDone(bool hasReplay, OnlineAccount& account, std::string sentToken,
                                  std::string& statusLine);

// The shell's steps after the local save. Solo: when logged in with a score of
// at least 1 and an accuracy above 0, sets the "Uploading" status and starts
// the counted job. Versus: the same, also needing a chart id and an autoplay
// that does not count; the status keeps the round's result. True when started.
bool startSoloUpload(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account, int& jobCounter,
                     PlayUpload upload, bool cleared, std::string& statusLine);
bool startVersusUpload(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account,
                       int& jobCounter, PlayUpload upload, bool autoplayCounts, std::string& statusLine);

}  // namespace kestrove
