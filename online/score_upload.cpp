/*
 * Turns the end of a play into a background upload and its result into a status text. A PlayUpload
 * is first filled from the finished match, then a start function decides whether it is worth
 * sending and pairs a work with a completion. The work holds copies of all it sends, while the
 * completion writes to the caller's account and status line. Solo and versus plays share this path
 * and differ in side, mode, texts and start conditions.
 */
#include "online/score_upload.h"

#include <algorithm>
#include <utility>

#include "content/chart_display_name.h"
#include "content/record_mode_name.h"

namespace kestrove {

namespace {

// Without a replay the fields keep their defaults; the start functions read the empty replayFile
// as "no replay".
void takeReplay(PlayUpload& upload, const std::optional<Replay>& replay) {
    if (!replay) return;
    upload.replayFile = replay->file;
    upload.replayId = replay->id;
    upload.replayInputCount = replay->inputCount;
    upload.replayChecksum = replay->inputChecksum;
}

// Everything is captured by value, so the work stays valid when the services or the match change
// after the start.
OnlineWork uploadWork(const OnlineServices& services, PlayUpload upload) {
    return [client = services.client, backend = services.backend, hash = services.clientHash,
            hwid = services.deviceId, u = std::move(upload)] {
        return client.postScore(backend.host, backend.port, u.token, u.chartId, u.chartTitle, u.chartMeter, u.score,
                                u.accuracy, u.autoplay, u.failed, u.mode, kClientVersion, hash, hwid, u.replayFile,
                                u.replayId, u.replayInputCount, u.replayChecksum);
    };
}

struct UploadTexts {
    const char* savedWithReplay;
    const char* saved;
    const char* failedWithReplay;
    const char* failed;
};

// The account and status line are captured by reference and must outlive the job. The texts are
// held as bare pointers, so they have to be string literals or live as long.
OnlineCompletion uploadDone(UploadTexts texts, bool hasReplay, OnlineAccount& account, std::string sentToken,
                            std::string& statusLine) {
    return [texts, hasReplay, &account, sentToken = std::move(sentToken), &statusLine](OnlineResult result) {
        // Comes first and ends the completion, so a refused token neither updates the profile nor
        // has its status text replaced by the failure text below.
        if (endSessionIfTokenRefused(account, result, sentToken, statusLine)) return;
        if (result.ok) {
            account.applyResult(result);
            statusLine = hasReplay ? texts.savedWithReplay : texts.saved;
        } else {
            // The result's message follows the prefix, as in "Score saved. Online: Online server
            // did not respond."
            statusLine = std::string(hasReplay ? texts.failedWithReplay : texts.failed) + result.message;
        }
    };
}

bool worthUploading(const OnlineAccount& account, const PlayUpload& upload) {
    return account.loggedIn && upload.score >= 1 && upload.accuracy > 0;
}

}  // namespace

int versusLocalSide(const VersusPlayEnd& end) {
    // The online flag is asked before the LAN flag, so it decides if both are set; any slot other
    // than 2 gives side 0.
    if (end.onlineMatch) return end.onlineSlot == 2 ? 1 : 0;
    if (end.lanMatch) return end.lanLocalSide == 0 ? 0 : 1;
    return 0;
}

std::string versusModeText(const VersusPlayEnd& end) {
    if (end.onlineMatch || end.lanMatch) return "Multiplayer";
    return recordModeName(end.mode);
}

bool versusAutoplayCounts(bool autoplaySetting, const VersusPlayEnd& end) {
    // The LAN and online flags are tested besides the mode, because mode starts as BotBattle and
    // may still hold it in such a match.
    return autoplaySetting && end.mode == MatchMode::BotBattle && !end.lanMatch && !end.onlineMatch;
}

PlayUpload soloPlayUpload(const std::string& token, const SongRecord& entry, const Match& match, bool cleared,
                          const std::optional<Replay>& replay) {
    PlayUpload upload;
    upload.token = token;
    upload.chartId = entry.id;
    upload.chartTitle = chartDisplayName(entry);
    upload.chartMeter = entry.meter;
    upload.score = match.players[0].score;
    upload.accuracy = match.players[0].clampedAccuracy();
    upload.failed = !cleared;
    upload.mode = "Singleplayer";
    takeReplay(upload, replay);
    return upload;
}

PlayUpload versusPlayUpload(const std::string& token, const SongRecord* entry, const Match& match,
                            const VersusPlayEnd& end, const std::optional<Replay>& replay) {
    // One side index picks score, accuracy and outcome, so the three always describe the same
    // player.
    const int side = versusLocalSide(end);
    PlayUpload upload;
    upload.token = token;
    // A null entry is allowed and means that the chart has no library record.
    if (entry) {
        upload.chartId = entry->id;
        upload.chartTitle = chartDisplayName(*entry);
        upload.chartMeter = entry->meter;
    } else {
        upload.chartId = match.title();
        upload.chartTitle = upload.chartId;
        upload.chartMeter = 1;
    }
    upload.score = match.players[static_cast<size_t>(side)].score;
    upload.accuracy = match.players[static_cast<size_t>(side)].clampedAccuracy();
    // Sides count from 0 and winners from 1: side 1 has won only when roundWinner is 2. Any other
    // value marks the play as failed.
    upload.failed = match.roundWinner != side + 1;
    upload.mode = versusModeText(end);
    takeReplay(upload, replay);
    return upload;
}

OnlineWork scoreUploadJobWork(const OnlineServices& services, PlayUpload upload) {
    // Overrides whatever mode the caller filled in, unlike playUploadJobWork, which sends the mode
    // as given.
    upload.mode = "Singleplayer";
    upload.autoplay = false;
    return uploadWork(services, std::move(upload));
}

OnlineWork playUploadJobWork(const OnlineServices& services, PlayUpload upload) {
    // The autoplay flag is cleared for the wire; plays where autoplay counts are turned away
    // earlier, in startVersusUpload.
    upload.autoplay = false;
    return uploadWork(services, std::move(upload));
}

OnlineCompletion onScoreUploadDone(bool hasReplay, OnlineAccount& account, std::string sentToken,
                                   std::string& statusLine) {
    return uploadDone({"Play/replay saved online.", "Play saved online.", "Score/replay saved. Online: ",
                       "Score saved. Online: "},
                      hasReplay, account, std::move(sentToken), statusLine);
}

OnlineCompletion onPlayUploadDone(bool hasReplay, OnlineAccount& account, std::string sentToken,
                                  std::string& statusLine) {
    return uploadDone({"Match replay saved online.", "Match play saved online.", "Match replay saved. Online: ",
                       "Match result saved. Online: "},
                      hasReplay, account, std::move(sentToken), statusLine);
}

bool startSoloUpload(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account, int& jobCounter,
                     PlayUpload upload, bool cleared, std::string& statusLine) {
    if (!worthUploading(account, upload)) return false;
    // Read before the upload is moved into the work, which may leave replayFile empty.
    const bool hasReplay = !upload.replayFile.empty();
    if (!cleared) {
        statusLine = "Failed run saved. Uploading profile play...";
    } else {
        statusLine = hasReplay ? "Score/replay saved. Uploading score..." : "Score saved. Uploading score...";
    }
    // Copied beforehand because the order in which call arguments are evaluated is not fixed: the
    // move into the work could empty upload.token before the completion takes it. The completion
    // needs the token that was sent, as the account may hold another one by then.
    const std::string token = upload.token;
    return startOnlineJob(jobs, countedJobName("score-upload-", jobCounter),
                          scoreUploadJobWork(services, std::move(upload)),
                          onScoreUploadDone(hasReplay, account, token, statusLine), false);
}

bool startVersusUpload(OnlineJobList& jobs, const OnlineServices& services, OnlineAccount& account,
                       int& jobCounter, PlayUpload upload, bool autoplayCounts, std::string& statusLine) {
    // The chart id can be empty when the round had no library entry and the match title is empty.
    if (autoplayCounts || upload.chartId.empty() || !worthUploading(account, upload)) return false;
    const bool hasReplay = !upload.replayFile.empty();
    const std::string token = upload.token;
    return startOnlineJob(jobs, countedJobName("play-upload-", jobCounter),
                          playUploadJobWork(services, std::move(upload)),
                          onPlayUploadDone(hasReplay, account, token, statusLine), false);
}

}  // namespace kestrove
